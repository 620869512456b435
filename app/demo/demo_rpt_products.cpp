// The demo's product report functions: items sold (server-paged), item groups, the days
// of one item and the items that stopped selling, all over the formula sales of
// demo_rpt_items.h.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_rpt_items.h"
#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace app {

namespace {

// Outlet sizes against the largest (Downtown), as the daily sales bases stand.
constexpr std::array<double, kDemoOutlets> kItemOutletScale { 1.0, 0.86, 0.5 };
// Units a day against the menu's perDay figures, so that item revenue comes to about 94%
// of the seeded daily net sales, as the POS item feed does.
constexpr double kItemDemandScale = 0.6;
// Days of the prior window of the items-without-sales report.
constexpr int kItemPriorDays = 180;

// Parses a required date strictly as yyyy-MM-dd. Text that names no real day, such as
// "2024-02-30", throws DemoValueError with the parameter's name, so the functions below can take
// the window's dates as valid.
QDate itemParamDate(const Json& params, std::string_view key)
{
    const QDate d = QDate::fromString(rowText(params, key), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw DemoValueError("not a date in " + std::string(key));
    return d;
}

// What one item did in a window.
struct ItemTally {
    // Units summed over the chosen outlets and days; zero means the item did not sell in the
    // window, which is how the reports test for it.
    std::int64_t units = 0;
    double revenue = 0;
    // Stays an invalid date until a first sale is counted, so read it only where units is above
    // zero.
    QDate lastSold;
};

// Returns one tally per menu item, at the item's position in demoRptMenu(). The reports rely on
// that shared index: tallies[i] and demoRptMenu()[i] are the same item, and items without sales
// keep a zero tally instead of being left out.
std::vector<ItemTally> itemTallies(const DemoRptWindow& w)
{
    std::vector<ItemTally> out(demoRptMenu().size());
    demoForEachItemSale(w, [&](std::size_t item, int, const QDate& day, int units) {
        ItemTally& t = out[item];
        t.units += units;
        t.revenue += static_cast<double>(units) * demoRptMenu()[item].price;
        // The validity test lets the first sale set the date. Comparing days keeps the latest one
        // right even if the visiting order were to change.
        if (!t.lastSold.isValid() || day > t.lastSold)
            t.lastSold = day;
    });
    return out;
}

// Null means that the cost is not known, which differs from a cost of zero. With a unit cost of
// 34, 10 units give 340.
Json itemCost(const DemoMenuItem& m, const ItemTally& t)
{
    if (m.unitCost <= 0)
        return nullptr;
    return roundHalfAway(m.unitCost * static_cast<double>(t.units), 2);
}

// Null under the same condition as itemCost, so a row has both figures or neither. The difference
// is taken first and rounded once: revenue 1200 less 10 units at 34 gives 860.
Json itemProfit(const DemoMenuItem& m, const ItemTally& t)
{
    if (m.unitCost <= 0)
        return nullptr;
    return roundHalfAway(t.revenue - m.unitCost * static_cast<double>(t.units), 2);
}

// An empty search matches every item. Otherwise the text may stand anywhere in the name or the
// code, in either case: "f10" finds F101 to F109.
bool itemMatches(const DemoMenuItem& m, const QString& search)
{
    if (search.isEmpty())
        return true;
    return QString::fromUtf8(m.name).contains(search, Qt::CaseInsensitive)
        || QString::fromUtf8(m.code).contains(search, Qt::CaseInsensitive);
}

// rpt_sales_items: the items sold in the window, filtered by p_category and p_search,
// sorted by p_sort, paged by p_limit and p_offset; every row carries the totals of the
// whole filtered list.
Json rptSalesItems(const Json& params)
{
    // The dates are checked here, before any work, so a bad window raises an error and not an
    // empty list.
    const DemoRptWindow w = DemoRptWindow::of(params);
    const std::vector<ItemTally> tallies = itemTallies(w);
    const Json& category = rowField(params, "p_category");
    const QString search = rowText(params, "p_search").trimmed();
    const QString sort = rowText(params, "p_sort");

    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        const DemoMenuItem& m = demoRptMenu()[i];
        if (tallies[i].units <= 0)
            continue;
        // A null category means no filter. Any other value has to equal the menu's category
        // exactly, case included.
        if (!category.is_null() && toText(category) != QString::fromUtf8(m.category))
            continue;
        if (itemMatches(m, search))
            picked.push_back(i);
    }
    const auto nameLess = [](std::size_t a, std::size_t b) {
        return QString::fromUtf8(demoRptMenu()[a].name)
                   .compare(QString::fromUtf8(demoRptMenu()[b].name), Qt::CaseInsensitive)
            < 0;
    };
    // Turns the null profit of an item without a cost into an empty optional, which the profit
    // sort can tell from a real profit of zero.
    const auto profitOf = [&](std::size_t i) {
        const Json p = itemProfit(demoRptMenu()[i], tallies[i]);
        return p.is_null() ? std::optional<double>() : std::optional<double>(toNum(p));
    };
    // Sorting by name first gives the tie order: the sorts below are stable, so items with equal
    // figures stay alphabetical. For "name" this pass is the whole sort, and a value that is not
    // recognised falls through to highest revenue first.
    std::stable_sort(picked.begin(), picked.end(), nameLess);
    if (sort == QLatin1String("units"))
        std::stable_sort(picked.begin(), picked.end(),
            [&](std::size_t a, std::size_t b) { return tallies[a].units > tallies[b].units; });
    else if (sort == QLatin1String("least"))
        std::stable_sort(picked.begin(), picked.end(),
            [&](std::size_t a, std::size_t b) { return tallies[a].revenue < tallies[b].revenue; });
    else if (sort == QLatin1String("profit"))
        std::stable_sort(picked.begin(), picked.end(), [&](std::size_t a, std::size_t b) {
            // Items without a known cost go after all those with one, whatever their revenue. Two
            // such items compare as equal, which keeps the ordering consistent, as
            // std::stable_sort requires, and leaves them in name order.
            const auto pa = profitOf(a), pb = profitOf(b);
            if (!pa || !pb)
                return pa.has_value() && !pb.has_value();
            return *pa > *pb;
        });
    else if (sort != QLatin1String("name"))
        std::stable_sort(picked.begin(), picked.end(),
            [&](std::size_t a, std::size_t b) { return tallies[a].revenue > tallies[b].revenue; });

    // Summed over the whole filtered list before the page is cut, so the totals are the same on
    // every page.
    std::int64_t totalUnits = 0;
    double totalRevenue = 0;
    for (std::size_t i : picked) {
        totalUnits += tallies[i].units;
        totalRevenue += tallies[i].revenue;
    }
    const auto count = static_cast<double>(picked.size());
    // Clamping the offset to the list length keeps the first index inside the list. With 25 items,
    // an offset of 40 becomes 25 and the page is empty; since the totals travel on the rows, an
    // empty page carries none.
    const double offset = std::clamp(demoRptNumber(params, "p_offset").value_or(0), 0.0, count);
    // Without a limit the page runs to the end of the list, and a negative limit counts as zero.
    const double limit = std::max(0.0, demoRptNumber(params, "p_limit").value_or(count));
    const auto first = static_cast<std::size_t>(offset);
    // With 25 items, offset 20 and limit 10 the sum 30 is cut to 25, so rows 20 to 24 are
    // returned. As limit is not negative, last cannot fall below first.
    const auto last = static_cast<std::size_t>(std::min(count, offset + limit));

    Json out = Json::array();
    for (std::size_t k = first; k < last; ++k) {
        const std::size_t i = picked[k];
        const DemoMenuItem& m = demoRptMenu()[i];
        out.push_back(Json {
            { "item_code", m.code },
            { "item_name", m.name },
            { "category", m.category },
            { "units", tallies[i].units },
            { "revenue", tallies[i].revenue },
            { "unit_cost", m.unitCost > 0 ? Json(m.unitCost) : Json(nullptr) },
            { "cost", itemCost(m, tallies[i]) },
            { "gross_profit", itemProfit(m, tallies[i]) },
            { "total_count", static_cast<std::int64_t>(picked.size()) },
            { "total_units", totalUnits },
            { "total_revenue", totalRevenue },
        });
    }
    return out;
}

// rpt_item_groups: one row per group with sales, highest revenue first.
Json rptItemGroups(const Json& params)
{
    const std::vector<ItemTally> tallies = itemTallies(DemoRptWindow::of(params));
    // Keyed by category, so the groups come out alphabetically, and the stable sort at the end
    // keeps that order between groups of equal revenue.
    std::map<std::string, Json> groups;
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        const DemoMenuItem& m = demoRptMenu()[i];
        const ItemTally& t = tallies[i];
        if (t.units <= 0)
            continue;
        // The lookup inserts a null value for a new category, and the next test replaces it with
        // zeroed sums before anything is added.
        Json& g = groups[m.category];
        if (g.is_null())
            g = Json { { "category", m.category }, { "items", 0 }, { "units", 0 }, { "revenue", 0.0 },
                { "costed_revenue", 0.0 }, { "cost", 0.0 } };
        g["items"] = g["items"].get<std::int64_t>() + 1;
        g["units"] = g["units"].get<std::int64_t>() + t.units;
        g["revenue"] = rowNumber(g, "revenue") + t.revenue;
        // Revenue of items without a cost stays out of costed_revenue, so that cost can be set
        // against the sales it belongs to. Sales of 1200 costing 340 and 600 of unknown cost give
        // revenue 1800, costed_revenue 1200 and cost 340. The condition also guarantees that
        // itemCost returns a number here.
        if (m.unitCost > 0) {
            g["costed_revenue"] = rowNumber(g, "costed_revenue") + t.revenue;
            g["cost"] = roundHalfAway(rowNumber(g, "cost") + toNum(itemCost(m, t)), 2);
        }
    }
    Json out = Json::array();
    for (auto& [name, g] : groups)
        out.push_back(std::move(g));
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "revenue") > rowNumber(b, "revenue"); });
    return out;
}

