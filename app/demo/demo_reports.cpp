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
    const Json& v = field(params, key);
    return v.is_null() ? QStringLiteral("null") : toText(v);
}

struct ReportFilter {
    QString from;
    QString to;
    bool filterBranches = false;
    Json branches; // the list, when filtering

    explicit ReportFilter(const Json& params)
        : from(reportBound(params, "p_from")), to(reportBound(params, "p_to"))
    {
        const Json& b = field(params, "p_branches");
        filterBranches = !b.is_null();
        branches = b;
    }

    bool inWindow(const Json& row, std::string_view dateColumn) const
    {
        const QString d = text(row, dateColumn);
        return d >= from && d <= to;
    }

    bool inBranches(const Json& row) const
    {
        if (!filterBranches)
            return true;
        if (!branches.is_array())
            return false;
        const std::string id = toText(field(row, "branch_id")).toStdString();
        return std::any_of(branches.begin(), branches.end(),
                           [&](const Json& e) { return e.is_string() && e.get_ref<const std::string&>() == id; });
    }
};

// Groups in order of first appearance.
template <typename Group>
struct OrderedGroups {
    std::vector<std::pair<std::string, Group>> groups;
    std::map<std::string, std::size_t> index;

    Group* find(const std::string& key)
    {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &groups[it->second].second;
    }
    Group& add(const std::string& key, Group g)
    {
        index.emplace(key, groups.size());
        groups.emplace_back(key, std::move(g));
        return groups.back().second;
    }
};

std::string reportKey(const Json& row, std::string_view column) { return toText(field(row, column)).toStdString(); }

Json withBranchName(const Json& row)
{
    Json copy = row;
    copy["branch_name"] = DemoStore::_branchName(field(row, "branch_id")).toStdString();
    return copy;
}

} // namespace

QString DemoStore::_branchName(const Json& id)
{
    for (const Json& b : tables().rows("branches"))
        if (field(b, "id") == id)
            return text(b, "name");
    return {};
}

