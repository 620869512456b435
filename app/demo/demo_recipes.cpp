// The demo backend's recipes: the purchasing products with their weighted average cost,
// the recipes with their ingredient lines (in g, kg, ml, l and pieces, a few free-text lines
// without a product), and the functions the costing screens call: the costing list and
// detail, the product search, the save of a costed recipe and the merge of two products.
//
// A recipe row holds its names and selling price only. What the costing functions keep
// beside it, the yield and the target food cost % a save sets, lives in the demo's own
// book "demo_recipe_costing", which no request can reach; the menu brand and category and
// the sales figures (average selling price, units sold) are the sample menu's own.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/unit_conversion.h"
#include "app/utils/values.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <vector>

namespace app {

namespace {

// One purchasing product to seed. The recipe lines refer to a product by its position in the array
// below, so inserting, removing or reordering entries shifts each recipe line that points past
// that spot.
struct DemoCostProduct {
    const char* name;
    // Empty means the product has no unit; the seed then stores null instead of an empty text.
    const char* unit;
    const char* category;
    // Cost of one unit named in the field above, so Beef Mince at 380 per kg costs 0.38 a gram.
    double wac;
    const char* status;
};

// The products recipes are costed from; the last one duplicates "Olive Oil" the way an
// invoice posting creates one, so the cost master has something to merge.
constexpr std::array<DemoCostProduct, 26> kDemoCostProducts { {
    { "Beef Mince", "kg", "Meat", 380, "verified" },
    { "Burger Buns", "pcs", "Bakery", 6.5, "verified" },
    { "Cheddar Slices", "kg", "Dairy", 420, "verified" },
    { "Tomatoes", "kg", "Vegetables", 18, "verified" },
    { "Iceberg Lettuce", "kg", "Vegetables", 30, "verified" },
    { "Olive Oil", "l", "Oils", 240, "verified" },
    { "Flour", "kg", "Dry goods", 22, "verified" },
    { "Mozzarella", "kg", "Dairy", 360, "verified" },
    { "Tomato Sauce", "l", "Sauces", 70, "from_invoice" },
    { "Chicken Breast", "kg", "Poultry", 210, "verified" },
    { "Basmati Rice", "kg", "Dry goods", 80, "verified" },
    { "Whole Milk", "l", "Dairy", 45, "verified" },
    { "Espresso Beans", "kg", "Coffee", 950, "verified" },
    { "Sugar", "kg", "Dry goods", 35, "verified" },
    { "Mango Pulp", "kg", "Fruit", 90, "from_invoice" },
    { "Apple Shisha Tobacco", "g", "Shisha", 1.6, "verified" },
    { "Coal Cubes", "pcs", "Shisha", 3, "verified" },
    { "Dark Chocolate", "kg", "Bakery", 400, "verified" },
    { "Eggs", "pcs", "Dairy", 4.5, "verified" },
    { "Butter", "kg", "Dairy", 300, "verified" },
    { "Mint Leaves", "g", "Vegetables", 0.3, "verified" },
    { "Lemons", "kg", "Fruit", 40, "verified" },
    { "Ground Lamb", "kg", "Meat", 450, "verified" },
    { "Onions", "kg", "Vegetables", 12, "verified" },
    { "Parsley", "", "Vegetables", 0.15, "verified" },
    { "olive oil extra virgin", "L", "", 255, "from_invoice" },
} };

// One ingredient line of a sample recipe. The product index decides how the other fields are read:
// 0 or more links a product and leaves the ingredient text null, -1 uses the ingredient text, and
// -2 marks an unused slot.
struct DemoRecipeLine {
    int product; // index into kDemoCostProducts, -1 for a free-text line
    const char* ingredient;
    double qty;
    const char* unit;
    // Read for free-text lines, as a cost per the line's own unit. Linked lines keep 0 here
    // because the seed takes the product's cost instead.
    double wacAtEntry;
};

// One sample recipe with what the demo knows about it. The array of lines has a fixed size of six,
// so shorter recipes are padded with kNoLine, and a recipe with a seventh ingredient needs the
// array size raised.
struct DemoRecipe {
    const char* name;
    // May be null, as for Falafel Wrap; the seed then stores a null name_ar.
    const char* nameAr;
    const char* brand;
    const char* category;
    // How many units the listed quantities make. The batch cost is divided by it, so quantities
    // are for the whole batch and not for one portion.
    double yield;
    double price; // 0: none set, the sales average is used
    double target; // 0: none set
    double derivedPrice; // 0: no sales yet
    double unitsSold;
    std::array<DemoRecipeLine, 6> lines;
};

// Filler for unused slots. Its texts are null pointers, so code walking the lines must test for
// product -2 before it turns the unit or ingredient into Json.
constexpr DemoRecipeLine kNoLine { -2, nullptr, 0, nullptr, 0 };

// The position of a recipe in this array gives its id, and demoRecipeSample finds brand, category
// and sales figures back through that id. Reordering entries therefore moves ids to other recipes.
constexpr std::array<DemoRecipe, 12> kDemoRecipes { {
    { "Classic Beef Burger", "برجر لحم كلاسيك", "Azure Bistro", "Food", 1, 185, 32, 181.4, 412,
        { { { 0, nullptr, 180, "g", 0 }, { 1, nullptr, 1, "pcs", 0 }, { 2, nullptr, 30, "g", 0 },
            { 3, nullptr, 40, "g", 0 }, { 4, nullptr, 20, "g", 0 }, kNoLine } } },
    { "Margherita Pizza", "بيتزا مارجريتا", "Azure Bistro", "Food", 4, 210, 0, 204.75, 268.4,
        { { { 6, nullptr, 1, "kg", 0 }, { 7, nullptr, 600, "g", 0 }, { 8, nullptr, 400, "ml", 0 },
            { 5, nullptr, 60, "ml", 0 }, kNoLine, kNoLine } } },
    { "Grilled Chicken & Rice", "دجاج مشوي وأرز", "Coast Café", "Food", 2, 230, 30, 226, 190,
        { { { 9, nullptr, 500, "g", 0 }, { 10, nullptr, 0.3, "kg", 0 }, { 5, nullptr, 30, "ml", 0 },
            { 24, nullptr, 10, "g", 0 }, kNoLine, kNoLine } } },
    { "Lamb Kofta Plate", "طبق كفتة ضاني", "Azure Bistro", "Food", 1, 260, 0, 0, 96,
        { { { 22, nullptr, 220, "g", 0 }, { 23, nullptr, 50, "g", 0 }, { 24, nullptr, 10, "g", 0 },
            { 10, nullptr, 150, "g", 0 }, kNoLine, kNoLine } } },
    { "Iced Latte", "لاتيه مثلج", "Coast Café", "Drinks", 1, 85, 25, 83.2, 655,
        { { { 12, nullptr, 18, "g", 0 }, { 11, nullptr, 200, "ml", 0 }, { 13, nullptr, 10, "g", 0 }, kNoLine,
            kNoLine, kNoLine } } },
    { "Fresh Mango Juice", "عصير مانجو فريش", "Coast Café", "Drinks", 1, 95, 0, 95, 302.6,
        { { { 14, nullptr, 250, "g", 0 }, { 13, nullptr, 15, "g", 0 }, kNoLine, kNoLine, kNoLine,
            kNoLine } } },
    { "Mint Lemonade", "ليمون بالنعناع", "Coast Café", "Drinks", 1, 0, 25, 72.5, 240,
        { { { 21, nullptr, 120, "g", 0 }, { 20, nullptr, 8, "g", 0 }, { 13, nullptr, 25, "g", 0 }, kNoLine,
            kNoLine, kNoLine } } },
    { "Apple Shisha", "شيشة تفاح", "Azure Bistro", "Shisha", 1, 150, 20, 150, 188,
        { { { 15, nullptr, 20, "g", 0 }, { 16, nullptr, 3, "pcs", 0 }, kNoLine, kNoLine, kNoLine,
            kNoLine } } },
    { "Molten Chocolate Cake", "كيكة الشوكولاتة الساخنة", "Azure Bistro", "Desserts", 6, 120, 28, 118, 150,
        { { { 17, nullptr, 300, "g", 0 }, { 19, nullptr, 200, "g", 0 }, { 18, nullptr, 6, "pcs", 0 },
            { 6, nullptr, 120, "g", 0 }, { 13, nullptr, 150, "g", 0 }, kNoLine } } },
    { "Cheesecake", "تشيز كيك", "Coast Café", "Desserts", 8, 0, 0, 105, 88,
        { { { -1, "Cream cheese", 900, "g", 0.26 }, { -1, "Digestive biscuits", 250, "g", 0.12 },
            { 19, nullptr, 100, "g", 0 }, { 13, nullptr, 200, "g", 0 }, kNoLine, kNoLine } } },
    { "Umm Ali", "أم علي", "Azure Bistro", "Desserts", 1, 95, 0, 93, 61,
        { { kNoLine, kNoLine, kNoLine, kNoLine, kNoLine, kNoLine } } },
    { "Falafel Wrap", nullptr, "Coast Café", "Food", 1, 90, 0, 0, 12.6,
        { { kNoLine, kNoLine, kNoLine, kNoLine, kNoLine, kNoLine } } },
} };

// Builds a fixed id from the array position, so ids are the same on each start. The number is
// one-based and padded to twelve digits: position 0 ends in 000000000001. The text is 36
// characters long, which fits the buffer with its terminator.
std::string demoCostProductId(int i)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "dc057a00-0000-4000-8000-%012d", i + 1);
    return buf;
}

