// The case registers of the people side in the demo: separation requests waiting for a
// decision and rejected ones (every demo employee stays on the staff), contracts of
// every kind (ended, on hold, open-ended), misconduct cases reported by hand, documents
// waiting for a signature, and the payroll archive's payslips and leave balances for
// the staff who carry a legacy code.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// Writes the demo's HR registers, from separations, contracts, misconduct cases and documents to
// payslips and leave balances. One seeder runs through them in a fixed order, drawing each row id
// from a shared counter that it resets first, so the same employee table gives the same ids each
// time. Case rows name staff through demoStaffId, whereas the payroll archive reads the employees
// table by position and copies its legacy code. Dates are offsets from the moment of seeding.
constexpr const char* kHrCasesTenant = "demo";
// Counts across all tables of this seeder, so a row added early shifts the ids of every later one.
// Separations take 1 to 4, contracts 5 to 10 and misconduct cases 11 to 13.
int hrCasesIdCounter = 0;

// Ids of a range of their own, so the store's generated ids stay without gaps; they
// restart with every seeding, as the rows do.
std::string hrCasesId()
{
    // The prefix has 24 characters and the padded number 12, since an int has at most ten digits;
    // with the terminator that is 37 of the 40 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "de3ac500-0000-0000-0000-%012d", ++hrCasesIdCounter);
    return buf;
}

std::string hrCasesDate(const QDate& d)
{
    return d.toString(Qt::ISODate).toStdString();
}