// rpt_item_days: one row per day and outlet on which the item sold, newest day first.
Json rptItemDays(const Json& params)
{
    const QString code = rowText(params, "p_item_code");
    const auto& menu = demoRptMenu();
    // The code must match exactly. An unknown code gives an empty list, and the dates are not read
    // in that case.
    const auto it = std::find_if(
        menu.begin(), menu.end(), [&](const DemoMenuItem& m) { return code == QLatin1String(m.code); });
    Json out = Json::array();
    if (it == menu.end())
        return out;
    const auto item = static_cast<std::size_t>(it - menu.begin());
    const DemoRptWindow w = DemoRptWindow::of(params);
    // Both ends of the window are included. Within a day the rows follow the order of w.outlets.
    // Asking demoItemUnits directly avoids working out the rest of the menu for one item.
    for (QDate day = w.to; day >= w.from; day = day.addDays(-1))
        for (int o : w.outlets) {
            const int units = demoItemUnits(item, o, day);
            if (units > 0)
                out.push_back(Json { { "date", day.toString(Qt::ISODate).toStdString() },
                    { "branch_id", demoOutletId(o) }, { "branch_name", demoOutletName(o) },
                    { "units", units }, { "revenue", static_cast<double>(units) * it->price } });
        }
    return out;
}

