// The demo's point-of-sale order feed and the marks of its synced sales days.
//
// `apex-proxy` answers the business day's orders of the three outlets. Each call moves
// the feed on by one step: a few orders are new, a few close, so a kitchen display
// that polls sees its board change. Times are the business-local clock (UTC + 3) of
// the demo's "now"; some closed orders carry their closing time as a clock time,
// others as a full timestamp, as the point of sale writes both.
//
// Waiters are the demo staff with point-of-sale codes (`ihalvern_id` 100 + n). Most
// sales days carry the point of sale's category split (a synced day); every fourth day
// from the day before yesterday was entered by hand and has none.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <array>
#include <atomic>

namespace app {

namespace {

struct DemoKdsOrder {
    const char* store; // the point of sale's own store label
    const char* table; // "" or "0": a delivery order
    const char* waiter; // a code, a name or empty
    int openedAgo; // minutes before "now" on the first call
    int appearsAt; // the call from which the feed lists it
    int closesAt; // the call at which it closes (-1: stays open)
    int tookMin; // minutes from opening to closing
    bool isoClose; // the closing time as a full timestamp
    const char* items;
    double total;
    int covers;
    const char* phone;
    const char* address;
};

// The lines name items of the demo point of sale's own menu (demoRptMenu).
constexpr std::array<DemoKdsOrder, 16> kDemoKdsOrders { {
    { "AZURE  Downtown", "12", "103", 8, 0, -1, 0, false, "2× Azure Burger, 1× Caesar Salad, 3× Sparkling Lemon Mint",
        745.5, 3, "", "" },
    { "azure dt", "4", "104", 26, 0, -1, 0, false, "Grilled Sea Bass, Truffle Pasta, 2× Mineral Water",
        1234.6, 2, "", "" },
    { "Azure Downtown ", "0", "", 12, 0, 2, 18, true, "Chicken Shawarma Bowl ×2, French Fries", 420, 0,
        "+20 100 765 4321", "12 Nile Corniche, Garden City, Cairo" },
    { "Marina", "7", "111", 34, 0, -1, 0, false, "Margherita Pizza, 2× Soft Drink Can", 365, 2, "", "" },
    { "azure marina", "15", "112", 45, 0, 1, 41, false, "Mezze Platter, Hummus, Baba Ghanoush, 4× Fresh Mango Juice",
        2180, 4, "", "" },
    { "Azure Marina", "", "", 5, 1, -1, 0, false, "Truffle Pasta, Cheesecake", 395, 0, "01001234567",
        "Marina Walk 3, North Coast" },
    { "Coast City Walk", "3", "119", 20, 0, -1, 0, false, "Flat White ×3, Umm Ali ×2", 310, 3, "", "" },
    { "coast cw", "9", "Mona Adel", 75, 0, 0, 75, true, "Chicken Caesar Wrap ×2, Espresso", 520, 2, "", "" },
    { "City Walk", "21", "120", 2, 1, -1, 0, false, "Shisha Apple, 2× Tea with Mint", 260, 2, "", "" },
    { "AZURE DOWNTOWN", "8", "105", 14, 2, -1, 0, false, "Penne Arrabbiata ×2, Orange Juice ×2", 330, 4, "", "" },
    { "Azure Marina", "2", "113", 50, 0, 3, 52, true, "Shrimp Risotto, Fattoush, 2× Mineral Water", 890, 2,
        "", "" },
    { "Coast City Walk", "5", "121", 22, 2, -1, 0, false, "Club Sandwich, Iced Latte", 285, 1, "", "" },
    { "azure downtown", "18", "106", 28, 3, -1, 0, false, "Azure Burger ×4, Onion Rings, 4× Soft Drink Can", 1180, 4,
        "", "" },
    { "marina", "11", "114", 3, 3, -1, 0, false, "Molten Chocolate Cake, Cappuccino", 190, 1, "", "" },
    { "Coast Café City Walk", "0", "", 9, 4, -1, 0, false, "Fruit Salad, Guava Juice (delivery)", 240, 0,
        "+201112223334", "" },
    { "Azure Downtown", "6", "999", 31, 4, -1, 0, false, "", 0, 0, "", "" },
} };

std::atomic<int> demoKdsCalls { 0 };

// "HH:MM:SS" of a business-local moment.
std::string demoKdsClock(const QDateTime& local)
{
    return platform::toUtf8(local.toString(QStringLiteral("HH:mm:ss")));
}

Json demoKdsAnswer(const Json& body)
{
    if (rowText(body, "action") != QLatin1String("orders_today"))
        return Json { { "status", "error" }, { "error", "Unknown action" } };
    const int call = demoKdsCalls.fetch_add(1);
    // The business-local clock, shown as UTC fields.
    const QDateTime local = platform::clock().nowUtc().toUTC().addSecs(3 * 3600);
    Json orders = Json::array();
    int n = 0;
    for (const DemoKdsOrder& o : kDemoKdsOrders) {
        ++n;
        if (o.appearsAt > call % 6)
            continue;
        // Later calls keep each order's real opening time: it moves back with the steps.
        const QDateTime opened = local.addSecs(-60LL * o.openedAgo - 25LL * (call % 6 - o.appearsAt));
        Json order {
            { "order_id", 70000 + n },
            { "branch_name", o.store },
            { "table_no", o.table },
            { "waiter_name", o.waiter },
            { "time_in", demoKdsClock(opened) },
            { "time_out", "" },
            { "items", o.items },
            { "total", o.total },
            { "covers", o.covers },
        };
        if (*o.phone)
            order["phone"] = o.phone;
        if (*o.address)
            order["address"] = o.address;
        if (o.closesAt >= 0 && o.closesAt <= call % 6) {
            const QDateTime closed = opened.addSecs(60LL * o.tookMin);
            if (o.isoClose) {
                // The same moment as an instant in UTC.
                const QDateTime utc = closed.addSecs(-3 * 3600).toUTC();
                order["time_out"] = platform::toUtf8(utc.toString(Qt::ISODate));
            } else {
                order["time_out"] = demoKdsClock(closed);
            }
        }
        orders.push_back(std::move(order));
    }
    // Something that is not an order, as the feed sometimes carries.
    orders.push_back("--");
    return Json { { "status", "success" },
        { "data", Json { { "date", rowField(body, "date") }, { "orders", orders } } } };
}

void demoKdsSeed(DemoTables& t)
{
    int n = 0;
    for (Json& e : t.ensure("employees")) {
        ++n;
        e["ihalvern_id"] = 100 + n;
    }
    // The sales seeding before this step gives each day the category split the point of
    // sale sends; every fourth day from two days ago was typed by hand instead, so it has
    // no split and carries its note.
    for (Json& s : t.ensure("sales")) {
        const QDate day = QDate::fromString(rowText(s, "date"), Qt::ISODate);
        const int back
            = day.isValid() ? int(day.daysTo(QDate::fromString(cairoBusinessToday(), Qt::ISODate))) : 0;
        if (back < 2 || back % 4 != 2)
            continue;
        s["notes"] = back == 2 ? "Entered from the Z-report: POS was offline" : "Entered by hand";
        for (const char* column : { "food_revenue", "beverage_revenue", "shisha_revenue", "dessert_revenue" })
            s[column] = 0;
    }
}

} // namespace

QUILLORA_DEMO_FUNCTION(apex_proxy, "apex-proxy", demoKdsAnswer)
QUILLORA_DEMO_SEEDER(50_kds, demoKdsSeed)

} // namespace app
