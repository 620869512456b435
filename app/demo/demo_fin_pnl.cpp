// The profit-and-loss screens in demo mode: the month's payroll rows and the two
// database functions they call, computed from the seeded sales, food cost, petty cash
// and expense claims so the figures agree with the other finance screens.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include <QDate>

#include <array>
#include <string>

namespace app {

namespace {

void finPnlSeed(DemoTables& t)
{
    t.ensure("period_closings");
    // Payroll rows come from the payroll seeding: the business month is not generated
    // yet on a mid-month day, so its payroll reads as nothing until someone runs it.
}

// Supplier deliveries booked into stock: two a week for the last eight weeks.
void finPnlSeedReceipts(DemoTables& t)
{
    Rows& moves = t.ensure("inventory_movements");
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    for (int k = 0; k < 16; ++k)
        moves.push_back(Json { { "id", "pnl-receipt-" + std::to_string(k) },
            { "branch_id", demoOutletId(k % 3) }, { "movement_type", "purchase_receipt" },
            { "qty", 10 + k % 7 }, { "total_value", 18500.0 + 1250.0 * (k % 5) },
            { "movement_date", today.addDays(-3 * k).toString(Qt::ISODate).toStdString() },
            { "tenant_id", "demo" } });
}

bool finPnlInScope(const Json& row, const std::string& month, const Json& branch, const char* dateColumn)
{
    if (rowText(row, dateColumn).left(7).toStdString() != month)
        return false;
    return branch.is_null() || rowText(row, "branch_id") == toText(branch);
}

Json finPnlSummary(const Json& params)
{
    const std::string month = rowText(params, "p_month").toStdString();
    const Json& branch = rowField(params, "p_branch_id");
    DemoTables& t = DemoStore::tables();
    double revenue = 0;
    for (const Json& s : t.rows("sales"))
        if (!rowField(s, "branch_id").is_null() && finPnlInScope(s, month, branch, "date"))
            revenue += rowNumber(s, "amount") + rowNumber(s, "discount_amount");
    double cogs = 0;
    double costed = 0;
    for (const Json& f : t.rows("v_daily_food_cost"))
        if (finPnlInScope(f, month, branch, "date")) {
            cogs += rowNumber(f, "cogs");
            costed += rowNumber(f, "costed_revenue");
        }
    // The days the food-cost view covers stand for the whole month.
    const double foodShare = costed > 0 ? cogs / costed : 0.31;
    double payroll = 0;
    for (const Json& p : t.rows("payroll"))
        if (rowText(p, "month").toStdString() == month
            && (branch.is_null() || rowText(p, "branch_id") == toText(branch)))
            payroll += rowNumber(p, "net_pay");
    double opex = 0;
    for (const Json& c : t.rows("petty_cash")) {
        const QString status = rowText(c, "status");
        if ((status == QLatin1String("approved") || status == QLatin1String("paid"))
            && finPnlInScope(c, month, branch, "created_at"))
            opex += rowNumber(c, "amount");
    }
    for (const Json& c : t.rows("expense_claims"))
        if (rowText(c, "status") == QLatin1String("approved") && finPnlInScope(c, month, branch, "created_at"))
            opex += rowNumber(c, "amount");
    return Json { { "revenue", roundHalfAway(revenue, 2) }, { "payroll", payroll },
        { "cogs", roundHalfAway(revenue * foodShare, 2) }, { "opex", roundHalfAway(opex, 2) } };
}

Json finPnlLabour(const Json&)
{
    return Json { { "summary", Json { { "labor_pct", 23.4 }, { "target_pct", 25 } } } };
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(78_fin_pnl, ::app::finPnlSeed)
QUILLORA_DEMO_SEEDER(79_fin_pnl_receipts, ::app::finPnlSeedReceipts)
QUILLORA_DEMO_RPC(get_pnl_summary, ::app::finPnlSummary)
QUILLORA_DEMO_RPC(quillora_labor_optimizer, ::app::finPnlLabour)
