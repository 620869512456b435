// The demo backend's executive answers: the briefing and the chat assistant written from
// the sample group's own figures, the best sellers of each brand with their branch split,
// the per-waiter sales lines of the last fortnight, the menu's item categories and the
// month's e-invoiced supplier bills.

#include "app/demo/demo_language.h"
#include "app/demo/demo_executive.h"

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_rpt_items.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format_exec.h"
#include "app/utils/values.h"

#include <QDate>

#include <algorithm>
#include <map>

namespace app {

namespace {

// Answers executive screens from the same simulated sales walk the demo reports use. The two sales
// functions replay demoForEachItemSale over a window from demoExecWindow and add up units and
// revenue, so they read no stored rows, while the seeder writes that walk out once as waiter_sales
// lines. The briefing works purely from the figures in its request body, and the assistant reads
// the current demo tables. The registrations at the end hand the seeder, the sales functions and
// the briefing to DemoExtensions during static initialisation, before anything can ask for them.
constexpr int kDemoExecWaiterDays = 14;

// The brand each outlet trades under: Downtown and Marina the first, City Walk the second.
const char* demoExecBrandOf(int outlet)
{
    return outlet == 2 ? "Coast Café" : "Azure Bistro";
}

// Matches the three category names exactly, so any other category, "Uncategorised" included,
// counts as food.
bool demoExecIsDrink(const DemoMenuItem& m)
{
    const QString c = QString::fromUtf8(m.category);
    return c == QLatin1String("Hot Drinks") || c == QLatin1String("Soft Drinks")
        || c == QLatin1String("Shisha");
}

DemoRptWindow demoExecWindow(int days)
{
    DemoRptWindow w;
    w.to = cairoBusinessNow().date();
    // The window counts both of its end dates: 14 days puts from 13 days before to, and 1 day
    // makes them equal. The clamp turns 1000 days into 366.
    w.from = w.to.addDays(-(std::clamp(days, 1, 366) - 1));
    for (int o = 0; o < kDemoOutlets; ++o)
        w.outlets.push_back(o);
    return w;
}

// A whole parameter above 0, else the fallback (missing, 0, negative or past an int).
int demoExecPositive(const Json& params, std::string_view key, int fallback)
{
    const int v = wholeInt(rowNumber(params, key)).value_or(0);
    return v > 0 ? v : fallback;
}

// quillora_top_food_sellers_by_brand: the food items of each brand, best first by the
// measure asked, at most p_limit per brand.
Json demoExecTopSellers(const Json& params)
{
    const int days = demoExecPositive(params, "p_days", 30);
    const int limit = demoExecPositive(params, "p_limit", 25);
    // Any other text in p_sort, or none, ranks by revenue.
    const bool byUnits = rowText(params, "p_sort") == QLatin1String("units");
    // Keyed by brand and menu index, so one item's Downtown and Marina sales merge into a single
    // Azure Bistro line while City Walk's stay under Coast Café. The value holds units, then
    // revenue.
    std::map<std::pair<std::string, std::size_t>, std::pair<std::int64_t, double>> tally;
    demoForEachItemSale(demoExecWindow(days), [&](std::size_t item, int o, const QDate&, int units) {
        const DemoMenuItem& m = demoRptMenu()[item];
        // Leaves only this callback; the walk goes on with the next sale.
        if (demoExecIsDrink(m))
            return;
        auto& t = tally[{ demoExecBrandOf(o), item }];
        t.first += units;
        t.second += double(units) * m.price;
    });
    // The ordered map fixes the order of the brands in the answer, Azure Bistro before Coast Café,
    // whichever sold more.
    std::map<std::string, std::vector<Json>> byBrand;
    for (const auto& [key, t] : tally) {
        const DemoMenuItem& m = demoRptMenu()[key.second];
        byBrand[key.first].push_back(Json { { "brand", key.first }, { "item_code", m.code },
            { "item_name", m.name }, { "units", t.first }, { "revenue", t.second } });
    }
    Json out = Json::array();
    for (auto& [brand, rows] : byBrand) {
        // Rows arrive in menu order from tally, and the stable sort keeps that order between items
        // with equal figures, so ties don't shuffle between calls.
        std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
            return byUnits ? rowNumber(a, "units") > rowNumber(b, "units") : rowNumber(a, "revenue") > rowNumber(b, "revenue");
        });
        // The limit restarts for each brand: with 25 and two brands the answer can hold 50 rows.
        for (std::size_t i = 0; i < rows.size() && int(i) < limit; ++i)
            out.push_back(rows[i]);
    }
    return out;
}

