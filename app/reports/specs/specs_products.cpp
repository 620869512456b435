/*
 * Builds the four product reports and turns the rows that ReportRepo returns into what a report
 * shows. Each spec holds columns, filters and a run callback; the callback starts a coroutine that
 * awaits the query and hands the rows to a result builder. Two of the reports are item lists that
 * share columns, paging and drill, and differ in page size, sort options and chart. Ratios are
 * worked out here from the fetched figures, and a ratio with no value becomes an empty cell
 * instead of a zero. The group report drills into the first spec of the list, so the order in
 * kProductSpecs() matters.
 */
#include "app/reports/specs/specs_products.h"

#include "app/reports/report_data.h"
#include "app/utils/values.h"

#include <algorithm>

namespace app {

namespace product_specs {

namespace {

constexpr int kBestSellersPage = 50;
// The page size drives the query limit, the row offset and the rank, so one constant has to feed
// all three.
constexpr int kSalesItemsPage = 100;
constexpr int kProductChartBars = 12;

// The keys must match the row fields. "rank", "share", "avg_price" and "margin" are written by
// _withDerived(); the other keys are read from the query rows as they come.
std::vector<ReportColumn> itemColumns()
{
    return {
        specColumn("rank", "#", ColType::int_, TotalMode::none, false, 50, false),
        specColumn("item_code", "Code", ColType::text, TotalMode::none, true, 90),
        specColumn("item_name", "Item", ColType::text, TotalMode::none, false, 200),
        specColumn("category", "Group", ColType::text, TotalMode::none, false, 130),
        specColumn("units", "Units", ColType::int_, TotalMode::sum, false, 90),
        specColumn("revenue", "Revenue", ColType::money, TotalMode::sum),
        specColumn("share", "Share", ColType::pct, TotalMode::none, false, 80),
        specColumn("avg_price", "Avg price", ColType::money2, TotalMode::none, true),
        specColumn("unit_cost", "Unit cost", ColType::money2, TotalMode::none, true),
        specColumn("cost", "Cost", ColType::money, TotalMode::sum, true),
        specColumn("gross_profit", "Gross profit", ColType::money, TotalMode::sum, true),
        specColumn("margin", "Margin", ColType::pct, TotalMode::none, true, 80),
    };
}

// Shared by the item lists and the group report, which appends its own "Cost %" entry, so a change
// here shows in both.
std::vector<ReportMetricDef> itemMetricDefs()
{
    return {
        { "Units", "Portions sold, as the POS counted them.", "units = Σ sales_items.qty" },
        { "Revenue", "Item sales at the price charged (net of item-level discounts, before service and tax).",
            "revenue = Σ sales_items.revenue" },
        { "Unit cost",
            "Ingredient cost of one portion from the costed recipe. Blank when the item has no costed recipe.",
            "unit cost = v_recipe_costs.total_cost via recipe_item_map" },
        { "Gross profit", "Revenue minus ingredient cost. Only for costed items — never estimated.",
            "gross profit = revenue − units × unit cost" },
        { "Margin", "Gross profit as a share of revenue.", "margin = gross profit ÷ revenue × 100" },
        { "Share", "This item's part of all item revenue in the period.",
            "share = item revenue ÷ total item revenue × 100" },
    };
}

// The chart of the first bars of a list: labels from one column, values from another.
ReportChart productChart(const char* title, const Rows& rows, std::string_view label, std::string_view value)
{
    ReportChart c;
    c.title = QString::fromUtf8(title);
    // The template argument is spelled out because rows.size() and the int constant differ in
    // type, and std::min could not deduce one. 7 rows give 7 bars, 50 rows give 12.
    const std::size_t n = std::min<std::size_t>(rows.size(), kProductChartBars);
    for (std::size_t i = 0; i < n; ++i) {
        c.labels << rowText(rows[i], label);
        c.values << rowNumber(rows[i], value);
    }
    return c;
}

// The runs are coroutines over copies of their arguments: a run outlives the call that
// started it, and the filters it was given may be replaced meanwhile.
QCoro::Task<ReportResult> itemsRunTask(ReportFilters f, int page, int pageSize, bool chart)
{
    // Pages count from zero and the last argument is the number of rows to skip: page 2 of 50
    // skips 100.
    const Rows rows = co_await ReportRepo::salesItems(f, pageSize, page * pageSize);
    co_return _itemsResult(rows, page, pageSize, chart);
}

// Takes no page: the group figures are summed over the rows given, so the builder needs every
// group at once.
QCoro::Task<ReportResult> groupsRunTask(ReportFilters f)
{
    const Rows rows = co_await ReportRepo::itemGroups(f);
    co_return _groupsResult(rows);
}

QCoro::Task<ReportResult> noSalesRunTask(ReportFilters f)
{
    const Rows rows = co_await ReportRepo::itemsNoSales(f);
    co_return _noSalesResult(rows);
}

// Page size and chart flag are captured by value, so the callback can be stored in the spec after
// this call returns. The filters arrive by reference and are copied into the coroutine's parameter
// when it starts.
ReportSpec::Run itemsRun(int pageSize, bool chart)
{
    return [pageSize, chart](const ReportFilters& f, ReportView, int page) {
        return itemsRunTask(f, page, pageSize, chart);
    };
}

void itemDrillOpen(QWidget* context, const Json& row, const ReportFilters& filters)
{
    openDrillSheet(context, _itemDrill(row, filters));
}

// Common base of the two item lists. What is set here, such as the filters, the drill and the
// default preset, applies to both.
ReportSpec itemListSpec(const char* id, const char* title, const char* description, int pageSize, bool chart,
    std::vector<std::pair<QString, QString>> sorts, platform::ui::Glyph icon)
{
    ReportSpec s;
    s.id = QString::fromUtf8(id);
    s.group = QStringLiteral("products");
    s.title = QString::fromUtf8(title);
    s.description = QString::fromUtf8(description);
    s.icon = icon;
    s.order = 1;
    s.filters = { FilterKind::dates, FilterKind::branches, FilterKind::category, FilterKind::search,
        FilterKind::sort };
    s.defaultPreset = DatePreset::last30;
    s.columns = itemColumns();
    s.metricDefs = itemMetricDefs();
    s.sortOptions = std::move(sorts);
    s.serverPaged = true;
    s.pageSize = pageSize;
    // The same pageSize goes into the spec and into the run. If they differed, offsets and ranks
    // would no longer fit the pages the spec announces.
    s.run = itemsRun(pageSize, chart);
    s.categories = _categories;
    s.drill = itemDrillOpen;
    return s;
}

ReportSpec bestSellersSpec()
{
    return itemListSpec("best_sellers", "Best Sellers",
        "The items that sell most, ranked by revenue, units or gross profit — tap one to see where and when it sold.",
        kBestSellersPage, true,
        { { QStringLiteral("revenue"), QStringLiteral("Revenue") },
            { QStringLiteral("units"), QStringLiteral("Units") },
            { QStringLiteral("profit"), QStringLiteral("Gross profit") } },
        platform::ui::Glyph::ArrowUp);
}

ReportSpec salesItemsSpec()
{
    return itemListSpec("sales_items", "Sales Item Report",
        "Every item sold in the period with units, revenue and (where costed) cost and profit — the full list, A to Z.",
        kSalesItemsPage, false,
        { { QStringLiteral("name"), QStringLiteral("Name A–Z") },
            { QStringLiteral("revenue"), QStringLiteral("Revenue") },
            { QStringLiteral("units"), QStringLiteral("Units") },
            { QStringLiteral("least"), QStringLiteral("Lowest revenue") } },
        platform::ui::Glyph::Info);
}

// One row per group, fetched in a single load. Its "share" column can be summed because the shares
// are taken against the total of these same rows.
ReportSpec itemGroupsSpec()
{
    ReportSpec s;
    s.id = QStringLiteral("item_groups");
    s.group = QStringLiteral("products");
    s.title = QStringLiteral("Sales by Item Group");
    s.description = QStringLiteral(
        "Units and revenue per menu group (Shisha, Soft Drinks, Hot Drinks…) — tap a group for its items.");
    s.icon = platform::ui::Glyph::Shop;
    s.order = 1;
    s.filters = { FilterKind::dates, FilterKind::branches };
    s.defaultPreset = DatePreset::last30;
    s.columns = {
        specColumn("category", "Group", ColType::text, TotalMode::none, false, 170),
        specColumn("items", "Items", ColType::int_, TotalMode::sum, false, 80),
        specColumn("units", "Units", ColType::int_, TotalMode::sum, false, 90),
        specColumn("revenue", "Revenue", ColType::money, TotalMode::sum),
        specColumn("share", "Share", ColType::pct, TotalMode::sum, false, 80),
        specColumn("costed_revenue", "Costed revenue", ColType::money, TotalMode::sum, true),
        specColumn("cost", "Cost", ColType::money, TotalMode::sum, true),
        specColumn("food_cost_pct", "Cost %", ColType::pct, TotalMode::none, true, 80),
    };
    s.metricDefs = itemMetricDefs();
    // The divisor is costed revenue, not all revenue. With revenue 1000, of which 400 is costed,
    // and a cost of 100, the result is 25 %, not 10 %.
    s.metricDefs.push_back(
        { "Cost %", "Ingredient cost as a share of revenue, for the group's costed items only.",
            "cost % = cost ÷ costed revenue × 100" });
    s.serverPaged = false;
    s.pageSize = 50;
    // The page number is ignored, in line with serverPaged being false.
    s.run = [](const ReportFilters& f, ReportView, int) { return groupsRunTask(f); };
    s.drill = [](QWidget* context, const Json& row, const ReportFilters& f) {
        // front() is Best Sellers, which offers both the category filter and the "revenue" sort
        // that _groupDrillFilters() sets. The list is fetched inside the lambda, when the drill
        // runs; calling kProductSpecs() while this spec is being built would re-enter the
        // initialisation of its static, which is undefined behaviour.
        openReportWith(context, kProductSpecs().front(), _groupDrillFilters(row, f));
    };
    return s;
}

ReportSpec itemsNoSalesSpec()
{
    ReportSpec s;
    s.id = QStringLiteral("items_no_sales");
    s.group = QStringLiteral("products");
    s.title = QStringLiteral("Items with No Sales");
    s.description = QStringLiteral("Menu items that sold in the previous 180 days but not once in this period — candidates to remove or push.");
    s.icon = platform::ui::Glyph::ArrowDown;
    s.order = 1;
    s.filters = { FilterKind::dates, FilterKind::branches, FilterKind::search };
    s.defaultPreset = DatePreset::last30;
    s.columns = {
        specColumn("item_code", "Code", ColType::text, TotalMode::none, true, 90),
        specColumn("item_name", "Item", ColType::text, TotalMode::none, false, 200),
        specColumn("category", "Group", ColType::text, TotalMode::none, false, 130),
        specColumn("last_sold", "Last sold", ColType::date, TotalMode::none, false, 120),
        specColumn("prior_units", "Units (prior 180 d)", ColType::int_, TotalMode::sum, false, 130),
        specColumn("prior_revenue", "Revenue (prior 180 d)", ColType::money, TotalMode::sum, false, 150),
    };
    // The window is half-open: the first day of the period is not part of it. For a period from 1
    // July 2025 it runs from 2 January to 30 June.
    s.metricDefs = { { "Prior 180 d", "What the item did in the 180 days before the period started.",
        "window = [from − 180 d, from)" } };
    s.serverPaged = false;
    s.pageSize = 50;
    s.run = [](const ReportFilters& f, ReportView, int) { return noSalesRunTask(f); };
    return s;
}

} // namespace

QString posNote()
{
    return QStringLiteral(
        "Item revenue is the POS item feed (≈ 94% of net sales); modifiers and open items are not itemised by the POS.");
}

// Copies each row and adds rank, share, margin and average price. The input rows stay untouched,
// and their order decides the rank.
Rows _withDerived(const Rows& rows, int page, int pageSize)
{
    // The total is read from the first row instead of being summed here, because the rows are only
    // one page. The shares on a page therefore need not add up to 100.
    const double total = rows.empty() ? 0 : rowNumber(rows.front(), "total_revenue");
    Rows out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Json r = rows[i];
        const double revenue = rowNumber(r, "revenue");
        // Refers to the source row, not to the copy, which gains keys below while this is still in
        // use.
        const Json& profit = rowField(rows[i], "gross_profit");
        // Ranks run on across pages: the first row of page 2 at 50 per page gets 2 × 50 + 0 + 1 =
        // 101. The cast comes before the multiplication, so the product is formed in 64 bits.
        r["rank"] = static_cast<std::int64_t>(page) * pageSize + static_cast<std::int64_t>(i) + 1;
        const std::optional<double> share = specRatio(revenue, total);
        r["share"] = specCell(share ? std::optional<double>(*share * 100) : std::nullopt);
        // A null profit means the item has no cost, so the margin stays empty; reading it as 0
        // would show a false 0 %. Profit 50 on revenue 200 gives 25.
        const std::optional<double> margin
            = profit.is_null() ? std::nullopt : specRatio(toNum(profit), revenue);
        r["margin"] = specCell(margin ? std::optional<double>(*margin * 100) : std::nullopt);
        r["avg_price"] = specCell(specRatio(revenue, rowNumber(r, "units")));
        out.push_back(std::move(r));
    }
    return out;
}

// Mixes two scopes: count, units and revenue cover the whole result, while the margin covers only
// the rows of this page.
ReportResult _itemsResult(const Rows& rows, int page, int pageSize, bool chart)
{
    ReportResult res;
    res.rows = _withDerived(rows, page, pageSize);
    // An empty page has no first row, and front() on an empty vector is undefined, so the totals
    // are then read from an empty object.
    const Json first = rows.empty() ? Json::object() : rows.front();
    const int count = wholeInt(rowNumber(first, "total_count")).value_or(0);
    const double units = rowNumber(first, "total_units");
    const double revenue = rowNumber(first, "total_revenue");

    // Only costed rows enter both sums. Item A with revenue 300 and profit 90, beside an uncosted
    // item B with revenue 700, gives 90 ÷ 300 = 30 %, not 9 %.
    int costed = 0;
    double costedRevenue = 0, profit = 0;
    for (const Json& r : res.rows) {
        if (rowField(r, "gross_profit").is_null())
            continue;
        ++costed;
        costedRevenue += rowNumber(r, "revenue");
        profit += rowNumber(r, "gross_profit");
    }
    const std::optional<double> margin = specRatio(profit, costedRevenue);
    res.kpis = {
        { QStringLiteral("Items sold"), specCount(count), {}, {}, false },
        { QStringLiteral("Units"), specCount(units), {}, {}, false },
        { QStringLiteral("Item revenue"), specMoney(revenue), {}, {}, false },
        { QStringLiteral("Margin (costed items on page)"), margin ? specPct(*margin * 100) : noValue(),
            QStringLiteral("%1 / %2 %3").arg(costed).arg(res.rows.size()).arg(tl(QStringLiteral("costed"))),
            {}, true },
    };
    if (chart && !res.rows.empty())
        res.charts.push_back(productChart("Top items by revenue", res.rows, "item_name", "revenue"));
    // These are totals for the full result, not for the page, which is why the share is set to
    // 100.
    res.totals = Json { { "units", units }, { "revenue", revenue }, { "share", 100 } };
    res.totalCount = count;
    res.notes << posNote();
    // The note is added as soon as one row on the page lacks a gross profit.
    if (costed < static_cast<int>(res.rows.size()))
        res.notes << QStringLiteral("Cost, gross profit and margin are blank for items without a costed recipe (Cost Control → Recipes).");
    return res;
}

ReportResult _groupsResult(const Rows& rows)
{
    ReportResult res;
    // The total has to be complete before the second loop, since each share divides by it.
    double total = 0, units = 0;
    for (const Json& r : rows) {
        total += rowNumber(r, "revenue");
        units += rowNumber(r, "units");
    }
    for (const Json& row : rows) {
        Json r = row;
        const std::optional<double> share = specRatio(rowNumber(r, "revenue"), total);
        r["share"] = specCell(share ? std::optional<double>(*share * 100) : std::nullopt);
        const std::optional<double> cost = specRatio(rowNumber(r, "cost"), rowNumber(r, "costed_revenue"));
        r["food_cost_pct"] = specCell(cost ? std::optional<double>(*cost * 100) : std::nullopt);
        res.rows.push_back(std::move(r));
    }
    // Nothing is sorted here: the first row counts as the top group, so the rows must arrive with
    // the highest revenue first. With no rows the placeholder stays.
    ReportKpi top { QStringLiteral("Top group"), noValue(), {}, {}, false };
    if (!res.rows.empty()) {
        const Json& head = res.rows.front();
        top.value = rowText(head, "category");
        // Read from res.rows, because the source rows do not carry the share computed above.
        const Json& share = rowField(head, "share");
        top.sub = share.is_null() ? noValue() : specPct(toNum(share));
    }
    res.kpis = {
        { QStringLiteral("Groups"), specCount(static_cast<double>(rows.size())), {}, {}, false },
        { QStringLiteral("Units"), specCount(units), {}, {}, false },
        { QStringLiteral("Item revenue"), specMoney(total), {}, {}, false },
        top,
    };
    res.charts.push_back(productChart("Revenue by group", res.rows, "category", "revenue"));
    res.notes << posNote() << QStringLiteral("“Uncategorised” = items with no group in Menu Categories.");
    return res;
}

// The rows pass through unchanged; only the prior revenue is added up for the tile.
ReportResult _noSalesResult(const Rows& rows)
{
    ReportResult res;
    res.rows = rows;
    double prior = 0;
    for (const Json& r : rows)
        prior += rowNumber(r, "prior_revenue");
    res.kpis = {
        { QStringLiteral("Items without sales"), specCount(static_cast<double>(rows.size())), {}, {}, false },
        { QStringLiteral("Prior revenue of those items"), specMoney(prior), {}, {}, false },
    };
    res.notes << posNote();
    return res;
}

QCoro::Task<QStringList> _categories(ReportFilters filters)
{
    ReportFilters::Changes cleared;
    // The outer optional says that the category is to change, the inner empty one that it becomes
    // "no category". Without this the choices would be narrowed by the group already picked.
    cleared.category = std::make_optional(std::optional<QString>());
    cleared.search = QString();
    const Rows rows = co_await ReportRepo::itemGroups(filters.copyWith(cleared));
    QStringList names;
    for (const Json& r : rows)
        names << rowText(r, "category");
    co_return names;
}

// Describes the sheet for one item; the rows themselves are fetched only when the loader is
// called.
DrillSheetParts _itemDrill(const Json& row, const ReportFilters& filters)
{
    DrillSheetParts d;
    d.title = rowText(row, "item_name");
    d.subtitle = drillSubtitle(rowText(row, "item_code"), filters.rangeLabel());
    d.columns = {
        specColumn("date", "Date", ColType::date, TotalMode::none, false, 120),
        specColumn("branch_name", "Branch", ColType::text, TotalMode::none, false, 170),
        specColumn("units", "Units", ColType::int_, TotalMode::sum, false, 80),
        specColumn("revenue", "Revenue", ColType::money, TotalMode::sum),
    };
    const QString code = rowText(row, "item_code");
    // Code and filters are captured by value because the loader can run after the row and the
    // caller's filters are gone.
    d.loader = [code, filters]() { return ReportRepo::itemDays(code, filters); };
    return d;
}

ReportFilters _groupDrillFilters(const Json& row, const ReportFilters& filters)
{
    ReportFilters::Changes c;
    // Here the inner optional is filled, so the category is replaced by the tapped group. Fields
    // not set in the changes, such as the search, are left to copyWith().
    c.category = std::make_optional(std::optional<QString>(rowText(row, "category")));
    c.sort = QStringLiteral("revenue");
    return filters.copyWith(c);
}

} // namespace product_specs

const std::vector<ReportSpec>& kProductSpecs()
{
    // Built once, on the first call, and kept until the program ends, so references to the list
    // stay valid. Best Sellers must stay first, as the group drill opens front().
    static const std::vector<ReportSpec> specs { product_specs::bestSellersSpec(),
        product_specs::salesItemsSpec(), product_specs::itemGroupsSpec(), product_specs::itemsNoSalesSpec() };
    return specs;
}

} // namespace app
