// The demo's delivery guests, vouchers and SMS gateway.
//
// The built-in seeding fills a week of delivery-platform orders and fifteen guests; this
// step gives every guest the running counts the order scan keeps (orders, last order,
// last items), adds a long tail of occasional guests so that a guest search has more to
// sift than one screen, a guest the platform knows only by phone, a few orders that
// reached no store, and vouchers in each state. A voucher inserted by the app gets its
// opaque token here, as the database assigns it. `notify-sms` answers how many phones it
// sent to; a number that is too short to dial is refused, as the gateway refuses it.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_values.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QUuid>

#include <array>
#include <map>

namespace app {

namespace {

std::string demoDlvIso(qint64 secsFromNow)
{
    return platform::toUtf8(
        platform::clock().nowUtc().toUTC().addSecs(secsFromNow).toString(Qt::ISODateWithMs));
}

void demoDlvSeed(DemoTables& t)
{
    Rows& orders = t.ensure("talabat_orders");
    Rows& customers = t.ensure("talabat_customers");
    const std::string tenant
        = orders.empty() ? std::string() : rowText(orders.front(), "tenant_id").toStdString();

    // Two orders that reached the platform without a store, today and yesterday.
    for (int k = 0; k < 2; ++k) {
        const std::string day = cairoBusinessDaysAgo(k).toStdString();
        orders.push_back(Json { { "id", "dlv-unassigned-" + std::to_string(k) },
            { "order_no", "AZ" + std::to_string(9900 + k) }, { "brand", "Azure Bistro" },
            { "store", nullptr }, { "branch", nullptr }, { "branch_code", nullptr }, { "order_date", day },
            { "order_time", k == 0 ? "12:05" : "20:40" }, { "customer_name", "Hana Fawzy" },
            { "customer_phone", "+201004567890" }, { "item_count", 2 }, { "subtotal", 310 },
            { "delivery_fee", 25 }, { "service_fee", 10 }, { "total", 345 }, { "payment_method", "CARD" },
            { "items", "Caesar Salad, Sparkling Water" }, { "tenant_id", tenant } });
    }

    // The scan's running counts per phone, from the orders themselves.
    struct Seen {
        int count = 0;
        std::string lastDate, lastItems;
    };
    std::map<std::string, Seen> byPhone;
    for (const Json& o : orders) {
        Seen& s = byPhone[rowText(o, "customer_phone").toStdString()];
        ++s.count;
        const std::string day = rowText(o, "order_date").toStdString();
        if (day >= s.lastDate) {
            s.lastDate = day;
            s.lastItems = rowText(o, "items").toStdString();
        }
    }
    int k = 0;
    for (Json& c : customers) {
        const auto it = byPhone.find(rowText(c, "phone").toStdString());
        const int extra = k % 4 == 3 ? 0 : 1 + k % 3; // orders before this week
        c["order_count"] = (it == byPhone.end() ? 0 : it->second.count) + extra;
        c["last_order_date"]
            = it == byPhone.end() ? cairoBusinessDaysAgo(9 + k).toStdString() : it->second.lastDate;
        c["last_items"] = it == byPhone.end() ? "Azure Burger, Iced Latte" : it->second.lastItems;
        ++k;
    }

    // The long tail: one order each, smaller spends, so they rank below the regulars.
    static constexpr std::array<const char*, 12> first { "Omar", "Laila", "Youssef", "Nour", "Karim", "Salma",
        "Tarek", "Mariam", "Hassan", "Farida", "Ziad", "Dina" };
    static constexpr std::array<const char*, 8> last { "Adel", "Samir", "Hany", "Fathy", "Nabil", "Gamal",
        "Mostafa", "Ezzat" };
    static constexpr std::array<const char*, 3> areas { "Downtown", "Marina", "City Walk" };
    static constexpr std::array<const char*, 3> brandBranches { "Azure Downtown", "Azure Marina",
        "Coast City Walk" };
    for (int n = 0; n < 96; ++n) {
        const std::string name = std::string(first[n % 12]) + " " + last[(n / 12) % 8];
        const std::string phone = "+2010" + std::to_string(50000000 + n * 7919);
        customers.push_back(
            Json { { "name", name }, { "phone", phone }, { "order_count", 1 }, { "total_spent", 640 - n * 5 },
                { "last_order_date", cairoBusinessDaysAgo(10 + n % 40).toStdString() },
                { "last_items", n % 2 == 0 ? "Margherita Pizza" : "Flat White, Croissant" },
                { "last_brand", n % 3 == 2 ? "Coast Café" : "Azure Bistro" },
                { "last_branch", brandBranches[n % 3] }, { "area", areas[n % 3] } });
    }
    // A guest the platform knows only by phone.
    customers.push_back(
        Json { { "name", "" }, { "phone", "+201229998877" }, { "order_count", 2 }, { "total_spent", 150 },
            { "last_order_date", cairoBusinessDaysAgo(3).toStdString() }, { "last_items", "Iced Latte" },
            { "last_brand", "Coast Café" }, { "last_branch", "" }, { "area", nullptr } });

    // Vouchers in each state beside the built-in active one.
    Rows& vouchers = t.ensure("delivery_vouchers");
    auto guest = [&](int i) -> const Json& { return customers.at(std::size_t(i) % customers.size()); };
    vouchers.push_back(Json { { "id", "dlv-voucher-used" }, { "token", "dlv-tok-7Q2m" },
        { "brand", "Coast Café" }, { "guest_name", rowField(guest(1), "name") },
        { "guest_phone", rowField(guest(1), "phone") }, { "discount_pct", 15 }, { "scope", "drinks" },
        { "status", "redeemed" }, { "expires_at", demoDlvIso(-86400) },
        { "created_at", demoDlvIso(-9 * 86400) }, { "tenant_id", tenant } });
    vouchers.push_back(Json { { "id", "dlv-voucher-expired" }, { "token", "dlv-tok-K81z" },
        { "brand", "Azure Bistro" }, { "guest_name", rowField(guest(5), "name") },
        { "guest_phone", rowField(guest(5), "phone") }, { "discount_pct", 12.5 }, { "scope", "all" },
        { "status", "active" }, { "expires_at", demoDlvIso(-3 * 86400) },
        { "created_at", demoDlvIso(-20 * 86400) }, { "tenant_id", tenant } });
    vouchers.push_back(
        Json { { "id", "dlv-voucher-open" }, { "token", "dlv-tok-Pp40" }, { "brand", "Azure Bistro" },
            { "guest_name", rowField(guest(2), "name") }, { "guest_phone", rowField(guest(2), "phone") },
            { "discount_pct", 25 }, { "scope", "all" }, { "status", "active" }, { "expires_at", nullptr },
            { "created_at", demoDlvIso(-3600) }, { "tenant_id", tenant } });
}

void demoDlvVoucherDefaults(Json& row)
{
    if (!row.contains("token") || row["token"].is_null())
        row["token"] = platform::toUtf8(QUuid::createUuid().toString(QUuid::Id128).left(20));
}

// Digits of a phone number, for the gateway's length check.
int demoDlvDigits(const QString& phone)
{
    int n = 0;
    for (const QChar c : phone)
        n += c.isDigit() ? 1 : 0;
    return n;
}

Json demoDlvNotifySms(const Json& body)
{
    const QString reason = rowText(body, "reason");
    const Json& phones = rowField(body, "phones");
    // The one demo answer of the SMS function, for every screen that sends through it.
    static const QStringList kReasons { QStringLiteral("voucher"), QStringLiteral("offer"),
        QStringLiteral("training"), QStringLiteral("maintenance") };
    if (!kReasons.contains(reason))
        return Json { { "error", "Unknown reason" } };
    if (!phones.is_array() || phones.empty() || rowText(body, "message").trimmed().isEmpty())
        throw DemoValueError("phones and message are required");
    int sent = 0;
    for (const Json& p : phones)
        sent += demoDlvDigits(toText(p)) >= 8 ? 1 : 0;
    if (sent == 0)
        throw DemoValueError("No valid phone number to send to");
    return Json { { "ok", true }, { "sent", sent } };
}

} // namespace

QUILLORA_DEMO_SEEDER(60_delivery, demoDlvSeed)
QUILLORA_DEMO_INSERT_DEFAULTS(delivery_vouchers, demoDlvVoucherDefaults)
QUILLORA_DEMO_FUNCTION(notify_sms, "notify-sms", demoDlvNotifySms)

} // namespace app
