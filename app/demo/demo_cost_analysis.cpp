// Demo answers for the cost analysis screens: the recipe cost view, the menu engineering
// quadrants, the item sales mix, the menu categories with their AI categorisation, the
// top sellers behind the demand forecast, and seeded forecasts and reorder suggestions.
// Every figure comes from the demo menu's sales formula, so these screens agree with the
// sales reports over the same window.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_rpt_items.h"
#include "app/demo/demo_store.h"
#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include "platform/clock/clock.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace app {

namespace {

constexpr const char* kCostDemoTenant = "demo";

// The business day in Cairo, not the machine's date. The sales windows of the answers below end on
// it.
QDate costDemoToday()
{
    return QDate::fromString(cairoBusinessToday(), Qt::ISODate);
}

// The whole number of days a call asks for, within 1..365 (30 when missing).
int costDemoDays(const Json& params)
{
    // A fraction is cut off before the range is applied: 7.9 gives 7, 0 gives 1 and 400 gives 365.
    const std::optional<double> d = demoRptNumber(params, "p_days");
    return std::clamp(int(d.value_or(30)), 1, 365);
}

// Units sold per menu item over the window at the outlets.
std::vector<int> costDemoUnits(const QDate& from, const QDate& to, std::vector<int> outlets)
{
    // Indexed like demoRptMenu(), one slot per menu item and 0 for an unsold one. Callers read
    // units[i] beside menu[i], so neither list may be filtered or reordered on its own.
    std::vector<int> units(demoRptMenu().size(), 0);
    DemoRptWindow w;
    w.from = from;
    w.to = to;
    w.outlets = std::move(outlets);
    // The outlet and the date of each sale are ignored, which adds all outlets and days of the
    // window into one figure per item.
    demoForEachItemSale(w, [&units](std::size_t item, int, const QDate&, int n) { units[item] += n; });
    return units;
}

std::vector<int> costDemoAllOutlets()
{
    std::vector<int> all;
    for (int o = 0; o < kDemoOutlets; ++o)
        all.push_back(o);
    return all;
}

// The outlets trading under a brand (every outlet for null or an unknown brand).
std::vector<int> costDemoBrandOutlets(const Json& brand)
{
    if (brand.is_null())
        return costDemoAllOutlets();
    const QString wanted = toText(brand);
    std::vector<int> out;
    // Translates the brand's branch rows into outlet indexes by comparing ids, because the sales
    // formula works with indexes. A branch whose id belongs to no demo outlet adds nothing.
    for (const Json& b : DemoStore::tables().rows("branches"))
        if (rowText(b, "brand_id") == wanted)
            for (int o = 0; o < kDemoOutlets; ++o)
                if (rowText(b, "id") == QLatin1String(demoOutletId(o)))
                    out.push_back(o);
    // The branch rows come in table order, so the indexes are sorted to match the ascending list
    // that costDemoAllOutlets() gives.
    std::sort(out.begin(), out.end());
    return out;
}

// The target food cost % the kitchen keeps per menu group (none for the ungrouped).
Json costDemoTarget(const std::string& category)
{
    static const std::map<std::string, double> targets { { "Food", 32.0 }, { "Hot Drinks", 20.0 },
        { "Soft Drinks", 25.0 }, { "Desserts", 28.0 }, { "Shisha", 30.0 } };
    // The group name must match exactly. Any other group gets null rather than 0, so that "no
    // target" is not read as a target of zero.
    const auto it = targets.find(category);
    return it == targets.end() ? Json(nullptr) : Json(it->second);
}

// The recipe cost view over the kitchen's costed recipes (the recipe costing list), so a
// recipe costed or priced in the editor shows here at once; the menu's own costs stand in
// while no recipe is kept.
std::optional<Rows> costDemoRecipeViewFromRecipes()
{
    Json params = Json::object();
    params["p_limit"] = 4000;
    // Asks the recipe list through the same call its screen uses, instead of reading the tables
    // here. No answer and an empty list both return nullopt, which sends costDemoRecipeCosts() to
    // the menu's costs.
    const std::optional<Json> answer = DemoExtensions::rpc(QStringLiteral("recipe_costing_list"), params);
    if (!answer)
        return std::nullopt;
    const Rows list = rowsOf(rowField(*answer, "rows"));
    if (list.empty())
        return std::nullopt;
    Rows out;
    for (const Json& r : list) {
        // A recipe without ingredients has no cost yet: its total is 0 and its gross profit null,
        // so that the full price does not appear as profit. A costed recipe priced 100 with cost
        // 32.5 gives 67.5; without a price the profit is null too.
        const bool costed = rowNumber(r, "ing_count") > 0;
        const double price = rowNumber(r, "effective_price");
        const double cost = costed ? rowNumber(r, "cost_per_unit") : 0.0;
        out.push_back(Json { { "recipe_id", rowField(r, "id") }, { "name", rowField(r, "name") },
            { "category", rowField(r, "category") }, { "selling_price", price }, { "total_cost", cost },
            { "actual_cost_pct", rowField(r, "cost_pct") }, { "target_cost_pct", rowField(r, "target_cost_pct") },
            { "gross_profit", costed && price > 0 ? Json(roundHalfAway(price - cost, 2)) : Json(nullptr) },
            { "tenant_id", kCostDemoTenant } });
    }
    return out;
}

Rows costDemoRecipeCosts()
{
    // The rows come either all from the recipes or all from the menu, never mixed, so one kept
    // recipe is enough to replace the whole menu list.
    if (std::optional<Rows> fromRecipes = costDemoRecipeViewFromRecipes())
        return std::move(*fromRecipes);
    Rows out;
    const auto& menu = demoRptMenu();
    for (const DemoMenuItem& m : menu) {
        const bool costed = m.unitCost > 0;
        // The price is used as it stands: cost 30 at price 120 gives 25.0. An item without a cost
        // reports null for the percentage and the profit, and 0 for the total cost.
        const double pct = costed ? roundHalfAway(m.unitCost / m.price * 100.0, 1) : 0.0;
        out.push_back(Json { { "recipe_id", std::string("rc-") + m.code }, { "name", m.name },
            { "category", m.category }, { "selling_price", m.price },
            { "total_cost", costed ? Json(m.unitCost) : Json(0) },
            { "actual_cost_pct", costed ? Json(pct) : Json(nullptr) },
            { "target_cost_pct", costDemoTarget(m.category) },
            { "gross_profit", costed ? Json(m.price - m.unitCost) : Json(nullptr) },
            { "tenant_id", kCostDemoTenant } });
    }
    // Prepared components costed but never sold on their own: no selling price.
    out.push_back(
        Json { { "recipe_id", "rc-PREP1" }, { "name", "Tahini Sauce (batch)" }, { "category", "Prep" },
            { "selling_price", 0 }, { "total_cost", 38.5 }, { "actual_cost_pct", nullptr },
            { "target_cost_pct", nullptr }, { "gross_profit", nullptr }, { "tenant_id", kCostDemoTenant } });
    out.push_back(
        Json { { "recipe_id", "rc-PREP2" }, { "name", "Burger Patty 150 g" }, { "category", "Prep" },
            { "selling_price", 0 }, { "total_cost", 41.0 }, { "actual_cost_pct", nullptr },
            { "target_cost_pct", nullptr }, { "gross_profit", nullptr }, { "tenant_id", kCostDemoTenant } });
    return out;
}

// Menu engineering after Kasavana and Smith: an item is popular when its share of the
// units reaches 70 % of an even share, and profitable when its margin per unit reaches
// the units-weighted average margin.
Json costDemoQuadrants(const Json& params)
{
    // Sums the window's units per item, collects the items that can be judged, then compares each
    // with two thresholds drawn from that same set. The thresholds span all categories; the
    // category only decides the order of the rows.
    const int days = costDemoDays(params);
    const QDate to = costDemoToday();
    // Going back days - 1 makes the window hold exactly the days asked for, today included: 30
    // days start 29 days ago.
    const std::vector<int> units
        = costDemoUnits(to.addDays(-(days - 1)), to, costDemoBrandOutlets(rowField(params, "p_brand")));
    const auto& menu = demoRptMenu();
    struct Item {
        std::size_t index;
        int units;
        double netRevenue;
        double foodCost;
        double marginPerUnit;
    };
    std::vector<Item> items;
    double totalUnits = 0;
    double totalMargin = 0;
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const DemoMenuItem& m = menu[i];
        // Items without a cost or without sales are left out of the thresholds as well as the
        // answer. This also keeps the division by units[i] below from meeting zero.
        if (m.unitCost <= 0 || units[i] <= 0)
            continue;
        // Revenue is taken net, as the menu price divided by 1.14, before the cost comes off. Ten
        // units at 114 with unit cost 30 give net 1000, cost 300 and a margin of 70 per unit.
        const double net = units[i] * m.price / 1.14;
        const double cost = units[i] * m.unitCost;
        items.push_back({ i, units[i], net, cost, (net - cost) / units[i] });
        totalUnits += units[i];
        totalMargin += net - cost;
    }
    Json out = Json::array();
    // With no items left, both thresholds below would divide by zero, so the answer is an empty
    // array.
    if (items.empty())
        return out;
    // The even share is one divided by the number of judged items. With 4 items the bar is 0.7 / 4
    // = 0.175, so out of 100 units an item needs at least 18.
    const double popular = 0.7 / double(items.size());
    // Total margin over total units weights each item by its sales. 90 units at margin 10 and 10
    // units at margin 50 average 14, not 30.
    const double avgMargin = totalMargin / totalUnits;
    // Groups the rows by category, best sellers first. The stable sort leaves equal sellers in
    // menu order, so repeated calls answer alike.
    std::stable_sort(items.begin(), items.end(), [&menu](const Item& a, const Item& b) {
        const std::string ca = menu[a.index].category;
        const std::string cb = menu[b.index].category;
        return ca != cb ? ca < cb : a.units > b.units;
    });
    for (const Item& it : items) {
        const DemoMenuItem& m = menu[it.index];
        // Both tests use unrounded figures and count a tie as reaching the bar; rounding happens
        // only in the row written below.
        const bool isPopular = it.units / totalUnits >= popular;
        const bool isProfitable = it.marginPerUnit >= avgMargin;
        const char* cls
            = isPopular ? (isProfitable ? "Star" : "Plowhorse") : (isProfitable ? "Puzzle" : "Dog");
        out.push_back(Json { { "item_code", m.code }, { "item_name", m.name }, { "category", m.category },
            { "classification", cls }, { "units", it.units },
            { "net_revenue", roundHalfAway(it.netRevenue, 2) },
            { "food_cost_total", roundHalfAway(it.foodCost, 2) },
            { "net_margin_pct", roundHalfAway((it.netRevenue - it.foodCost) / it.netRevenue * 100.0, 1) },
            { "channel", nullptr } });
    }
    return out;
}