// rpt_items_no_sales: items with no sale in the window that sold in the 180 days before it.
Json rptItemsNoSales(const Json& params)
{
    const DemoRptWindow w = DemoRptWindow::of(params);
    const std::vector<ItemTally> now = itemTallies(w);
    // The copy keeps the chosen outlets, so both windows cover the same branches.
    DemoRptWindow prior = w;
    // The prior window ends the day before the report's window and holds exactly 180 days: for a
    // start on 2024-07-01 it runs from 2024-01-03 to 2024-06-30.
    prior.to = w.from.addDays(-1);
    prior.from = w.from.addDays(-kItemPriorDays);
    const std::vector<ItemTally> before = itemTallies(prior);
    Json out = Json::array();
    for (std::size_t i = 0; i < now.size(); ++i) {
        // An item that sold nothing in the prior window either is left out, so one that stopped
        // longer ago is not listed. This also ensures that lastSold is a valid date below.
        if (now[i].units > 0 || before[i].units <= 0)
            continue;
        const DemoMenuItem& m = demoRptMenu()[i];
        out.push_back(Json { { "item_code", m.code }, { "item_name", m.name }, { "category", m.category },
            { "last_sold", before[i].lastSold.toString(Qt::ISODate).toStdString() },
            { "prior_units", before[i].units }, { "prior_revenue", before[i].revenue } });
    }
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "prior_revenue") > rowNumber(b, "prior_revenue"); });
    return out;
}

} // namespace

