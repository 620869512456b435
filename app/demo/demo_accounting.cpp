// The accounting screens in demo mode: a small chart of accounts, periods around the
// current month, journal entries with balanced lines, and the trial balance and
// statement views computed from those lines so the figures agree with each other.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace app {

namespace {

// `type` is the text the statements group by, so it must be one of the five words used below; an
// account of another type would appear in no statement. `parent` is null for a top-level account,
// else the id of another row.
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

// The sample journal: each entry one debit and one credit line of the same amount.
struct AcctSeedEntry {
    // Counted back from today. The period of the resulting date must be among those
    // `acctSeedLedger` creates, which reach back two months.
    int daysAgo;
    const char* memo;
    bool posted;
    const char* debitAccount;
    const char* creditAccount;
    // One figure for both lines, which keeps every sample entry balanced by construction.
    double amount;
};

constexpr std::array<AcctSeedEntry, 7> kAcctEntries { {
    { 1, "Daily sales — Zamalek", true, "acc-1010", "acc-4000", 48250 },
    { 2, "Beverage sales — Maadi", true, "acc-1010", "acc-4100", 12600 },
    { 4, "Food cost of the week", true, "acc-5000", "acc-1200", 18400 },
    { 6, "Supplier bill — El Nour Produce", true, "acc-1200", "acc-2000", 22500 },
    { 9, "Monthly rent", true, "acc-5200", "acc-1010", 35000 },
    { 12, "Payroll accrual", false, "acc-5100", "acc-1010", 64000 },
    { 40, "Owner capital injection", true, "acc-1010", "acc-3000", 250000 },
} };

// Ids start at one: index 0 is "je-1". `acctSeedLedger` writes these ids and `acctLineAccount`
// finds its entry by them, so both must go through here.
std::string acctEntryId(std::size_t i)
{
    return "je-" + std::to_string(i + 1);
}

// The account a journal line posts to. The ledger keeps it with the line, out of the
// program's sight, so the demo's statements take it from the sample entry the line
// belongs to: its debit line posts to the debit account, its credit line to the credit
// account. A line of no sample entry posts to none.
const char* acctLineAccount(const Json& line)
{
    // The id is compared with each sample entry's id in turn. For "je-1" the line with a debit of
    // 48250 gives "acc-1010" and the other gives "acc-4000". A line whose debit is not above 0 is
    // taken as the credit line.
    const std::string entry = rowText(line, "entry_id").toStdString();
    for (std::size_t i = 0; i < kAcctEntries.size(); ++i)
        if (entry == acctEntryId(i))
            return rowNumber(line, "debit") > 0 ? kAcctEntries[i].debitAccount : kAcctEntries[i].creditAccount;
    return nullptr;
}

void acctSeedLedger(DemoTables& t)
{
    Rows& accounts = t.ensure("chart_of_accounts");
    for (const AcctSeedAccount& a : kAcctAccounts) {
        Json row { { "id", a.id }, { "tenant_id", "demo" }, { "code", a.code }, { "name", a.name },
            { "type", a.type } };
        // The null pointer has to become a JSON null by hand, because a text value cannot be built
        // from it.
        row["parent_id"] = a.parent ? Json(a.parent) : Json(nullptr);
        accounts.push_back(row);
    }
    const QDate today = platform::clock().nowLocal().date();
    Rows& periods = t.ensure("gl_periods");
    // Three months are needed for the entry of 40 days ago: seen from 1 March it falls in January.
    // Only the current month is open. `addMonths` moves to the last valid day when needed, so 31
    // March less one month is still in February.
    for (int back = 2; back >= 0; --back) {
        const QDate m = today.addMonths(-back);
        // The id, such as "gl-2025-03", is built the same way for each entry's `period_id` below;
        // the two formats must change together.
        periods.push_back(
            Json { { "id", QStringLiteral("gl-%1").arg(m.toString(QStringLiteral("yyyy-MM"))).toStdString() },
                { "tenant_id", "demo" }, { "year", m.year() }, { "month", m.month() },
                { "status", back == 0 ? "open" : "closed" } });
    }
    Rows& entries = t.ensure("journal_entries");
    Rows& lines = t.ensure("journal_lines");
    for (std::size_t i = 0; i < kAcctEntries.size(); ++i) {
        const AcctSeedEntry& e = kAcctEntries[i];
        const QDate d = today.addDays(-e.daysAgo);
        const std::string id = acctEntryId(i);
        entries.push_back(Json { { "id", id }, { "tenant_id", "demo" },
            { "entry_date", d.toString(QStringLiteral("yyyy-MM-dd")).toStdString() }, { "memo", e.memo },
            { "posted", e.posted }, { "branch_id", nullptr },
            { "period_id",
                QStringLiteral("gl-%1").arg(d.toString(QStringLiteral("yyyy-MM"))).toStdString() } });
        // The two lines share the entry's id and differ by the suffix "-d" or "-c". Neither names
        // its account, which is why the statements ask `acctLineAccount`.
        lines.push_back(Json { { "id", id + "-d" }, { "tenant_id", "demo" }, { "entry_id", id },
            { "debit", e.amount }, { "credit", 0 } });
        lines.push_back(Json { { "id", id + "-c" }, { "tenant_id", "demo" }, { "entry_id", id },
            { "debit", 0 }, { "credit", e.amount } });
    }
}

// Supplier bills over the seeded suppliers, a part-paid one among them, and two runs:
// a draft holding one bill and a cancelled one whose bill is free again.
void acctSeedPayables(DemoTables& t)
{
    // Bills need a supplier to belong to, so without suppliers no bills, runs or run lines are
    // written.
    const Rows& suppliers = t.rows("suppliers");
    if (suppliers.empty())
        return;
    const QDate today = platform::clock().nowLocal().date();
    struct SeedBill {
        const char* no;
        int billDaysAgo;
        double total;
        const char* status;
        bool matched;
    };
    // With 30 days to pay, the ages spread the unpaid bills over the buckets: 5 days old is not
    // yet due, 41 is 11 days late, 68 is 38 days late and 104 is 74 days late.
    static constexpr std::array<SeedBill, 7> kBills { {
        { "INV-2291", 5, 18500, "open", true },
        { "INV-2274", 22, 9200, "open", false },
        { "HF-1180", 41, 12750, "partial", true },
        { "BW-0932", 68, 26400, "open", true },
        { "NB-5521", 104, 7300, "open", false },
        { "INV-2203", 35, 5400, "paid", true },
        { "BW-0917", 12, 3150, "open", false },
    } };
    Rows& bills = t.ensure("ap_bills");
    for (std::size_t i = 0; i < kBills.size(); ++i) {
        const SeedBill& b = kBills[i];
        const QDate billDate = today.addDays(-b.billDaysAgo);
        // Suppliers are dealt out in turn and start again at the first: with five suppliers the
        // sixth bill goes to the first one.
        Json row { { "id", "bill-" + std::to_string(i + 1) }, { "tenant_id", "demo" },
            { "supplier_id", rowField(suppliers[i % suppliers.size()], "id") }, { "bill_no", b.no },
            { "bill_date", billDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString() },
            { "due_date", billDate.addDays(30).toString(QStringLiteral("yyyy-MM-dd")).toStdString() },
            { "total", b.total }, { "status", b.status } };
        // A matched bill gets an order and a receipt id numbered like the bill; an unmatched one
        // has null in both.
        row["po_id"] = b.matched ? Json("po-" + std::to_string(i + 1)) : Json(nullptr);
        row["grn_id"] = b.matched ? Json("grn-" + std::to_string(i + 1)) : Json(nullptr);
        bills.push_back(row);
    }
    Rows& runs = t.ensure("payment_runs");
    Rows& lines = t.ensure("payment_run_lines");
    const std::string stamp = today.addDays(-3).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // The total repeats the amount of the run's only line and of the fourth bill, 26400. The three
    // figures are written by hand and must change together.
    runs.push_back(
        Json { { "id", "run-1" }, { "tenant_id", "demo" }, { "run_date", stamp }, { "total", 26400 },
            { "status", "draft" }, { "method", "bank" }, { "created_at", stamp + "T10:00:00Z" } });
    runs.push_back(
        Json { { "id", "run-2" }, { "tenant_id", "demo" }, { "run_date", stamp }, { "total", 7300 },
            { "status", "cancelled" }, { "method", "cheque" }, { "created_at", stamp + "T09:00:00Z" } });
    // `bills[3]` is "bill-4" only if the table was empty before this seeder ran, as the index
    // counts from the start of the table.
    lines.push_back(Json { { "id", "rl-1" }, { "tenant_id", "demo" }, { "run_id", "run-1" },
        { "supplier_id", rowField(bills[3], "supplier_id") }, { "bill_id", "bill-4" }, { "amount", 26400 } });
    lines.push_back(Json { { "id", "rl-2" }, { "tenant_id", "demo" }, { "run_id", "run-2" },
        { "supplier_id", rowField(bills[4], "supplier_id") }, { "bill_id", "bill-5" }, { "amount", 7300 } });
}

// One run line per bill among the runs that still hold their bills, as the database's
// constraint keeps it.
void acctOneLinePerBill(Json& row)
{
    // Looks at the new row without changing it and throws to refuse the insert. It has to run
    // before the row joins the table, or the row would collide with itself.
    DemoTables& t = DemoStore::tables();
    std::map<QString, QString> statusOf;
    for (const Json& r : t.rows("payment_runs"))
        statusOf[rowText(r, "id")] = rowText(r, "status").toLower();
    const QString bill = rowText(row, "bill_id");
    // A line without a bill takes no part in the rule, as nulls do not collide in a unique
    // constraint.
    if (bill.isEmpty())
        return;
    for (const Json& l : t.rows("payment_run_lines")) {
        if (rowText(l, "bill_id") != bill)
            continue;
        // A run that cannot be found yields an empty status, so its line still holds the bill.
        // With the seeded runs, "bill-4" is refused because the draft run holds it, while "bill-5"
        // is free because its run was cancelled.
        const QString status = statusOf[rowText(l, "run_id")];
        if (status == QLatin1String("cancelled") || status == QLatin1String("failed"))
            continue;
        // 23505 is PostgreSQL's code for a unique violation, so callers meet the same error they
        // would get from the database.
        throw DemoRestError(409, "23505",
            "duplicate key value violates unique constraint \"payment_run_lines_open_bill_key\"",
            "Key (bill_id)=(" + bill.toStdString() + ") already exists.");
    }
}

// Corporate and catering customers with open invoices at several ages.
void acctSeedReceivables(DemoTables& t)
{
    static constexpr std::array<const char*, 4> kCustomers { "Zamalek Sporting Club", "Nile Tech Offices",
        "Cairo Wedding Hall", "Delta Schools Catering" };
    Rows& customers = t.ensure("ar_customers");
    for (std::size_t i = 0; i < kCustomers.size(); ++i)
        customers.push_back(Json {
            { "id", "cust-" + std::to_string(i + 1) }, { "tenant_id", "demo" }, { "name", kCustomers[i] } });
    struct SeedInvoice {
        // Index into `kCustomers`, from 0; the customer's id is one higher, so index 0 becomes
        // "cust-1". It must stay below the number of customers.
        int customer;
        const char* no;
        int daysAgo;
        double total;
        const char* status;
    };
    // The word "overdue" has no effect on the aging view, which goes by the due date and leaves
    // out only paid invoices.
    static constexpr std::array<SeedInvoice, 7> kInvoices { {
        { 0, "INV-1031", 3, 14200, "open" },
        { 1, "INV-1027", 25, 8600, "open" },
        { 2, "INV-1019", 48, 31500, "overdue" },
        { 3, "INV-1012", 75, 12800, "partial" },
        { 0, "INV-1004", 128, 5400, "overdue" },
        { 1, "INV-1001", 140, 9900, "paid" },
        { 2, "INV-1033", 1, 22750, "open" },
    } };
    const QDate today = platform::clock().nowLocal().date();
    Rows& invoices = t.ensure("ar_invoices");
    for (std::size_t i = 0; i < kInvoices.size(); ++i) {
        const SeedInvoice& v = kInvoices[i];
        const QDate d = today.addDays(-v.daysAgo);
        invoices.push_back(Json { { "id", "ari-" + std::to_string(i + 1) }, { "tenant_id", "demo" },
            { "customer_id", "cust-" + std::to_string(v.customer + 1) }, { "invoice_no", v.no },
            { "invoice_date", d.toString(QStringLiteral("yyyy-MM-dd")).toStdString() },
            { "due_date", d.addDays(30).toString(QStringLiteral("yyyy-MM-dd")).toStdString() },
            { "total", v.total }, { "status", v.status } });
    }
}

// What was paid on a part-paid seeded document: the backend keeps part payments
// in its own books, so the demo's aging views take them from the seed.
double acctPaidOn(const Json& doc)
{
    static const std::map<QString, double> kPaid { { QStringLiteral("HF-1180"), 4750 },
        { QStringLiteral("INV-2203"), 5400 } };
    // A bill that is not listed counts as having nothing paid on it.
    const auto it = kPaid.find(rowText(doc, "bill_no"));
    return it == kPaid.end() ? 0.0 : it->second;
}

// Splits open amounts into the view's buckets by days past due.
Rows acctAgingOf(const Rows& docs, const char* partyColumn, const char* partyKey, const char* nameKey,
    const std::map<QString, QString>& names)
{
    const QDate today = platform::clock().nowLocal().date();
    std::map<QString, Json> byParty;
    for (const Json& b : docs) {
        if (rowText(b, "status").toLower() == QLatin1String("paid"))
            continue;
        // What was paid comes off the total: "HF-1180" leaves 12750 - 4750 = 8000. An overpaid
        // document is held at 0 and skipped below, so it cannot reduce what the party owes on
        // others.
        const double open = std::max(0.0, rowNumber(b, "total") - acctPaidOn(b));
        if (open <= 0)
            continue;
        const QString pid = rowText(b, partyColumn);
        // The lookup creates a null entry for a party seen for the first time, and that null is
        // the sign to build its row. Because this comes after the checks above, a party with
        // nothing open gets no row.
        Json& row = byParty[pid];
        if (row.is_null()) {
            const auto it = names.find(pid);
            // The amounts start as 0.0 so the additions below can read them back as doubles. A
            // party without a known name gets an empty one.
            row = Json { { partyKey, pid.toStdString() },
                { nameKey, it == names.end() ? std::string() : it->second.toStdString() }, { "current", 0.0 },
                { "d30", 0.0 }, { "d60", 0.0 }, { "d90plus", 0.0 }, { "total", 0.0 } };
        }
        // Cuts off a time part if there is one. A missing or unreadable due date counts as 0 days
        // late and lands in "current".
        const QDate due = QDate::fromString(rowText(b, "due_date").left(10), Qt::ISODate);
        const qint64 late = due.isValid() ? due.daysTo(today) : 0;
        // A document due today is still "current"; 1 to 30 days late is "d30", 31 to 60 is "d60",
        // and from 61 on it is "d90plus".
        const char* bucket = late <= 0 ? "current" : late <= 30 ? "d30" : late <= 60 ? "d60" : "d90plus";
        row[bucket] = row[bucket].get<double>() + open;
        // Each amount goes into one bucket and into the total, so the total equals the sum of the
        // four buckets.
        row["total"] = row["total"].get<double>() + open;
    }
    Rows out;
    // Rows come out in text order of the party id, so "cust-10" would stand before "cust-2".
    for (auto& [id, row] : byParty)
        out.push_back(row);
    return out;
}

Rows acctApAging()
{
    DemoTables& t = DemoStore::tables();
    std::map<QString, QString> names;
    for (const Json& c : t.rows("suppliers"))
        names[rowText(c, "id")] = rowText(c, "name_en");
    // The id column is passed twice: first as the column to read in the bills, then as the column
    // to write in the view.
    return acctAgingOf(t.rows("ap_bills"), "supplier_id", "supplier_id", "supplier", names);
}

Rows acctArAging()
{
    DemoTables& t = DemoStore::tables();
    std::map<QString, QString> names;
    for (const Json& c : t.rows("ar_customers"))
        names[rowText(c, "id")] = rowText(c, "name");
    // For the seeded "cust-1" this gives 14200 in "current", 5400 in "d90plus" and a total of
    // 19600.
    return acctAgingOf(t.rows("ar_invoices"), "customer_id", "customer_id", "customer", names);
}

// Debits minus credits per account type, over the posted and draft lines alike.
std::map<std::string, double> acctNetByType()
{
    DemoTables& t = DemoStore::tables();
    std::map<QString, QString> typeOf;
    for (const Json& a : t.rows("chart_of_accounts"))
        typeOf[rowText(a, "id")] = rowText(a, "type");
    std::map<std::string, double> net;
    for (const Json& l : t.rows("journal_lines")) {
        const char* account = acctLineAccount(l);
        // A line without a sample entry, or whose account is not in the chart, is left out of the
        // sums.
        const auto it = account ? typeOf.find(QString::fromLatin1(account)) : typeOf.end();
        // Assets and expenses normally come out positive, while liabilities, equity and income
        // come out negative; the callers decide which signs to turn.
        if (it != typeOf.end())
            net[it->second.toStdString()] += rowNumber(l, "debit") - rowNumber(l, "credit");
    }
    return net;
}

// Adds every journal line, including those `acctNetByType` cannot place. The seeded lines give
// 450750 on both sides.
Rows acctTrialBalance()
{
    double debit = 0;
    double credit = 0;
    for (const Json& l : DemoStore::tables().rows("journal_lines")) {
        debit += rowNumber(l, "debit");
        credit += rowNumber(l, "credit");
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
    // Income is a credit balance, so its sign is turned to show it as positive: the seeded lines
    // give 60850 of income against 117400 of expense.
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
    // Balances keep their debit-minus-credit sign, so the three add up to 0. The seeded figures
    // are 215950 for assets, -22500 for liabilities, and -250000 less earnings of -56550, or
    // -193450, for equity.
    return Rows { Json { { "account_type", "asset" }, { "balance", at("asset") } },
        Json { { "account_type", "liability" }, { "balance", at("liability") } },
        Json { { "account_type", "equity" }, { "balance", at("equity") - earnings } } };
}

Json acctPostGl(const Json&)
{
    // Reports that nothing was posted and leaves the entries' `posted` flags as they are.
    return Json { { "posted", 0 } };
}

} // namespace

} // namespace app

// Registered outside the namespace, hence the full names. The payables seeder needs `suppliers`
// filled before it runs. The views work from the tables each time they are called, so journal
// lines and bills added during the demo count in the next answer.
QUILLORA_DEMO_SEEDER(70_accounting, ::app::acctSeedLedger)
QUILLORA_DEMO_SEEDER(71_accounting_payables, ::app::acctSeedPayables)
QUILLORA_DEMO_INSERT_DEFAULTS(payment_run_lines, ::app::acctOneLinePerBill)
QUILLORA_DEMO_VIEW(v_ap_aging, ::app::acctApAging)
QUILLORA_DEMO_SEEDER(72_accounting_receivables, ::app::acctSeedReceivables)
QUILLORA_DEMO_VIEW(v_ar_aging, ::app::acctArAging)
QUILLORA_DEMO_VIEW(v_trial_balance, ::app::acctTrialBalance)
QUILLORA_DEMO_VIEW(v_pnl_gl, ::app::acctPnl)
QUILLORA_DEMO_VIEW(v_balance_sheet, ::app::acctBalanceSheet)
QUILLORA_DEMO_RPC(quillora_post_gl, ::app::acctPostGl)