Json costDemoPopularity(const Json& params)
{
    const int days = costDemoDays(params);
    const QDate to = costDemoToday();
    const std::vector<int> units = costDemoUnits(to.addDays(-(days - 1)), to, costDemoAllOutlets());
    const auto& menu = demoRptMenu();
    // Sorts indexes rather than items, so that units and menu stay aligned.
    std::vector<std::size_t> order(menu.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Ranks by revenue at the full menu price, not by units: 10 units at 90 come before 20 at 40.
    // Unsold items stay in the answer and sink to the end with zero revenue.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return double(units[a]) * menu[a].price > double(units[b]) * menu[b].price;
    });
    Json out = Json::array();
    for (std::size_t i : order)
        out.push_back(Json { { "item_code", menu[i].code }, { "item_name", menu[i].name },
            { "units", units[i] }, { "revenue", double(units[i]) * menu[i].price } });
    return out;
}

// The point-of-sale items: the menu, and three items the tills also ring up under a
// delivery code of their own (same name, another code).
struct CostDemoPosItem {
    std::string code;
    std::string name;
    // Index into demoRptMenu() and into the list costDemoUnits() returns; a delivery code shares
    // it with its menu item.
    std::size_t menuIndex;
    double share; // of the menu item's units
};

std::vector<CostDemoPosItem> costDemoPosItems()
{
    std::vector<CostDemoPosItem> out;
    const auto& menu = demoRptMenu();
    for (std::size_t i = 0; i < menu.size(); ++i)
        out.push_back({ menu[i].code, menu[i].name, i, 1.0 });
    // A second pass puts the delivery codes after the whole menu. Their share comes on top of the
    // menu item's own 1.0, so 100 units of S203 also show 35 under S203-DLV.
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const std::string code = menu[i].code;
        if (code == "S203" || code == "F102" || code == "SH401")
            out.push_back({ code + "-DLV", menu[i].name, i, 0.35 });
    }
    return out;
}