// Built once, on first use. An item's position is its identity in the tallies and an input to
// demoRptHash, so inserting or reordering rows changes the sales of the items that move; rows
// added at the end leave the others alone.
const std::vector<DemoMenuItem>& demoRptMenu()
{
    // A unit cost of zero makes the item's cost and profit null in the reports. A last number
    // above zero ends the item's sales that many days before today.
    static const std::vector<DemoMenuItem> menu {
        { "D501", "Molten Chocolate Cake", "Desserts", 120, 34, 8, 0 },
        { "D502", "Umm Ali", "Desserts", 95, 24, 9, 0 },
        { "D503", "Cheesecake", "Desserts", 110, 32, 7, 0 },
        { "D504", "Kunafa", "Desserts", 130, 0, 6, 0 },
        { "D505", "Ice Cream Scoop", "Desserts", 45, 12, 10, 0 },
        { "D506", "Basbousa", "Desserts", 60, 0, 5, 70 },
        { "D507", "Rice Pudding", "Desserts", 55, 12, 6, 0 },
        { "D508", "Fruit Salad", "Desserts", 85, 26, 5, 0 },
        { "F101", "Grilled Sea Bass", "Food", 320, 118, 9, 0 },
        { "F102", "Azure Burger", "Food", 240, 82, 16, 0 },
        { "F103", "Truffle Pasta", "Food", 280, 95, 10, 0 },
        { "F104", "Chicken Shawarma Bowl", "Food", 190, 61, 12, 0 },
        { "F105", "Caesar Salad", "Food", 160, 44, 8, 0 },
        { "F106", "Margherita Pizza", "Food", 210, 58, 11, 0 },
        { "F107", "Lamb Kofta Plate", "Food", 260, 92, 7, 0 },
        { "F108", "Falafel Wrap", "Food", 90, 22, 9, 0 },
        { "F109", "Beef Fillet", "Food", 450, 0, 4, 0 },
        { "F110", "Shrimp Risotto", "Food", 340, 0, 5, 0 },
        { "F111", "Club Sandwich", "Food", 175, 52, 7, 0 },
        { "F112", "Mezze Platter", "Food", 220, 0, 6, 0 },
        { "F113", "Seafood Soup", "Food", 150, 0, 3, 60 },
        { "F114", "Mushroom Crepe", "Food", 145, 40, 4, 40 },
        { "F115", "Chicken Caesar Wrap", "Food", 150, 45, 6, 0 },
        { "F116", "Koshari Bowl", "Food", 95, 20, 8, 0 },
        { "F117", "Grilled Chicken", "Food", 230, 80, 9, 0 },
        { "F118", "Fish & Chips", "Food", 210, 0, 5, 0 },
        { "F119", "Penne Arrabbiata", "Food", 170, 40, 6, 0 },
        { "F120", "Fattoush", "Food", 110, 25, 7, 0 },
        { "F121", "Hummus", "Food", 70, 14, 11, 0 },
        { "F122", "Baba Ghanoush", "Food", 70, 15, 8, 0 },
        { "F123", "French Fries", "Food", 60, 12, 18, 0 },
        { "F124", "Onion Rings", "Food", 65, 0, 6, 0 },
        { "H301", "Turkish Coffee", "Hot Drinks", 55, 11, 18, 0 },
        { "H302", "Espresso", "Hot Drinks", 50, 10, 14, 0 },
        { "H303", "Cappuccino", "Hot Drinks", 70, 16, 16, 0 },
        { "H304", "Flat White", "Hot Drinks", 75, 17, 9, 0 },
        { "H305", "Tea with Mint", "Hot Drinks", 35, 5, 17, 0 },
        { "H306", "Hot Chocolate", "Hot Drinks", 80, 0, 6, 0 },
        { "H307", "Sahlab", "Hot Drinks", 70, 0, 5, 150 },
        { "H308", "Americano", "Hot Drinks", 60, 11, 10, 0 },
        { "H309", "Latte", "Hot Drinks", 75, 17, 12, 0 },
        { "H310", "Green Tea", "Hot Drinks", 40, 6, 7, 0 },
        { "S201", "Fresh Mango Juice", "Soft Drinks", 95, 28, 14, 0 },
        { "S202", "Sparkling Lemon Mint", "Soft Drinks", 75, 18, 15, 0 },
        { "S203", "Iced Latte", "Soft Drinks", 85, 21, 13, 0 },
        { "S204", "Karkade", "Soft Drinks", 50, 9, 10, 0 },
        { "S205", "Watermelon Juice", "Soft Drinks", 80, 0, 8, 0 },
        { "S206", "Strawberry Smoothie", "Soft Drinks", 95, 0, 7, 0 },
        { "S207", "Soft Drink Can", "Soft Drinks", 40, 17, 20, 0 },
        { "S208", "Mineral Water", "Soft Drinks", 25, 7, 25, 0 },
        { "S209", "Guava Juice", "Soft Drinks", 80, 0, 6, 95 },
        { "S210", "Lemonade", "Soft Drinks", 60, 10, 11, 0 },
        { "S211", "Orange Juice", "Soft Drinks", 80, 22, 9, 0 },
        { "S212", "Cocktail Juice", "Soft Drinks", 95, 0, 6, 0 },
        { "SH401", "Shisha Apple", "Shisha", 180, 45, 12, 0 },
        { "SH402", "Shisha Mint", "Shisha", 180, 45, 9, 0 },
        { "SH403", "Shisha Grape", "Shisha", 180, 0, 7, 0 },
        { "SH404", "Shisha Lemon Mint", "Shisha", 190, 0, 5, 0 },
        { "SH405", "Shisha Blueberry", "Shisha", 190, 0, 4, 240 },
        { "X901", "Open Food", "Uncategorised", 100, 0, 2, 0 },
        { "X902", "Bread Basket", "Uncategorised", 30, 0, 6, 0 },
    };
    return menu;
}