Json DemoStore::_rptSalesDaily(const Json& params)
{
    const ReportFilter f(params);
    Json out = Json::array();
    for (const Json& row : tables().rows("sales")) {
        if (!f.inWindow(row, "date") || !f.inBranches(row))
            continue;
        const Json& amount = field(row, "amount");
        if (!amount.is_number())
            throw DemoValueError("sales amount is not a number");
        const Json& covers = field(row, "covers");
        out.push_back(Json{
            {"branch_id", field(row, "branch_id")},
            {"branch_name", _branchName(field(row, "branch_id")).toStdString()},
            {"brand_name", nullptr},
            {"date", field(row, "date")},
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
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return text(a, "date") < text(b, "date"); });
    return out;
}

Json DemoStore::_rptSalesMonthly(const Json& params)
{
    OrderedGroups<Json> groups;
    for (const Json& day : _rptSalesDaily(params)) {
        const std::string key = text(day, "date").left(7).toStdString() + "|" + reportKey(day, "branch_id");
        Json* g = groups.find(key);
        if (!g)
            g = &groups.add(key, Json{{"month_key", text(day, "date").left(7).toStdString()},
                                      {"branch_id", field(day, "branch_id")},
                                      {"branch_name", field(day, "branch_name")},
                                      {"brand_name", nullptr},
                                      {"trading_days", 0},
                                      {"covers", 0},
                                      {"gross", 0.0},
                                      {"discount", 0.0},
                                      {"net", 0.0}});
        const Json& covers = field(day, "covers");
        if (!covers.is_number_integer())
            throw DemoValueError("covers is not a whole number");
        (*g)["trading_days"] = (*g)["trading_days"].get<std::int64_t>() + 1;
        (*g)["covers"] = (*g)["covers"].get<std::int64_t>() + covers.get<std::int64_t>();
        (*g)["gross"] = num(*g, "gross") + num(day, "gross");
        (*g)["discount"] = num(*g, "discount") + num(day, "discount");
        (*g)["net"] = num(*g, "net") + num(day, "net");
    }
    Json out = Json::array();
    for (auto& [key, g] : groups.groups)
        out.push_back(std::move(g));
    return out;
}

Json DemoStore::_rptDiscounts(const Json& params)
{
    const ReportFilter f(params);
    Json daily = Json::array();
    for (const Json& d : _rptSalesDaily(params))
        daily.push_back(Json{{"branch_id", d["branch_id"]}, {"branch_name", d["branch_name"]}, {"date", d["date"]},
                             {"gross", d["gross"]}, {"discount", d["discount"]}});

    Json voidRows = Json::array();
    for (const Json& row : tables().rows("void_authorizations"))
        if (f.inWindow(row, "date") && f.inBranches(row))
            voidRows.push_back(withBranchName(row));
    Json compRows = Json::array();
    for (const Json& row : tables().rows("signed_receipts"))
        if (f.inWindow(row, "date") && f.inBranches(row))
            compRows.push_back(withBranchName(row));

    OrderedGroups<Json> byBranch;
    OrderedGroups<Json> byReason;
    for (const Json& v : voidRows) {
        const std::string branchKey = reportKey(v, "branch_id");
        Json* b = byBranch.find(branchKey);
        if (!b)
            b = &byBranch.add(branchKey, Json{{"branch_id", field(v, "branch_id")},
                                              {"branch_name", field(v, "branch_name")},
                                              {"count", 0},
                                              {"amount", 0.0},
                                              {"flagged", 0}});
        (*b)["count"] = (*b)["count"].get<std::int64_t>() + 1;
        (*b)["amount"] = num(*b, "amount") + demoNum(v, "amount");
        if (flag(v, "is_flagged"))
            (*b)["flagged"] = (*b)["flagged"].get<std::int64_t>() + 1;

        const std::string reason = field(v, "reason").is_null() ? "(no reason)" : reportKey(v, "reason");
        Json* r = byReason.find(reason);
        if (!r)
            r = &byReason.add(reason, Json{{"reason", reason},
                                           {"item_type", field(v, "item_type").is_null() ? Json("other")
                                                                                          : field(v, "item_type")},
                                           {"count", 0},
                                           {"amount", 0.0}});
        (*r)["count"] = (*r)["count"].get<std::int64_t>() + 1;
        (*r)["amount"] = num(*r, "amount") + demoNum(v, "amount");
    }

    OrderedGroups<Json> comps;
    for (const Json& c : compRows) {
        const std::string type = field(c, "receipt_type").is_null() ? "other" : reportKey(c, "receipt_type");
        Json* g = comps.find(type);
        if (!g)
            g = &comps.add(type, Json{{"receipt_type", type},
                                      {"count", 0},
                                      {"check_amount", 0.0},
                                      {"discount_amount", 0.0},
                                      {"flagged", 0}});
        (*g)["count"] = (*g)["count"].get<std::int64_t>() + 1;
        (*g)["check_amount"] = num(*g, "check_amount") + demoNum(c, "check_amount");
        (*g)["discount_amount"] = num(*g, "discount_amount") + demoNum(c, "discount_amount");
        if (flag(c, "is_flagged"))
            (*g)["flagged"] = (*g)["flagged"].get<std::int64_t>() + 1;
    }

    auto list = [](OrderedGroups<Json>& g) {
        Json out = Json::array();
        for (auto& [key, v] : g.groups)
            out.push_back(std::move(v));
        return out;
    };
    Json out = Json::object();
    out["daily"] = std::move(daily);
    out["comps"] = list(comps);
    out["comp_rows"] = std::move(compRows);
    out["voids_by_branch"] = list(byBranch);
    out["voids_by_reason"] = list(byReason);
    out["void_rows"] = std::move(voidRows);
    return out;
}

Json DemoStore::_rptPayments(const Json& params)
{
    static constexpr std::array<const char*, 6> amounts{"visa", "mastercard", "meeza", "amex", "other_card",
                                                        "card_total"};
    OrderedGroups<Json> groups;
    for (const Json& row : tables().rows("card_settlements")) {
        const std::string key = reportKey(row, "branch_id") + "|" + reportKey(row, "settled_on");
        Json* g = groups.find(key);
        if (!g) {
            Json init = Json::object();
            for (const char* a : amounts)
                init[a] = 0.0;
            init["slips"] = 0;
            init["reconciled"] = true;
            g = &groups.add(key, std::move(init));
        }
        for (const char* a : amounts)
            (*g)[a] = num(*g, a) + demoNum(row, a);
        (*g)["slips"] = (*g)["slips"].get<std::int64_t>() + 1;
        (*g)["reconciled"] = flag(*g, "reconciled") && flag(row, "reconciled");
    }

    Json out = Json::array();
    for (const Json& d : _rptSalesDaily(params)) {
        const Json* g = groups.find(reportKey(d, "branch_id") + "|" + reportKey(d, "date"));
        Json rec{{"branch_id", d["branch_id"]}, {"branch_name", d["branch_name"]}, {"date", d["date"]},
                 {"charged", d["charged"]}};
        for (const char* a : amounts)
            rec[a] = g ? num(*g, a) : 0.0;
        const std::int64_t slips = g ? (*g)["slips"].get<std::int64_t>() : 0;
        rec["slips"] = slips;
        rec["reconciled"] = g && flag(*g, "reconciled") && slips > 0;
        rec["other_implied"] = num(d, "charged") - num(rec, "card_total");
        out.push_back(std::move(rec));
    }
    return out;
}

Json DemoStore::_rptTalabat(const Json& params)
{
    const ReportFilter f(params);
    OrderedGroups<Json> groups;
    for (const Json& row : tables().rows("talabat_orders")) {
        if (!f.inWindow(row, "order_date"))
            continue;
        const QString method = text(row, "payment_method").toUpper();
        const char* pay = method.contains(QLatin1String("CASH")) ? "Cash"
            : method.contains(QLatin1String("CARD"))             ? "Card"
                                                                 : "Other";
        const std::string key = reportKey(row, "order_date") + "|" + reportKey(row, "brand") + "|"
            + reportKey(row, "branch") + "|" + pay;
        Json* g = groups.find(key);
        if (!g)
            g = &groups.add(key, Json{{"order_date", field(row, "order_date")},
                                      {"brand", field(row, "brand")},
                                      {"branch", field(row, "branch")},
                                      {"pay_way", pay},
                                      {"orders", 0},
                                      {"subtotal", 0.0},
                                      {"fees", 0.0},
                                      {"total", 0.0}});
        (*g)["orders"] = (*g)["orders"].get<std::int64_t>() + 1;
        (*g)["subtotal"] = num(*g, "subtotal") + demoNum(row, "subtotal");
        (*g)["fees"] = num(*g, "fees") + demoNum(row, "service_fee") + demoNum(row, "delivery_fee");
        (*g)["total"] = num(*g, "total") + demoNum(row, "total");
    }
    Json out = Json::array();
    for (auto& [key, g] : groups.groups)
        out.push_back(std::move(g));
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return text(a, "order_date") > text(b, "order_date"); });
    return out;
}

