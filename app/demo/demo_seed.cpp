// The seeding run of the demo store: one generator (seed 7), one id counter, the
// business day of the moment of seeding. The tables come in a fixed order and each
// consumes its draws row by row, column by column.

#include "app/demo/demo_random.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <array>
#include <cstdio>

namespace app {

namespace {

constexpr const char* kTenant = "demo";
constexpr std::array<const char*, 3> kOutletIds{
    "de300000-0000-0000-0000-000000000101",
    "de300000-0000-0000-0000-000000000102",
    "de300000-0000-0000-0000-000000000103",
};
constexpr std::array<const char*, 3> kOutletNames{
    "Azure Bistro Downtown", "Azure Bistro Marina", "Coast Café City Walk"};
constexpr const char* kKitchenId = "de300000-0000-0000-0000-000000000190";

constexpr std::array<const char*, 12> kFirstNames{
    "Omar", "Nour", "Karim", "Salma", "Youssef", "Mariam",
    "Hassan", "Laila", "Tarek", "Dina", "Mostafa", "Hana"};
constexpr std::array<const char*, 4> kSurnames{"Adel", "Fathy", "Samir", "Nabil"};
constexpr std::array<const char*, 4> kGuestInitials{"A.", "M.", "S.", "K."};
constexpr const char* kReviewInitial = "R.";
constexpr std::array<const char*, 8> kPositions{
    "Branch Manager", "Head Chef", "Waiter", "Waiter", "Barista", "Cashier", "Steward", "Line Cook"};

const char* seedOutletId(int i) { return kOutletIds[static_cast<std::size_t>(i % 3)]; }
const char* seedOutletName(int i) { return kOutletNames[static_cast<std::size_t>(i % 3)]; }

// "01" and nine digits that grow with n by a fixed step.
std::string seedPhone(int base, int step, int n)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "01%09d", base + step * n);
    return buf;
}

std::string seedTwoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Everything one seeding run shares: generator, clock readings and the business day.
struct SeedRun {
    DemoRandom rng{7};
    std::string seedTime = DemoStore::_nowIso();
    DemoTables t;

    std::string day(int n) const { return cairoBusinessDaysAgo(n).toStdString(); }
    std::string id() { return DemoStore::newId(); }
    static std::string nowMinusSecs(qint64 secs)
    {
        return DemoStore::_isoUtc(platform::clock().nowUtc().addSecs(-secs));
    }
};

void seedCore(SeedRun& r)
{
    r.t.ensure("tenants").push_back(Json{
        {"id", kTenant},
        {"name", "Azure Coast Group"},
        {"onboarding_completed", true},
        {"brands", Json::array({"Azure Bistro", "Coast Café"})},
        {"features", Json{{"apex_pos", false}, {"biotime", false}, {"talabat", true}}},
    });

    Rows& branches = r.t.ensure("branches");
    const std::array<const char*, 3> locations{"Downtown", "Marina", "City Walk"};
    for (int i = 0; i < 3; ++i)
        branches.push_back(Json{{"id", kOutletIds[i]}, {"name", kOutletNames[i]}, {"location", locations[i]},
                                {"is_active", true}, {"is_back_office", false}, {"tenant_id", kTenant}});
    branches.push_back(Json{{"id", kKitchenId}, {"name", "Central Kitchen"}, {"location", nullptr},
                            {"is_active", true}, {"is_back_office", true}, {"tenant_id", kTenant}});

    Rows& employees = r.t.ensure("employees");
    int n = 0;
    for (int outlet = 0; outlet < 3; ++outlet) {
        for (int k = 0; k < 8; ++k) {
            ++n;
            char idBuf[48];
            std::snprintf(idBuf, sizeof idBuf, "de3ee000-0000-0000-0000-%012d", n);
            const int salary = 6000 + 500 * r.rng.nextInt(9);
            const int back = 200 + r.rng.nextInt(400);
            const std::string hire =
                cairoBusinessNow().addDays(-back).toString(Qt::ISODate).left(10).toStdString();
            employees.push_back(Json{
                {"id", idBuf},
                {"name", std::string(kFirstNames[(n - 1) % 12]) + " " + kSurnames[(n - 1) % 4]},
                {"role", kPositions[k]},
                {"position", kPositions[k]},
                {"branch_id", kOutletIds[outlet]},
                {"is_active", true},
                {"salary", salary},
                {"email", "staff" + std::to_string(n) + "@demo.quillora.app"},
                {"phone", seedPhone(100000000, 7654321, n)},
                {"hire_date", hire},
                {"tenant_id", kTenant},
            });
        }
    }
}

