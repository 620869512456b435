// Demo answers for the payroll: two closed months of payroll rows built from the staff's
// salaries (the older one paid, the last one pending), approved salary advances (one
// deducted by last month's run, two still open), overtime logged this month, cashiers
// for the cash-paid staff, the imported monthly archive and one-off adjustments, and the
// two archive summaries answered from the archive's own columns.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include <QDate>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace app {

namespace {

std::string demoPayrollMonth(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM")).toStdString();
}

// The "yyyy-MM" month of an archive row, empty when its year or month is missing.
std::string demoPayrollArchiveMonth(const Json& h)
{
    const std::optional<int> year = wholeInt(rowNumber(h, "pay_yr"));
    const std::optional<int> month = wholeInt(rowNumber(h, "pay_mnth"));
    if (!year || !month || *year <= 0 || *month < 1 || *month > 12)
        return {};
    return demoPayrollMonth(QDate(*year, *month, 1));
}

double demoPayrollSalary(const Json& e, int n)
{
    const double s = rowNumber(e, "salary");
    return s > 0 ? s : 6000 + 500 * (n % 7);
}

void demoPayrollSeed(DemoTables& t)
{
    // Ids of their own, counted from 1 on every seeding, so two seedings agree.
    int counter = 0;
    auto newId = [&counter] {
        char buf[40];
        std::snprintf(buf, sizeof buf, "de3a9a00-0000-0000-0000-%012d", ++counter);
        return std::string(buf);
    };
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    const QDate thisMonth(today.year(), today.month(), 1);
    Rows& employees = t.ensure("employees");
    // The first cashier of each branch hands out the cash salaries there.
    std::map<std::string, std::string> cashierByBranch;
    for (const Json& e : employees)
        if (rowText(e, "role").contains(QLatin1String("Cashier"), Qt::CaseInsensitive)
            && !cashierByBranch.count(rowText(e, "branch_id").toStdString()))
            cashierByBranch[rowText(e, "branch_id").toStdString()] = rowText(e, "id").toStdString();
    int k = 0;
    for (Json& e : employees) {
        ++k;
        if (rowText(e, "pay_method") != QLatin1String("cash"))
            continue;
        const auto it = cashierByBranch.find(rowText(e, "branch_id").toStdString());
        // One cash-paid member of staff has no cashier on record.
        e["cash_recipient_id"] = it == cashierByBranch.end() || k == 5 ? Json(nullptr) : Json(it->second);
    }

    Rows& advances = t.ensure("salary_advances");
    const std::string last = demoPayrollMonth(thisMonth.addMonths(-1));
    const std::string older = demoPayrollMonth(thisMonth.addMonths(-2));
    advances.push_back(Json { { "id", newId() }, { "employee_id", demoStaffId(6) }, { "amount", 1000 },
        { "status", "approved" }, { "reason", "Family emergency" }, { "deduction_month", last },
        { "tenant_id", "demo" } });
    advances.push_back(Json { { "id", newId() }, { "employee_id", demoStaffId(7) }, { "amount", 500 },
        { "status", "approved" }, { "reason", "House rent" }, { "deduction_month", nullptr },
        { "tenant_id", "demo" } });
    advances.push_back(Json { { "id", newId() }, { "employee_id", demoStaffId(7) }, { "amount", 300 },
        { "status", "approved" }, { "reason", "???" }, { "deduction_month", nullptr },
        { "tenant_id", "demo" } });
    advances.push_back(Json { { "id", newId() }, { "employee_id", demoStaffId(9) }, { "amount", 800 },
        { "status", "rejected" }, { "reason", "Second request this quarter" }, { "deduction_month", nullptr },
        { "tenant_id", "demo" } });

    Rows& overtime = t.ensure("overtime_logs");
    for (int n = 2; n <= 10; n += 2)
        overtime.push_back(Json { { "id", newId() }, { "employee_id", demoStaffId(n) },
            { "date", thisMonth.addDays(std::min(n, today.day() - 1)).toString(Qt::ISODate).toStdString() },
            { "hours", 2 + n % 3 }, { "amount", 150.5 * (1 + n % 3) }, { "tenant_id", "demo" } });

    Rows& payroll = t.ensure("payroll");
    for (int m = 2; m >= 1; --m) {
        const std::string month = m == 2 ? older : last;
        int n = 0;
        for (const Json& e : employees) {
            ++n;
            if (!rowFlag(e, "is_active"))
                continue;
            const double base = demoPayrollSalary(e, n);
            const double ot = n % 4 == 0 ? 350.0 : 0.0;
            const double ins = std::round(base * 0.11);
            const double tax = std::round(base * 0.05);
            const double allow = n % 2 ? 400.0 : 0.0;
            const double bonus = n % 6 == 0 ? 500.0 : 0.0;
            const double ded = (m == 1 && n == 6) ? 1000.0 : 0.0;
            const double gross = base + allow + ot + bonus;
            payroll.push_back(
                Json { { "id", newId() }, { "tenant_id", "demo" }, { "employee_id", rowField(e, "id") },
                    { "month", month }, { "status", m == 2 ? "paid" : "pending" }, { "base_salary", base },
                    { "allowances_total", allow }, { "overtime", ot }, { "bonus", bonus },
                    { "deductions_total", ded }, { "insurance_employee", ins },
                    { "insurance_company", std::round(base * 0.1875) }, { "income_tax", tax },
                    { "gross_pay", gross }, { "net_pay", gross - ded - ins - tax },
                    { "created_at",
                        QDate::fromString(QString::fromStdString(month) + QStringLiteral("-25"), Qt::ISODate)
                                .toString(Qt::ISODate)
                                .toStdString()
                            + "T10:00:00.000Z" } });
        }
    }

    // The imported archive: the months before the live payroll, and adjustments. A month
    // another seeding already archived for the same member of staff stays as it is.
    Rows& history = t.ensure("payroll_history");
    Rows& adjustments = t.ensure("payroll_adjustments");
    std::set<std::string> archived;
    for (const Json& h : history)
        archived.insert(rowText(h, "ihalvern_id").toStdString() + "/" + demoPayrollArchiveMonth(h));
    int n = 0;
    for (const Json& e : employees) {
        ++n;
        const Json code = rowField(e, "ihalvern_id");
        if (code.is_null())
            continue;
        for (int m = 3; m <= 8; ++m) {
            const QDate month = thisMonth.addMonths(-m);
            if (archived.count(rowText(e, "ihalvern_id").toStdString() + "/" + demoPayrollMonth(month)))
                continue;
            const double base = demoPayrollSalary(e, n);
            const double tax = std::round(base * 0.05);
            const double si = std::round(base * 0.11);
            const double deductions = std::round(base * 0.16);
            history.push_back(Json { { "ihalvern_id", code }, { "pay_yr", month.year() },
                { "pay_mnth", month.month() }, { "basic_sal", base }, { "ttl_allow_pay", 400 },
                { "ttl_ern", base + 400 }, { "tax", tax }, { "si_empl", si }, { "med_ins", 0 },
                { "ttl_ded", deductions }, { "net_pay", base + 400 - deductions }, { "d_day", 26 },
                { "o_day", 0 }, { "a_day", 0 }, { "s_day", 0 }, { "ul_day", 0 }, { "tenant_id", "demo" } });
        }
    }
    n = 0;
    for (const Json& e : employees) {
        ++n;
        const Json code = rowField(e, "ihalvern_id");
        if (code.is_null())
            continue;
        // This year's one-off lines: two months, an addition and a deduction each.
        if (n % 3 == 0)
            for (int back = 1; back <= 2; ++back) {
                const QDate month = thisMonth.addMonths(-back);
                if (month.year() != today.year())
                    continue;
                adjustments.push_back(Json { { "year", month.year() }, { "month", month.month() },
                    { "ihalvern_id", code }, { "employee_id", rowField(e, "id") }, { "type", "earning" },
                    { "amount", 250 + 50 * (n % 4) }, { "reason", "Night shift allowance" } });
                adjustments.push_back(Json { { "year", month.year() }, { "month", month.month() },
                    { "ihalvern_id", code }, { "employee_id", rowField(e, "id") }, { "type", "deduction" },
                    { "amount", 100 + 25 * (n % 5) }, { "reason", "Uniform" } });
            }
    }
}

// One archive row's figures as the summaries give them: gross, net, tax, si and a head.
std::array<double, 5> demoPayrollArchiveFigures(const Json& h)
{
    return { rowNumber(h, "ttl_ern"), rowNumber(h, "net_pay"), rowNumber(h, "tax"), rowNumber(h, "si_empl"), 1 };
}

void demoPayrollAdd(std::array<double, 5>& sum, const Json& h)
{
    const std::array<double, 5> f = demoPayrollArchiveFigures(h);
    for (std::size_t i = 0; i < f.size(); ++i)
        sum[i] += f[i];
}

// The archive summed by month: month, gross, net, tax, si and emp_count.
Json demoPayrollMonthly(const Json& params)
{
    (void)params;
    std::map<std::string, std::array<double, 5>> sums;
    for (const Json& h : DemoStore::tables().rows("payroll_history")) {
        const std::string month = demoPayrollArchiveMonth(h);
        if (!month.empty())
            demoPayrollAdd(sums[month], h);
    }
    Json out = Json::array();
    for (auto it = sums.rbegin(); it != sums.rend(); ++it)
        out.push_back(Json { { "month", it->first }, { "gross", it->second[0] }, { "net", it->second[1] },
            { "tax", it->second[2] }, { "si", it->second[3] }, { "emp_count", it->second[4] } });
    return out;
}

// One month of the archive by branch: branch, gross, net, tax, si, emps and revenue. A row
// belongs to the branch of the member of staff its legacy code names.
Json demoPayrollBranches(const Json& params)
{
    const DemoTables& t = DemoStore::tables();
    const QString month = QStringLiteral("%1-%2")
                              .arg(wholeInt(rowNumber(params, "p_yr")).value_or(0))
                              .arg(wholeInt(rowNumber(params, "p_mn")).value_or(0), 2, 10, QLatin1Char('0'));
    std::map<QString, std::string> branchOf;
    for (const Json& e : t.rows("employees"))
        if (!rowField(e, "ihalvern_id").is_null())
            branchOf.emplace(rowText(e, "ihalvern_id"), rowText(e, "branch_name").toStdString());
    std::map<std::string, std::array<double, 5>> sums;
    for (const Json& h : t.rows("payroll_history")) {
        if (QString::fromStdString(demoPayrollArchiveMonth(h)) != month)
            continue;
        const auto branch = branchOf.find(rowText(h, "ihalvern_id"));
        demoPayrollAdd(sums[branch == branchOf.end() ? std::string() : branch->second], h);
    }
    Json out = Json::array();
    for (const auto& [branch, s] : sums)
        out.push_back(Json { { "branch", branch }, { "gross", s[0] }, { "net", s[1] }, { "tax", s[2] },
            { "si", s[3] }, { "emps", int(s[4]) }, { "revenue", std::round(s[0] * 4.2) } });
    return out;
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(95_payroll, [](app::DemoTables& t) { app::demoPayrollSeed(t); })
QUILLORA_DEMO_RPC(payroll_monthly_summary, [](const app::Json& p) { return app::demoPayrollMonthly(p); })
QUILLORA_DEMO_RPC(payroll_branch_summary, [](const app::Json& p) { return app::demoPayrollBranches(p); })