// Works like demoCostProductId but with a different first block, so a product and a recipe at the
// same position never share an id.
std::string demoRecipeId(int i)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "dc057b00-0000-4000-8000-%012d", i + 1);
    return buf;
}

// The seed, the reader and the save all go through this name, so they must keep using the same
// constant to see each other's rows.
constexpr const char* kDemoRecipeBook = "demo_recipe_costing";

// The sample recipe of a recipe id, none for an id the samples do not hold.
const DemoRecipe* demoRecipeSample(const QString& id)
{
    // Rebuilds the id of each sample and compares texts. With twelve samples a plain scan is
    // enough, and no second table of ids has to be kept in step.
    for (int i = 0; i < int(kDemoRecipes.size()); ++i)
        if (id == QString::fromStdString(demoRecipeId(i)))
            return &kDemoRecipes[std::size_t(i)];
    // Callers must handle null: a recipe that is not a sample still gets costed, just without
    // brand, category and sales figures.
    return nullptr;
}

// The costing record the costing functions keep for a recipe: its yield and target.
const Json& demoRecipeCosting(const DemoTables& t, const QString& id)
{
    // The returned reference points into the table itself, so it must not be held across a change
    // to this book.
    for (const Json& r : t.rows(kDemoRecipeBook))
        if (rowText(r, "recipe_id") == id)
            return r;
    // The function returns a reference, so the empty record has to outlive the call. Callers then
    // read absent fields from it and apply their own defaults, such as a yield of 1.
    static const Json none = Json::object();
    return none;
}