// quillora_item_branch_breakdown: one row per outlet that sold the item in the window.
Json demoExecBreakdown(const Json& params)
{
    const QString code = rowText(params, "p_item_code");
    const int days = demoExecPositive(params, "p_days", 30);
    // An entry appears only when a sale is counted, which is why an outlet without sales gets no
    // row. The rows come out in outlet order.
    std::map<int, std::pair<std::int64_t, double>> tally;
    demoForEachItemSale(demoExecWindow(days), [&](std::size_t item, int o, const QDate&, int units) {
        const DemoMenuItem& m = demoRptMenu()[item];
        // Drinks are not filtered here, unlike in demoExecTopSellers. A code that matches no menu
        // item leaves the tally empty and the answer an empty array.
        if (QString::fromUtf8(m.code) != code)
            return;
        tally[o].first += units;
        tally[o].second += double(units) * m.price;
    });
    Json out = Json::array();
    for (const auto& [o, t] : tally)
        out.push_back(
            Json { { "branch_id", demoOutletId(o) }, { "units", t.first }, { "revenue", t.second } });
    return out;
}

// Three till codes per outlet from the staff who carry one; the last code of Marina is
// one that no employee carries.
std::vector<std::vector<Json>> demoExecWaiterCodes(const DemoTables& t)
{
    std::vector<std::vector<Json>> codes(kDemoOutlets);
    for (const Json& e : t.rows("employees")) {
        const QString branch = rowText(e, "branch_id");
        // Takes the first three codes in the order of the employees table; an outlet whose staff
        // carry none keeps an empty list, which the seeder must allow for.
        for (int o = 0; o < kDemoOutlets; ++o)
            if (branch == QString::fromLatin1(demoOutletId(o)) && codes[std::size_t(o)].size() < 3
                && !rowField(e, "ihalvern_id").is_null())
                codes[std::size_t(o)].push_back(rowField(e, "ihalvern_id"));
    }
    // Replaces the last code instead of adding one, so Marina never exceeds three. The emptiness
    // test is needed because back() on an empty vector is undefined.
    if (codes.size() > 1 && !codes[1].empty())
        codes[1].back() = Json("9901");
    return codes;
}

// Fills each of the three tables only when it is empty, so existing rows are kept. The employees
// must be seeded before this runs, or the sales lines carry no waiter.
void demoExecSeed(DemoTables& t)
{
    Rows& categories = t.ensure("menu_item_categories");
    if (categories.empty())
        for (const DemoMenuItem& m : demoRptMenu())
            if (QString::fromUtf8(m.category) != QLatin1String("Uncategorised"))
                categories.push_back(Json { { "id", std::string("mic-") + m.code }, { "item_code", m.code },
                    { "category", m.category } });
    Rows& lines = t.ensure("waiter_sales");
    if (lines.empty()) {
        const auto codes = demoExecWaiterCodes(t);
        DemoRptWindow w = demoExecWindow(kDemoExecWaiterDays);
        int id = 0;
        demoForEachItemSale(w, [&](std::size_t item, int o, const QDate& day, int units) {
            const auto& outletCodes = codes[std::size_t(o)];
            const DemoMenuItem& m = demoRptMenu()[item];
            // The waiter comes from a hash of day, outlet and item, so seeding the same day again
            // picks the same code. With three codes a hash of 0.5 gives 1.5, cut to index 1; the
            // remainder brings a result of 3 back to 0, inside the list.
            const Json waiter = outletCodes.empty()
                ? Json(nullptr)
                : outletCodes[std::size_t(demoRptHash(day.toJulianDay(), o, std::int64_t(item), 77)
                                  * double(outletCodes.size()))
                    % outletCodes.size()];
            ++id;
            // waiter_name holds the till code as text, or null for an outlet without codes, and
            // branch_name holds the outlet's name, not its id.
            lines.push_back(Json { { "id", id }, { "date", day.toString(Qt::ISODate).toStdString() },
                { "waiter_name", waiter.is_null() ? Json(nullptr) : Json(toText(waiter).toStdString()) },
                { "item_code", m.code }, { "item_name", m.name }, { "qty", units },
                { "revenue", double(units) * m.price }, { "branch_name", demoOutletName(o) } });
        });
    }
    Rows& invoices = t.ensure("purchase_invoices");
    if (invoices.empty()) {
        const QDate today = cairoBusinessNow().date();
        const QDate first(today.year(), today.month(), 1);
        // Each pair is a number of days after the first of the month and the bill's total.
        const std::array<std::pair<int, double>, 4> bills { { { 0, 18400 }, { 2, 9650 }, { 4, 22100 },
            { 9, 6300 } } };
        int n = 0;
        for (const auto& [offset, total] : bills) {
            // Keeps bills out of the future. On the 3rd of a month the offsets 0, 2, 4 and 9 give
            // the 1st, then the 3rd three times.
            const QDate d = std::min(first.addDays(offset), today);
            // Braced lists are evaluated left to right, so ++n in "id" has already happened when
            // "source" tests n: the fourth bill is the manual one. Moving "source" above "id"
            // would shift that.
            invoices.push_back(Json { { "id", "pinv-" + std::to_string(++n) },
                { "invoice_date", d.toString(Qt::ISODate).toStdString() }, { "total", total },
                { "source", n == 4 ? "manual" : "eta" } });
        }
    }
}

