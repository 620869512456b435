// Sample rows behind the administration screens: product submissions awaiting
// moderation, migration leads, a fuller device register and audit entries in the
// categories the audit log filters by.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <array>

namespace app {

namespace {

// Appends fixed rows to three tables and fills in columns on device rows that already exist,
// working from small local arrays inside demoAdminSeed. Submissions, leads and audit entries are
// dated back from the current instant, while the device columns count back from the opening of the
// business day. Null pointers in the arrays stand for missing values and are stored as JSON null.
// The defaults at the end apply to a device row on insert, apart from the seeding.
std::string demoAdminAgo(qint64 secs)
{
    return DemoStore::_isoUtc(platform::clock().nowUtc().addSecs(-secs));
}

// The register's moments count back from the opening of the business day, so two
// seedings on one day agree. last_seen is a device-local time without zone, as its
// writers send it.
QDateTime demoAdminDayOpen()
{
    return cairoBusinessDayOpen(cairoBusinessDateOf(platform::clock().nowUtc()));
}

std::string demoAdminLocalBefore(qint64 secs)
{
    // The seconds come off the moment itself before it is moved to the device's zone, and the
    // format writes no offset. Whoever reads the text has to take it as local time; read as UTC it
    // would be off by the zone's offset.
    return demoAdminDayOpen()
        .addSecs(-secs)
        .toTimeZone(platform::clock().localZone())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        .toStdString();
}

void demoAdminSeed(DemoTables& t)
{
    struct Product {
        const char* name;
        const char* brand;
        const char* barcode;
        const char* weight;
        const char* unit;
        const char* category;
        const char* aiCheck;
        bool aiPassed;
        const char* status;
    };
    // Weight and unit are missing together in the tahini row, and aiCheck can be null whether
    // aiPassed is true or false, so neither of those two tells you the other.
    const std::array<Product, 5> products { {
        { "Extra Virgin Olive Oil", "Nile Groves", "6221234500017", "1", "L", "Oils",
            "Label, barcode and weight agree.", true, "pending" },
        { "Basmati Rice", "Golden Field", nullptr, "5", "kg", "Dry goods", "Barcode missing from the photo.",
            false, "pending" },
        { "Tahini Paste", "Sesame House", "6229876500021", nullptr, nullptr, "Sauces", nullptr, true,
            "pending" },
        { "Whole Milk", "Delta Dairy", "6225550000013", "1", "L", "Dairy", nullptr, true, "verified" },
        { "Frozen Shrimp", "BlueWave", "6224440000019", "500", "g", "Seafood", nullptr, false,
            "from_invoice" },
    } };
    Rows& gp = t.ensure("global_products");
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Product& p = products[i];
        // A null pointer has to be caught here, because a JSON string cannot be built from one.
        auto opt = [](const char* s) { return s ? Json(s) : Json(nullptr); };
        // Ids count from 1 while i counts from 0, and the age grows by an hour per row:
        // demo-product-1 is two hours old, demo-product-5 six.
        gp.push_back(Json { { "id", "demo-product-" + std::to_string(i + 1) }, { "tenant_id", "demo" },
            { "name", p.name }, { "brand", p.brand }, { "barcode", opt(p.barcode) },
            { "weight", opt(p.weight) }, { "unit", opt(p.unit) }, { "category", p.category },
            { "ai_check", opt(p.aiCheck) }, { "ai_passed", p.aiPassed }, { "status", p.status },
            { "created_at", demoAdminAgo(3600LL * (i + 2)) } });
    }

    Rows& leads = t.ensure("migration_requests");
    leads.push_back(Json { { "id", "demo-lead-1" }, { "tenant_id", "demo" }, { "status", "new" },
        { "company_name", "Harbour Grill" }, { "created_at", demoAdminAgo(86400) } });
    leads.push_back(Json { { "id", "demo-lead-2" }, { "tenant_id", "demo" }, { "status", "done" },
        { "company_name", "Old Town Café" }, { "created_at", demoAdminAgo(9 * 86400) } });

    // The register's three phones get the columns their writers fill.
    struct DeviceLook {
        const char* type;
        const char* platform;
        const char* version;
        int outlet; // -1: no branch
        qint64 seenAgo; // -1: never seen
    };
    // Looks are paired with register rows by position, so this order has to follow the order of
    // the rows. The second device, for instance, gets android, outlet 1 and a last_seen three
    // hours before the day opened.
    const std::array<DeviceLook, 3> looks { { { "mobile", "ios", "2.4.1", -1, 300 },
        { "mobile", "android", "2.4.0", 1, 3 * 3600 }, { "desktop", "web", nullptr, 0, 2 * 86400 } } };
    Rows& dev = t.ensure("registered_devices");
    // Both bounds are needed: the loop changes existing rows and adds none, so an empty register
    // stays empty and a fourth device keeps the columns it had.
    for (std::size_t i = 0; i < dev.size() && i < looks.size(); ++i) {
        Json& d = dev[i];
        const DeviceLook& l = looks[i];
        d["device_type"] = l.type;
        d["platform"] = l.platform;
        d["app_version"] = l.version ? Json(l.version) : Json(nullptr);
        // The sign is tested first so that -1 never reaches demoOutletId as an index.
        d["branch_id"] = l.outlet < 0 ? Json(nullptr) : Json(demoOutletId(l.outlet));
        d["notes"] = nullptr;
        d["registered_at"] = DemoStore::_isoUtc(demoAdminDayOpen().addDays(-40));
        d["last_seen"] = l.seenAgo < 0 ? Json(nullptr) : Json(demoAdminLocalBefore(l.seenAgo));
    }

    struct Entry {
        const char* action;
        const char* category;
        const char* user;
        qint64 ago;
    };
    // The ages run from 20 minutes to 10 days. The stock count has no user, which becomes a null
    // user_name.
    const std::array<Entry, 5> entries { { { "Closed the day at Marina", "Sales", "Demo Owner", 20 * 60 },
        { "leave_request_approved", "HR", "Demo Owner", 5 * 3600 },
        { "Stock count posted", "Inventory", nullptr, 26 * 3600 },
        { "Role permissions changed", "settings", "Demo Owner", 3 * 86400 },
        { "password_reset", "security", "Demo Owner", 10 * 86400 } } };
    Rows& audit = t.ensure("audit_log");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        audit.push_back(Json { { "id", "demo-audit-" + std::to_string(i + 1) }, { "action", e.action },
            { "category", e.category }, { "user_name", e.user ? Json(e.user) : Json(nullptr) },
            { "created_at", demoAdminAgo(e.ago) }, { "tenant_id", "demo" } });
    }
}

} // namespace

} // namespace app

// The device columns are set only if registered_devices already has its rows when this step runs.
QUILLORA_DEMO_SEEDER(65_admin, [](app::DemoTables& t) { app::demoAdminSeed(t); })
// A device added by hand is active and registered now, as the database defaults say.
QUILLORA_DEMO_INSERT_DEFAULTS(registered_devices, [](app::Json& row) {
    // Null counts as missing, but an explicit false is kept, so a device can be added inactive.
    if (!row.contains("is_active") || row["is_active"].is_null())
        row["is_active"] = true;
    // This takes the current instant, unlike the seeded devices, whose registration is 40 days
    // before the day's opening.
    if (!row.contains("registered_at") || row["registered_at"].is_null())
        row["registered_at"] = app::DemoStore::_isoUtc(platform::clock().nowUtc());
})