void seedSales(SeedRun& r)
{
    Rows& sales = r.t.ensure("sales");
    const std::array<double, 3> bases{42000.0, 36000.0, 21000.0};
    for (int d = 0; d < 40; ++d) {
        const std::string date = r.day(d);
        const int weekday = QDate::fromString(QString::fromStdString(date), Qt::ISODate).dayOfWeek();
        const double factor = (weekday == 4 || weekday == 5) ? 1.35 : 1.0;
        for (int i = 0; i < 3; ++i) {
            const double amount = roundHalfAway(bases[static_cast<std::size_t>(i)] * factor * (0.85 + 0.3 * r.rng.nextFrac()));
            const int spend = 260 + r.rng.nextInt(60);
            const auto covers = static_cast<std::int64_t>(roundHalfAway(amount / spend));
            sales.push_back(Json{
                {"id", r.id()},
                {"branch_id", kOutletIds[static_cast<std::size_t>(i)]},
                {"date", date},
                {"amount", amount},
                {"covers", covers},
                {"service", roundHalfAway(amount * 0.12)},
                {"discount_amount", roundHalfAway(amount * 0.02)},
                {"cash", roundHalfAway(amount * 0.45)},
                {"card", roundHalfAway(amount * 0.55)},
                {"tenant_id", kTenant},
                {"created_at", r.seedTime},
            });
        }
    }
}

void seedAttendanceAndMenu(SeedRun& r)
{
    const std::string today = r.day(0);
    Rows& attendance = r.t.ensure("attendance");
    for (const Json& e : r.t.rows("employees")) {
        if (r.rng.nextFrac() >= 0.8)
            continue;
        const int minute = 10 + r.rng.nextInt(40);
        attendance.push_back(Json{
            {"id", r.id()},
            {"employee_id", e["id"]},
            {"branch_id", e["branch_id"]},
            {"date", today},
            {"clock_in", today + " 09:" + seedTwoDigits(minute) + ":00"},
            {"clock_out", nullptr},
            {"tenant_id", kTenant},
        });
    }

    struct MenuItem {
        const char* name;
        int price;
        const char* category;
    };
    static constexpr std::array<MenuItem, 16> menu{{
        {"Grilled Sea Bass", 320, "Food"},      {"Azure Burger", 240, "Food"},
        {"Truffle Pasta", 280, "Food"},         {"Chicken Shawarma Bowl", 190, "Food"},
        {"Caesar Salad", 160, "Food"},          {"Margherita Pizza", 210, "Food"},
        {"Lamb Kofta Plate", 260, "Food"},      {"Falafel Wrap", 90, "Food"},
        {"Iced Latte", 85, "Beverage"},         {"Fresh Mango Juice", 95, "Beverage"},
        {"Sparkling Lemon Mint", 75, "Beverage"}, {"Turkish Coffee", 55, "Beverage"},
        {"Karkade", 50, "Beverage"},            {"Molten Chocolate Cake", 120, "Dessert"},
        {"Umm Ali", 95, "Dessert"},             {"Cheesecake", 110, "Dessert"},
    }};
    Rows& items = r.t.ensure("menu_items");
    for (const MenuItem& m : menu)
        items.push_back(Json{{"id", r.id()}, {"name", m.name}, {"price", m.price}, {"category", m.category},
                             {"is_active", true}, {"tenant_id", kTenant}});

    Rows& recipes = r.t.ensure("v_recipe_costs");
    for (std::size_t i = 0; i < 10; ++i) {
        const MenuItem& m = menu[i];
        const std::string id = r.id();
        const double cost = roundHalfAway(m.price * (0.26 + 0.1 * r.rng.nextFrac()));
        recipes.push_back(Json{{"id", id}, {"name", m.name}, {"category", m.category},
                               {"selling_price", m.price}, {"cost", cost}, {"tenant_id", kTenant}});
    }

    Rows& foodCost = r.t.ensure("v_daily_food_cost");
    for (int k = 0; k < 7; ++k) {
        const int cogs = 26000 + r.rng.nextInt(6000);
        const int revenue = 88000 + r.rng.nextInt(18000);
        foodCost.push_back(Json{{"date", r.day(k)}, {"tenant_id", kTenant}, {"cogs", cogs}, {"costed_revenue", revenue}});
    }
}

