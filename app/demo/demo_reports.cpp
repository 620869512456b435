// The report and delivery fakes of the demo backend.

#include "app/demo/demo_store.h"
#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"

#include <algorithm>
#include <array>
#include <map>

namespace app {

namespace {

// A date bound as the report functions read it: a missing or null bound is the text
// "null", which sorts after every date written with digits.
QString reportBound(const Json& params, std::string_view key)
{
    // As a lower bound "null" lets no dated row through, and as an upper bound it lets all of them
    // through. Leaving out p_from therefore empties a report, while leaving out p_to keeps it
    // open-ended.
    const Json& v = rowField(params, key);
    return v.is_null() ? QStringLiteral("null") : toText(v);
}

// Holds the date window and branch choice of one request, so the reports test their rows by the
// same rules.
struct ReportFilter {
    QString from;
    QString to;
    // Kept apart from the list, because no filter and an empty list mean opposite things: the
    // first accepts all branches, the second none.
    bool filterBranches = false;
    Json branches; // the list, when filtering

    explicit ReportFilter(const Json& params)
        : from(reportBound(params, "p_from")), to(reportBound(params, "p_to"))
    {
        // The list is copied, so the filter does not depend on the request staying alive.
        const Json& b = rowField(params, "p_branches");
        filterBranches = !b.is_null();
        branches = b;
    }

    // Both ends count. The comparison is on text, which orders dates correctly only if column and
    // bounds share the year-month-day form.
    bool inWindow(const Json& row, std::string_view dateColumn) const
    {
        const QString d = rowText(row, dateColumn);
        return d >= from && d <= to;
    }

    bool inBranches(const Json& row) const
    {
        if (!filterBranches)
            return true;
        // A filter that is given but is not a list matches nothing, so a malformed request does
        // not open up all branches.
        if (!branches.is_array())
            return false;
        const std::string id = toText(rowField(row, "branch_id")).toStdString();
        // Entries that are not texts are passed over; the is_string test must come first, since
        // get_ref would throw on another type.
        return std::any_of(branches.begin(), branches.end(),
                           [&](const Json& e) { return e.is_string() && e.get_ref<const std::string&>() == id; });
    }
};

// Groups in order of first appearance.
template <typename Group>
struct OrderedGroups {
    // Holds the groups in the order they were added; the map beside it stores positions and not
    // pointers, so it stays right when the vector grows.
    std::vector<std::pair<std::string, Group>> groups;
    std::map<std::string, std::size_t> index;