// Turns the samples' 0 for "none" into null, so that a missing price or target is not mistaken for
// a real zero.
Json demoRecipeOpt(double v)
{
    return v > 0 ? Json(v) : Json(nullptr);
}

// Seeds products first, because the recipe lines need the ids the products really ended up with.
// It appends recipes, costing records and lines without looking for earlier ones, so it is meant
// to run once on a set of tables.
void demoRecipesSeed(DemoTables& t)
{

    // A product another demo area already keeps under the same name is the same product:
    // it gets its WAC here and the recipes point at it.
    Rows& products = t.ensure("global_products");
    // Maps a position in kDemoCostProducts to the id in the table, which can be another demo
    // area's id. Each pass of the loop must add exactly one entry, or the lines below link to the
    // wrong product.
    std::vector<std::string> ids;
    for (int i = 0; i < int(kDemoCostProducts.size()); ++i) {
        const DemoCostProduct& p = kDemoCostProducts[std::size_t(i)];
        const QString name = QString::fromUtf8(p.name);
        // Points into the products table and is used before the push_back further down, which
        // could move the rows.
        Json* existing = nullptr;
        // The first row with exactly the same name wins. Case counts, so "olive oil extra virgin"
        // stays a product of its own beside "Olive Oil".
        for (Json& row : products)
            if (!existing && rowText(row, "name") == name)
                existing = &row;
        if (existing) {
            // A cost that is already there is kept, and so are the row's unit, category and
            // status.
            if (rowField(*existing, "wac").is_null())
                (*existing)["wac"] = p.wac;
            ids.push_back(rowText(*existing, "id").toStdString());
            continue;
        }
        // Parsley is the sample without a unit and gets null here.
        const QString unit = QString::fromUtf8(p.unit);
        products.push_back(Json { { "id", demoCostProductId(i) }, { "tenant_id", "demo" }, { "name", p.name },
            { "unit", unit.isEmpty() ? Json(nullptr) : Json(p.unit) }, { "category", p.category },
            { "wac", p.wac }, { "status", p.status }, { "created_at", "2026-09-01T08:00:00Z" } });
        ids.push_back(demoCostProductId(i));
    }

    // The three references are held together through the loop, so asking for one table must not
    // move another that was handed out before.
    Rows& recipes = t.ensure("recipes");
    Rows& costing = t.ensure(kDemoRecipeBook);
    Rows& lines = t.ensure("recipe_ingredients");
    for (int i = 0; i < int(kDemoRecipes.size()); ++i) {
        const DemoRecipe& r = kDemoRecipes[std::size_t(i)];
        recipes.push_back(Json { { "id", demoRecipeId(i) }, { "tenant_id", "demo" }, { "name", r.name },
            { "name_ar", r.nameAr ? Json(r.nameAr) : Json(nullptr) },
            { "selling_price", demoRecipeOpt(r.price) } });
        // Yield and target go to the separate book and not into the recipe row, which is why the
        // costing functions have to join the two by recipe id.
        costing.push_back(Json { { "recipe_id", demoRecipeId(i) }, { "yield_qty", r.yield },
            { "target_cost_pct", demoRecipeOpt(r.target) } });
        for (const DemoRecipeLine& l : r.lines) {
            // Must come before anything else in the loop: the filler's index is no valid position
            // and its texts are null.
            if (l.product == -2)
                continue;
            const bool linked = l.product >= 0;
            // Records the cost at the time of entry. For a linked line it is a snapshot for
            // display; demoRecipeLineCost uses the product row's current WAC, which may differ if
            // the product existed before.
            const double wac = linked ? kDemoCostProducts[std::size_t(l.product)].wac : l.wacAtEntry;
            lines.push_back(Json { { "tenant_id", "demo" }, { "recipe_id", demoRecipeId(i) },
                { "product_id", linked ? Json(ids[std::size_t(l.product)]) : Json(nullptr) },
                { "ingredient_name",
                    linked ? Json(kDemoCostProducts[std::size_t(l.product)].name) : Json(l.ingredient) },
                { "qty", l.qty }, { "unit", l.unit }, { "wac_at_entry", wac } });
        }
    }
}

