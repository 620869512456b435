// The seeding run of the demo store: one generator (seed 7), one id counter, the
// business day of the moment of seeding. The tables come in a fixed order and each
// consumes its draws row by row, column by column.

#include "app/demo/demo_people.h"
#include "app/demo/demo_random.h"
#include "app/demo/demo_store.h"
#include "app/demo/demo_extensions.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace app {

namespace {

// Serves both as the id of the single tenant row and as the tenant_id of the rows that carry one;
// the two must stay equal.
constexpr const char* kTenant = "demo";
constexpr std::array<const char*, 4> kGuestInitials { "A.", "M.", "S.", "K." };
constexpr const char* kReviewInitial = "R.";
// Rows of the activity feed; their ids are taken in table order (see seedActivityFeed).
constexpr int kSeedEvents = 17;

// "01" and nine digits that grow with n by a fixed step.
std::string seedPhone(int base, int step, int n)
{
    // The number is padded to nine digits, so the result has eleven: base 100000000, step 7654321
    // and n = 1 give "01107654321".
    char buf[24];
    std::snprintf(buf, sizeof buf, "01%09d", base + step * n);
    return buf;
}

// Pads with a leading zero, 7 to "07", for the minutes and hours of time texts.
std::string seedTwoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// A whole number with thousands separators: 37400 -> "37,400".
std::string seedGrouped(int v)
{
    std::string digits = std::to_string(v < 0 ? -v : v);
    // Works from the right, so the positions still to come are not shifted by the commas already
    // put in: 1234567 becomes 1234,567 and then 1,234,567. Stopping at i > 0 keeps a comma from
    // leading a three-digit number.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (v < 0 ? "-" : "") + digits;
}

// Everything one seeding run shares: generator, clock readings and the business day.
struct SeedRun {
    // One generator serves the whole run, so its draws depend on their order. Adding, removing or
    // moving a draw changes the seeded values that come after it.
    DemoRandom rng { 7 };
    // Read once when the run starts, so rows that use it share one created_at.
    std::string seedTime = DemoStore::_nowIso();
    DemoTables t;