void seedOperations(SeedRun& r)
{
    static constexpr std::array<const char*, 8> titles{
        "Deep-clean espresso machine", "Update allergen chart", "Terrace heaters check", "Weekly stock count",
        "Staff meeting — new menu",   "Fix POS printer (Marina)", "Renew municipality permit",
        "Refill first-aid kits"};
    static constexpr std::array<const char*, 3> priorities{"high", "medium", "low"};
    Rows& tasks = r.t.ensure("tasks");
    for (int k = 0; k < 8; ++k)
        tasks.push_back(Json{{"id", r.id()}, {"title", titles[k]}, {"title_ar", titles[k]}, {"is_done", k < 3},
                             {"branch_id", seedOutletId(k)}, {"priority", priorities[k % 3]},
                             {"category", "operations"}, {"created_at", r.seedTime}, {"tenant_id", kTenant}});

    struct Maint {
        int outlet;
        const char* status;
        const char* priority;
        const char* description;
    };
    static constexpr std::array<Maint, 4> maint{{
        {1, "open", "high", "Walk-in fridge over temperature"},
        {0, "open", "medium", "Terrace door hinge loose"},
        {2, "in_progress", "medium", "Espresso machine pressure drop"},
        {0, "completed", "low", "Replace patio bulbs"},
    }};
    Rows& requests = r.t.ensure("maintenance_requests");
    for (const Maint& m : maint)
        requests.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(m.outlet)}, {"status", m.status},
                                {"priority", m.priority}, {"description", m.description},
                                {"created_at", r.seedTime}, {"tenant_id", kTenant}});

    Rows& waste = r.t.ensure("waste_log");
    for (int k = 0; k < 5; ++k) {
        const std::string id = r.id();
        const int cost = 350 + r.rng.nextInt(650);
        waste.push_back(Json{{"id", id}, {"date", r.day(k)}, {"branch_id", seedOutletId(k)}, {"cost", cost},
                             {"tenant_id", kTenant}});
    }

    static constexpr std::array<const char*, 3> modules{"operations", "finance", "guests"};
    static constexpr std::array<const char*, 6> eventTitles{
        "Fridge temperature alert", "Food cost above target", "New online review",
        "Shift understaffed tonight", "Supplier delivery delayed", "Daily closing completed"};
    Rows& events = r.t.ensure("activity_events");
    for (int k = 0; k < 14; ++k) {
        const char* severity = k == 0 ? "critical" : (k % 3 == 0 ? "warning" : "info");
        events.push_back(Json{{"id", r.id()}, {"severity", severity}, {"module", modules[k % 3]},
                              {"title", eventTitles[k % 6]},
                              {"description", "Demo event — sample activity feed item."},
                              {"branch_id", seedOutletId(k)}, {"branch_name", seedOutletName(k)},
                              {"happened_at", SeedRun::nowMinusSecs((2LL * k + 1) * 3600)},
                              {"record_table", "demo"}, {"tenant_id", kTenant}});
    }
}