// Null selects all outlets; an array selects the outlets whose ids it holds; an empty array or a
// value of another type selects none. The result follows outlet order, so repeated ids count once
// and unknown ids have no effect.
std::vector<int> DemoRptWindow::outletsOf(const Json& branches)
{
    std::vector<int> out;
    for (int o = 0; o < kDemoOutlets; ++o) {
        const bool chosen = branches.is_null()
            || (branches.is_array() && std::any_of(branches.begin(), branches.end(), [&](const Json& id) {
                   return toText(id) == QLatin1String(demoOutletId(o));
               }));
        if (chosen)
            out.push_back(o);
    }
    return out;
}

// Both dates are required. Their order is not checked: when p_to lies before p_from, the day loops
// do not run and the reports are empty.
DemoRptWindow DemoRptWindow::of(const Json& params)
{
    DemoRptWindow w;
    w.from = itemParamDate(params, "p_from");
    w.to = itemParamDate(params, "p_to");
    w.outlets = outletsOf(rowField(params, "p_branches"));
    return w;
}

// Gives a number from 0 up to but not including 1 that depends on nothing but the arguments. The
// inputs are made unsigned first because the products overflow, and unsigned overflow wraps by
// definition.
double demoRptHash(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t salt)
{
    // SplitMix64 finaliser over the packed inputs.
    auto z = static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ULL
        ^ static_cast<std::uint64_t>(b) * 0xC2B2AE3D27D4EB4FULL
        ^ static_cast<std::uint64_t>(c) * 0x165667B19E3779F9ULL ^ static_cast<std::uint64_t>(salt);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, so the largest result is (2^53 - 1) / 2^53, just under
    // 1.
    return static_cast<double>(z >> 11) / static_cast<double>(1ULL << 53);
}