    // The pointer holds until the next add on the same groups, which may move them. Callers look
    // up, change and let go within one row.
    Group* find(const std::string& key)
    {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &groups[it->second].second;
    }
    // Expects a key that find did not know. A repeated key would add a second group that the index
    // never leads to.
    Group& add(const std::string& key, Group g)
    {
        // Runs before the group is appended, while the size still equals the new group's position.
        index.emplace(key, groups.size());
        groups.emplace_back(key, std::move(g));
        return groups.back().second;
    }
};

// Text form of a column for use in group keys, so two tables can be matched on ids and dates by
// comparing texts.
std::string reportKey(const Json& row, std::string_view column) { return toText(rowField(row, column)).toStdString(); }

// Works on a copy, so the name is added to the answer and not to the stored row.
Json withBranchName(const Json& row)
{
    Json copy = row;
    copy["branch_name"] = DemoStore::_branchName(rowField(row, "branch_id")).toStdString();
    return copy;
}

} // namespace

// Compares the Json values themselves, so an id of another type does not match even if it reads
// the same. An unknown branch gives an empty name.
QString DemoStore::_branchName(const Json& id)
{
    for (const Json& b : tables().rows("branches"))
        if (rowField(b, "id") == id)
            return rowText(b, "name");
    return {};
}

// The base of the other sales reports: monthly, discounts and payments all start from these rows,
// so a change to the filter or a field here reaches them too.
Json DemoStore::_rptSalesDaily(const Json& params)
{
    const ReportFilter f(params);
    Json out = Json::array();
    for (const Json& row : tables().rows("sales")) {
        if (!f.inWindow(row, "date") || !f.inBranches(row))
            continue;
        const Json& amount = rowField(row, "amount");
        // Stops the whole report instead of skipping the row, as a total missing one sale would
        // look right.
        if (!amount.is_number())
            throw DemoValueError("sales amount is not a number");
        const Json& covers = rowField(row, "covers");
        // The amount is what was charged after discount, so gross adds the discount back: an
        // amount of 900 with a discount of 100 gives 1000. Missing covers become a whole 0, which
        // the monthly report relies on.
        out.push_back(Json{
            {"branch_id", rowField(row, "branch_id")},
            {"branch_name", _branchName(rowField(row, "branch_id")).toStdString()},
            {"brand_name", nullptr},
            {"date", rowField(row, "date")},
            {"covers", covers.is_null() ? Json(0) : covers},
            {"gross", toNum(amount) + demoNum(row, "discount_amount")},
            {"discount", demoNum(row, "discount_amount")},
            {"charged", toNum(amount)},
            {"service", demoNum(row, "service")},
            {"tax", demoNum(row, "tax_amount")},
            {"net", _net(row)},
            {"food", demoNum(row, "food_revenue")},
            {"beverage", demoNum(row, "beverage_revenue")},
            {"shisha", demoNum(row, "shisha_revenue")},
            {"dessert", demoNum(row, "dessert_revenue")},
        });
    }
    // Same-day rows stay in table order. The monthly report needs this sort to get its months in
    // sequence.
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return rowText(a, "date") < rowText(b, "date"); });
    return out;
}

// Folds the daily rows by month and branch. As they arrive sorted by date, the groups appear month
// by month and need no sort of their own.
Json DemoStore::_rptSalesMonthly(const Json& params)
{
    OrderedGroups<Json> groups;
    for (const Json& day : _rptSalesDaily(params)) {
        // The first seven characters are the month, so "2026-09-14" falls under "2026-09".
        const std::string key = rowText(day, "date").left(7).toStdString() + "|" + reportKey(day, "branch_id");
        Json* g = groups.find(key);
        if (!g)
            g = &groups.add(key, Json{{"month_key", rowText(day, "date").left(7).toStdString()},
                                      {"branch_id", rowField(day, "branch_id")},
                                      {"branch_name", rowField(day, "branch_name")},
                                      {"brand_name", nullptr},
                                      {"trading_days", 0},
                                      {"covers", 0},
                                      {"gross", 0.0},
                                      {"discount", 0.0},
                                      {"net", 0.0}});
        // Checked before anything is added, because the sum is kept as a whole number and a
        // fraction would be cut off unnoticed.
        const Json& covers = rowField(day, "covers");
        if (!covers.is_number_integer())
            throw DemoValueError("covers is not a whole number");
        (*g)["trading_days"] = (*g)["trading_days"].get<std::int64_t>() + 1;
        (*g)["covers"] = (*g)["covers"].get<std::int64_t>() + covers.get<std::int64_t>();
        (*g)["gross"] = rowNumber(*g, "gross") + rowNumber(day, "gross");
        (*g)["discount"] = rowNumber(*g, "discount") + rowNumber(day, "discount");
        (*g)["net"] = rowNumber(*g, "net") + rowNumber(day, "net");
    }
    Json out = Json::array();
    for (auto& [key, g] : groups.groups)
        out.push_back(std::move(g));
    return out;
}