Json costDemoCategorisationItems()
{
    std::map<std::string, Json> categories;
    // If two rows carry the same item code, the later one wins.
    for (const Json& r : DemoStore::tables().rows("menu_item_categories"))
        categories[rowText(r, "item_code").toStdString()] = rowField(r, "category");
    // Going back 29 days gives a fixed window of 30 days including today; this call takes no
    // parameters.
    const QDate to = costDemoToday();
    const std::vector<int> units = costDemoUnits(to.addDays(-29), to, costDemoAllOutlets());
    Json out = Json::array();
    for (const CostDemoPosItem& p : costDemoPosItems()) {
        const auto it = categories.find(p.code);
        // 45 units at a share of 0.35 make 15.75, shown as 16. A code with no stored row gets a
        // null category.
        out.push_back(Json { { "item_code", p.code }, { "item_name", p.name },
            { "units", int(roundHalfAway(units[p.menuIndex] * p.share)) },
            { "category", it == categories.end() ? Json(nullptr) : it->second } });
    }
    return out;
}

// A plausible category from an item's name, or empty text when the name says nothing.
std::string costDemoGuessCategory(const QString& name)
{
    // The first word found anywhere in the name wins, so order matters: "iced" before "latte"
    // makes an Iced Latte a soft drink, and "americano" must stay before "can", which it contains.
    // The array size must equal the number of pairs, because a spare slot would hold null
    // pointers.
    static const std::array<std::pair<const char*, const char*>, 30> words { {
        { "shisha", "Shisha" },
        { "hookah", "Shisha" },
        { "iced", "Soft Drinks" },
        { "coffee", "Coffee" },
        { "espresso", "Coffee" },
        { "latte", "Coffee" },
        { "cappuccino", "Coffee" },
        { "americano", "Coffee" },
        { "flat white", "Coffee" },
        { "tea", "Tea" },
        { "chocolate", "Desserts" },
        { "sahlab", "Hot Drinks" },
        { "juice", "Juices" },
        { "smoothie", "Juices" },
        { "lemonade", "Juices" },
        { "karkade", "Soft Drinks" },
        { "water", "Soft Drinks" },
        { "can", "Soft Drinks" },
        { "lemon mint", "Soft Drinks" },
        { "cake", "Desserts" },
        { "pudding", "Desserts" },
        { "ice cream", "Desserts" },
        { "kunafa", "Desserts" },
        { "basbousa", "Desserts" },
        { "umm ali", "Desserts" },
        { "fruit salad", "Desserts" },
        { "fries", "Snacks" },
        { "rings", "Snacks" },
        { "bread", "Food" },
        { "food", "Food" },
    } };
    // The words in both lists are lower case, so the name is lowered once before the searches.
    const QString lower = name.toLower();
    // "Hot Chocolate" is a drink; a "Chocolate Cake" is a dessert.
    if (lower.contains(QLatin1String("hot chocolate")))
        return "Hot Drinks";
    for (const auto& [word, category] : words)
        if (lower.contains(QLatin1String(word)))
            return category;
    // Searched only after the list above, so "Fruit Salad" is already a dessert before "salad"
    // could make it food.
    static const std::array<const char*, 19> dishes { "grill", "burger", "pasta", "bowl", "salad", "pizza",
        "kofta", "wrap", "fillet", "risotto", "sandwich", "platter", "soup", "crepe", "fish", "chicken",
        "hummus", "ghanoush", "fattoush" };
    for (const char* d : dishes)
        if (lower.contains(QLatin1String(d)))
            return "Food";
    return {};
}