    // The business date n days ago, as ISO text. A negative n gives a coming date, which seedLeave
    // uses.
    std::string day(int n) const { return cairoBusinessDaysAgo(n).toStdString(); }
    // Ids are handed out in call order, so the order in which rows are built decides which id a
    // row gets.
    std::string id() { return DemoStore::newId(); }
    // Reads the clock at each call. Negative seconds give a moment in the future, as the expiry of
    // the voucher needs.
    static std::string nowMinusSecs(qint64 secs)
    {
        return DemoStore::_isoUtc(platform::clock().nowUtc().addSecs(-secs));
    }
};

// Runs first because attendance, leave and the activity feed look up the branches and employees
// written here.
void seedCore(SeedRun& r)
{
    // The brand names also work as prefixes: the sales views find a branch's brand by testing
    // whether the branch name starts with one of them.
    r.t.ensure("tenants").push_back(Json {
        { "id", kTenant },
        { "name", "Azure Coast Group" },
        { "onboarding_completed", true },
        { "brands", Json::array({ "Azure Bistro", "Coast Café" }) },
        { "features", Json { { "apex_pos", false }, { "biotime", false }, { "talabat", true } } },
    });

    Rows& branches = r.t.ensure("branches");
    const std::array<const char*, 3> locations { "Downtown", "Marina", "City Walk" };
    for (int i = 0; i < 3; ++i)
        branches.push_back(
            Json { { "id", demoOutletId(i) }, { "name", demoOutletName(i) }, { "location", locations[i] },
                { "is_active", true }, { "is_back_office", false }, { "tenant_id", kTenant } });
    // The kitchen is a branch row marked as back office. It stands outside the outlet numbering,
    // so the loops over outlets give it no sales.
    branches.push_back(
        Json { { "id", demoKitchenId() }, { "name", "Central Kitchen" }, { "location", nullptr },
            { "is_active", true }, { "is_back_office", true }, { "tenant_id", kTenant } });

    Rows& employees = r.t.ensure("employees");
    // Staff numbers start at 1, unlike outlet numbers, which start at 0; the demoStaff functions
    // take them in that form.
    for (int n = 1; n <= kDemoStaff; ++n) {
        // Two draws per employee, salary before hire date. Salaries go up from 6000 in steps of
        // 500, and hire dates lie at least 200 days back.
        const int salary = 6000 + 500 * r.rng.nextInt(9);
        const int back = 200 + r.rng.nextInt(400);
        // The first ten characters of the ISO text are the date, yyyy-MM-dd, which drops the time
        // of day.
        const std::string hire
            = cairoBusinessNow().addDays(-back).toString(Qt::ISODate).left(10).toStdString();
        employees.push_back(Json {
            { "id", demoStaffId(n) },
            { "name", demoStaffName(n) },
            { "role", demoStaffPosition(n) },
            { "position", demoStaffPosition(n) },
            { "branch_id", demoOutletId(demoStaffOutlet(n)) },
            { "is_active", true },
            { "salary", salary },
            { "email", "staff" + std::to_string(n) + "@demo.quillora.app" },
            { "phone", seedPhone(100000000, 7654321, n) },
            { "hire_date", hire },
            { "tenant_id", kTenant },
        });
    }
}

// Writes one row per outlet for each of 40 business days, today included and newest first. The
// activity feed later looks up yesterday's rows for its closing events.
void seedSales(SeedRun& r)
{
    Rows& sales = r.t.ensure("sales");
    // Typical daily takings by outlet number. Their proportions, about 1 to 0.86 to 0.5, are those
    // of kItemOutletScale in the product reports, so change both together.
    const std::array<double, 3> bases { 42000.0, 36000.0, 21000.0 };
    for (int d = 0; d < 40; ++d) {
        const std::string date = r.day(d);
        const int weekday = QDate::fromString(QString::fromStdString(date), Qt::ISODate).dayOfWeek();
        // Thursday and Friday, days 4 and 5 in Qt, sell 35% more; demoItemUnits uses the same days
        // and factor.
        const double factor = (weekday == 4 || weekday == 5) ? 1.35 : 1.0;
        for (int i = 0; i < 3; ++i) {
            // The draw moves the takings around the base, starting at 85% of it. A draw of 0.5 at
            // the first outlet gives 42000 on a quiet day and 56700 on a busy one.
            const double amount = roundHalfAway(
                bases[static_cast<std::size_t>(i)] * factor * (0.85 + 0.3 * r.rng.nextFrac()));
            const int spend = 260 + r.rng.nextInt(60);
            // Covers follow from a drawn spend per guest, so they stay in proportion to the
            // takings: 42000 at 300 a head makes 140. If no whole number results, zero is stored.
            const auto covers = wholeNumber(roundHalfAway(amount / spend)).value_or(0);
            sales.push_back(Json {
                { "id", r.id() },
                { "branch_id", demoOutletId(i) },
                { "date", date },
                { "amount", amount },
                { "covers", covers },
                { "service", roundHalfAway(amount * 0.12) },
                { "discount_amount", roundHalfAway(amount * 0.02) },
                { "cash", roundHalfAway(amount * 0.45) },
                { "card", roundHalfAway(amount * 0.55) },
                { "tenant_id", kTenant },
                { "created_at", r.seedTime },
            });
        }
    }
}

void seedAttendanceAndMenu(SeedRun& r)
{
    const std::string today = r.day(0);
    Rows& attendance = r.t.ensure("attendance");
    for (const Json& e : r.t.rows("employees")) {
        // About four in five employees clock in. The draw is made for all of them, but those
        // skipped take no minute and no id. The activity feed needs at least one employee without
        // a row here for its absence event.
        if (r.rng.nextFrac() >= 0.8)
            continue;
        // Starting at 10 keeps the clock-in times after 09:10.
        const int minute = 10 + r.rng.nextInt(40);
        // The rows are for today and have no clock_out, which leaves the shifts open.
        attendance.push_back(Json {
            { "id", r.id() },
            { "employee_id", e["id"] },
            { "branch_id", e["branch_id"] },
            { "date", today },
            { "clock_in", today + " 09:" + seedTwoDigits(minute) + ":00" },
            { "clock_out", nullptr },
            { "tenant_id", kTenant },
        });
    }

    struct MenuItem {
        const char* name;
        int price;
        const char* category;
    };
    // The order matters, because recipe costs are made for the first ten entries. The void slips
    // in seedControls repeat some of these prices as plain numbers, so a price changed here has to
    // be changed there too.
    static constexpr std::array<MenuItem, 16> menu { {
        { "Grilled Sea Bass", 320, "Food" },
        { "Azure Burger", 240, "Food" },
        { "Truffle Pasta", 280, "Food" },
        { "Chicken Shawarma Bowl", 190, "Food" },
        { "Caesar Salad", 160, "Food" },
        { "Margherita Pizza", 210, "Food" },
        { "Lamb Kofta Plate", 260, "Food" },
        { "Falafel Wrap", 90, "Food" },
        { "Iced Latte", 85, "Beverage" },
        { "Fresh Mango Juice", 95, "Beverage" },
        { "Sparkling Lemon Mint", 75, "Beverage" },
        { "Turkish Coffee", 55, "Beverage" },
        { "Karkade", 50, "Beverage" },
        { "Molten Chocolate Cake", 120, "Dessert" },
        { "Umm Ali", 95, "Dessert" },
        { "Cheesecake", 110, "Dessert" },
    } };
    Rows& items = r.t.ensure("menu_items");
    for (const MenuItem& m : menu)
        items.push_back(Json { { "id", r.id() }, { "name", m.name }, { "price", m.price },
            { "category", m.category }, { "is_active", true }, { "tenant_id", kTenant } });

    Rows& recipes = r.t.ensure("v_recipe_costs");
    // Covers the eight dishes and the first two drinks; the rest of the menu gets no recipe cost.
    for (std::size_t i = 0; i < 10; ++i) {
        const MenuItem& m = menu[i];
        const std::string id = r.id();
        // The cost starts at 26% of the price and grows with the draw: a price of 320 and a draw
        // of 0.5 give 31%, or 99.2, stored as 99.
        const double cost = roundHalfAway(m.price * (0.26 + 0.1 * r.rng.nextFrac()));
        recipes.push_back(Json { { "id", id }, { "name", m.name }, { "category", m.category },
            { "selling_price", m.price }, { "cost", cost }, { "tenant_id", kTenant } });
    }

    Rows& foodCost = r.t.ensure("v_daily_food_cost");
    // Seven days, today first. Cost and revenue are separate draws and are not derived from the
    // sales rows, so these figures do not add up to the seeded sales.
    for (int k = 0; k < 7; ++k) {
        const int cogs = 26000 + r.rng.nextInt(6000);
        const int revenue = 88000 + r.rng.nextInt(18000);
        foodCost.push_back(Json { { "date", r.day(k) }, { "tenant_id", kTenant }, { "cogs", cogs },
            { "costed_revenue", revenue } });
    }
}

void seedOperations(SeedRun& r)
{
    static constexpr std::array<const char*, 8> titles { "Deep-clean espresso machine",
        "Update allergen chart", "Terrace heaters check", "Weekly stock count", "Staff meeting — new menu",
        "Fix POS receipt printer", "Renew municipality permit", "Refill first-aid kits" };
    static constexpr std::array<const char*, 3> priorities { "high", "medium", "low" };
    Rows& tasks = r.t.ensure("tasks");
    // The first three tasks are done. The feed reports the first one as completed, so that row has
    // to stay done. Here k runs past the number of outlets, so demoOutletId must accept such
    // numbers; later loops rely on this as well.
    for (int k = 0; k < 8; ++k)
        tasks.push_back(Json { { "id", r.id() }, { "title", titles[k] }, { "title_ar", titles[k] },
            { "is_done", k < 3 }, { "branch_id", demoOutletId(k) }, { "priority", priorities[k % 3] },
            { "category", "operations" }, { "created_at", SeedRun::nowMinusSecs(2 * 86400) },
            { "tenant_id", kTenant } });

    // Statuses and priorities of the maintenance vocabulary; each ticket is as old as
    // the activity event that reports it.
    struct Maint {
        int outlet;
        const char* status;
        const char* priority;
        const char* description;
        // Age in seconds at the moment of seeding, so the tickets look equally recent whenever the
        // demo starts.
        qint64 ageSecs;
    };
    // The fridge ticket must stay first: the feed takes the front row for its maintenance event
    // and names the head chef of outlet 1 as the reporter.
    static constexpr std::array<Maint, 4> maint { {
        { 1, "open", "high", "Walk-in fridge over temperature", 6 * 3600 },
        { 0, "open", "normal", "Terrace door hinge loose", 2 * 86400 },
        { 2, "picked_up", "normal", "Espresso machine pressure drop", 86400 },
        { 0, "repaired", "normal", "Replace patio bulbs", 5 * 86400 },
    } };
    Rows& requests = r.t.ensure("maintenance_requests");
    for (const Maint& m : maint)
        requests.push_back(Json { { "id", r.id() }, { "branch_id", demoOutletId(m.outlet) },
            { "status", m.status }, { "priority", m.priority }, { "description", m.description },
            { "created_at", SeedRun::nowMinusSecs(m.ageSecs) }, { "tenant_id", kTenant } });

    Rows& waste = r.t.ensure("waste_log");
    // The first row is dated today, which the feed relies on when it reports the front row as
    // written off today.
    for (int k = 0; k < 5; ++k) {
        const std::string id = r.id();
        const int cost = 350 + r.rng.nextInt(650);
        waste.push_back(Json { { "id", id }, { "date", r.day(k) }, { "branch_id", demoOutletId(k) },
            { "cost", cost }, { "tenant_id", kTenant } });
    }

    // The feed takes its ids here, in table order; its rows are written at the end of
    // the run, once the records they report exist.
    Rows& events = r.t.ensure("activity_events");
    // Rows holding nothing but an id keep the feed's place in the id sequence. seedActivityFeed
    // must produce exactly this many events, or it throws.
    for (int k = 0; k < kSeedEvents; ++k)
        events.push_back(Json { { "id", r.id() } });
}

void seedGuests(SeedRun& r)
{
    Rows& guests = r.t.ensure("crm_guests");
    // seedDelivery picks guests by position, drawing from the first 40 and also using the first 15
    // and number 3, so the list must not become shorter than that.
    for (int k = 0; k < 64; ++k) {
        const std::string id = r.id();
        const int visits = 1 + r.rng.nextInt(9);
        guests.push_back(Json { { "id", id },
            { "name", std::string(demoFirstName(k)) + " " + kGuestInitials[k % 4] },
            { "phone", seedPhone(220000000, 3141593, k) }, { "visits", visits }, { "tenant_id", kTenant } });
    }

    // The feed reports reviews 0 and 4, here rated 5 and 3, as its five-star review and its low
    // one. Keep those two positions in step with it.
    static constexpr std::array<int, 10> ratings { 5, 5, 4, 5, 3, 4, 5, 4, 5, 2 };
    static constexpr std::array<const char*, 6> texts { "Amazing sea bass, the terrace view is unbeatable.",
        "Great coffee, slightly slow on a Friday.",
        "Best burger in town — the team remembered our usual table!",
        "Lovely brunch, will come back with family.", "Music a bit loud but food was excellent.",
        "The mango juice is a must. Five stars." };
    Rows& reviews = r.t.ensure("guest_reviews");
    // Review k is k + 1 days old, in the readable text and in the timestamp alike. The six texts
    // repeat from the seventh review on.
    for (int k = 0; k < 10; ++k)
        reviews.push_back(
            Json { { "id", r.id() }, { "author", std::string(demoFirstName(3 * k)) + " " + kReviewInitial },
                { "rating", ratings[static_cast<std::size_t>(k)] },
                { "text", texts[static_cast<std::size_t>(k % 6)] },
                { "relative_time", std::to_string(k + 1) + " days ago" },
                { "review_time", SeedRun::nowMinusSecs((k + 1) * 86400LL) }, { "branch_id", demoOutletId(k) },
                { "tenant_id", kTenant } });

    Rows& reservations = r.t.ensure("reservations");
    for (int k = 0; k < 5; ++k) {
        // Bookings lie 3, 8, 13, 18 and 23 hours ahead, so some of them can fall on the next day.
        // The stored text is local time without a zone offset.
        const QDateTime at = platform::clock().nowLocal().addSecs((3LL + 5 * k) * 3600);
        reservations.push_back(Json { { "id", r.id() }, { "status", "confirmed" },
            { "reserved_for", at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() },
            { "tenant_id", kTenant } });
    }

    // Points are drawn on their own; these accounts have no link to the guest rows.
    Rows& loyalty = r.t.ensure("loyalty_accounts");
    for (int k = 0; k < 22; ++k) {
        const std::string id = r.id();
        const int points = 120 + r.rng.nextInt(1800);
        loyalty.push_back(Json { { "id", id }, { "points_balance", points }, { "tenant_id", kTenant } });
    }

    Rows& campaigns = r.t.ensure("marketing_campaigns");
    campaigns.push_back(Json { { "id", r.id() }, { "name", "Summer Terrace Nights" },
        { "status", "scheduled" }, { "tenant_id", kTenant } });
    campaigns.push_back(Json { { "id", r.id() }, { "name", "Loyalty Double Points" }, { "status", "draft" },
        { "tenant_id", kTenant } });
}

void seedDelivery(SeedRun& r)
{
    // This reference is still read after the later ensure calls, so adding a table must leave the
    // rows of the other tables where they are.
    const Rows& guests = r.t.rows("crm_guests");
    Rows& orders = r.t.ensure("talabat_orders");
    for (int k = 0; k < 7; ++k) {
        const std::string date = r.day(k);
        // The limit is drawn again on each pass instead of once per day. With draws of 0 to 2, the
        // first four orders are certain, the fifth and sixth depend on the draw, and the loop ends
        // at l = 6 at the latest. The pass that ends it uses up a draw as well.
        for (int l = 0;; ++l) {
            const int c = r.rng.nextInt(3);
            if (l >= 4 + c)
                break;
            // All the draws are made in separate statements before the row is built, which fixes
            // their order however the row's fields are arranged.
            const int s = r.rng.nextInt(500);
            // Drawn with 40, so the later guests of the list place no orders.
            const int g = r.rng.nextInt(40);
            const int hour = 13 + r.rng.nextInt(9);
            const int minute = 10 + r.rng.nextInt(49);
            const int count = 1 + r.rng.nextInt(4);
            const int pay = r.rng.nextInt(2);
            const Json& guest = guests[static_cast<std::size_t>(g)];
            const int subtotal = 150 + s;
            // Order numbers leave room for ten a day: the third order of day 2 is AZ9022, and with
            // at most six orders a day no number repeats. The total is the subtotal plus the two
            // fees, 25 + 10 = 35. Brand and outlet both follow l, but in cycles of their own.
            orders.push_back(Json {
                { "id", r.id() },
                { "order_no", "AZ" + std::to_string(9000 + 10 * k + l) },
                { "brand", l % 2 == 0 ? "Azure Bistro" : "Coast Café" },
                { "store", demoOutletName(l) },
                { "branch", demoOutletName(l) },
                { "branch_code", "AZ-" + std::to_string(l % 3 + 1) },
                { "order_date", date },
                { "order_time", seedTwoDigits(hour) + ":" + seedTwoDigits(minute) },
                { "customer_name", guest["name"] },
                { "customer_phone", guest["phone"] },
                { "item_count", count },
                { "subtotal", subtotal },
                { "delivery_fee", 25 },
                { "service_fee", 10 },
                { "total", subtotal + 35 },
                { "payment_method", pay == 0 ? "CASH" : "CARD" },
                { "items", "Azure Burger, Iced Latte" },
                { "tenant_id", kTenant },
            });
        }
    }

    static constexpr std::array<const char*, 3> areas { "Downtown", "Marina", "City Walk" };
    Rows& customers = r.t.ensure("talabat_customers");
    for (int k = 0; k < 15; ++k) {
        // Customers reuse the name and phone of the first fifteen guests, so the two tables can be
        // matched. Their spending is a draw of its own, not the sum of their orders.
        const Json& guest = guests[static_cast<std::size_t>(k)];
        const int spent = 800 + r.rng.nextInt(9000);
        customers.push_back(Json { { "name", guest["name"] }, { "phone", guest["phone"] },
            { "total_spent", spent }, { "last_brand", k % 2 == 0 ? "Azure Bistro" : "Coast Café" },
            { "last_branch", demoOutletName(k) }, { "area", areas[k % 3] } });
    }

    // The expiry is given as a negative age: minus 864000 seconds is ten days from now.
    r.t.ensure("delivery_vouchers")
        .push_back(Json { { "id", r.id() }, { "token", "mock-grant-5" }, { "brand", "Azure Bistro" },
            { "guest_name", guests[3]["name"] }, { "guest_phone", guests[3]["phone"] },
            { "discount_pct", 20 }, { "scope", "food" }, { "status", "active" },
            { "expires_at", SeedRun::nowMinusSecs(-864000) }, { "created_at", r.seedTime },
            { "tenant_id", kTenant } });
}

// The name of the demo user holding a role.
Json seedUserName(std::string_view roleKey)
{
    // Returns the first user with that role, or null when there is none, so an audit row may then
    // have a null user_name.
    for (const Json& user : DemoStore::_dashboardUsers())
        if (user["role_key"] == roleKey)
            return user["name"];
    return nullptr;
}

void seedAdministration(SeedRun& r)
{
    struct Supplier {
        const char* en;
        const char* ar;
        const char* contact;
        const char* email;
    };
    // seedPurchasing refers to suppliers by their position in this list, so a new one belongs at
    // the end.
    static constexpr std::array<Supplier, 3> suppliers { {
        { "Harvest Fresh Produce", "هارفست للخضروات", "01001112233", "orders@harvest-fresh.example" },
        { "BlueWave Seafood", "بلو ويف للمأكولات البحرية", "01114445566", "sales@bluewave-seafood.example" },
        { "Nile Beverages Co.", "شركة النيل للمشروبات", "01227778899", "supply@nile-beverages.example" },
    } };
    Rows& sup = r.t.ensure("suppliers");
    for (const Supplier& s : suppliers)
        sup.push_back(Json { { "id", r.id() }, { "name_en", s.en }, { "name_ar", s.ar },
            { "contact", s.contact }, { "email", s.email }, { "tenant_id", kTenant } });

    static constexpr std::array<const char*, 4> actions { "login", "update", "create", "approve" };
    static constexpr std::array<const char*, 3> categories { "auth", "hr", "finance" };
    // The owner, then the demo users who keep the HR and the finance books.
    const std::array<Json, 3> users { seedUserName("gm"), seedUserName("hr"), seedUserName("finance") };
    Rows& audit = r.t.ensure("audit_log");
    // Category and user share the index k % 3, so each area is logged under the user chosen for
    // it, while the actions run in a cycle of four. The entries are 1, 4, 7 and so on up to 25
    // hours old.
    for (int k = 0; k < 9; ++k)
        audit.push_back(Json { { "id", r.id() }, { "action", actions[k % 4] },
            { "category", categories[k % 3] }, { "user_name", users[static_cast<std::size_t>(k % 3)] },
            { "created_at", SeedRun::nowMinusSecs((3LL * k + 1) * 3600) }, { "tenant_id", kTenant } });

    static constexpr std::array<const char*, 3> devices { "iPhone — Owner", "Android — Marina",
        "Web — Office" };
    Rows& dev = r.t.ensure("registered_devices");
    for (const char* d : devices)
        dev.push_back(
            Json { { "id", r.id() }, { "is_active", true }, { "device_name", d }, { "tenant_id", kTenant } });

    r.t.ensure("pending_edits")
        .push_back(Json { { "id", r.id() }, { "status", "pending" }, { "tenant_id", kTenant } });
}

// The card batches of the settlement table; the variance alert quotes the Marina one.
struct SeedSettlement {
    int outlet;
    // Business days before today; 0 settles today.
    int daysAgo;
    const char* terminal;
    const char* batch;
    // Whole EGP amounts; pos is what the point of sale reported for the same batch.
    int visa, mastercard, meeza, amex, other, cash, pos;
    // Stored as given, not worked out from the variance.
    bool reconciled;
    int txns;