void seedGuests(SeedRun& r)
{
    Rows& guests = r.t.ensure("crm_guests");
    for (int k = 0; k < 64; ++k) {
        const std::string id = r.id();
        const int visits = 1 + r.rng.nextInt(9);
        guests.push_back(Json{{"id", id},
                              {"name", std::string(kFirstNames[k % 12]) + " " + kGuestInitials[k % 4]},
                              {"phone", seedPhone(220000000, 3141593, k)},
                              {"visits", visits},
                              {"tenant_id", kTenant}});
    }

    static constexpr std::array<int, 10> ratings{5, 5, 4, 5, 3, 4, 5, 4, 5, 2};
    static constexpr std::array<const char*, 6> texts{
        "Amazing sea bass, the terrace view is unbeatable.",
        "Great coffee, slightly slow on a Friday.",
        "Best burger in town — the team remembered our usual table!",
        "Lovely brunch, will come back with family.",
        "Music a bit loud but food was excellent.",
        "The mango juice is a must. Five stars."};
    Rows& reviews = r.t.ensure("guest_reviews");
    for (int k = 0; k < 10; ++k)
        reviews.push_back(Json{{"id", r.id()},
                               {"author", std::string(kFirstNames[(3 * k) % 12]) + " " + kReviewInitial},
                               {"rating", ratings[static_cast<std::size_t>(k)]},
                               {"text", texts[static_cast<std::size_t>(k % 6)]},
                               {"relative_time", std::to_string(k + 1) + " days ago"},
                               {"review_time", SeedRun::nowMinusSecs((k + 1) * 86400LL)},
                               {"branch_id", seedOutletId(k)},
                               {"tenant_id", kTenant}});

    Rows& reservations = r.t.ensure("reservations");
    for (int k = 0; k < 5; ++k) {
        const QDateTime at = platform::clock().nowLocal().addSecs((3LL + 5 * k) * 3600);
        reservations.push_back(Json{{"id", r.id()}, {"status", "confirmed"},
                                    {"reserved_for", at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString()},
                                    {"tenant_id", kTenant}});
    }

    Rows& loyalty = r.t.ensure("loyalty_accounts");
    for (int k = 0; k < 22; ++k) {
        const std::string id = r.id();
        const int points = 120 + r.rng.nextInt(1800);
        loyalty.push_back(Json{{"id", id}, {"points_balance", points}, {"tenant_id", kTenant}});
    }

    Rows& campaigns = r.t.ensure("marketing_campaigns");
    campaigns.push_back(Json{{"id", r.id()}, {"name", "Summer Terrace Nights"}, {"status", "scheduled"}, {"tenant_id", kTenant}});
    campaigns.push_back(Json{{"id", r.id()}, {"name", "Loyalty Double Points"}, {"status", "draft"}, {"tenant_id", kTenant}});
}

void seedDelivery(SeedRun& r)
{
    const Rows& guests = r.t.rows("crm_guests");
    Rows& orders = r.t.ensure("talabat_orders");
    for (int k = 0; k < 7; ++k) {
        const std::string date = r.day(k);
        for (int l = 0;; ++l) {
            const int c = r.rng.nextInt(3);
            if (l >= 4 + c)
                break;
            const int s = r.rng.nextInt(500);
            const int g = r.rng.nextInt(40);
            const int hour = 13 + r.rng.nextInt(9);
            const int minute = 10 + r.rng.nextInt(49);
            const int count = 1 + r.rng.nextInt(4);
            const int pay = r.rng.nextInt(2);
            const Json& guest = guests[static_cast<std::size_t>(g)];
            const int subtotal = 150 + s;
            orders.push_back(Json{
                {"id", r.id()},
                {"order_no", "AZ" + std::to_string(9000 + 10 * k + l)},
                {"brand", l % 2 == 0 ? "Azure Bistro" : "Coast Café"},
                {"store", seedOutletName(l)},
                {"branch", seedOutletName(l)},
                {"branch_code", "AZ-" + std::to_string(l % 3 + 1)},
                {"order_date", date},
                {"order_time", seedTwoDigits(hour) + ":" + seedTwoDigits(minute)},
                {"customer_name", guest["name"]},
                {"customer_phone", guest["phone"]},
                {"item_count", count},
                {"subtotal", subtotal},
                {"delivery_fee", 25},
                {"service_fee", 10},
                {"total", subtotal + 35},
                {"payment_method", pay == 0 ? "CASH" : "CARD"},
                {"items", "Azure Burger, Iced Latte"},
                {"tenant_id", kTenant},
            });
        }
    }

    static constexpr std::array<const char*, 3> areas{"Downtown", "Marina", "City Walk"};
    Rows& customers = r.t.ensure("talabat_customers");
    for (int k = 0; k < 15; ++k) {
        const Json& guest = guests[static_cast<std::size_t>(k)];
        const int spent = 800 + r.rng.nextInt(9000);
        customers.push_back(Json{{"name", guest["name"]}, {"phone", guest["phone"]}, {"total_spent", spent},
                                 {"last_brand", k % 2 == 0 ? "Azure Bistro" : "Coast Café"},
                                 {"last_branch", seedOutletName(k)}, {"area", areas[k % 3]}});
    }

    r.t.ensure("delivery_vouchers")
        .push_back(Json{{"id", r.id()}, {"token", "mock-grant-5"}, {"brand", "Azure Bistro"},
                        {"guest_name", "Salma Khaled"}, {"guest_phone", "01012345678"}, {"discount_pct", 20},
                        {"scope", "food"}, {"status", "active"}, {"expires_at", SeedRun::nowMinusSecs(-864000)},
                        {"created_at", r.seedTime}, {"tenant_id", kTenant}});
}