// The AI categorisation: every item still without a category gets one from its name; a
// category somebody chose is never replaced.
Json costDemoAutoCategorise()
{
    Rows& table = DemoStore::tables().ensure("menu_item_categories");
    std::map<std::string, Json*> byCode;
    for (Json& r : table)
        byCode[rowText(r, "item_code").toStdString()] = &r;
    // Taken once, so that all rows changed in one run carry the same time.
    const std::string now
        = platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    int done = 0;
    for (const CostDemoPosItem& p : costDemoPosItems()) {
        const auto it = byCode.find(p.code);
        // A category of nothing but spaces counts as missing and may be filled.
        if (it != byCode.end() && !rowText(*it->second, "category").trimmed().isEmpty())
            continue;
        const std::string guess = costDemoGuessCategory(QString::fromStdString(p.name));
        // An item whose name gives no guess stays uncategorised and is not counted in
        // codes_categorised.
        if (guess.empty())
            continue;
        if (it != byCode.end()) {
            (*it->second)["category"] = guess;
            (*it->second)["updated_at"] = now;
        } else {
            table.push_back(Json { { "id", "mic-ai-" + p.code }, { "item_code", p.code },
                { "category", guess }, { "updated_at", now }, { "tenant_id", kCostDemoTenant } });
        }
        ++done;
    }
    return Json { { "codes_categorised", done } };
}