// Products other demo files add without a cost get the average unit cost of their stock
// movements as their WAC, the way posted invoices would have given them one.
void demoRecipesFillWac(DemoTables& t)
{
    // Gathers a quantity-weighted average in one pass over the movements. With 10 units at 5 and
    // 30 units at 7 the sums are 260 and 40, which gives a WAC of 6.5. Products and movements
    // added after this has run are not seen.
    std::map<QString, std::pair<double, double>> costs; // product id: cost sum, qty sum
    for (const Json& m : t.rows("inventory_movements")) {
        const Json& unitCost = rowField(m, "unit_cost");
        const double qty = rowNumber(m, "qty");
        // Movements without a numeric unit cost, such as the report centre's, say nothing about
        // cost. Zero and negative quantities are left out as well, so stock going out cannot pull
        // the average down.
        if (!unitCost.is_number() || qty <= 0)
            continue;
        auto& acc = costs[rowText(m, "product_id")];
        acc.first += qty * unitCost.get<double>();
        acc.second += qty;
    }
    for (Json& p : t.ensure("global_products")) {
        // Tests for the key and not for a value: a product that carries an explicit null WAC is
        // left as it is.
        if (p.contains("wac"))
            continue;
        const auto it = costs.find(rowText(p, "id"));
        // A product with no usable movement gets an explicit null, meaning the cost is unknown and
        // not zero. The quantity test also guards the division.
        p["wac"] = it == costs.end() || it->second.second <= 0
            ? Json(nullptr)
            : Json(roundHalfAway(it->second.first / it->second.second, 2));
    }
}