void seedAdministration(SeedRun& r)
{
    struct Supplier {
        const char* en;
        const char* ar;
        const char* contact;
        const char* email;
    };
    static constexpr std::array<Supplier, 3> suppliers{{
        {"Harvest Fresh Produce", "هارفست للخضروات", "01001112233", "orders@harvest-fresh.example"},
        {"BlueWave Seafood", "بلو ويف للمأكولات البحرية", "01114445566", "sales@bluewave-seafood.example"},
        {"Nile Beverages Co.", "شركة النيل للمشروبات", "01227778899", "supply@nile-beverages.example"},
    }};
    Rows& sup = r.t.ensure("suppliers");
    for (const Supplier& s : suppliers)
        sup.push_back(Json{{"id", r.id()}, {"name_en", s.en}, {"name_ar", s.ar}, {"contact", s.contact},
                           {"email", s.email}, {"tenant_id", kTenant}});

    static constexpr std::array<const char*, 4> actions{"login", "update", "create", "approve"};
    static constexpr std::array<const char*, 3> categories{"auth", "hr", "finance"};
    static constexpr std::array<const char*, 3> users{"Demo Owner", "Mariam Fathy", "Karim Samir"};
    Rows& audit = r.t.ensure("audit_log");
    for (int k = 0; k < 9; ++k)
        audit.push_back(Json{{"id", r.id()}, {"action", actions[k % 4]}, {"category", categories[k % 3]},
                             {"user_name", users[k % 3]},
                             {"created_at", SeedRun::nowMinusSecs((3LL * k + 1) * 3600)}, {"tenant_id", kTenant}});

    static constexpr std::array<const char*, 3> devices{"iPhone — Owner", "Android — Marina", "Web — Office"};
    Rows& dev = r.t.ensure("registered_devices");
    for (const char* d : devices)
        dev.push_back(Json{{"id", r.id()}, {"is_active", true}, {"device_name", d}, {"tenant_id", kTenant}});

    r.t.ensure("pending_edits").push_back(Json{{"id", r.id()}, {"status", "pending"}, {"tenant_id", kTenant}});
}