// Computes sales from a formula instead of stored rows: the same item, outlet and day give the
// same units in each report while the item is still selling on that day, so the reports agree with
// one another. An item index outside the menu throws, while an unknown outlet just sells nothing.
int demoItemUnits(std::size_t item, int outlet, const QDate& day)
{
    const DemoMenuItem& m = demoRptMenu().at(item);
    if (outlet < 0 || outlet >= kDemoOutlets)
        return 0;
    const QDate today = QDate::fromString(cairoBusinessToday(), Qt::ISODate);
    // The last selling day itself still counts: an item stopped 70 days ago sells up to and
    // including today minus 70. For zero the limit is today.
    if (day > today || day > today.addDays(-m.stoppedDaysAgo))
        return 0;
    // Qt counts Monday as 1, so these are Thursday and Friday, the same busy days and factor as
    // seedSales uses.
    const bool busy = day.dayOfWeek() == 4 || day.dayOfWeek() == 5;
    const double mean = m.perDay * kItemDemandScale * kItemOutletScale[static_cast<std::size_t>(outlet)]
        * (busy ? 1.35 : 1.0);
    // Varies the mean by a factor from 0.6 up to 1.4. A perDay of 8 at the first outlet on a quiet
    // day has a mean of 4.8; f = 0.5 gives 4.8 + 0.5, floored to 5, and the possible results run
    // from 3 to 7. Small means can round to zero.
    const double f = demoRptHash(day.toJulianDay(), outlet, static_cast<std::int64_t>(item), 101);
    return static_cast<int>(std::floor(mean * (0.6 + 0.8 * f) + 0.5));
}

// Visits sales by day, then outlet, then menu position, and skips combinations with no units, so a
// visitor can count on units above zero. Nothing is visited when the window has no outlets.
void demoForEachItemSale(const DemoRptWindow& window, const DemoItemVisit& visit)
{
    const std::size_t items = demoRptMenu().size();
    for (QDate day = window.from; day <= window.to; day = day.addDays(1))
        for (int o : window.outlets)
            for (std::size_t i = 0; i < items; ++i)
                if (const int units = demoItemUnits(i, o, day); units > 0)
                    visit(i, o, day, units);
}

// Returns empty for a null field so that the caller can choose its default. Any other value that
// is not a number throws, even numeric text such as "10".
std::optional<double> demoRptNumber(const Json& params, std::string_view key)
{
    const Json& v = rowField(params, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_number())
        throw DemoValueError("not a number in " + std::string(key));
    return toNum(v);
}

QUILLORA_DEMO_RPC(rpt_sales_items, rptSalesItems)
QUILLORA_DEMO_RPC(rpt_item_groups, rptItemGroups)
QUILLORA_DEMO_RPC(rpt_item_days, rptItemDays)
QUILLORA_DEMO_RPC(rpt_items_no_sales, rptItemsNoSales)

} // namespace app