// Serves both recipes and products, since both keep their key in "id". The pointer leads into the
// rows passed in and holds until that table changes.
const Json* demoRecipeFind(const Rows& rows, const QString& id)
{
    for (const Json& r : rows)
        if (rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// What one line costs and what one of its own units costs: linked lines at the product's
// WAC, converted from the line's unit into the product's; free-text lines at their entry cost.
struct DemoLineCost {
    // Stays empty for a line without a product, which the detail answers as null.
    QString productName;
    double unitWac = 0; // per the line's unit
    // For the whole quantity of the line, not rounded, so that rounding happens once on the
    // recipe's total.
    double cost = 0;
};

// Looks the product up on each call, so a changed WAC shows in every recipe using the product
// without touching the recipe lines.
DemoLineCost demoRecipeLineCost(const DemoTables& t, const Json& line)
{
    DemoLineCost out;
    const double qty = rowNumber(line, "qty");
    const QString unit = rowText(line, "unit");
    const Json* product = rowField(line, "product_id").is_null()
        ? nullptr
        : demoRecipeFind(t.rows("global_products"), rowText(line, "product_id"));
    // Covers a free-text line and also a line whose product id is no longer in the table; both
    // fall back to the cost stored with the line.
    if (!product) {
        out.unitWac = rowNumber(line, "wac_at_entry");
        out.cost = qty * out.unitWac;
        return out;
    }
    out.productName = rowText(*product, "name");
    const double wac = rowNumber(*product, "wac");
    // Converts one unit of the line to get its price: 1 g is 0.001 kg, and at 380 per kg that is
    // 0.38. The cost below converts the full quantity the same way, so 180 g come to 0.18 × 380 =
    // 68.4.
    out.unitWac = convertToReferenceUnit(1.0, unit, rowText(*product, "unit")) * wac;
    out.cost = convertToReferenceUnit(qty, unit, rowText(*product, "unit")) * wac;
    return out;
}

// Computes one row of the costing list from the current tables; nothing is cached. Margherita
// Pizza at the sample WACs costs 22 + 216 + 28 + 14.4 = 280.4 a batch, which is 70.1 for each of 4
// units and 33.4 % of its price of 210.
Json demoRecipeCostRow(const DemoTables& t, const Json& recipe)
{
    const QString id = rowText(recipe, "id");
    int count = 0;
    double batch = 0;
    for (const Json& line : t.rows("recipe_ingredients"))
        if (rowText(line, "recipe_id") == id) {
            ++count;
            batch += demoRecipeLineCost(t, line).cost;
        }
    const Json& costing = demoRecipeCosting(t, id);
    // A missing, zero or negative yield counts as 1, so the division is defined and the batch cost
    // is shown as the unit cost.
    const double yield = rowNumber(costing, "yield_qty") > 0 ? rowNumber(costing, "yield_qty") : 1.0;
    // Rounded before the percentage is taken, so the percentage agrees with the cost shown beside
    // it.
    const double perUnit = roundHalfAway(batch / yield, 2);
    const Json& price = rowField(recipe, "selling_price");
    const DemoRecipe* sample = demoRecipeSample(id);
    // The sales average steps in only when the price is null. Mint Lemonade has no price and is
    // measured against 72.5, while a price saved as 0 stays 0 and yields no percentage.
    const double effective = price.is_null() ? (sample ? sample->derivedPrice : 0.0) : toNum(price);
    Json pct = nullptr;
    // Without ingredients the cost is 0, and a percentage of 0 would look like a very cheap
    // recipe; null keeps such recipes out of the category averages.
    if (count > 0 && effective > 0)
        pct = roundHalfAway(perUnit / effective * 100.0, 1);
    return Json { { "id", rowField(recipe, "id") }, { "name", rowField(recipe, "name") },
        { "name_ar", rowField(recipe, "name_ar") }, { "brand", sample ? Json(sample->brand) : Json(nullptr) },
        { "category", sample ? Json(sample->category) : Json(nullptr) }, { "ing_count", count },
        { "cost_per_unit", perUnit }, { "effective_price", effective > 0 ? Json(effective) : Json(nullptr) },
        { "cost_pct", pct }, { "target_cost_pct", rowField(costing, "target_cost_pct") },
        { "units_sold", sample ? Json(sample->unitsSold) : Json(nullptr) } };
}

// Costs all recipes, then narrows in steps. The brand narrows both the rows and the summary, the
// search text narrows the rows and the total, and limit and offset cut the page alone. The summary
// therefore stays put while a user types or pages.
Json demoRecipeCostingList(const Json& params)
{
    const DemoTables& t = DemoStore::tables();
    const QString q = rowText(params, "p_q").trimmed().toLower();
    const QString brand = rowText(params, "p_brand");
    // A null limit means 200. A limit that wholeInt gives no value for becomes 0, which returns an
    // empty page but still the summary and total.
    const int limit = rowField(params, "p_limit").is_null() ? 200 : wholeInt(rowNumber(params, "p_limit")).value_or(0);
    const int offset = wholeInt(rowNumber(params, "p_offset")).value_or(0);

    // A copy, so sorting does not change the order of the stored table.
    Rows recipes = t.rows("recipes");
    std::stable_sort(recipes.begin(), recipes.end(),
        [](const Json& a, const Json& b) { return rowText(a, "name").toLower() < rowText(b, "name").toLower(); });
    Rows matched;
    std::map<QString, std::pair<double, int>> byCategory;
    int priced = 0;
    int uncosted = 0;
    for (const Json& recipe : recipes) {
        // The brand is not in the recipe row but comes from the sample, so the row has to be built
        // before it can be filtered.
        const Json row = demoRecipeCostRow(t, recipe);
        if (!brand.isEmpty() && rowText(row, "brand") != brand)
            continue;
        // "Priced" here means the recipe has at least one ingredient line; it does not say whether
        // a selling price is set.
        if (rowNumber(row, "ing_count") > 0)
            ++priced;
        else
            ++uncosted;
        if (!rowField(row, "cost_pct").is_null()) {
            auto& acc = byCategory[rowText(row, "category")];
            acc.first += rowNumber(row, "cost_pct");
            ++acc.second;
        }
        // Placed after the counting so that a search leaves the summary alone. The query is
        // already in lower case; the Arabic name is compared as stored.
        if (!q.isEmpty() && !rowText(recipe, "name").toLower().contains(q)
            && !rowText(recipe, "name_ar").contains(q))
            continue;
        matched.push_back(row);
    }
    Json page = Json::array();
    // A negative offset starts at the first row. With 12 matches, an offset of 10 and a limit of 5
    // the page holds 2 rows while the total still says 12.
    for (int i = std::max(0, offset); i < int(matched.size()) && int(page.size()) < limit; ++i)
        page.push_back(matched[std::size_t(i)]);
    // A plain mean of the recipes' rounded percentages, with no weight for units sold. It gives
    // null when no recipe in the category has a percentage.
    auto avg = [&](const char* category) {
        const auto it = byCategory.find(QString::fromUtf8(category));
        if (it == byCategory.end() || it->second.second == 0)
            return Json(nullptr);
        return Json(roundHalfAway(it->second.first / it->second.second, 1));
    };
    // The category texts must match those of the samples exactly. A category not named here is
    // still counted as priced or uncosted but gets no average.
    const Json summary { { "priced", priced }, { "uncosted", uncosted }, { "avg_food", avg("Food") },
        { "avg_shisha", avg("Shisha") }, { "avg_drink", avg("Drinks") }, { "avg_dessert", avg("Desserts") } };
    return Json { { "ok", true }, { "rows", page }, { "summary", summary }, { "total", matched.size() } };
}

// Returns the stored inputs of one recipe together with the current cost per line unit, and leaves
// totals and percentages out of the answer.
Json demoRecipeCostingDetail(const Json& params)
{
    const DemoTables& t = DemoStore::tables();
    const Json* recipe = demoRecipeFind(t.rows("recipes"), rowText(params, "p_recipe_id"));
    if (!recipe)
        return Json { { "ok", false }, { "error", "recipe not found" } };
    Json lines = Json::array();
    for (const Json& line : t.rows("recipe_ingredients")) {
        if (rowText(line, "recipe_id") != rowText(*recipe, "id"))
            continue;
        // Uses the same line costing as the list, so both views start from the same figures.
        const DemoLineCost c = demoRecipeLineCost(t, line);
        // Six decimals matter for small units: flour at 22 per kg is 0.022 per g, which two
        // decimals would turn into 0.02. product_name is the product's current name, while
        // ingredient_name is the text stored with the line, so the two can differ after a merge.
        lines.push_back(Json { { "product_id", rowField(line, "product_id") },
            { "product_name", c.productName.isEmpty() ? Json(nullptr) : Json(c.productName.toStdString()) },
            { "ingredient_name", rowField(line, "ingredient_name") }, { "qty", rowField(line, "qty") },
            { "unit", rowField(line, "unit") }, { "wac", roundHalfAway(c.unitWac, 6) },
            { "wac_at_entry", rowField(line, "wac_at_entry") } });
    }
    const Json& costing = demoRecipeCosting(t, rowText(*recipe, "id"));
    const Json head { { "id", rowField(*recipe, "id") }, { "name", rowField(*recipe, "name") },
        { "yield_qty", rowField(costing, "yield_qty") }, { "selling_price", rowField(*recipe, "selling_price") },
        { "target_cost_pct", rowField(costing, "target_cost_pct") } };
    const DemoRecipe* sample = demoRecipeSample(rowText(*recipe, "id"));
    // The sales average is sent beside the selling price and not in place of it, so the two can be
    // told apart.
    return Json { { "ok", true }, { "recipe", head },
        { "derived_price", sample ? demoRecipeOpt(sample->derivedPrice) : Json(nullptr) },
        { "lines", lines } };
}

// Answers a bare array, without the ok flag the other functions here send. An empty query matches
// all products and gives the first ones by name.
Json demoProductSearch(const Json& params)
{
    const DemoTables& t = DemoStore::tables();
    const QString q = rowText(params, "p_q").trimmed().toLower();
    const int limit = rowField(params, "p_limit").is_null() ? 10 : wholeInt(rowNumber(params, "p_limit")).value_or(0);
    Rows products = t.rows("global_products");
    std::stable_sort(products.begin(), products.end(),
        [](const Json& a, const Json& b) { return rowText(a, "name").toLower() < rowText(b, "name").toLower(); });
    Json out = Json::array();
    for (const Json& p : products) {
        // Checked before a product is added, so a limit of 0 or less returns nothing.
        if (int(out.size()) >= limit)
            break;
        if (!q.isEmpty() && !rowText(p, "name").toLower().contains(q))
            continue;
        // An unknown cost is sent as 0, so the search result always carries a WAC value.
        out.push_back(Json { { "id", rowField(p, "id") }, { "name", rowField(p, "name") },
            { "unit", rowField(p, "unit") }, { "wac", rowField(p, "wac").is_null() ? Json(0) : rowField(p, "wac") } });
    }
    return out;
}

// Keeps the fields of a successful save, with a count of 0, so a caller can read both answers the
// same way.
Json demoRecipeRefusal(const char* why)
{
    return Json { { "ok", false }, { "error", why }, { "ingredients_saved", 0 } };
}

// Replaces price, yield, target and the full ingredient list of one recipe. Checks come first and
// writes last, so a refused save leaves the recipe as it was. Price and target are stored as sent,
// and a null clears them.
Json demoSaveRecipeCosting(const Json& params)
{
    DemoTables& t = DemoStore::tables();
    Rows& recipes = t.ensure("recipes");
    Json* recipe = nullptr;
    for (Json& r : recipes)
        if (rowText(r, "id") == rowText(params, "p_recipe_id"))
            recipe = &r;
    if (!recipe)
        return demoRecipeRefusal("recipe not found");
    const Json& yield = rowField(params, "p_yield_qty");
    // A yield sent as text is refused even if it reads as a number. Zero must be refused because
    // the unit cost divides by it.
    if (!yield.is_number() || toNum(yield) <= 0)
        return demoRecipeRefusal("yield must be above 0");
    const Json& list = rowField(params, "p_ingredients");
    // An empty list is accepted; it removes the recipe's lines and makes it count as uncosted.
    if (!list.is_array())
        return demoRecipeRefusal("ingredients must be a list");

    // New lines are collected here and not written yet. If the third ingredient is bad, the first
    // two have not reached the table and the old lines are still there.
    Rows fresh;
    for (const Json& ing : list) {
        if (!rowField(ing, "qty").is_null() && !rowField(ing, "qty").is_number())
            return demoRecipeRefusal("quantity must be a number");
        if (rowNumber(ing, "qty") < 0)
            return demoRecipeRefusal("quantity cannot be negative");
        const Json& productId = rowField(ing, "product_id");
        // A null id means a free-text line. An id that is given but unknown is refused below, so a
        // typing error cannot silently become a free-text line.
        const Json* product
            = productId.is_null() ? nullptr : demoRecipeFind(t.rows("global_products"), toText(productId));
        if (!productId.is_null() && !product)
            return demoRecipeRefusal("product not found");
        // For a linked line the product's own name is stored and the name sent is ignored. A
        // free-text line needs a name that is not just blanks.
        const QString name = product ? rowText(*product, "name") : rowText(ing, "ingredient_name").trimmed();
        if (name.isEmpty())
            return demoRecipeRefusal("ingredient without a name");
        // The entry cost of a linked line is likewise taken from the product; the cost sent counts
        // for free-text lines alone.
        fresh.push_back(Json { { "tenant_id", "demo" }, { "recipe_id", rowField(*recipe, "id") },
            { "product_id", productId }, { "ingredient_name", name.toStdString() },
            { "qty", rowNumber(ing, "qty") }, { "unit", rowField(ing, "unit") },
            { "wac_at_entry", product ? rowField(*product, "wac") : Json(rowNumber(ing, "wac_at_entry")) } });
    }
    (*recipe)["selling_price"] = rowField(params, "p_selling_price");
    const QString id = rowText(*recipe, "id");
    Rows& book = t.ensure(kDemoRecipeBook);
    auto kept
        = std::find_if(book.begin(), book.end(), [&](const Json& r) { return rowText(r, "recipe_id") == id; });
    // A recipe without a costing record gets one now. The iterator is taken from insert, as the
    // earlier one marked the end and not a record.
    if (kept == book.end())
        kept = book.insert(book.end(), Json { { "recipe_id", id.toStdString() } });
    (*kept)["yield_qty"] = toNum(yield);
    (*kept)["target_cost_pct"] = rowField(params, "p_target_cost_pct");
    // Old lines go out as a whole and the new ones are appended in the order sent, so lines the
    // user removed disappear without being named.
    Rows& lines = t.ensure("recipe_ingredients");
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [&](const Json& l) { return rowText(l, "recipe_id") == id; }),
        lines.end());
    for (Json& l : fresh)
        lines.push_back(std::move(l));
    // The rows were moved one by one, which leaves the size of the list unchanged and the count
    // correct.
    return Json { { "ok", true }, { "ingredients_saved", fresh.size() }, { "error", nullptr } };
}