void seedControls(SeedRun& r)
{
    Rows& alerts = r.t.ensure("alerts");
    auto alert = [&](const char* type, const std::string& message, const char* branch, qint64 ageSecs) {
        alerts.push_back(Json{{"id", r.id()}, {"type", type}, {"message", message}, {"branch_id", branch},
                              {"is_read", false}, {"created_at", SeedRun::nowMinusSecs(ageSecs)},
                              {"tenant_id", kTenant}});
    };
    alert("card_settlement_variance", "Card settlement variance EGP 2,140 (settled 38,960, POS 41,100)",
          seedOutletId(1), 720);
    alert("void_unsigned", "Unsigned void: \"Grilled Sea Bass\" — Only 2 of 3 required signatures", seedOutletId(0),
          3 * 3600);
    alert("pm_overdue", "Walk-in fridge preventive maintenance overdue (2 days)", seedOutletId(1), 9 * 3600);
    alert("signed_unsigned", "Signed receipt missing signatures: \"Corporate lunch\" — 1 of 2", seedOutletId(2),
          2 * 86400);
    alert("finance", "Food cost 31% at Marina (target 28%)", seedOutletId(1), 3 * 86400);
    for (int k = 0; k < 9; ++k)
        alert("signed_unsigned", "Signed receipt missing signatures (older backlog)", seedOutletId(k),
              (10LL + 3 * k) * 86400);

    const std::string created = DemoStore::_nowIso();
    Rows& voids = r.t.ensure("void_authorizations");
    {
        Json v{{"id", r.id()}, {"branch_id", seedOutletId(0)}, {"date", r.day(0)}, {"item_name", "Grilled Sea Bass"},
               {"item_type", "food"}, {"amount", 685}, {"reason", "Kitchen error"}, {"approver1_name", "Hassan Samir"},
               {"approver1_role", "Kitchen Manager"}, {"approver2_name", "Omar Adel"},
               {"approver2_role", "Branch Manager"}, {"approver3_name", nullptr}, {"signatures_count", 2},
               {"status", "flagged"}, {"is_flagged", true},
               {"flag_reason", "Only 2 of 3 required signatures on the void slip"}, {"created_at", created},
               {"tenant_id", kTenant}};
        voids.push_back(std::move(v));
    }
    voids.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(1)}, {"date", r.day(0)},
                         {"item_name", "Mint Lemonade"}, {"item_type", "beverage"}, {"amount", 95},
                         {"reason", "Wrong order / entry error"}, {"approver1_name", "Laila Nabil"},
                         {"approver1_role", "Bar Supervisor"}, {"approver2_name", "Nour Fathy"},
                         {"approver2_role", "Branch Manager"}, {"approver3_name", "Tarek Adel"},
                         {"signatures_count", 3}, {"status", "signed"}, {"is_flagged", false}, {"ai_reviewed", true},
                         {"ai_signature_count", 3}, {"created_at", created}, {"tenant_id", kTenant}});
    voids.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(2)}, {"date", r.day(1)},
                         {"item_name", "Double Apple Shisha"}, {"item_type", "shisha"}, {"amount", 240},
                         {"reason", "Customer changed mind"}, {"approver1_name", "Mostafa Samir"},
                         {"approver1_role", "Shisha Supervisor"}, {"approver2_name", "Karim Samir"},
                         {"approver2_role", "Branch Manager"}, {"approver3_name", "Dina Fathy"},
                         {"signatures_count", 3}, {"status", "signed"}, {"is_flagged", false},
                         {"created_at", created}, {"tenant_id", kTenant}});
    voids.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(0)}, {"date", r.day(2)},
                         {"item_name", "Ribeye 300g"}, {"item_type", "food"}, {"amount", 1150},
                         {"reason", "Quality issue"}, {"approver1_name", "Hassan Samir"},
                         {"approver1_role", "Kitchen Manager"}, {"approver2_name", "Omar Adel"},
                         {"approver2_role", "Branch Manager"}, {"approver3_name", "Hana Nabil"},
                         {"signatures_count", 3}, {"status", "signed"}, {"is_flagged", false},
                         {"created_at", created}, {"tenant_id", kTenant}});

    Rows& receipts = r.t.ensure("signed_receipts");
    receipts.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(1)}, {"date", r.day(0)},
                            {"receipt_type", "officer"}, {"signer_name", "Capt. Ahmed Reda"},
                            {"signer_company", "Marina Police Station"}, {"check_amount", 1840},
                            {"discount_amount", 1840}, {"approver1_name", "Nour Fathy"}, {"approver2_name", nullptr},
                            {"approver3_name", nullptr}, {"signatures_count", 1}, {"is_flagged", true},
                            {"flag_reason", "Only 1 of 3 required signatures on the receipt"},
                            {"created_at", created}, {"tenant_id", kTenant}});
    receipts.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(0)}, {"date", r.day(0)},
                            {"receipt_type", "discount"}, {"signer_name", "Sherif Mansour"},
                            {"signer_company", "Azure Loyalty"}, {"check_amount", 2350}, {"discount_amount", 470},
                            {"approver1_name", "Omar Adel"}, {"approver2_name", "Youssef Adel"},
                            {"signatures_count", 2}, {"is_flagged", false}, {"ai_reviewed", true},
                            {"ai_fraud_risk", "low"}, {"created_at", created}, {"tenant_id", kTenant}});
    receipts.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(2)}, {"date", r.day(1)},
                            {"receipt_type", "hospitality"}, {"signer_name", "Rania Fouad"},
                            {"signer_company", "Coast Partners"}, {"check_amount", 960}, {"discount_amount", 960},
                            {"approver1_name", "Karim Samir"}, {"approver2_name", "Salma Nabil"},
                            {"approver3_name", "Mariam Fathy"}, {"signatures_count", 3}, {"is_flagged", false},
                            {"created_at", created}, {"tenant_id", kTenant}});

    struct Settlement {
        int outlet;
        int daysAgo;
        const char* terminal;
        const char* batch;
        int visa, mastercard, meeza, amex, other, cash, pos;
        bool reconciled;
        int txns;
    };
    static constexpr std::array<Settlement, 3> settlements{{
        {0, 1, "0041", "219", 18420, 9310, 2250, 0, 0, 0, 52140, true, 46},
        {1, 1, "0107", "88", 21900, 12400, 0, 3100, 0, 0, 35260, false, 58},
        {2, 0, "0212", "301", 7600, 3150, 900, 0, 0, 0, 0, false, 21},
    }};
    Rows& cards = r.t.ensure("card_settlements");
    for (const Settlement& s : settlements) {
        const int cardTotal = s.visa + s.mastercard + s.meeza + s.amex + s.other;
        const int grand = cardTotal + s.cash;
        cards.push_back(Json{{"id", r.id()}, {"branch_id", seedOutletId(s.outlet)}, {"settled_on", r.day(s.daysAgo)},
                             {"terminal_id", s.terminal}, {"batch_number", s.batch}, {"visa", s.visa},
                             {"mastercard", s.mastercard}, {"meeza", s.meeza}, {"amex", s.amex},
                             {"other_card", s.other}, {"card_total", cardTotal}, {"cash_total", s.cash},
                             {"grand_total", grand}, {"pos_revenue", s.pos}, {"variance", grand - s.pos},
                             {"reconciled", s.reconciled}, {"txn_count", s.txns}, {"tenant_id", kTenant}});
    }

    Rows& members = r.t.ensure("tenant_users");
    for (const Json& user : DemoStore::_dashboardUsers()) {
        Json row{{"id", r.id()}};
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
        const char* nameEn;
        double stock;
        const char* unit;
    };
    static constexpr std::array<Item, 9> items{{
        {"زيت زيتون", "Olive Oil", 24, "L"},
        {"دقيق", "Flour", 120, "kg"},
        {"حبوب قهوة", "Coffee Beans", 18.5, "kg"},
        {"حليب", "Milk", 40, "L"},
        {"طماطم", "Tomatoes", 35, "kg"},
        {"جبنة موتزاريلا", "Mozzarella Cheese", 12, "kg"},
        {"سكر", "Sugar", 60, "kg"},
        {"صدور دجاج", "Chicken Breast", 22, "kg"},
        {"كمون", nullptr, 3, "kg"},
    }};
    Rows& inventory = r.t.ensure("inventory");
    int n = 0;
    for (const Item& item : items) {
        char idBuf[48];
        std::snprintf(idBuf, sizeof idBuf, "de3a0000-0000-0000-0000-%012d", ++n);
        const Json stock = item.stock == static_cast<int>(item.stock) ? Json(static_cast<int>(item.stock))
                                                                       : Json(item.stock);
        inventory.push_back(Json{{"id", idBuf}, {"name", item.name},
                                 {"name_en", item.nameEn ? Json(item.nameEn) : Json(nullptr)},
                                 {"current_stock", stock}, {"unit", item.unit}, {"tenant_id", kTenant}});
    }
}

} // namespace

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
    return std::move(run.t);
}

} // namespace app