// Builds the discount, void and comp lists in one answer. Daily discounts come from the sales
// report; voids and comps are filtered from their own tables with the same window and branches.
Json DemoStore::_rptDiscounts(const Json& params)
{
    const ReportFilter f(params);
    Json daily = Json::array();
    for (const Json& d : _rptSalesDaily(params))
        daily.push_back(Json{{"branch_id", d["branch_id"]}, {"branch_name", d["branch_name"]}, {"date", d["date"]},
                             {"gross", d["gross"]}, {"discount", d["discount"]}});

    // The filtered rows are kept as a list, because they are both summed into groups below and
    // returned as they are.
    Json voidRows = Json::array();
    for (const Json& row : tables().rows("void_authorizations"))
        if (f.inWindow(row, "date") && f.inBranches(row))
            voidRows.push_back(withBranchName(row));
    Json compRows = Json::array();
    for (const Json& row : tables().rows("signed_receipts"))
        if (f.inWindow(row, "date") && f.inBranches(row))
            compRows.push_back(withBranchName(row));

    // Both groupings are filled in one pass over the voids, so their counts and amounts add up to
    // the same totals.
    OrderedGroups<Json> byBranch;
    OrderedGroups<Json> byReason;
    for (const Json& v : voidRows) {
        const std::string branchKey = reportKey(v, "branch_id");
        Json* b = byBranch.find(branchKey);
        if (!b)
            b = &byBranch.add(branchKey, Json{{"branch_id", rowField(v, "branch_id")},
                                              {"branch_name", rowField(v, "branch_name")},
                                              {"count", 0},
                                              {"amount", 0.0},
                                              {"flagged", 0}});
        (*b)["count"] = (*b)["count"].get<std::int64_t>() + 1;
        (*b)["amount"] = rowNumber(*b, "amount") + demoNum(v, "amount");
        if (rowFlag(v, "is_flagged"))
            (*b)["flagged"] = (*b)["flagged"].get<std::int64_t>() + 1;

        // Voids without a reason share one named group. The group's item type is taken from its
        // first void and does not change when later ones differ.
        const std::string reason = rowField(v, "reason").is_null() ? "(no reason)" : reportKey(v, "reason");
        Json* r = byReason.find(reason);
        if (!r)
            r = &byReason.add(reason, Json{{"reason", reason},
                                           {"item_type", rowField(v, "item_type").is_null() ? Json("other")
                                                                                          : rowField(v, "item_type")},
                                           {"count", 0},
                                           {"amount", 0.0}});
        (*r)["count"] = (*r)["count"].get<std::int64_t>() + 1;
        (*r)["amount"] = rowNumber(*r, "amount") + demoNum(v, "amount");
    }

    OrderedGroups<Json> comps;
    for (const Json& c : compRows) {
        // A missing receipt type is counted under "other", together with receipts that carry that
        // very text.
        const std::string type = rowField(c, "receipt_type").is_null() ? "other" : reportKey(c, "receipt_type");
        Json* g = comps.find(type);
        if (!g)
            g = &comps.add(type, Json{{"receipt_type", type},
                                      {"count", 0},
                                      {"check_amount", 0.0},
                                      {"discount_amount", 0.0},
                                      {"flagged", 0}});
        (*g)["count"] = (*g)["count"].get<std::int64_t>() + 1;
        (*g)["check_amount"] = rowNumber(*g, "check_amount") + demoNum(c, "check_amount");
        (*g)["discount_amount"] = rowNumber(*g, "discount_amount") + demoNum(c, "discount_amount");
        if (rowFlag(c, "is_flagged"))
            (*g)["flagged"] = (*g)["flagged"].get<std::int64_t>() + 1;
    }

    // Moves the values out of the groups, so it can be called once for each grouping and nothing
    // may read the groups afterwards.
    auto list = [](OrderedGroups<Json>& g) {
        Json out = Json::array();
        for (auto& [key, v] : g.groups)
            out.push_back(std::move(v));
        return out;
    };
    // The row lists are moved in at the end, after the loops above have finished reading them.
    Json out = Json::object();
    out["daily"] = std::move(daily);
    out["comps"] = list(comps);
    out["comp_rows"] = std::move(compRows);
    out["voids_by_branch"] = list(byBranch);
    out["voids_by_reason"] = list(byReason);
    out["void_rows"] = std::move(voidRows);
    return out;
}

