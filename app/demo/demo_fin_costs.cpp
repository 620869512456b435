// Demo rows for the cost and tax views: monthly cost of consumption per outlet, the daily
// sales split by category, the smallwares register and the purchase receipts taken into stock.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/utils/date_helpers.h"

#include <QDate>
#include <array>

namespace app {

namespace {

// Builds cost, sales, smallwares and receipt rows from fixed formulas over the outlet index and
// the distance back from today, so the figures repeat from run to run and only the dates move. The
// first three tables are each filled only when empty. The receipts come last because their check
// leaves the whole function; a block placed after it would be skipped whenever receipts already
// exist.
void demoFinCostsSeed(DemoTables& t)
{
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    // Indexed by outlet, so it needs an entry for each one when kDemoOutlets grows.
    static constexpr std::array<const char*, 3> brands { "Quillora Grill", "Quillora Grill", "Olive House" };
    Rows& costs = t.ensure("cost_consumption");
    if (costs.empty()) {
        for (int back = 0; back < 4; ++back) {
            // addMonths shortens the day where needed, so going back one month from 31 March still
            // lands in February and no month is skipped.
            const QString month = today.addMonths(-back).toString(QStringLiteral("yyyy-MM"));
            for (int o = 0; o < kDemoOutlets; ++o) {
                // Outlet 1 one month back sells 620000 + 41000 - 9000 = 652000 of food; its cost
                // rate below is 0.29 + 0.035 + 0.01 = 0.335, giving a net cost of 218420.
                const double foodSales = 620000.0 + 41000.0 * o - 9000.0 * back;
                const double bevSales = 210000.0 + 12000.0 * o;
                // Outlet 2 sells no shisha, so its shisha percentage has to be set to 0 below
                // instead of dividing by zero.
                const double shishaSales = o == 2 ? 0.0 : 95000.0 - 5000.0 * back;
                const double foodNet = foodSales * (0.29 + 0.035 * o + 0.01 * back);
                const double bevNet = bevSales * (0.22 + 0.02 * back);
                const double shishaNet = shishaSales * 0.38;
                const double sales = foodSales + bevSales + shishaSales;
                const double net = foodNet + bevNet + shishaNet;
                // The "_pct" columns hold fractions, 0.335 and not 33.5.
                costs.push_back(Json { { "id", QStringLiteral("cc-%1-%2").arg(back).arg(o).toStdString() },
                    { "year_month", month.toStdString() }, { "branch_label", demoOutletName(o) },
                    { "brand", brands[static_cast<std::size_t>(o)] }, { "total_net", net },
                    { "total_sales", sales }, { "food_net", foodNet }, { "food_sales", foodSales },
                    { "bev_net", bevNet }, { "bev_sales", bevSales }, { "shisha_net", shishaNet },
                    { "shisha_sales", shishaSales }, { "total_cost_pct", net / sales },
                    { "food_cost_pct", foodNet / foodSales }, { "bev_cost_pct", bevNet / bevSales },
                    { "shisha_cost_pct", shishaSales > 0 ? shishaNet / shishaSales : 0.0 } });
            }
        }
    }
    Rows& daily = t.ensure("sales_daily");
    if (daily.empty()) {
        for (int back = 0; back < 75; ++back) {
            const QDate day = today.addDays(-back);
            for (int o = 0; o < kDemoOutlets; ++o) {
                // The cycle follows the number of days back, not the weekday: for outlet 1, 8 days
                // back gives 28000 + 1900 + 350 = 30250.
                const double food = 28000.0 + 1900.0 * o + 350.0 * (back % 7);
                const double beverage = 9000.0 + 600.0 * (back % 5);
                const double shisha = o == 2 ? 0.0 : 4200.0 + 150.0 * (back % 3);
                const double total = food + beverage + shisha;
                // Service, tax and discount are derived from total but not included in it, and the
                // discount is negative: a total of 40000 carries 4800, 5600 and -1200.
                daily.push_back(Json { { "id", QStringLiteral("sd-%1-%2").arg(back).arg(o).toStdString() },
                    { "date", day.toString(Qt::ISODate).toStdString() },
                    { "branch_label", demoOutletName(o) }, { "brand", brands[static_cast<std::size_t>(o)] },
                    { "food", food }, { "beverage", beverage }, { "shisha", shisha }, { "total", total },
                    { "service", total * 0.12 }, { "tax", total * 0.14 }, { "discount", -0.03 * total } });
            }
        }
    }
    Rows& wares = t.ensure("smallwares_register");
    if (wares.empty()) {
        // Each entry is name, category, unit and quantity. The quantity is stored as text, so
        // readers have to convert it.
        static constexpr std::array<std::array<const char*, 4>, 6> items {
            { { "طاسة ستانلس 28 سم", "Cookware", "pcs", "14" }, { "سكينة شيف", "Knives", "pcs", "9" },
                { "لوح تقطيع أخضر", "Prep", "pcs", "12" }, { "مغرفة كبيرة", "Utensils", "pcs", "20" },
                { "ميزان رقمي", "Prep", "unit", "2" }, { "علبة حفظ 5 لتر", "Storage", "box", "36.5" } }
        };
        for (int o = 0; o < kDemoOutlets; ++o) {
            for (std::size_t k = 0; k < items.size(); ++k) {
                wares.push_back(Json { { "id", QStringLiteral("sw-%1-%2").arg(o).arg(k).toStdString() },
                    { "branch_label", demoOutletName(o) },
                    { "snapshot_date", today.addDays(-12).toString(Qt::ISODate).toStdString() },
                    { "seq_num", static_cast<int>(k) + 1 },
                    { "item_code", QStringLiteral("SW-%1").arg(k + 1).toStdString() },
                    { "item_name_ar", items[k][0] }, { "unit", items[k][2] }, { "qty", items[k][3] },
                    { "category", items[k][1] } });
            }
        }
    }
    Rows& moves = t.ensure("inventory_movements");
    // Other kinds of movement may already be in this table, so an emptiness test would not do; one
    // existing purchase receipt is enough to add none.
    for (const Json& m : moves)
        if (m.value("movement_type", std::string()) == "purchase_receipt")
            return;
    // One receipt every three days, going round the outlets. For k = 8 that is 24 days back, a qty
    // of 18 and a value of 8400 + 615 = 9015.
    for (int k = 0; k < 24; ++k) {
        const QDate day = today.addDays(-3 * k);
        moves.push_back(Json { { "id", QStringLiteral("fin-receipt-%1").arg(k).toStdString() },
            { "branch_id", demoOutletId(k % kDemoOutlets) }, { "movement_type", "purchase_receipt" },
            { "qty", 10 + k }, { "total_value", 8400.0 + 615.0 * (k % 7) },
            { "movement_date", day.toString(Qt::ISODate).toStdString() } });
    }
}

} // namespace

} // namespace app

// Key 71 must stay below 79_fin_pnl_receipts, which adds purchase receipts unconditionally: run
// after it, this seeder would find them and add none of its own.
QUILLORA_DEMO_SEEDER(71_fin_costs, [](app::DemoTables& t) { app::demoFinCostsSeed(t); })
