// The medical benefits side of the demo: three insurance policies kept in the
// application, most staff enrolled, a few dependants, and fourteen months of imported
// insurance deductions per employee and policy (a few staff with two policies).

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include <QDate>

#include <cstdio>

namespace app {

namespace {

// `kind` must be a single character, since it completes the first group of eight. Kind "a" with 2
// gives 3ed1ca1a-0000-0000-0000-000000000002.
std::string medicalDemoId(const char* kind, int n)
{
    // The finished id takes 36 characters and its terminator, so 48 leaves room.
    char buf[48];
    std::snprintf(buf, sizeof buf, "3ed1ca1%s-0000-0000-0000-%012d", kind, n);
    return buf;
}

struct MedicalDemoPolicy {
    const char* name;
    const char* provider;
    double coverage;
    // Also the starting amount of the monthly deductions seeded below.
    double premium;
    const char* notes;
};

// The order counts: the seeding picks an entry with `k % 3` and derives the policy id from the
// same index, so the number of entries and that divisor must change together.
const MedicalDemoPolicy kMedicalDemoPolicies[] = {
    { "AXA Gold Staff Plan", "AXA Egypt", 150000, 850, "Managers and supervisors; renews every January" },
    { "Bupa Standard", "Bupa Egypt", 75000, 420, "" },
    { "MetLife Basic Care", "MetLife", 40000, 260.5, "Kitchen and service staff" },
};

// Reads the employees and their `ihalvern_id`, so both must be in place before this runs; without
// a code an employee gets no deductions.
void medicalDemoSeed(DemoTables& t)
{

    Rows& policies = t.ensure("medical_policies");
    int n = 0;
    for (const MedicalDemoPolicy& p : kMedicalDemoPolicies)
        policies.push_back(Json { { "id", medicalDemoId("a", ++n) }, { "tenant_id", "demo" },
            { "name", p.name }, { "provider", p.provider }, { "coverage_amount", p.coverage },
            { "premium", p.premium }, { "notes", p.notes } });

    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    Rows& enrollments = t.ensure("medical_enrollments");
    Rows& family = t.ensure("employee_family_members");
    Rows& deductions = t.ensure("med_insurance_deductions");
    static const char* const kRelations[] = { "spouse", "child", "child", "parent", "sibling" };
    static const char* const kNames[] = { "Mona", "Youssef", "Laila", "Hassan", "Nour" };
    int k = 0;
    int f = 0;
    int d = 0;
    for (const Json& e : t.rows("employees")) {
        // Counted before the inactive are skipped, so an employee's number depends only on their
        // place in the table, not on who is active.
        ++k;
        if (!rowFlag(e, "is_active"))
            continue;
        // The index starts at 0 and the policy ids at 1, hence the + 1: employee 4 gets index 1,
        // Bupa Standard, whose id ends in 2.
        const int policy = k % 3;
        const std::string policyId = medicalDemoId("a", policy + 1);
        // Every fifth employee is not enrolled in the application.
        if (k % 5 != 0) {
            // Starts lie 20 to 320 days back; employee 4 started 140 days ago. Every seventh has
            // an end 365 days after the start, which is therefore still ahead of today.
            const QDate start = today.addDays(-30 * (k % 11) - 20);
            Json end = nullptr;
            if (k % 7 == 0)
                end = start.addDays(365).toString(Qt::ISODate).toStdString();
            enrollments.push_back(Json { { "id", medicalDemoId("b", k) }, { "tenant_id", "demo" },
                { "employee_id", e["id"] }, { "policy_id", policyId },
                { "start_date", start.toString(Qt::ISODate).toStdString() }, { "end_date", end } });
        }
        // The first six employees have one to three relatives each, by `1 + k % 3`.
        if (k <= 6) {
            for (int m = 0; m < 1 + k % 3; ++m) {
                // Indexes 1 and 2 are the children, so they get a child's age. For employee 2 this
                // gives a child of 6, a parent of 33 without a policy, and a sibling with no birth
                // date.
                const int r = (k + m) % 5;
                const QDate dob = today.addYears(r == 1 || r == 2 ? -(4 + k) : -(30 + k + m));
                family.push_back(Json { { "id", medicalDemoId("c", ++f) }, { "tenant_id", "demo" },
                    { "employee_id", e["id"] },
                    { "name",
                        std::string(kNames[(r + k) % 5]) + " "
                            + rowText(e, "name").section(' ', -1).toStdString() },
                    { "relation", kRelations[r] },
                    { "date_of_birth",
                        m == 2 ? Json(nullptr) : Json(dob.toString(Qt::ISODate).toStdString()) },
                    { "policy_id", m == 1 ? Json(nullptr) : Json(policyId) } });
            }
        }
        // The imported archive covers staff with a legacy code, a sixth of them not at all.
        const Json& code = rowField(e, "ihalvern_id");
        // Leaves out employees 1, 7, 13 and so on, besides those without a code.
        if (code.is_null() || k % 6 == 1)
            continue;
        // Starts at last month, so the current month has no deductions yet.
        for (int back = 1; back <= 14; ++back) {
            // `addMonths` falls back to the last day of a shorter month, so each step lands in its
            // own month even when today is the 31st.
            const QDate month = today.addMonths(-back);
            // Premiums rose a little every month of the archive.
            const double base = kMedicalDemoPolicies[policy].premium * (1.0 + 0.025 * (14 - back));
            // Employee 2 last month: 260.5 × 1.325 = 345.1625, plus 25 and 3.75, is 373.9125 and
            // rounds to 373.91.
            const double amount = roundHalfAway(base + (k % 4) * 12.5 + (back % 3) * 3.75, 2);
            deductions.push_back(Json { { "id", ++d }, { "tenant_id", "demo" }, { "ded_yr", month.year() },
                { "ded_mnth", month.month() }, { "pol_name", kMedicalDemoPolicies[policy].name },
                { "per_amt", amount }, { "ihalvern_id", code } });
            // Every fourth employee gets a second row for the same month, told apart by its policy
            // name.
            if (k % 4 == 0)
                deductions.push_back(Json { { "id", ++d }, { "tenant_id", "demo" },
                    { "ded_yr", month.year() }, { "ded_mnth", month.month() },
                    { "pol_name", "Dental Add-on" }, { "per_amt", 45.0 }, { "ihalvern_id", code } });
        }
    }
}

} // namespace

} // namespace app

// This stands outside the namespace, so the names are written with `app::`.
QUILLORA_DEMO_SEEDER(91_medical, [](app::DemoTables& t) { app::medicalDemoSeed(t); })
