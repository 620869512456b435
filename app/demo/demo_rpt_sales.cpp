// The demo group's monthly branch targets, and the category split its point of sale
// sends with most days' sales, for the sales reports.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include <QDate>

#include <array>
#include <cmath>

namespace app {

namespace {

// The outlet at position 2 (City Walk) sent no split for sales older than this many days.
constexpr int kRptSalesUnsplitAfterDays = 20;

// Food, beverage, shisha and dessert revenue that add up to the day's net exactly, so
// the net the reports read does not change when the split is there.
void splitSale(Json& sale)
{
    const double net = demoNum(sale, "amount") - demoNum(sale, "service") - demoNum(sale, "tax_amount")
        + demoNum(sale, "discount_amount");
    if (net <= 0)
        return;
    const double food = std::round(net * 0.58);
    const double beverage = std::round(net * 0.24);
    const double shisha = std::round(net * 0.11);
    sale["food_revenue"] = food;
    sale["beverage_revenue"] = beverage;
    sale["shisha_revenue"] = shisha;
    sale["dessert_revenue"] = net - food - beverage - shisha;
}

void seedCategorySplit(DemoTables& t)
{
    Rows* sales = t.find("sales");
    if (!sales)
        return;
    const QString oldest = cairoBusinessDaysAgo(kRptSalesUnsplitAfterDays);
    for (Json& sale : *sales) {
        if (rowText(sale, "branch_id") == QLatin1String(demoOutletId(2)) && rowText(sale, "date") < oldest)
            continue;
        splitSale(sale);
    }
}

// A target for each outlet and month of the last year and the current month; City Walk
// entered none for last month.
void seedBranchTargets(DemoTables& t)
{
    Rows& targets = t.ensure("branch_targets");
    const std::array<double, kDemoOutlets> monthly { 1250000.0, 1080000.0, 640000.0 };
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    const QDate thisMonth(today.year(), today.month(), 1);
    int n = 0;
    for (int back = 12; back >= 0; --back) {
        const QDate month = thisMonth.addMonths(-back);
        for (int i = 0; i < kDemoOutlets; ++i) {
            if (back == 1 && i == 2)
                continue;
            // A little higher each month, as a growing group would plan.
            const double amount
                = std::round(monthly[static_cast<std::size_t>(i)] * (1.0 + 0.01 * (12 - back)) / 1000) * 1000;
            targets.push_back(Json {
                { "id",
                    "de3b7a00-0000-0000-0000-"
                        + QString::number(++n).rightJustified(12, QLatin1Char('0')).toStdString() },
                { "branch_id", demoOutletId(i) },
                { "period", month.toString(Qt::ISODate).toStdString() },
                { "target_amount", amount },
                { "tenant_id", "demo" },
            });
        }
    }
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(40_rpt_sales, [](::app::DemoTables& t) {
    ::app::seedCategorySplit(t);
    ::app::seedBranchTargets(t);
})
