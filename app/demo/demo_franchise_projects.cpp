// The franchise overview and the project costing screens in demo mode: franchised outlets
// with daily sales and HQ-billed expenses over the last three months, their current-account
// and petty-cash ledgers, and one-off projects with budget lines and costs by category.

#include "app/demo/demo_extensions.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>

#include <array>
#include <string>

namespace app {

namespace {

// Fills the franchise and project tables of the demo from fixed lists, with dates counted back
// from today so that they move with the day of seeding. Two independent seeders do this: one
// writes outlets, daily sales, monthly expenses and two ledgers, the other projects, budget lines
// and costs. Rows refer to each other by the text ids in the lists, so an id changed in one list
// must be changed in the others too. Both are registered at the end.
std::string fpDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// References to three tables are held while further tables are ensured, so ensure must leave
// existing tables where they are. One counter numbers sales, expenses and ledger rows alike: fr-1
// takes frs-1 to frs-70 and fre-71 to fre-73, fr-2 takes 74 to 146, and the ledgers start at
// frl-147.
void fpSeedFranchise(DemoTables& t)
{
    struct SeedOutlet {
        const char* id;
        const char* folder;
        const char* name;
        const char* brand;
        double dailyBase; // 0: a new outlet without figures yet
        double monthlyExpenses;
    };
    static constexpr std::array<SeedOutlet, 3> kOutlets { {
        { "fr-1", "zerafa-zayed", "Zerafa Zayed", "Zerafa", 18500, 96000 },
        { "fr-2", "zerafa-maadi", "Zerafa Maadi", "Zerafa", 12400, 71500 },
        { "fr-3", "koshary-alex", "Koshary Corner Alex", "Koshary Corner", 0, 0 },
    } };
    // The business day arrives as text and is parsed back with the same pattern; text in another
    // form would give an invalid QDate and spoil the dates derived from it.
    const QDate today = QDate::fromString(cairoBusinessToday(), QStringLiteral("yyyy-MM-dd"));
    Rows& outlets = t.ensure("franchise_branches");
    Rows& sales = t.ensure("franchise_daily_sales");
    Rows& expenses = t.ensure("franchise_expenses");
    int n = 0;
    for (const SeedOutlet& o : kOutlets) {
        outlets.push_back(Json { { "id", o.id }, { "tenant_id", "demo" }, { "folder_key", o.folder },
            { "display_name", o.name }, { "brand", o.brand } });
        // The outlet row is already stored here, so fr-3 still exists but gets no sales or
        // expenses.
        if (o.dailyBase <= 0)
            continue;
        // Runs from 70 days back to yesterday, oldest first; today gets no row.
        for (int back = 70; back >= 1; --back) {
            const QDate d = today.addDays(-back);
            const double wave = 0.85 + 0.05 * double((back * 7) % 7);
            sales.push_back(Json { { "id", "frs-" + std::to_string(++n) }, { "tenant_id", "demo" },
                { "franchise_branch_id", o.id }, { "sale_date", fpDay(d) },
                { "total", roundHalfAway(o.dailyBase * wave + double((back * 37) % 900)) } });
        }
        // Oldest month first, with 2500 less for each month back: fr-1 gets 91000, 93500 and then
        // 96000 for the current month.
        for (int m = 2; m >= 0; --m) {
            // Only year and month are taken from addMonths, which may shorten a 31st to fit a
            // shorter month; the expense thus lands on the 5th whatever day today is.
            const QDate first(today.addMonths(-m).year(), today.addMonths(-m).month(), 1);
            expenses.push_back(Json { { "id", "fre-" + std::to_string(++n) }, { "tenant_id", "demo" },
                { "franchise_branch_id", o.id }, { "expense_date", fpDay(first.addDays(4)) },
                { "amount", o.monthlyExpenses - 2500.0 * m } });
        }
    }
    struct SeedLedger {
        const char* table;
        const char* outlet;
        int seq;
        double balance;
    };
    // Balances are totals after the row, not movements: fr-1 goes from 20000 to 42500, a rise of
    // 22500, and fr-2 ends below zero. row_seq gives the order within one table and outlet.
    static constexpr std::array<SeedLedger, 7> kLedgers { {
        { "franchise_balance_ledger", "fr-1", 1, 20000 },
        { "franchise_balance_ledger", "fr-1", 2, 42500 },
        { "franchise_balance_ledger", "fr-2", 1, 8000 },
        { "franchise_balance_ledger", "fr-2", 2, -12300 },
        { "franchise_petty_cash", "fr-1", 1, 6000 },
        { "franchise_petty_cash", "fr-1", 2, 4850 },
        { "franchise_petty_cash", "fr-2", 1, 3200 },
    } };
    for (const SeedLedger& l : kLedgers)
        t.ensure(l.table).push_back(Json { { "id", "frl-" + std::to_string(++n) }, { "tenant_id", "demo" },
            { "franchise_branch_id", l.outlet }, { "row_seq", l.seq }, { "running_balance", l.balance } });
}

void fpSeedProjects(DemoTables& t)
{
    struct SeedProject {
        const char* id;
        const char* name;
        const char* kind;
        const char* status;
        double budget;
        int startDaysAgo;
    };
    static constexpr std::array<SeedProject, 4> kProjects { {
        { "prj-1", "New Cairo branch opening", "branch_opening", "active", 1500000, 60 },
        { "prj-2", "Ramadan tent 2026", "event", "closed", 250000, 45 },
        { "prj-3", "Kitchen hood replacement", "capex", "planned", 180000, 20 },
        { "prj-4", "Staff training week", "training", "on_hold", 0, 10 },
    } };
    const QDate today = platform::clock().nowLocal().date();
    Rows& projects = t.ensure("projects");
    for (const SeedProject& p : kProjects) {
        // The end date is always 90 days after the start, so prj-1, begun 60 days ago, ends 30
        // days from now.
        const QDate start = today.addDays(-p.startDaysAgo);
        projects.push_back(Json { { "id", p.id }, { "tenant_id", "demo" }, { "name", p.name },
            { "kind", p.kind }, { "branch_id", nullptr }, { "start_date", fpDay(start) },
            { "end_date", fpDay(start.addDays(90)) }, { "budget", p.budget }, { "status", p.status },
            { "created_at", fpDay(start) + "T09:00:00Z" } });
    }
    struct SeedLine {
        const char* project;
        const char* category; // nullptr: no category
        double amount;
    };
    // The lines of a project add up to its budget above, as 900000 + 450000 + 150000 = 1500000 for
    // prj-1; change both together.
    static constexpr std::array<SeedLine, 8> kBudgets { {
        { "prj-1", "Fit-out", 900000 },
        { "prj-1", "Equipment", 450000 },
        { "prj-1", "Marketing", 150000 },
        { "prj-2", "Tent & decor", 160000 },
        { "prj-2", "Catering staff", 90000 },
        { "prj-3", "Equipment", 150000 },
        { "prj-3", "Installation", 30000 },
        { "prj-4", nullptr, 0 },
    } };
    // Costs stray from the budget lines: prj-1 spends 472000 on Equipment against 450000 and has
    // Permits with no line at all, and prj-2 totals 267650 against 250000.
    static constexpr std::array<SeedLine, 10> kCosts { {
        { "prj-1", "Fit-out", 612500 },
        { "prj-1", "Equipment", 472000 },
        { "prj-1", "Marketing", 38000 },
        { "prj-1", "Permits", 25500 },
        { "prj-2", "Tent & decor", 171250 },
        { "prj-2", "Catering staff", 90000 },
        { "prj-2", nullptr, 6400 },
        { "prj-3", "Equipment", 42000 },
        { "prj-4", "Trainer fees", 18000 },
        { "prj-4", nullptr, 2600 },
    } };
    int n = 0;
    for (const SeedLine& b : kBudgets) {
        // Drops the zero line of prj-4, leaving it with costs but no budget lines. The counter
        // does not advance for it, so budget ids end at pbl-7 and costs begin at pc-8.
        if (b.amount <= 0)
            continue;
        t.ensure("project_budget_lines")
            .push_back(Json { { "id", "pbl-" + std::to_string(++n) }, { "tenant_id", "demo" },
                { "project_id", b.project }, { "category", b.category ? Json(b.category) : Json(nullptr) },
                { "budget_amount", b.amount } });
    }
    for (const SeedLine& c : kCosts)
        t.ensure("project_costs")
            .push_back(Json { { "id", "pc-" + std::to_string(++n) }, { "tenant_id", "demo" },
                { "project_id", c.project }, { "category", c.category ? Json(c.category) : Json(nullptr) },
                { "amount", c.amount } });
}

} // namespace

} // namespace app

// The registrations stand outside namespace app, hence the full qualification; the seeders
// themselves have internal linkage and can be named only in this file.
QUILLORA_DEMO_SEEDER(82_fin_franchise, ::app::fpSeedFranchise)
QUILLORA_DEMO_SEEDER(83_fin_projects, ::app::fpSeedProjects)
