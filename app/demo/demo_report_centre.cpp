// The report centre's tables in demo mode: expense claims, petty cash, inventory
// movements, cycle counts, mandatory training with its sessions and passed enrolments,
// and the SMS credit ledger and log. Sales, attendance, purchase orders, maintenance
// requests and employees come from the built-in seeding. A table another step already
// filled is left alone.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <array>
#include <string>

namespace app {

namespace {

// Written into each row seeded here, so the tables agree on one tenant.
constexpr const char* kCentreTenant = "demo";

// A UTC timestamp the given number of seconds before the platform clock's now. Being relative, the
// sample rows stay recent whenever the demo is started.
std::string centreAgo(qint64 secs)
{
    return DemoStore::_isoUtc(platform::clock().nowUtc().addSecs(-secs));
}

// A plain local date without a time, for columns that hold days; 0 is today.
std::string centreDay(int daysAgo)
{
    return platform::clock().nowLocal().date().addDays(-daysAgo).toString(Qt::ISODate).toStdString();
}

// Gives ids such as "rc-claim-0". The prefix keeps ids of different tables apart, and the number
// must be unique within its prefix.
std::string centreId(const char* prefix, int n)
{
    return std::string("rc-") + prefix + "-" + std::to_string(n);
}

// Each table is tested for itself, so claims can be seeded even if petty cash was already filled,
// and the other way round.
void seedClaimsAndCash(DemoTables& t)
{
    static constexpr std::array<const char*, 4> claimStatuses { "pending", "approved", "paid", "rejected" };
    if (Rows& claims = t.ensure("expense_claims"); claims.empty()) {
        // Fourteen claims on odd days from 1 to 27 days ago. Amounts climb from 180 to 750 and
        // then repeat, since k % 7 starts over at the eighth.
        for (int k = 0; k < 14; ++k) {
            Json row { { "id", centreId("claim", k) }, { "branch_id", demoOutletId(k) },
                { "amount", 180 + 95 * (k % 7) }, { "description", "Taxi and supplies" },
                { "created_at", centreAgo((1 + 2 * k) * 86400LL) }, { "tenant_id", kCentreTenant } };
            // One claim without a status: it counts as pending.
            row["status"] = k == 13 ? Json(nullptr) : Json(claimStatuses[static_cast<std::size_t>(k % 4)]);
            claims.push_back(std::move(row));
        }
    }
    if (Rows& cash = t.ensure("petty_cash"); cash.empty()) {
        // Branch and status both follow k % 3, so the four pending entries all belong to the first
        // of the three outlets.
        for (int k = 0; k < 12; ++k)
            cash.push_back(Json { { "id", centreId("cash", k) }, { "branch_id", demoOutletId(k % 3) },
                { "amount", 120 + 60 * (k % 5) }, { "status", k % 3 == 0 ? "pending" : "approved" },
                { "description", "Cleaning supplies" }, { "created_at", centreAgo((1 + 2 * k) * 86400LL) },
                { "tenant_id", kCentreTenant } });
    }
}

// Seeds movements and cycle counts, again with a separate test for each table.
void seedStock(DemoTables& t)
{
    static constexpr std::array<const char*, 4> types { "purchase_in", "transfer_out", "waste",
        "adjustment" };
    if (Rows& moves = t.ensure("inventory_movements"); moves.empty()) {
        // One movement a day from today back to 19 days ago. Quantities are positive for outgoing
        // types too, so the direction has to be read from movement_type. The rows carry no unit
        // cost and therefore give no product a WAC.
        for (int k = 0; k < 20; ++k)
            moves.push_back(Json { { "id", centreId("move", k) }, { "branch_id", demoOutletId(k % 3) },
                { "movement_type", types[static_cast<std::size_t>(k % 4)] }, { "qty", 2 + k % 9 },
                { "total_value", 250.0 + 37.5 * k }, { "movement_date", centreDay(k) },
                { "tenant_id", kCentreTenant } });
    }
    static constexpr std::array<const char*, 3> countStatuses { "completed", "in_progress", "completed" };
    if (Rows& counts = t.ensure("cycle_count_sessions"); counts.empty()) {
        for (int k = 0; k < 7; ++k) {
            Json row { { "id", centreId("count", k) }, { "branch_id", demoOutletId(k % 3) },
                { "created_at", centreAgo((2 + 3 * k) * 86400LL) }, { "tenant_id", kCentreTenant } };
            // The seventh session has no status, so readers get to handle a null there as well.
            row["status"] = k == 6 ? Json(nullptr) : Json(countStatuses[static_cast<std::size_t>(k % 3)]);
            counts.push_back(std::move(row));
        }
    }
}

// Unlike the other steps, one test on the programmes decides for all three tables, because
// sessions and enrolments refer to the programme ids made here.
void seedTraining(DemoTables& t)
{
    Rows& programs = t.ensure("training_programs");
    if (!programs.empty())
        return;
    static constexpr std::array<const char*, 4> names { "Food Safety Level 1", "Fire Safety",
        "Allergen Awareness", "Guest Service Basics" };
    Rows& sessions = t.ensure("training_sessions");
    Rows& enrolments = t.ensure("training_enrollments");
    // Runs on across programmes and sessions, which keeps the enrolment ids unique.
    int enrolment = 0;
    for (int p = 0; p < 4; ++p) {
        const std::string programId = centreId("program", p);
        programs.push_back(Json { { "id", programId }, { "name", names[static_cast<std::size_t>(p)] },
            { "is_mandatory", p != 3 }, { "is_active", true }, { "tenant_id", kCentreTenant } });
        // The third programme has no session yet: it shows 0 passed.
        if (p == 2)
            continue;
        for (int s = 0; s < 2; ++s) {
            // Ten numbers per programme keep session ids apart: programme 1 gets 10 and 11,
            // programme 3 gets 30 and 31.
            const std::string sessionId = centreId("session", p * 10 + s);
            sessions.push_back(Json { { "id", sessionId }, { "program_id", programId },
                { "session_date", centreDay(10 + s * 7) }, { "tenant_id", kCentreTenant } });
            // Programme 0 has 6 enrolments a session, of which the fourth is only registered,
            // leaving 5 passed. The second session starts six staff further on, and the remainder
            // keeps the number between 1 and kDemoStaff.
            for (int e = 0; e < 6 - p; ++e)
                enrolments.push_back(Json { { "id", centreId("enrolment", enrolment++) },
                    { "session_id", sessionId }, { "employee_id", demoStaffId(1 + (e + s * 6) % kDemoStaff) },
                    { "status", e % 4 == 3 ? "registered" : "passed" }, { "tenant_id", kCentreTenant } });
        }
    }
}

// The top-up of 500 is dated before the spending, so a running balance never drops below zero. The
// eleven campaign rows take 50 in total, one of them with a delta of 0, which leaves 450.
void seedSms(DemoTables& t)
{
    if (Rows& ledger = t.ensure("sms_credit_ledger"); ledger.empty()) {
        ledger.push_back(Json { { "id", centreId("ledger", 0) }, { "delta", 500 }, { "reason", "top_up" },
            { "created_at", centreAgo(20 * 86400LL) }, { "tenant_id", kCentreTenant } });
        for (int k = 1; k < 12; ++k)
            ledger.push_back(Json { { "id", centreId("ledger", k) }, { "delta", k == 6 ? 0 : -(3 + k % 5) },
                { "reason", "campaign" }, { "created_at", centreAgo(k * 86400LL + 3600) },
                { "tenant_id", kCentreTenant } });
    }
    if (Rows& log = t.ensure("sms_log"); log.empty()) {
        // The remainder spreads 38 messages over 25 days, so the 13 most recent days have two each
        // and the rest one.
        for (int k = 0; k < 38; ++k)
            log.push_back(Json { { "id", centreId("sms", k) }, { "status", "sent" },
                { "created_at", centreAgo((k % 25) * 86400LL + 7200) }, { "tenant_id", kCentreTenant } });
    }
}

} // namespace

// The four steps do not read each other's tables, so their order here is free.
QUILLORA_DEMO_SEEDER(70_report_centre, [](DemoTables& t) {
    seedClaimsAndCash(t);
    seedStock(t);
    seedTraining(t);
    seedSms(t);
})

} // namespace app