// The employees table must be filled first, because the payroll part reads it; without staff there
// it adds no payslips or balances.
void hrCasesSeed(DemoTables& t)
{
    hrCasesIdCounter = 0;
    const QDateTime now = platform::clock().nowUtc();
    const QDate today = platform::clock().nowLocal().date();
    // Ages count back from the UTC moment, while plain dates such as contract ends count from the
    // local date in `today`.
    auto at = [&](int daysAgo) { return DemoStore::_isoUtc(now.addDays(-daysAgo)); };

    Rows& separations = t.ensure("separation_requests");
    struct Sep {
        int staff;
        const char* reason;
        int lastDayIn; // days from today; 0 for none
        const char* notes;
        const char* status;
        int age;
    };
    // The last day is relative to today, not to the request: the rejected termination was filed 45
    // days ago for a last day 40 days ago. As 0 stands for none, a last day of today cannot be
    // entered.
    const Sep seps[] = {
        { 9, "Resignation", 21, "Moving to Alexandria; handing over the closing shift.", "pending", 1 },
        { 14, "End of Contract", 12, "", "pending", 3 },
        { 16, "Termination", -40, "Withdrawn: the warnings were settled with HR.", "rejected", 45 },
        { 7, "Resignation", 0, "Withdrew the request after a schedule change.", "rejected", 60 },
    };
    for (const Sep& s : seps) {
        Json row { { "id", hrCasesId() }, { "employee_id", demoStaffId(s.staff) }, { "reason", s.reason },
            { "last_working_day",
                s.lastDayIn ? Json(hrCasesDate(today.addDays(s.lastDayIn))) : Json(nullptr) },
            { "notes", s.notes }, { "status", s.status }, { "created_at", at(s.age) },
            { "tenant_id", kHrCasesTenant } };
        separations.push_back(std::move(row));
    }
    Rows& contracts = t.ensure("contracts");
    struct Con {
        int staff;
        const char* type;
        int startIn;
        int endIn; // 9999: open-ended
        const char* status;
    };
    // The status is plain data and is not worked out from the dates, so the two must be kept in
    // step by hand: the contract of staff 8 ended 45 days ago and says "expired".
    const Con cons[] = {
        { 1, "Full Time", -700, 395, "active" },
        { 2, "Full Time", -400, 330, "active" },
        { 5, "Part Time", -200, 75, "active" },
        { 8, "Temporary", -120, -45, "expired" },
        { 10, "Freelance", -30, 9999, "active" },
        { 12, "Full Time", -900, 180, "on hold" },
    };
    for (const Con& c : cons)
        contracts.push_back(
            Json { { "id", hrCasesId() }, { "employee_id", demoStaffId(c.staff) }, { "type", c.type },
                { "status", c.status }, { "start_date", hrCasesDate(today.addDays(c.startIn)) },
                { "end_date", c.endIn == 9999 ? Json(nullptr) : Json(hrCasesDate(today.addDays(c.endIn))) },
                { "notes", "" }, { "tenant_id", kHrCasesTenant } });

    Rows& misconducts = t.ensure("misconducts");
    struct Mis {
        int staff;
        const char* type;
        const char* description;
        const char* status;
        int age;
    };
    const Mis cases[] = {
        { 4, "Late Arrival", "Arrived 40 minutes late for the lunch rush without notice.", "pending", 2 },
        { 11, "Uniform Violation", "No hair net on the grill station during inspection.", "resolved", 9 },
        { 13, "Insubordination", "Refused the shift lead's station change twice.", "escalated", 15 },
    };
    for (const Mis& m : cases)
        misconducts.push_back(Json { { "id", hrCasesId() }, { "employee_id", demoStaffId(m.staff) },
            { "type", m.type }, { "description", m.description }, { "status", m.status },
            { "created_at", at(m.age) }, { "tenant_id", kHrCasesTenant } });

    Rows& docs = t.ensure("esign_documents");
    struct Doc {
        const char* title;
        const char* type;
        const char* status;
        const char* path;
        int age;
    };
    // The signature below finds its document by position, as the second from the end, so the
    // signed one must stay there when entries are added or moved.
    const Doc documents[] = {
        { "Employment contract — new sous chef", "contract", "draft",
            "https://docs.quillora-demo.example/contracts/sous-chef.pdf", 1 },
        { "PO-2291 Fresh produce, weekly", "po", "sent", "PO-2291", 4 },
        { "Employment contract — cashier renewal", "contract", "signed", "", 12 },
        { "PO-2280 Packaging supplies", "po", "draft", "", 20 },
    };
    // An empty path is stored as null, not as blank text. A path need not be a link: the sent
    // order carries just its number.
    for (const Doc& d : documents)
        docs.push_back(Json { { "id", hrCasesId() }, { "title", d.title }, { "doc_type", d.type },
            { "status", d.status }, { "file_path", *d.path ? Json(d.path) : Json(nullptr) },
            { "branch_id", nullptr }, { "created_at", at(d.age) }, { "tenant_id", kHrCasesTenant } });
    Rows& signatures = t.ensure("esign_signatures");
    // Takes the id from the stored row, as it was generated during the push. The signing, 11 days
    // ago at 10:00 UTC, comes after the document's creation 12 days ago.
    signatures.push_back(Json { { "id", hrCasesId() }, { "document_id", rowField(docs[docs.size() - 2], "id") },
        { "signer_name", "Demo Owner" }, { "signer_role", "GM" },
        { "signed_at", DemoStore::_isoUtc(QDateTime(today.addDays(-11), QTime(10, 0), Qt::UTC)) },
        { "signature_text", "Demo Owner" }, { "tenant_id", kHrCasesTenant } });

    // The payroll archive, keyed by the legacy code of each of the first six staff.
    Rows& payslips = t.ensure("payroll_history");
    Rows& balances = t.ensure("leave_balances");
    const Rows& employees = t.rows("employees");
    // Stops at six or at the end of the table; n starts at 1 because it also scales the pay, so
    // the row index is n - 1.
    for (int n = 1; n <= 6 && n <= int(employees.size()); ++n) {
        const Json code = rowField(employees[std::size_t(n - 1)], "ihalvern_id");
        // Payslips and balances are linked to a person by this code alone, so staff without one
        // get neither.
        if (code.is_null())
            continue;
        // Worked for n = 2: basic 7500 plus allowances 900 makes 8400 gross; tax is 504, si 825
        // and med 150, so 1479 is deducted and 6921 is left as net pay.
        const double basic = 6000 + 750 * n;
        for (int back = 1; back <= 3; ++back) {
            // Taking month and year from the shifted date carries over the turn of the year: from
            // January, one month back gives 12 and the previous year. The current month gets no
            // payslip.
            const QDate month = today.addMonths(-back);
            const double allow = 800 + 50 * n;
            const double gross = basic + allow;
            // Tax is taken from the gross and si from the basic alone. Each is rounded to a whole
            // amount before the sum, so the deductions add up to the stored total exactly.
            const double tax = std::round(gross * 0.06);
            const double si = std::round(basic * 0.11);
            const double med = 150;
            const double ded = tax + si + med;
            payslips.push_back(Json { { "id", hrCasesId() }, { "ihalvern_id", code },
                { "pay_mnth", month.month() }, { "pay_yr", month.year() }, { "basic_sal", basic },
                { "ttl_allow_pay", allow }, { "ttl_ern", gross }, { "tax", tax }, { "si_empl", si },
                { "med_ins", med }, { "ttl_ded", ded }, { "net_pay", gross - ded }, { "d_day", 26 - back },
                { "o_day", back - 1 }, { "a_day", back == 2 ? 1 : 0 }, { "s_day", 0 }, { "ul_day", 0 },
                { "tenant_id", kHrCasesTenant } });
        }
        // One row per person, outside the month loop. Only al_bal varies with the person, from 15
        // to 20.
        balances.push_back(Json { { "id", hrCasesId() }, { "ihalvern_id", code }, { "al_bal", 14 + n },
            { "s_bal", 6.5 }, { "ph_bal", 2 }, { "o_bal", 0 }, { "ul_bal", 0 }, { "a_bal", 3 },
            { "tenant_id", kHrCasesTenant } });
    }
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(92_hr_cases, [](app::DemoTables& t) { app::hrCasesSeed(t); })