// Points lines from the merged product to the kept one, then deletes the merged row. Merging
// "olive oil extra virgin" into "Olive Oil" leaves the WAC at 240 and not 255.
Json demoMergeProducts(const Json& params)
{
    DemoTables& t = DemoStore::tables();
    const QString keepId = rowText(params, "p_keep_id");
    const QString mergeId = rowText(params, "p_merge_id");
    // Equal ids must be refused: the row to keep would be the row erased at the end.
    if (keepId.isEmpty() || mergeId.isEmpty() || keepId == mergeId)
        return Json { { "ok", false }, { "error", "choose two different products" } };
    Rows& products = t.ensure("global_products");
    // Both iterators lead into the same table, so nothing may be added to or removed from it until
    // the last use of either.
    auto keep = std::find_if(
        products.begin(), products.end(), [&](const Json& p) { return rowText(p, "id") == keepId; });
    auto merged = std::find_if(
        products.begin(), products.end(), [&](const Json& p) { return rowText(p, "id") == mergeId; });
    if (keep == products.end() || merged == products.end())
        return Json { { "ok", false }, { "error", "product not found" } };

    // The id alone changes; the line keeps its ingredient name and entry cost. From now on it is
    // costed at the kept product's WAC and unit.
    int recipeLines = 0;
    for (Json& l : t.ensure("recipe_ingredients"))
        if (rowText(l, "product_id") == mergeId) {
            l["product_id"] = keepId.toStdString();
            ++recipeLines;
        }
    int invoiceLines = 0;
    // Uses find and not ensure, so an invoice table that does not exist is skipped and not created
    // by a merge.
    for (const char* table : { "purchase_invoice_lines", "purchase_invoice_items" })
        if (Rows* rows = t.find(table))
            for (Json& l : *rows)
                if (rowText(l, "product_id") == mergeId) {
                    l["product_id"] = keepId.toStdString();
                    ++invoiceLines;
                }
    // Without invoice quantities to weigh by, the kept WAC stands unless it has none.
    if (rowNumber(*keep, "wac") <= 0)
        (*keep)["wac"] = rowNumber(*merged, "wac");
    // Built before the erase, because it reads both rows and the erase can invalidate both
    // iterators.
    const Json answer { { "ok", true }, { "merged", rowField(*merged, "name") },
        { "kept", rowField(*keep, "name") }, { "invoice_lines_repointed", invoiceLines },
        { "recipe_ingredients_repointed", recipeLines } };
    products.erase(merged);
    return answer;
}

} // namespace

} // namespace app

// The WAC fill has to run after the seeders that add products or stock movements. The products
// added by demoRecipesSeed bring their own WAC, so the fill passes them by.
QUILLORA_DEMO_SEEDER(76_recipes, app::demoRecipesSeed)
QUILLORA_DEMO_SEEDER(99_recipes_wac, app::demoRecipesFillWac)
QUILLORA_DEMO_RPC(recipe_costing_list, app::demoRecipeCostingList)
QUILLORA_DEMO_RPC(recipe_costing_detail, app::demoRecipeCostingDetail)
QUILLORA_DEMO_RPC(product_search, app::demoProductSearch)
QUILLORA_DEMO_RPC(save_recipe_costing, app::demoSaveRecipeCosting)
QUILLORA_DEMO_RPC(merge_products, app::demoMergeProducts)
