// The accounting screens in demo mode: a small chart of accounts, periods around the
// current month, journal entries with balanced lines, and the trial balance and
// statement views computed from those lines so the figures agree with each other.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>

#include <array>
#include <map>
#include <string>

namespace app {

namespace {

struct AcctSeedAccount {
    const char* id;
    const char* code;
    const char* name;
    const char* type;
    const char* parent;
};

constexpr std::array<AcctSeedAccount, 12> kAcctAccounts { {
    { "acc-1000", "1000", "Cash & Banks", "asset", nullptr },
    { "acc-1010", "1010", "Main Bank Account", "asset", "acc-1000" },
    { "acc-1200", "1200", "Inventory", "asset", nullptr },
    { "acc-1500", "1500", "Kitchen Equipment", "asset", nullptr },
    { "acc-2000", "2000", "Accounts Payable", "liability", nullptr },
    { "acc-2100", "2100", "VAT Payable", "liability", nullptr },
    { "acc-3000", "3000", "Owner's Equity", "equity", nullptr },
    { "acc-4000", "4000", "Food Sales", "income", nullptr },
    { "acc-4100", "4100", "Beverage Sales", "income", nullptr },
    { "acc-5000", "5000", "Cost of Goods Sold", "expense", nullptr },
    { "acc-5100", "5100", "Salaries", "expense", nullptr },
    { "acc-5200", "5200", "Rent", "expense", nullptr },
} };

void acctSeedLedger(DemoTables& t)
{
    Rows& accounts = t.ensure("chart_of_accounts");
    for (const AcctSeedAccount& a : kAcctAccounts) {
        Json row { { "id", a.id }, { "tenant_id", "demo" }, { "code", a.code }, { "name", a.name },
            { "type", a.type } };
        row["parent_id"] = a.parent ? Json(a.parent) : Json(nullptr);
        accounts.push_back(row);
    }
    const QDate today = platform::clock().nowLocal().date();
    Rows& periods = t.ensure("gl_periods");
    for (int back = 2; back >= 0; --back) {
        const QDate m = today.addMonths(-back);
        periods.push_back(
            Json { { "id", QStringLiteral("gl-%1").arg(m.toString(QStringLiteral("yyyy-MM"))).toStdString() },
                { "tenant_id", "demo" }, { "year", m.year() }, { "month", m.month() },
                { "status", back == 0 ? "open" : "closed" } });
    }
    struct SeedEntry {
        int daysAgo;
        const char* memo;
        bool posted;
        const char* debitAccount;
        const char* creditAccount;
        double amount;
    };
    static constexpr std::array<SeedEntry, 7> kEntries { {
        { 1, "Daily sales — Zamalek", true, "acc-1010", "acc-4000", 48250 },
        { 2, "Beverage sales — Maadi", true, "acc-1010", "acc-4100", 12600 },
        { 4, "Food cost of the week", true, "acc-5000", "acc-1200", 18400 },
        { 6, "Supplier bill — El Nour Produce", true, "acc-1200", "acc-2000", 22500 },
        { 9, "Monthly rent", true, "acc-5200", "acc-1010", 35000 },
        { 12, "Payroll accrual", false, "acc-5100", "acc-1010", 64000 },
        { 40, "Owner capital injection", true, "acc-1010", "acc-3000", 250000 },
    } };
    Rows& entries = t.ensure("journal_entries");
    Rows& lines = t.ensure("journal_lines");
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const SeedEntry& e = kEntries[i];
        const QDate d = today.addDays(-e.daysAgo);
        const std::string id = "je-" + std::to_string(i + 1);
        entries.push_back(Json { { "id", id }, { "tenant_id", "demo" },
            { "entry_date", d.toString(QStringLiteral("yyyy-MM-dd")).toStdString() }, { "memo", e.memo },
            { "posted", e.posted }, { "branch_id", nullptr },
            { "period_id",
                QStringLiteral("gl-%1").arg(d.toString(QStringLiteral("yyyy-MM"))).toStdString() } });
        lines.push_back(Json { { "id", id + "-d" }, { "tenant_id", "demo" }, { "entry_id", id },
            { "account_id", e.debitAccount }, { "debit", e.amount }, { "credit", 0 } });
        lines.push_back(Json { { "id", id + "-c" }, { "tenant_id", "demo" }, { "entry_id", id },
            { "account_id", e.creditAccount }, { "debit", 0 }, { "credit", e.amount } });
    }
}

// Debits minus credits per account type, over the posted and draft lines alike.
std::map<std::string, double> acctNetByType()
{
    DemoTables& t = DemoStore::tables();
    std::map<QString, QString> typeOf;
    for (const Json& a : t.rows("chart_of_accounts"))
        typeOf[text(a, "id")] = text(a, "type");
    std::map<std::string, double> net;
    for (const Json& l : t.rows("journal_lines")) {
        const auto it = typeOf.find(text(l, "account_id"));
        if (it != typeOf.end())
            net[it->second.toStdString()] += num(l, "debit") - num(l, "credit");
    }
    return net;
}

Rows acctTrialBalance()
{
    double debit = 0;
    double credit = 0;
    for (const Json& l : DemoStore::tables().rows("journal_lines")) {
        debit += num(l, "debit");
        credit += num(l, "credit");
    }
    return Rows { Json { { "debit_total", debit }, { "credit_total", credit } } };
}

Rows acctPnl()
{
    const auto net = acctNetByType();
    const auto at = [&](const char* k) {
        const auto it = net.find(k);
        return it == net.end() ? 0.0 : it->second;
    };
    return Rows { Json { { "account_type", "income" }, { "amount", -at("income") } },
        Json { { "account_type", "expense" }, { "amount", at("expense") } } };
}

Rows acctBalanceSheet()
{
    const auto net = acctNetByType();
    const auto at = [&](const char* k) {
        const auto it = net.find(k);
        return it == net.end() ? 0.0 : it->second;
    };
    // Retained earnings sit in equity so the sheet balances.
    const double earnings = -at("income") - at("expense");
    return Rows { Json { { "account_type", "asset" }, { "balance", at("asset") } },
        Json { { "account_type", "liability" }, { "balance", at("liability") } },
        Json { { "account_type", "equity" }, { "balance", at("equity") - earnings } } };
}

Json acctPostGl(const Json&)
{
    return Json { { "posted", 0 } };
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(70_accounting, ::app::acctSeedLedger)
QUILLORA_DEMO_VIEW(v_trial_balance, ::app::acctTrialBalance)
QUILLORA_DEMO_VIEW(v_pnl_gl, ::app::acctPnl)
QUILLORA_DEMO_VIEW(v_balance_sheet, ::app::acctBalanceSheet)
QUILLORA_DEMO_RPC(quillora_post_gl, ::app::acctPostGl)
