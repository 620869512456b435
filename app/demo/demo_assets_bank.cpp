// The fixed-asset register and the bank reconciliation in demo mode: assets over the
// seeded branches with monthly straight-line depreciation entries (one asset fully
// depreciated, one disposed), and bank accounts with statements whose lines are partly
// matched.

#include "app/demo/demo_extensions.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <string>

namespace app {

namespace {

// Builds asset rows with their monthly depreciation history, and bank accounts with statements and
// statement lines, all dated relative to the local calendar day. Rows are tied together by typed
// or counted ids: entries point to an asset, lines to a statement, statements to an account. Both
// seeders read the branches table for a branch id and fall back to null when it is empty. They
// share this day formatter, whose result is also extended with a fixed UTC time to make
// created_at.
std::string abDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Walks each asset from its cost down towards its salvage value, writing one entry for each
// elapsed month of its useful life. The chiller loses (320000 - 20000) / 120 = 2500 a month, so
// after 30 entries its book value is 245000.
void abSeedAssets(DemoTables& t)
{
    struct SeedAsset {
        const char* name;
        const char* category;
        double cost;
        double salvage;
        int lifeMonths;
        int ageMonths;
        // The status is typed in, not worked out from the months. A fully_depreciated asset needs
        // an age of at least its life, as the POS terminals have with 36 and 36, or its book value
        // will stop above the salvage.
        const char* status;
    };
    static constexpr std::array<SeedAsset, 6> kAssets { {
        { "Combi oven Rational 10-tray", "Kitchen Equipment", 485000, 35000, 84, 14, "active" },
        { "Walk-in chiller", "Kitchen Equipment", 320000, 20000, 120, 30, "active" },
        { "POS terminals (6)", "IT Equipment", 96000, 6000, 36, 36, "fully_depreciated" },
        { "Dining furniture set", "Furniture", 210000, 10000, 60, 8, "active" },
        { "Delivery motorbike", "Vehicles", 68000, 8000, 48, 20, "disposed" },
        { "Espresso machine", "Kitchen Equipment", 145000, 15000, 60, 0, "active" },
    } };
    // This reference and the two below stay in use through the whole loop, so fetching one table
    // must not move another.
    const Rows& branches = t.rows("branches");
    const QDate today = platform::clock().nowLocal().date();
    Rows& assets = t.ensure("fixed_assets");
    Rows& entries = t.ensure("depreciation_entries");
    int n = 0;
    for (std::size_t i = 0; i < kAssets.size(); ++i) {
        const SeedAsset& a = kAssets[i];
        const std::string id = "fa-" + std::to_string(i + 1);
        // Starting on the first of a month keeps the later addMonths steps on the first too, with
        // no day cut short in February. An asset aged 14 months gets its fourteenth entry in the
        // current month.
        const QDate acquired = QDate(today.year(), today.month(), 1).addMonths(-a.ageMonths);
        Json row { { "id", id }, { "tenant_id", "demo" }, { "name", a.name }, { "category", a.category },
            { "acquire_date", abDay(acquired) }, { "cost", a.cost }, { "salvage_value", a.salvage },
            { "useful_life_months", a.lifeMonths }, { "method", "straight_line" }, { "status", a.status },
            { "created_at", abDay(acquired) + "T08:00:00Z" } };
        // Assets go round the branches in turn; with three branches the first and fourth share
        // one. The empty test comes first because a remainder by zero is undefined.
        row["branch_id"] = branches.empty() ? Json(nullptr) : rowField(branches[i % branches.size()], "id");
        assets.push_back(row);
        const double monthly = roundHalfAway((a.cost - a.salvage) / a.lifeMonths, 2);
        double book = a.cost;
        // Depreciation stops at the end of the useful life, however old the asset is. An age of 0,
        // as for the espresso machine, gives no entries.
        const int months = std::min(a.ageMonths, a.lifeMonths);
        for (int m = 1; m <= months; ++m) {
            // The last month takes whatever is left above the salvage value, which absorbs the
            // rounding of the earlier months. The oven's 5357.14 over 84 months would come to
            // 449999.76 of 450000, so its final entry would carry the extra 0.24.
            const double amount = m == a.lifeMonths ? book - a.salvage : monthly;
            // Rounding at each step keeps floating-point residue from building up in the stored
            // book values.
            book = roundHalfAway(book - amount, 2);
            const QDate period = acquired.addMonths(m);
            // n runs on across assets, so ids stay unique: the oven uses dep-1 to dep-14 and the
            // chiller starts at dep-15.
            entries.push_back(Json { { "id", "dep-" + std::to_string(++n) }, { "tenant_id", "demo" },
                { "asset_id", id }, { "period", period.toString(QStringLiteral("yyyy-MM")).toStdString() },
                { "amount", amount }, { "book_value", book },
                { "created_at", abDay(period) + "T02:00:00Z" } });
        }
    }
}

void abSeedBank(DemoTables& t)
{
    const QDate today = platform::clock().nowLocal().date();
    const Rows& branches = t.rows("branches");
    const Json branch = branches.empty() ? Json(nullptr) : rowField(branches.front(), "id");
    Rows& accounts = t.ensure("bank_accounts");
    accounts.push_back(Json { { "id", "ba-1" }, { "tenant_id", "demo" }, { "name", "Operating account" },
        { "bank", "CIB" }, { "account_no", "100200300418" }, { "branch_id", nullptr },
        { "opening_balance", 250000 }, { "created_at", "2025-01-05T09:00:00Z" } });
    accounts.push_back(Json { { "id", "ba-2" }, { "tenant_id", "demo" }, { "name", "Payroll account" },
        { "bank", "National Bank of Egypt" }, { "account_no", "EG380003000100004417" },
        { "branch_id", branch }, { "opening_balance", 80000 }, { "created_at", "2025-01-05T09:05:00Z" } });
    accounts.push_back(Json { { "id", "ba-3" }, { "tenant_id", "demo" }, { "name", "Savings account" },
        { "bank", "Banque Misr" }, { "account_no", "5521" }, { "branch_id", nullptr },
        { "opening_balance", 120000 }, { "created_at", "2025-02-01T09:00:00Z" } });
    // Despite its name this is the last day of the previous month, and lastMonth is the last day
    // of the month before that. On 15 March 2025 they are 28 February and 31 January.
    const QDate thisMonth = QDate(today.year(), today.month(), 1).addDays(-1);
    const QDate lastMonth = QDate(thisMonth.year(), thisMonth.month(), 1).addDays(-1);
    Rows& statements = t.ensure("bank_statements");
    // Closing balances are typed in; nothing here adds up the lines to reach them.
    statements.push_back(Json { { "id", "bs-1" }, { "tenant_id", "demo" }, { "account_id", "ba-1" },
        { "statement_date", abDay(lastMonth) }, { "closing_balance", 301500 },
        { "created_at", abDay(lastMonth) + "T20:00:00Z" } });
    statements.push_back(Json { { "id", "bs-2" }, { "tenant_id", "demo" }, { "account_id", "ba-1" },
        { "statement_date", abDay(thisMonth) }, { "closing_balance", 318250 },
        { "created_at", abDay(thisMonth) + "T20:00:00Z" } });
    statements.push_back(Json { { "id", "bs-3" }, { "tenant_id", "demo" }, { "account_id", "ba-2" },
        { "statement_date", abDay(thisMonth) }, { "closing_balance", 64000 },
        { "created_at", abDay(thisMonth) + "T20:05:00Z" } });
    struct SeedLine {
        const char* statement;
        int day;
        const char* description;
        // Positive amounts are money in, negative ones money out.
        double amount;
        bool matched;
    };
    static constexpr std::array<SeedLine, 10> kLines { {
        { "bs-1", 3, "Card settlement — Zamalek", 48250, true },
        { "bs-1", 9, "Rent transfer", -35000, true },
        { "bs-2", 2, "Card settlement — Maadi", 12600, true },
        { "bs-2", 6, "Supplier transfer — El Nour Produce", -22500, true },
        { "bs-2", 11, "Card settlement — Zamalek", 41380, false },
        { "bs-2", 17, "Bank charges", -250.4, false },
        { "bs-2", 21, nullptr, 3150, false },
        { "bs-2", 25, "Cheque 000184 — Nile Fisheries", -18400, false },
        { "bs-3", 27, "Salaries transfer", -64000, false },
        { "bs-3", 28, "Transfer from operating", 48000, false },
    } };
    Rows& lines = t.ensure("bank_statement_lines");
    int n = 0;
    for (const SeedLine& l : kLines) {
        // Only bs-1 falls in the earlier month; any other statement id gets the later one. A
        // statement for a third month needs its own case here.
        const QDate base = QString::fromLatin1(l.statement) == QLatin1String("bs-1") ? lastMonth : thisMonth;
        // The day is capped at the month's length so the date stays valid. The highest day used is
        // 28, which fits every month; a 31 would become 30 in June.
        const QDate d(base.year(), base.month(), std::min(l.day, base.daysInMonth()));
        Json row { { "id", "bl-" + std::to_string(++n) }, { "tenant_id", "demo" },
            { "statement_id", l.statement }, { "txn_date", abDay(d) }, { "amount", l.amount },
            { "matched", l.matched } };
        row["description"] = l.description ? Json(l.description) : Json(nullptr);
        // The reference is present exactly when the line is matched, and it carries the line's own
        // number: bl-1 gets manual-seed-1.
        row["matched_ref"] = l.matched ? Json("manual-seed-" + std::to_string(n)) : Json(nullptr);
        lines.push_back(row);
    }
}

} // namespace

} // namespace app

// Both steps look up branches as they run, so the branches have to be seeded earlier for assets
// and the payroll account to get one.
QUILLORA_DEMO_SEEDER(84_fin_assets, ::app::abSeedAssets)
QUILLORA_DEMO_SEEDER(85_fin_bank, ::app::abSeedBank)