namespace {

const Rows& deliveryOrders()
{
    const Rows* orders = DemoStore::tables().find("talabat_orders");
    if (!orders)
        throw DemoValueError("no delivery orders table");
    return *orders;
}

void addDeliveryOrder(Json& g, const Json& order, const std::string& today)
{
    const Json& total = field(order, "total");
    if (!total.is_number())
        throw DemoValueError("order total is not a number");
    g["total_count"] = g["total_count"].get<std::int64_t>() + 1;
    demoAdd(g["total_revenue"], total);
    if (toText(field(order, "order_date")).toStdString() == today) {
        g["today_count"] = g["today_count"].get<std::int64_t>() + 1;
        demoAdd(g["today_revenue"], total);
    }
}

} // namespace

Json DemoStore::_deliverySummary()
{
    const std::string today = cairoBusinessToday().toStdString();
    OrderedGroups<Json> groups;
    for (const Json& order : deliveryOrders()) {
        const Json& brand = field(order, "brand");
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

Json DemoStore::_deliverySummaryByStore()
{
    const std::string today = cairoBusinessToday().toStdString();
    OrderedGroups<Json> groups;
    for (const Json& order : deliveryOrders()) {
        const std::string code = reportKey(order, "branch_code");
        const std::string key = reportKey(order, "brand") + "|" + code;
        Json* g = groups.find(key);
        if (!g) {
            const Json& branch = field(order, "branch");
            g = &groups.add(key, Json{{"brand", field(order, "brand")},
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
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return num(a, "total_revenue") > num(b, "total_revenue"); });
    return out;
}

} // namespace app