QString demoExecMoney(const Json& v)
{
    return v.is_null() ? QStringLiteral("—") : fmtEgpTenths(toNum(v));
}

// ceo-briefing: a narrative from the figures the screen sent, and two decisions.
Json demoExecBriefing(const Json& body)
{
    const Json& m = rowField(body, "metrics");
    // The sentences in the demo's language: their Arabic rows keep the "%n" marks (the
    // digit of each mark is a number to the lookup, put back in order).
    auto line = [](const char* english) { return QString::fromStdString(demoText(english)); };
    // The sentence is looked up with its marks still in place and filled afterwards, since the
    // filled text would match no entry. Passing all values in one arg call also keeps a "%1"
    // inside a value from being replaced.
    QString narrative
        = line("Demo briefing for %1: revenue closed at %2 (%3% against the same weekday), "
               "with %4 month to date.")
              .arg(rowText(body, "date"), demoExecMoney(rowField(m, "revenue_yesterday")),
                  rowText(m, "revenue_vs_same_weekday_last_week_pct"),
                  demoExecMoney(rowField(m, "month_to_date_revenue")));
    const Json& top = rowField(m, "top_branch");
    if (top.is_object())
        narrative += QLatin1Char(' ') + line("%1 leads the network at %2 over seven days.")
                         .arg(rowText(top, "name"), demoExecMoney(rowField(top, "revenue_7d")));
    narrative += QLatin1Char(' ') + line("%1 open alert(s), %2 critical.")
                     .arg(rowText(m, "open_alerts"), rowText(m, "critical_alerts"));
    Json recs = Json::array();
    // Added when either count is above zero, while the rating advice below is always added, so the
    // list holds one or two entries.
    if (rowNumber(m, "items_to_reorder") > 0 || rowNumber(m, "pending_purchase_orders") > 0)
        recs.push_back(
            line("Clear the %1 draft purchase order(s) and %2 reorder line(s) before noon.")
                .arg(rowText(m, "pending_purchase_orders"), rowText(m, "items_to_reorder"))
                .toStdString());
    recs.push_back(
        line("Keep the guest rating at %1★ by reviewing yesterday's feedback with each manager.")
            .arg(rowText(m, "avg_google_rating"))
            .toStdString());
    return Json { { "narrative", narrative.toStdString() }, { "recommendations", recs } };
}

} // namespace

bool demoIsAssistantChat(const Json& body)
{
    // Depends on the exact opening words of the chat's system text; changing them there means
    // changing them here.
    return rowText(body, "system").startsWith(QLatin1String("You are Quillora AI,"));
}

Json demoAssistantAnswer(const Json& body)
{
    const DemoTables& t = DemoStore::tables();
    // Compared as text with each sale's date column, so both must use the same date format.
    const QString yesterday = cairoBusinessDaysAgo(1);
    double revenue = 0;
    // The discount is added back to the amount: a sale of 900 with a discount_amount of 100 counts
    // as 1000.
    for (const Json& s : t.rows("sales"))
        if (rowText(s, "date") == yesterday)
            revenue += rowNumber(s, "amount") + rowNumber(s, "discount_amount");
    int low = 0;
    // A minimum of 0 means the item is not watched. Stock equal to its minimum counts as low: 5
    // against 5 does, 6 against 5 does not.
    for (const Json& i : t.rows("inventory"))
        low += rowNumber(i, "min_quantity") > 0 && rowNumber(i, "quantity") <= rowNumber(i, "min_quantity") ? 1 : 0;
    QString question;
    const Json& messages = rowField(body, "messages");
    if (messages.is_array() && !messages.empty())
        question = rowText(messages.back(), "content");
    // The question, cut to 80 characters, is filled in last because chained arg calls rescan the
    // text: placed earlier, a "%2" typed by the user would take a later value.
    const QString reply
        = QStringLiteral("In the demo group, yesterday's sales across the %1 branches came to %2 and %3 "
                         "stock item(s) sit at or below their minimum. On \"%4\": start with the biggest "
                         "figure you can move this week, set one owner per branch and check it daily.")
              .arg(kDemoOutlets)
              .arg(fmtEgpTenths(revenue))
              .arg(low)
              .arg(question.left(80));
    return Json { { "ok", true }, { "text", reply.toStdString() } };
}

} // namespace app

// The macro uses the key both as part of a variable name and as the text that orders the seeders,
// so it may hold only letters, digits and underscores.
QUILLORA_DEMO_SEEDER(70_executive, [](app::DemoTables& t) { app::demoExecSeed(t); })
QUILLORA_DEMO_RPC(
    quillora_top_food_sellers_by_brand, [](const app::Json& p) { return app::demoExecTopSellers(p); })
QUILLORA_DEMO_RPC(
    quillora_item_branch_breakdown, [](const app::Json& p) { return app::demoExecBreakdown(p); })
QUILLORA_DEMO_FUNCTION(
    exec_ceo_briefing, "ceo-briefing", [](const app::Json& b) { return app::demoExecBriefing(b); })