// Sets card settlements against the daily sales. Settlements are grouped without a filter, since
// the daily rows decide what appears; a settlement without a matching sales row is left out.
Json DemoStore::_rptPayments(const Json& params)
{
    // These names serve as source columns, as group totals and as answer fields, so a new card
    // type needs just one entry here.
    static constexpr std::array<const char*, 6> amounts{"visa", "mastercard", "meeza", "amex", "other_card",
                                                        "card_total"};
    OrderedGroups<Json> groups;
    for (const Json& row : tables().rows("card_settlements")) {
        // Must be built in the same order and form as the lookup key below, with settled_on
        // standing where the sales row has its date.
        const std::string key = reportKey(row, "branch_id") + "|" + reportKey(row, "settled_on");
        Json* g = groups.find(key);
        if (!g) {
            Json init = Json::object();
            for (const char* a : amounts)
                init[a] = 0.0;
            init["slips"] = 0;
            // Starts true because each slip is joined by "and": one slip that is not reconciled
            // makes the day not reconciled.
            init["reconciled"] = true;
            g = &groups.add(key, std::move(init));
        }
        for (const char* a : amounts)
            (*g)[a] = rowNumber(*g, a) + demoNum(row, a);
        (*g)["slips"] = (*g)["slips"].get<std::int64_t>() + 1;
        (*g)["reconciled"] = rowFlag(*g, "reconciled") && rowFlag(row, "reconciled");
    }

    Json out = Json::array();
    for (const Json& d : _rptSalesDaily(params)) {
        // Null when the day has no slips. The amounts are then 0 and the day counts as not
        // reconciled, even though no slip contradicts it.
        const Json* g = groups.find(reportKey(d, "branch_id") + "|" + reportKey(d, "date"));
        Json rec{{"branch_id", d["branch_id"]}, {"branch_name", d["branch_name"]}, {"date", d["date"]},
                 {"charged", d["charged"]}};
        for (const char* a : amounts)
            rec[a] = g ? rowNumber(*g, a) : 0.0;
        const std::int64_t slips = g ? (*g)["slips"].get<std::int64_t>() : 0;
        rec["slips"] = slips;
        rec["reconciled"] = g && rowFlag(*g, "reconciled") && slips > 0;
        // What the cards do not explain: 5000 charged with a card total of 3200 leaves 1800. The
        // total is the settlements' own column and not a sum of the card types, and the result is
        // negative if the cards exceed the sales.
        rec["other_implied"] = rowNumber(d, "charged") - rowNumber(rec, "card_total");
        out.push_back(std::move(rec));
    }
    return out;
}

// Groups orders by day, brand, branch and way of payment. The branch is taken as the text in the
// order, and of the filter the date window alone is applied.
Json DemoStore::_rptTalabat(const Json& params)
{
    const ReportFilter f(params);
    OrderedGroups<Json> groups;
    for (const Json& row : tables().rows("talabat_orders")) {
        if (!f.inWindow(row, "order_date"))
            continue;
        const QString method = rowText(row, "payment_method").toUpper();
        // Sorts free payment texts into three groups, whatever their case. Cash is tested first,
        // so a text naming both cash and card counts as Cash.
        const char* pay = method.contains(QLatin1String("CASH")) ? "Cash"
            : method.contains(QLatin1String("CARD"))             ? "Card"
                                                                 : "Other";
        const std::string key = reportKey(row, "order_date") + "|" + reportKey(row, "brand") + "|"
            + reportKey(row, "branch") + "|" + pay;
        Json* g = groups.find(key);
        if (!g)
            g = &groups.add(key, Json{{"order_date", rowField(row, "order_date")},
                                      {"brand", rowField(row, "brand")},
                                      {"branch", rowField(row, "branch")},
                                      {"pay_way", pay},
                                      {"orders", 0},
                                      {"subtotal", 0.0},
                                      {"fees", 0.0},
                                      {"total", 0.0}});
        (*g)["orders"] = (*g)["orders"].get<std::int64_t>() + 1;
        (*g)["subtotal"] = rowNumber(*g, "subtotal") + demoNum(row, "subtotal");
        (*g)["fees"] = rowNumber(*g, "fees") + demoNum(row, "service_fee") + demoNum(row, "delivery_fee");
        (*g)["total"] = rowNumber(*g, "total") + demoNum(row, "total");
    }
    Json out = Json::array();
    for (auto& [key, g] : groups.groups)
        out.push_back(std::move(g));
    // Newest day first; groups of the same day keep the order in which they first appeared.
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return rowText(a, "order_date") > rowText(b, "order_date"); });
    return out;
}