Json costDemoTopItems(const Json& params)
{
    const QDate today = costDemoToday();
    QDate since = QDate::fromString(rowText(params, "p_since"), Qt::ISODate);
    // A missing p_since ends here as well, because its empty text does not parse as a date.
    if (!since.isValid())
        throw DemoValueError("p_since is not a date");
    // Limits how far back the window can reach: an earlier date is moved up to 365 days before
    // today.
    since = std::max(since, today.addDays(-365));
    std::vector<int> outlets;
    const QString branch = rowText(params, "p_branch");
    for (int o = 0; o < kDemoOutlets; ++o)
        if (branch.isEmpty() || branch == QLatin1String(demoOutletId(o)))
            outlets.push_back(o);
    const std::vector<int> units = costDemoUnits(since, today, outlets);
    const auto& menu = demoRptMenu();
    // Unlike the popularity answer, this one drops unsold items and ranks by units, not revenue.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < menu.size(); ++i)
        if (units[i] > 0)
            order.push_back(i);
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return units[a] > units[b]; });
    // Defaults to 20. A limit of 0 or less gives an empty array.
    const int limit = std::clamp(int(demoRptNumber(params, "p_limit").value_or(20)), 0, 500);
    Json out = Json::array();
    for (std::size_t k = 0; k < order.size() && int(k) < limit; ++k)
        out.push_back(Json { { "item_name", menu[order[k]].name }, { "total_qty", units[order[k]] } });
    return out;
}

std::string costDemoCreatedAt(qint64 secsAgo)
{
    return platform::clock().nowUtc().addSecs(-secsAgo).toString(Qt::ISODateWithMs).toStdString();
}