    // The totals are computed from the card columns, so the table row, the alert and the feed
    // cannot disagree on them.
    int cardTotal() const { return visa + mastercard + meeza + amex + other; }
    int grandTotal() const { return cardTotal() + cash; }
};
// Position 1 must stay the Marina batch, since both seedControls and seedActivityFeed read it by
// index. Its cards come to 21900 + 12400 + 3100 = 37400 against 35260 on the POS, a variance of
// 2140, which the alert shows as "2,140".
constexpr std::array<SeedSettlement, 3> kSeedSettlements { {
    { 0, 1, "0041", "219", 18420, 9310, 2250, 0, 0, 0, 52140, true, 46 },
    { 1, 1, "0107", "88", 21900, 12400, 0, 3100, 0, 0, 35260, false, 58 },
    { 2, 0, "0212", "301", 7600, 3150, 900, 0, 0, 0, 0, false, 21 },
} };

// A void slip's approvers: the named positions of the branch's staff, in signing order.
void seedApprovers(Json& row, int outlet, std::initializer_list<const char*> positions)
{
    int i = 0;
    for (const char* position : positions) {
        // Column names count from 1: the first position fills approver1_name and approver1_role.
        const std::string k = std::to_string(++i);
        row["approver" + k + "_name"] = demoStaffNameAt(outlet, position);
        // The third approver gets a name but no role column.
        if (i < 3)
            row["approver" + k + "_role"] = position;
    }
    // With fewer than three approvers the third name is written as null, so the column exists on
    // every slip.
    if (i < 3)
        row["approver3_name"] = nullptr;
}

void seedControls(SeedRun& r)
{
    Rows& alerts = r.t.ensure("alerts");
    // Appends one unread alert of the given age. The feed copies its times from some of these
    // rows, so an alert and its event show the same moment.
    auto alert = [&](const char* type, const std::string& message, const char* branch, qint64 ageSecs) {
        alerts.push_back(Json { { "id", r.id() }, { "type", type }, { "message", message },
            { "branch_id", branch }, { "is_read", false }, { "created_at", SeedRun::nowMinusSecs(ageSecs) },
            { "tenant_id", kTenant } });
    };
    const SeedSettlement& marinaBatch = kSeedSettlements[1];
    // The age of 720 seconds is repeated as at(720) in the feed; change both together, or the
    // alert and its event drift apart.
    alert("card_settlement_variance",
        "Card settlement variance EGP " + seedGrouped(marinaBatch.grandTotal() - marinaBatch.pos)
            + " (settled " + seedGrouped(marinaBatch.grandTotal()) + ", POS " + seedGrouped(marinaBatch.pos)
            + ")",
        demoOutletId(marinaBatch.outlet), 720);
    alert("void_unsigned", "Unsigned void: \"Grilled Sea Bass\" — Only 2 of 3 required signatures",
        demoOutletId(0), 3 * 3600);
    alert("pm_overdue", "Walk-in fridge preventive maintenance overdue (2 days)", demoOutletId(1), 9 * 3600);
    // This has to come before the backlog rows below, which share its type: the feed looks for the
    // first signed_unsigned alert and means this one.
    alert("signed_unsigned", "Signed receipt missing signatures: \"Marina Police Station\" — 1 of 3",
        demoOutletId(1), 2 * 3600);
    alert("finance", "Food cost 31% at Marina (target 28%)", demoOutletId(1), 3 * 86400);
    // Nine older alerts, from 10 to 34 days old in steps of three days.
    for (int k = 0; k < 9; ++k)
        alert("signed_unsigned", "Signed receipt missing signatures (older backlog)", demoOutletId(k),
            (10LL + 3 * k) * 86400);

    // Voided items are menu items at their menu price; the approvers are the staff of the
    // branch, signing under their own positions.
    const std::string created = DemoStore::_nowIso();
    Rows& voids = r.t.ensure("void_authorizations");
    // Adds one slip and returns a pointer to it for extra fields. A later append can move the
    // rows, so finish with the pointer before the next call, as the uses below do.
    auto voidRow = [&](int outlet, int daysAgo, const char* item, const char* type, int amount,
                       const char* reason, std::initializer_list<const char*> approvers, int signatures) {
        Json v { { "id", r.id() }, { "branch_id", demoOutletId(outlet) }, { "date", r.day(daysAgo) },
            { "item_name", item }, { "item_type", type }, { "amount", amount }, { "reason", reason } };
        seedApprovers(v, outlet, approvers);
        // The count is passed separately from the approvers and has to match their number by hand.
        // Fewer than three signatures makes the slip flagged, both in its status and in
        // is_flagged.
        v["signatures_count"] = signatures;
        v["status"] = signatures < 3 ? "flagged" : "signed";
        v["is_flagged"] = signatures < 3;
        return &voids.emplace_back(std::move(v));
    };
    // This must be the first slip, because the feed describes the front row as the unsigned void.
    // The amount is two portions at the menu price, 640.
    Json* flagged = voidRow(
        0, 0, "Grilled Sea Bass", "food", 2 * 320, "Kitchen error", { "Head Chef", "Branch Manager" }, 2);
    (*flagged)["flag_reason"] = "Only 2 of 3 required signatures on the void slip";
    Json* reviewed = voidRow(1, 0, "Sparkling Lemon Mint", "beverage", 75, "Wrong order / entry error",
        { "Barista", "Branch Manager", "Cashier" }, 3);
    (*reviewed)["ai_reviewed"] = true;
    (*reviewed)["ai_signature_count"] = 3;
    voidRow(2, 1, "Molten Chocolate Cake", "dessert", 120, "Customer changed mind",
        { "Waiter", "Branch Manager", "Cashier" }, 3);
    voidRow(0, 2, "Lamb Kofta Plate", "food", 4 * 260, "Quality issue",
        { "Head Chef", "Branch Manager", "Cashier" }, 3);
    // Fills the columns common to all slips in one pass, after the pointers returned above are no
    // longer used.
    for (Json& v : voids) {
        v["created_at"] = created;
        v["tenant_id"] = kTenant;
    }

    Rows& receipts = r.t.ensure("signed_receipts");
    // Must stay first: the feed reads the front row for its officer receipt event, with the amount
    // of 1840 and one signature. The count, the approver names and the flag are written by hand
    // and need to agree.
    receipts.push_back(Json { { "id", r.id() }, { "branch_id", demoOutletId(1) }, { "date", r.day(0) },
        { "receipt_type", "officer" }, { "signer_name", "Capt. Ahmed Reda" },
        { "signer_company", "Marina Police Station" }, { "check_amount", 1840 }, { "discount_amount", 1840 },
        { "approver1_name", demoStaffNameAt(1, "Branch Manager") }, { "approver2_name", nullptr },
        { "approver3_name", nullptr }, { "signatures_count", 1 }, { "is_flagged", true },
        { "flag_reason", "Only 1 of 3 required signatures on the receipt" }, { "created_at", created },
        { "tenant_id", kTenant } });
    receipts.push_back(Json { { "id", r.id() }, { "branch_id", demoOutletId(0) }, { "date", r.day(0) },
        { "receipt_type", "discount" }, { "signer_name", "Sherif Mansour" },
        { "signer_company", "Azure Loyalty" }, { "check_amount", 2350 }, { "discount_amount", 470 },
        { "approver1_name", demoStaffNameAt(0, "Branch Manager") },
        { "approver2_name", demoStaffNameAt(0, "Cashier") }, { "signatures_count", 2 },
        { "is_flagged", false }, { "ai_reviewed", true }, { "ai_fraud_risk", "low" },
        { "created_at", created }, { "tenant_id", kTenant } });
    receipts.push_back(Json { { "id", r.id() }, { "branch_id", demoOutletId(2) }, { "date", r.day(1) },
        { "receipt_type", "hospitality" }, { "signer_name", "Rania Fouad" },
        { "signer_company", "Coast Partners" }, { "check_amount", 960 }, { "discount_amount", 960 },
        { "approver1_name", demoStaffNameAt(2, "Branch Manager") },
        { "approver2_name", demoStaffNameAt(2, "Cashier") },
        { "approver3_name", demoStaffNameAt(2, "Head Chef") }, { "signatures_count", 3 },
        { "is_flagged", false }, { "created_at", created }, { "tenant_id", kTenant } });

    Rows& cards = r.t.ensure("card_settlements");
    // Variance is settled minus POS, so it is positive when the cards brought in more than the POS
    // recorded and negative when they brought in less.
    for (const SeedSettlement& s : kSeedSettlements)
        cards.push_back(Json { { "id", r.id() }, { "branch_id", demoOutletId(s.outlet) },
            { "settled_on", r.day(s.daysAgo) }, { "terminal_id", s.terminal }, { "batch_number", s.batch },
            { "visa", s.visa }, { "mastercard", s.mastercard }, { "meeza", s.meeza }, { "amex", s.amex },
            { "other_card", s.other }, { "card_total", s.cardTotal() }, { "cash_total", s.cash },
            { "grand_total", s.grandTotal() }, { "pos_revenue", s.pos },
            { "variance", s.grandTotal() - s.pos }, { "reconciled", s.reconciled }, { "txn_count", s.txns },
            { "tenant_id", kTenant } });

    Rows& members = r.t.ensure("tenant_users");
    for (const Json& user : DemoStore::_dashboardUsers()) {
        Json row { { "id", r.id() } };
        // A second id stands for the user, so each member uses up two, and the separate statement
        // makes the order in which they are taken plain to see.
        row["user_id"] = r.id();
        row["role"] = user["role_key"];
        row["tenant_id"] = kTenant;
        members.push_back(std::move(row));
    }
}

// Stock items for the global search: Arabic `name`, English `name_en`. Fixed ids, so
// the tables seeded before keep theirs.
void seedInventory(SeedRun& r)
{
    struct Item {
        const char* name;
        // May be null; the last item has no English name, and its name_en is then stored as null.
        const char* nameEn;
        double stock;
        const char* unit;
    };
    static constexpr std::array<Item, 9> items { {
        { "زيت زيتون", "Olive Oil", 24, "L" },
        { "دقيق", "Flour", 120, "kg" },
        { "حبوب قهوة", "Coffee Beans", 18.5, "kg" },
        { "حليب", "Milk", 40, "L" },
        { "طماطم", "Tomatoes", 35, "kg" },
        { "جبنة موتزاريلا", "Mozzarella Cheese", 12, "kg" },
        { "سكر", "Sugar", 60, "kg" },
        { "صدور دجاج", "Chicken Breast", 22, "kg" },
        { "كمون", nullptr, 3, "kg" },
    } };
    Rows& inventory = r.t.ensure("inventory");
    int n = 0;
    for (const Item& item : items) {
        char idBuf[48];
        // The padded counter fills the last twelve digits, giving the usual 36 characters, which
        // fit the buffer with room for the terminator.
        std::snprintf(idBuf, sizeof idBuf, "de3a0000-0000-0000-0000-%012d", ++n);
        // Whole quantities are stored as integers, so 24 prints as 24 and not 24.0, while 18.5
        // stays a decimal. The feed puts the printed value straight into its stock message.
        const Json stock = item.stock == static_cast<int>(item.stock) ? Json(static_cast<int>(item.stock))
                                                                      : Json(item.stock);
        inventory.push_back(Json { { "id", idBuf }, { "name", item.name },
            { "name_en", item.nameEn ? Json(item.nameEn) : Json(nullptr) }, { "current_stock", stock },
            { "unit", item.unit }, { "tenant_id", kTenant } });
    }
}

// Leave requests of the roster: two awaiting a decision, one approved.
void seedLeave(SeedRun& r)
{
    struct Leave {
        // The staff number, counted from 1 as in seedCore; the branch is derived from it.
        int staff;
        const char* type;
        int fromIn; // business days from today
        int days;
        const char* status;
        const char* notes;
        qint64 ageSecs;
    };
    // The feed writes an event for each pending request, so changing how many are pending changes
    // the number of events and kSeedEvents must follow.
    static constexpr std::array<Leave, 3> leave { {
        { 10, "Annual", 5, 3, "pending", "Family wedding in Aswan", 90 * 60 },
        { 8, "Emergency", 2, 1, "pending", "Moving house", 30 * 3600 },
        { 19, "Annual", 9, 5, "approved", "Summer trip", 4 * 86400 },
    } };
    Rows& rows = r.t.ensure("leave_requests");
    // Negative arguments to day give coming dates. The last day is included, hence the minus one:
    // 3 days starting in 5 run from today + 5 to today + 7.
    for (const Leave& l : leave)
        rows.push_back(Json { { "id", r.id() }, { "employee_id", demoStaffId(l.staff) },
            { "branch_id", demoOutletId(demoStaffOutlet(l.staff)) }, { "leave_type", l.type },
            { "from_date", r.day(-l.fromIn) }, { "to_date", r.day(-(l.fromIn + l.days - 1)) },
            { "days", l.days }, { "status", l.status }, { "paid", true }, { "notes", l.notes },
            { "created_at", SeedRun::nowMinusSecs(l.ageSecs) }, { "tenant_id", kTenant } });
}

// Warehouse purchase orders from the seeded suppliers: one received today, two waiting.
void seedPurchasing(SeedRun& r)
{
    struct Order {
        const char* number;
        // Position in the supplier list of seedAdministration, counted from 0.
        int supplier;
        int outlet;
        const char* status;
        int total;
        const char* notes;
        qint64 ageSecs;
    };
    // One order is received, and the feed looks it up by that status. Its event names a head chef
    // of outlet 0, so the received order has to belong to that outlet.
    static constexpr std::array<Order, 3> orders { {
        { "PO-2417", 1, 0, "received", 9840, "Sea bass 12 kg, prawns 8 kg", 2 * 86400 },
        { "PO-2421", 0, 1, "pending", 4350, "Weekly vegetables and herbs", 20 * 3600 },
        { "PO-2422", 2, 2, "pending", 6120, "Juices and sparkling water", 8 * 3600 },
    } };
    // Needs seedAdministration to have run. Supplier id and name are copied from the stored row,
    // so the order points to a supplier that exists.
    const Rows& suppliers = r.t.rows("suppliers");
    Rows& rows = r.t.ensure("purchase_orders");
    for (const Order& o : orders) {
        const Json& supplier = suppliers[static_cast<std::size_t>(o.supplier)];
        rows.push_back(Json { { "id", r.id() }, { "po_number", o.number }, { "supplier_id", supplier["id"] },
            { "supplier_name", supplier["name_en"] }, { "branch_id", demoOutletId(o.outlet) },
            { "category", "warehouse" }, { "status", o.status }, { "total", o.total }, { "notes", o.notes },
            { "created_at", SeedRun::nowMinusSecs(o.ageSecs) }, { "tenant_id", kTenant } });
    }
}

std::string seedLowerFirst(const Json& word)
{
    std::string s = word.get<std::string>();
    // Turns "Annual" into "annual" for use inside a sentence. The cast to unsigned char is
    // required because std::tolower is undefined for negative values.
    if (!s.empty())
        s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

Json seedBranchName(const DemoTables& t, const Json& id)
{
    // Looks the name up by id and gives null for an unknown branch instead of failing, unlike
    // seedRowWhere.
    for (const Json& b : t.rows("branches"))
        if (b["id"] == id)
            return b["name"];
    return nullptr;
}

// Returns a reference to the first matching row, so table order decides between several matches. A
// missing row throws and stops the seeding, which shows at once that the feed and the tables have
// come apart.
const Json& seedRowWhere(const Rows& rows, std::string_view column, const Json& value)
{
    for (const Json& row : rows)
        if (rowField(row, column) == value)
            return row;
    throw std::logic_error("the demo seed lacks a row it reports on");
}

// The activity feed: what the server would have recorded about the seeded records,
// each event naming its branch, its person and its record. Written last, into the rows
// whose ids the run took at the feed's place in the table order, newest first.
void seedActivityFeed(SeedRun& r)
{
    const DemoTables& t = r.t;
    // Taken once, so that all ages in the feed are measured from the same moment.
    const QDateTime now = platform::clock().nowUtc();
    auto at = [&](qint64 ageSecs) { return DemoStore::_isoUtc(now.addSecs(-ageSecs)); };
    // The age of an event of today's business day: `age`, but never before `afterOpen`
    // seconds past the day's turn (nor in the future).
    const qint64 sinceOpen = cairoBusinessDayOpen(cairoBusinessNow().date()).secsTo(now);
    // Suppose the day opened 7200 seconds ago: an event meant to be 14400 old and at least 600
    // after opening gets min(14400, 6600) = 6600. If fewer than 600 seconds have passed, the
    // result would be negative and becomes 0, which is now.
    auto dayAge = [&](qint64 age, qint64 afterOpen) {
        return std::max<qint64>(0, std::min(age, sinceOpen - afterOpen));
    };
    Rows feed;
    // How old each event is at an ordinary hour of the day: the feed's row order, fixed
    // whatever the hour of seeding (near the turn of the day the events tied to the
    // business day move closer to it).
    std::vector<qint64> ages;
    // Adds an event with no actor and no record, which the caller fills in through the returned
    // reference. The next call may move the rows, so each event is completed before another is
    // started.
    auto event
        = [&](const std::string& happenedAt, const char* severity, const char* module, const char* type,
              const char* title, const std::string& description, const Json& branchId) -> Json& {
        Json e { { "event_type", type }, { "severity", severity }, { "module", module }, { "title", title },
            { "description", description }, { "branch_id", branchId },
            { "branch_name", seedBranchName(t, branchId) }, { "actor_name", nullptr },
            { "happened_at", happenedAt }, { "record_table", nullptr }, { "record_id", nullptr },
            { "metadata", Json::object() }, { "tenant_id", kTenant } };
        // Runs parallel to feed, with one entry per event at the same index; the final sort
        // depends on that.
        ages.push_back(parseIsoDateTime(QString::fromStdString(happenedAt)).secsTo(now));
        return feed.emplace_back(std::move(e));
    };
    // Links the event to the row it reports, by table name and id.
    auto record = [](Json& e, const char* table, const Json& row) {
        e["record_table"] = table;
        e["record_id"] = row["id"];
    };
    const Rows& alerts = t.rows("alerts");

    const SeedSettlement& batch = kSeedSettlements[1];
    const Json& settlement = seedRowWhere(t.rows("card_settlements"), "batch_number", batch.batch);
    Json& variance
        = event(at(720), "critical", "finance", "card_settlement_variance", "Card settlement variance",
            "Batch " + std::string(batch.batch) + " on terminal " + batch.terminal + " settled EGP "
                + seedGrouped(batch.grandTotal()) + " against EGP " + seedGrouped(batch.pos) + " on the POS.",
            settlement["branch_id"]);
    record(variance, "card_settlements", settlement);
    variance["metadata"]
        = Json { { "variance", settlement["variance"] }, { "date", settlement["settled_on"] } };

    // Found by its English name, so renaming this item in seedInventory makes the seeding throw.
    const Json& coffee = seedRowWhere(t.rows("inventory"), "name_en", "Coffee Beans");
    Json& stock = event(at(40 * 60), "warning", "inventory", "stock_low", "Stock running low",
        "Coffee Beans are down to " + rowField(coffee, "current_stock").dump() + " "
            + coffee["unit"].get<std::string>() + " in the Central Kitchen store.",
        demoKitchenId());
    record(stock, "inventory", coffee);

    for (const Json& l : t.rows("leave_requests")) {
        if (l["status"] != "pending")
            continue;
        const Json& who = seedRowWhere(t.rows("employees"), "id", l["employee_id"]);
        const std::string name = who["name"].get<std::string>();
        // Parsed and written again so that the time has the same text form as the other events.
        const QDateTime created = parseIsoDateTime(rowText(l, "created_at"));
        Json& e
            = event(DemoStore::_isoUtc(created), "info", "hr", "leave_requested", "Leave request submitted",
                name + " asked for " + std::to_string(l["days"].get<int>()) + " day"
                    + (l["days"] == 1 ? "" : "s") + " of " + seedLowerFirst(l["leave_type"]) + " leave from "
                    + l["from_date"].get<std::string>() + ".",
                l["branch_id"]);
        e["actor_name"] = name;
        record(e, "leave_requests", l);
        e["metadata"] = Json { { "employee", name }, { "leave_type", l["leave_type"] },
            { "from", l["from_date"] }, { "to", l["to_date"] }, { "days", l["days"] } };
    }

    const Json& slip = t.rows("void_authorizations").front();
    // The event takes its time from the alert and links to the alert, while its text and amounts
    // come from the void slip.
    const Json& voidAlert = seedRowWhere(alerts, "type", "void_unsigned");
    Json& unsignedVoid = event(rowText(voidAlert, "created_at").toStdString(), "critical", "finance",
        "void_unsigned", "Void without signatures",
        slip["item_name"].get<std::string>() + " (EGP " + seedGrouped(slip["amount"].get<int>())
            + ") voided for a kitchen error with " + std::to_string(slip["signatures_count"].get<int>())
            + " of 3 required signatures.",
        slip["branch_id"]);
    unsignedVoid["actor_name"] = slip["approver1_name"];
    record(unsignedVoid, "alerts", voidAlert);
    unsignedVoid["metadata"] = Json { { "amount", slip["amount"] }, { "reason", slip["reason"] } };

    const Json& po = seedRowWhere(t.rows("purchase_orders"), "status", "received");
    Json& received = event(at(4 * 3600), "info", "purchasing", "po_received", "Purchase order received",
        po["po_number"].get<std::string>() + " from " + po["supplier_name"].get<std::string>()
            + " received in full: " + po["notes"].get<std::string>() + ".",
        po["branch_id"]);
    received["actor_name"] = demoStaffNameAt(0, "Head Chef");
    record(received, "purchase_orders", po);
    received["metadata"] = Json { { "po_number", po["po_number"] }, { "supplier", po["supplier_name"] },
        { "total", po["total"] } };

    const Json& fridge = t.rows("maintenance_requests").front();
    const std::string reporter = demoStaffNameAt(1, "Head Chef");
    Json& ticket = event(rowText(fridge, "created_at").toStdString(), "warning", "maintenance",
        "maintenance_opened", "Maintenance ticket opened",
        fridge["description"].get<std::string>() + ", marked urgent.", fridge["branch_id"]);
    ticket["actor_name"] = reporter;
    record(ticket, "maintenance_requests", fridge);
    ticket["metadata"] = Json { { "priority", fridge["priority"] }, { "reported_by", reporter } };

    // The text is the alert's own message with a full stop added, so the message must be written
    // without one.
    const Json& pmAlert = seedRowWhere(alerts, "type", "pm_overdue");
    Json& pm = event(rowText(pmAlert, "created_at").toStdString(), "warning", "maintenance", "pm_overdue",
        "Preventive maintenance overdue", pmAlert["message"].get<std::string>() + ".", pmAlert["branch_id"]);
    record(pm, "alerts", pmAlert);

    const Json& receipt = t.rows("signed_receipts").front();
    const Json& receiptAlert = seedRowWhere(alerts, "type", "signed_unsigned");
    Json& unsignedReceipt = event(rowText(receiptAlert, "created_at").toStdString(), "warning", "finance",
        "receipt_unsigned", "Signed receipt missing signatures",
        "Officer receipt for " + receipt["signer_company"].get<std::string>() + " (EGP "
            + seedGrouped(receipt["check_amount"].get<int>()) + ") carries "
            + std::to_string(receipt["signatures_count"].get<int>()) + " of 3 required signatures.",
        receipt["branch_id"]);
    unsignedReceipt["actor_name"] = receipt["approver1_name"];
    record(unsignedReceipt, "alerts", receiptAlert);
    unsignedReceipt["metadata"] = Json { { "amount", receipt["check_amount"] } };

    // The first member of staff with no shift today.
    for (const Json& e : t.rows("employees")) {
        // Scanning all attendance rows is enough, since the seeding writes them for today alone.
        bool clockedIn = false;
        for (const Json& a : t.rows("attendance"))
            clockedIn = clockedIn || a["employee_id"] == e["id"];
        if (clockedIn)
            continue;
        const std::string name = e["name"].get<std::string>();
        Json& absent = event(at(dayAge(4 * 3600, 600)), "warning", "hr", "no_clock_in", "Not clocked in",
            name + " (" + e["position"].get<std::string>() + ") has not clocked in for today's shift.",
            e["branch_id"]);
        // Replaces the adjusted age with the intended one, so the event keeps its place in the
        // feed even when dayAge has moved its time. The line has to follow the event call
        // directly, because it changes the last entry.
        ages.back() = 4 * 3600;
        record(absent, "employees", e);
        absent["metadata"] = Json { { "employee", name }, { "position", e["position"] } };
        break;
    }

    const Rows& reviews = t.rows("guest_reviews");
    // One review of each kind, picked by position. The rating decides severity, type and title: 5
    // makes it a five-star event, and anything else a low review.
    for (const Json* review : { &reviews[0], &reviews[4] }) {
        const bool five = (*review)["rating"] == 5;
        Json& e = event((*review)["review_time"].get<std::string>(), five ? "info" : "warning", "crm",
            five ? "review_received" : "review_low", five ? "New 5-star review" : "Low review received",
            "\u201C" + (*review)["text"].get<std::string>() + "\u201D", (*review)["branch_id"]);
        record(e, "guest_reviews", *review);
        e["metadata"] = Json { { "author", (*review)["author"] }, { "rating", (*review)["rating"] } };
    }

    const Json& task = t.rows("tasks").front();
    Json& done = event(at(20 * 3600), "info", "operations", "task_done", "Task completed",
        task["title"].get<std::string>() + ", marked done.", task["branch_id"]);
    done["actor_name"] = demoStaffNameAt(0, "Barista");
    record(done, "tasks", task);

    // Yesterday's closing of each outlet, minutes after the business day turned.
    const std::string yesterday = r.day(1);
    for (int i = 0; i < kDemoOutlets; ++i) {
        const Json* sale = nullptr;
        for (const Json& s : t.rows("sales"))
            if (s["date"] == yesterday && s["branch_id"] == demoOutletId(i))
                sale = &s;
        if (!sale)
            continue;
        const double net = DemoStore::_net(*sale);
        // The closings come 5, 12 and 19 minutes after the day's turn, in outlet order.
        const qint64 afterOpen = 300 + 420LL * i;
        // Normally the closing is six hours old less its own offset. Shortly after the turn dayAge
        // shortens that: with 600 seconds gone, the first outlet closed 300 seconds ago and the
        // second, due at 720, is placed at now.
        Json& e = event(at(dayAge(6 * 3600 - afterOpen, afterOpen)), "info", "operations", "day_closed",
            "Daily closing completed",
            std::string(demoOutletName(i)) + " closed " + yesterday + " at EGP "
                + seedGrouped(static_cast<int>(net)) + " net over "
                + std::to_string((*sale)["covers"].get<int>()) + " covers.",
            demoOutletId(i));
        // Sorts by the intended ages, 21300, 20880 and 20460 seconds, so the last outlet's closing
        // stands above the others at any hour.
        ages.back() = 6 * 3600 - afterOpen;
        record(e, "sales", *sale);
        e["metadata"] = Json { { "date", yesterday }, { "covers", (*sale)["covers"] }, { "total", net } };
    }

    const Json& waste = t.rows("waste_log").front();
    Json& wasted = event(at(dayAge(5 * 3600, 600)), "info", "inventory", "waste_logged", "Waste logged",
        "EGP " + seedGrouped(waste["cost"].get<int>()) + " of stock written off today.", waste["branch_id"]);
    ages.back() = 5 * 3600;
    record(wasted, "waste_log", waste);
    wasted["metadata"] = Json { { "amount", waste["cost"] } };

    std::vector<std::size_t> order(feed.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // Sorts positions instead of events, since feed and ages have to be read by the same index.
    // The smallest age comes first, and equal ages keep the order of writing.
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ages[a] < ages[b]; });
    Rows& rows = r.t.ensure("activity_events");
    // The events are 1 settlement, 1 stock, 2 leave, 1 void, 1 order, 2 maintenance, 1 receipt, 1
    // absence, 2 reviews, 1 task, 3 closings and 1 waste, 17 in all. Adding or dropping one
    // requires the same change to kSeedEvents, which shifts the ids taken after the feed.
    if (feed.size() != rows.size())
        throw std::logic_error("the demo feed has a row count of its own");
    // Reserved id k goes to the k-th newest event. The events have no id key of their own, so
    // copying their fields cannot replace it.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        Json row { { "id", rows[k]["id"] } };
        const Json& e = feed[order[k]];
        for (auto it = e.begin(); it != e.end(); ++it)
            row[it.key()] = it.value();
        rows[k] = std::move(row);
    }
}

} // namespace

// Builds all tables in one run. The order serves two needs: later steps read earlier tables, such
// as delivery the guests, purchasing the suppliers and the feed nearly everything; and the draws
// and ids depend on it, so moving a step changes the data of those after it.
DemoTables DemoStore::_seed()
{
    SeedRun run;
    seedCore(run);
    seedSales(run);
    seedAttendanceAndMenu(run);
    seedOperations(run);
    seedGuests(run);
    seedDelivery(run);
    seedAdministration(run);
    seedControls(run);
    seedInventory(run);
    seedLeave(run);
    seedPurchasing(run);
    seedActivityFeed(run);
    // Comes last so that extensions find the finished tables, as the category split does with the
    // sales rows. The activity feed is already written by then and does not reflect what they
    // change.
    DemoExtensions::seed(run.t);
    // The explicit move is needed: t is a member of a local object, so a plain return would copy
    // all the tables.
    return std::move(run.t);
}

} // namespace app
