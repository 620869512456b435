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

std::string finPnlMonthBefore(const QString& month)
{
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate).addMonths(-1);
    return first.toString(QStringLiteral("yyyy-MM")).toStdString();
}

void finPnlSeed(DemoTables& t)
{
    static constexpr std::array<double, 6> kNetPay { 32000, 26500, 21000, 18500, 16000, 16000 };
    Rows& payroll = t.ensure("payroll");
    const QString month = cairoBusinessMonth();
    const std::array<std::string, 2> months { month.toStdString(), finPnlMonthBefore(month) };
    for (const std::string& m : months) {
        for (std::size_t i = 0; i < kNetPay.size(); ++i)
            payroll.push_back(Json { { "id", DemoStore::newId() }, { "tenant_id", "demo" }, { "month", m },
                { "branch_id", demoOutletId(int(i % 3)) }, { "net_pay", kNetPay[i] } });
    }
}

bool finPnlInScope(const Json& row, const std::string& month, const Json& branch, const char* dateColumn)
{
    if (text(row, dateColumn).left(7).toStdString() != month)
        return false;
    return branch.is_null() || text(row, "branch_id") == toText(branch);
}

Json finPnlSummary(const Json& params)
{
    const std::string month = text(params, "p_month").toStdString();
    const Json& branch = field(params, "p_branch_id");
    DemoTables& t = DemoStore::tables();
    double revenue = 0;
    for (const Json& s : t.rows("sales"))
        if (!field(s, "branch_id").is_null() && finPnlInScope(s, month, branch, "date"))
            revenue += num(s, "amount") + num(s, "discount_amount");
    double cogs = 0;
    double costed = 0;
    for (const Json& f : t.rows("v_daily_food_cost"))
        if (finPnlInScope(f, month, branch, "date")) {
            cogs += num(f, "cogs");
            costed += num(f, "costed_revenue");
        }
    // The days the food-cost view covers stand for the whole month.
    const double foodShare = costed > 0 ? cogs / costed : 0.31;
    double payroll = 0;
    for (const Json& p : t.rows("payroll"))
        if (text(p, "month").toStdString() == month
            && (branch.is_null() || text(p, "branch_id") == toText(branch)))
            payroll += num(p, "net_pay");
    double opex = 0;
    for (const Json& c : t.rows("petty_cash")) {
        const QString status = text(c, "status");
        if ((status == QLatin1String("approved") || status == QLatin1String("paid"))
            && finPnlInScope(c, month, branch, "created_at"))
            opex += num(c, "amount");
    }
    for (const Json& c : t.rows("expense_claims"))
        if (text(c, "status") == QLatin1String("approved") && finPnlInScope(c, month, branch, "created_at"))
            opex += num(c, "amount");
    return Json { { "revenue", roundHalfAway(revenue, 2) }, { "payroll", payroll },
        { "cogs", roundHalfAway(revenue * foodShare, 2) }, { "opex", roundHalfAway(opex, 2) } };
}

Json finPnlLabour(const Json&)
{
    return Json { { "summary", Json { { "labor_pct", 23.4 }, { "target_pct", 25 } } } };
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(60_fin_pnl, ::app::finPnlSeed)
QUILLORA_DEMO_RPC(get_pnl_summary, ::app::finPnlSummary)
QUILLORA_DEMO_RPC(quillora_labor_optimizer, ::app::finPnlLabour)