void costDemoSeed(DemoTables& t)
{
    Rows& categories = t.ensure("menu_item_categories");
    // Each table is seeded only while it is empty, so rows somebody saved are kept and a second
    // seeding adds no duplicates. A table that was emptied is filled again at the next seeding.
    if (categories.empty()) {
        const auto& menu = demoRptMenu();
        // Stamped on a business day, so two seedings on one day agree.
        const std::string at = cairoBusinessDaysAgo(9).toStdString() + "T09:00:00.000";
        // About two items in three carry the category the kitchen gave them; the rest wait.
        for (std::size_t i = 0; i < menu.size(); ++i) {
            // Leaves out the items at index 1, 4, 7 and so on, which gives the automatic
            // categorisation something to fill.
            if (i % 3 == 1 || std::string(menu[i].category) == "Uncategorised")
                continue;
            categories.push_back(Json { { "id", std::string("mic-") + menu[i].code },
                { "item_code", menu[i].code }, { "category", menu[i].category }, { "updated_at", at },
                { "tenant_id", kCostDemoTenant } });
        }
    }
    Rows& forecasts = t.ensure("demand_forecasts");
    if (forecasts.empty()) {
        const QString month = platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM"));
        // addMonths() moves to the last valid day when the month is shorter: from 31 March it
        // lands at the end of February, so it never skips a month.
        const QString lastMonth
            = platform::clock().nowLocal().date().addMonths(-1).toString(QStringLiteral("yyyy-MM"));
        struct Seeded {
            const char* ref;
            double forecast;
            std::optional<double> actual;
            bool current;
            const char* method;
        };
        // Last month's rows carry an actual quantity to compare with the forecast; the current
        // month's have none yet and are written as null.
        static const std::array<Seeded, 5> seeded { {
            { "Azure Burger", 520, 548, false, "auto-30d" },
            { "Turkish Coffee", 610, 575, false, "auto-30d" },
            { "French Fries", 560, std::nullopt, true, "auto-30d" },
            { "Shisha Apple", 300, std::nullopt, true, "manual" },
            { "Umm Ali", 240, 240, false, "manual" },
        } };
        // Only the first two outlets get rows, the second at 0.7 of the first: a forecast of 520
        // becomes 364 there.
        for (int o = 0; o < 2; ++o) {
            for (std::size_t k = 0; k < seeded.size(); ++k) {
                const Seeded& s = seeded[k];
                // The outlet and the position make the id, as in df-0-2. Rows are stamped 2 days
                // ago for the current month and 33 for the last, and k * 60 sets them a minute
                // apart so that sorting by time has no ties.
                forecasts.push_back(Json { { "id", "df-" + std::to_string(o) + "-" + std::to_string(k) },
                    { "product_ref", s.ref }, { "forecast_qty", s.forecast * (o == 0 ? 1.0 : 0.7) },
                    { "actual_qty", s.actual ? Json(*s.actual * (o == 0 ? 1.0 : 0.7)) : Json(nullptr) },
                    { "period", (s.current ? month : lastMonth).toStdString() }, { "method", s.method },
                    { "branch_id", demoOutletId(o) },
                    { "created_at", costDemoCreatedAt((s.current ? 2 : 33) * 86400 + k * 60) },
                    { "tenant_id", kCostDemoTenant } });
            }
        }
    }
    Rows& suggestions = t.ensure("reorder_suggestions");
    if (suggestions.empty()) {
        static const std::array<std::pair<const char*, double>, 3> items { { { "French Fries", 18.7 },
            { "Azure Burger", 17.3 }, { "Turkish Coffee", 20.3 } } };
        for (int o = 0; o < 2; ++o) {
            for (std::size_t k = 0; k < items.size(); ++k) {
                const double perDay = items[k].second * (o == 0 ? 1.0 : 0.7);
                // Seven days at the daily rate, rounded up to whole units. French Fries at 18.7 a
                // day give 130.9, so 131; at the second outlet 13.09 gives 91.63, so 92. The
                // reason shows the rate rounded to 13.1, but the quantity uses the unrounded one.
                suggestions.push_back(Json { { "id", "rs-" + std::to_string(o) + "-" + std::to_string(k) },
                    { "product_ref", items[k].first }, { "suggested_qty", std::ceil(7 * perDay) },
                    { "reason",
                        QString::number(roundHalfAway(perDay, 1), 'f', 1).toStdString()
                            + " units/day avg (last 30 days)" },
                    { "branch_id", demoOutletId(o) }, { "created_at", costDemoCreatedAt(2 * 86400 + k * 60) },
                    { "tenant_id", kCostDemoTenant } });
            }
        }
    }
}

} // namespace

} // namespace app

// The functions above live in an unnamed namespace, visible only in this source file, so their
// registrations have to stay here with them. These lines stand outside namespace app, hence the
// app:: in front of each name.
QUILLORA_DEMO_VIEW(v_recipe_costs, [] { return app::costDemoRecipeCosts(); })
QUILLORA_DEMO_RPC(
    quillora_menu_engineering_quadrant, [](const app::Json& p) { return app::costDemoQuadrants(p); })
QUILLORA_DEMO_RPC(quillora_item_popularity, [](const app::Json& p) { return app::costDemoPopularity(p); })
QUILLORA_DEMO_RPC(
    menu_categorization_items, [](const app::Json&) { return app::costDemoCategorisationItems(); })
QUILLORA_DEMO_RPC(top_items, [](const app::Json& p) { return app::costDemoTopItems(p); })
QUILLORA_DEMO_FUNCTION(menu_auto_categorise, "menu-auto-categorise",
    [](const app::Json&) { return app::costDemoAutoCategorise(); })
QUILLORA_DEMO_SEEDER(85_cost_analysis, [](app::DemoTables& t) { app::costDemoSeed(t); })