namespace {

// A missing table is an error here, so the summaries fail openly and do not answer with an empty
// list.
const Rows& deliveryOrders()
{
    const Rows* orders = DemoStore::tables().find("talabat_orders");
    if (!orders)
        throw DemoValueError("no delivery orders table");
    return *orders;
}

// Adds one order to a group of either summary. The group must already hold the four counters, as
// they are read before they are raised. The total is checked first, so a bad order leaves the
// group unchanged.
void addDeliveryOrder(Json& g, const Json& order, const std::string& today)
{
    const Json& total = rowField(order, "total");
    if (!total.is_number())
        throw DemoValueError("order total is not a number");
    g["total_count"] = g["total_count"].get<std::int64_t>() + 1;
    demoAdd(g["total_revenue"], total);
    // An exact text match, so the order date has to be a plain date in the form of today's
    // business date.
    if (toText(rowField(order, "order_date")).toStdString() == today) {
        g["today_count"] = g["today_count"].get<std::int64_t>() + 1;
        demoAdd(g["today_revenue"], total);
    }
}

} // namespace

Json DemoStore::_deliverySummary()
{
    // Read once before the loop, so all orders are measured against the same day even if it
    // changes meanwhile.
    const std::string today = cairoBusinessToday().toStdString();
    OrderedGroups<Json> groups;
    for (const Json& order : deliveryOrders()) {
        const Json& brand = rowField(order, "brand");
        // The brand is the group's key and its label, so an order without one cannot be placed and
        // stops the summary.
        if (!brand.is_string())
            throw DemoValueError("order brand is not a text");
        const std::string key = brand.get<std::string>();
        Json* g = groups.find(key);
        if (!g)
            g = &groups.add(key, Json{{"brand", key}, {"today_count", 0}, {"today_revenue", 0},
                                      {"total_count", 0}, {"total_revenue", 0}});
        addDeliveryOrder(*g, order, today);
    }
    Json out = Json::array();
    for (auto& [key, g] : groups.groups)
        out.push_back(std::move(g));
    return out;
}

// Splits each brand by store code. Here the brand may be missing, because the key is built from
// its text form.
Json DemoStore::_deliverySummaryByStore()
{
    const std::string today = cairoBusinessToday().toStdString();
    OrderedGroups<Json> groups;
    for (const Json& order : deliveryOrders()) {
        const std::string code = reportKey(order, "branch_code");
        const std::string key = reportKey(order, "brand") + "|" + code;
        Json* g = groups.find(key);
        if (!g) {
            // The store's name comes from the group's first order; later orders with the same code
            // do not change it.
            const Json& branch = rowField(order, "branch");
            g = &groups.add(key, Json{{"brand", rowField(order, "brand")},
                                      {"branch_code", code},
                                      {"branch", branch.is_null() ? Json("Unassigned") : branch},
                                      {"today_count", 0},
                                      {"today_revenue", 0},
                                      {"total_count", 0},
                                      {"total_revenue", 0}});
        }
        addDeliveryOrder(*g, order, today);
    }
    Json out = Json::array();
    for (auto& [key, g] : groups.groups)
        out.push_back(std::move(g));
    // Highest total revenue first; stores with equal revenue stay in order of first appearance.
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return rowNumber(a, "total_revenue") > rowNumber(b, "total_revenue"); });
    return out;
}

} // namespace app
