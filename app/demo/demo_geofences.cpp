// The demo group's job openings and branch circles: Downtown and Marina have theirs, City Walk and the
// central kitchen none; the map-service fill gives every branch with a location a
// circle of 150 m around its known position.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDateTime>

#include <array>

namespace app {

namespace {

// Seeds job openings and the first two branch circles, and answers the function call that adds
// circles for the branches still lacking one. The seeder and the fill write to the same
// outlets_coords table and take positions from one array indexed by outlet number. The fill goes
// by the branch ids already in the table, so it leaves seeded circles as they are, and a repeated
// call adds nothing.
struct DemoFencePlace {
    double lat;
    double lng;
};

// Indexed by outlet number without a bounds check, so it needs an entry for every outlet below
// kDemoOutlets, in the same order as demoOutletId.
const std::array<DemoFencePlace, 3> kDemoFencePlaces { { { 30.0444, 31.2357 }, { 30.0626, 31.2497 },
    { 30.0131, 31.4089 } } };

// Four job openings of the group: three open, one filled.
void demoOpeningsSeed(DemoTables& t)
{
    Rows& openings = t.ensure("job_openings");
    struct Opening {
        const char* title;
        int outlet;
        bool urgent;
        const char* status;
        const char* type;
        int applicants;
        int daysAgo;
    };
    const std::array<Opening, 4> list { { { "Line Cook", 0, true, "active", "Full-time", 7, 2 },
        { "Barista", 2, false, "active", "Part-time", 12, 5 }, { "Host", 1, false, "active", nullptr, 3, 9 },
        { "Sous Chef", 0, false, "filled", "Full-time", 21, 30 } } };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Opening& o = list[i];
        // posted_at is cut from this UTC moment, its first ten characters being the date, so it
        // can differ from the local date around midnight.
        const QDateTime at = platform::clock().nowUtc().addDays(-o.daysAgo);
        openings.push_back(Json { { "id", "demo-opening-" + std::to_string(i + 1) }, { "tenant_id", "demo" },
            { "title", o.title }, { "branch_name", demoOutletName(o.outlet) },
            { "branch_id", demoOutletId(o.outlet) }, { "urgent", o.urgent }, { "status", o.status },
            { "type", o.type ? Json(o.type) : Json(nullptr) }, { "applicants", o.applicants },
            { "posted_at", at.toString(Qt::ISODate).left(10).toStdString() },
            { "created_at", DemoStore::_isoUtc(at) } });
    }
}

void demoGeofencesSeed(DemoTables& t)
{
    demoOpeningsSeed(t);
    Rows& fences = t.ensure("outlets_coords");
    // Only outlets 0 and 1 get a row, with 120 m and 200 m; the others are left for the fill to
    // find.
    for (int i = 0; i < 2; ++i)
        fences.push_back(Json { { "id", std::string("demo-fence-") + std::to_string(i + 1) },
            { "tenant_id", "demo" }, { "branch_id", demoOutletId(i) },
            { "latitude", kDemoFencePlaces[i].lat }, { "longitude", kDemoFencePlaces[i].lng },
            { "radius_m", i == 0 ? 120 : 200 }, { "updated_at", "2026-01-10T09:30:00.000" } });
}

// The request body is ignored. The answer counts the rows added by this call, so it is 0 once
// every outlet has a circle.
Json demoGeofenceFill(const Json&)
{
    DemoTables& t = DemoStore::tables();
    Rows& fences = t.ensure("outlets_coords");
    int filled = 0;
    for (int i = 0; i < kDemoOutlets; ++i) {
        const QString id = QString::fromLatin1(demoOutletId(i));
        bool known = false;
        // The scan ends before the push_back below, which may reallocate the rows and would
        // invalidate a running iteration.
        for (const Json& f : fences)
            known = known || rowText(f, "branch_id") == id;
        // An existing row wins whatever its radius, so outlet 0 keeps its 120 m instead of getting
        // 150 m.
        if (known)
            continue;
        fences.push_back(Json { { "id", DemoStore::newId() }, { "tenant_id", "demo" },
            { "branch_id", demoOutletId(i) }, { "latitude", kDemoFencePlaces[std::size_t(i)].lat },
            { "longitude", kDemoFencePlaces[std::size_t(i)].lng }, { "radius_m", 150 },
            { "updated_at", nullptr } });
        ++filled;
    }
    return Json { { "filled", filled } };
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(61_geofences, [](app::DemoTables& t) { app::demoGeofencesSeed(t); })
QUILLORA_DEMO_FUNCTION(geofence_from_google, "geofence-from-google",
    [](const app::Json& body) { return app::demoGeofenceFill(body); })
