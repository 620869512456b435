// The demo's dining floors and the branch PCs' live table feeds.
//
// Each outlet has rooms and tables laid out on the 2250 × 1000 floor; a few tables of
// City Walk carry no position and take the default grid. Downtown's branch PC pushes a
// fresh heartbeat and its busy tables; Marina's PC went quiet twenty-five minutes ago,
// so its map falls back to the point-of-sale checks; City Walk and the central kitchen
// have no PC agent. The feed rows are computed from the clock at every read, so they
// stay fresh (or stale) however long the demo runs. No branch has a floor photo until
// one is uploaded: the painted wooden floor shows.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <string>

namespace app {

namespace {

struct DemoFloorTable {
    int outlet;
    int no;
    const char* label; // "" for none
    const char* shape;
    int covers;
    double x, y; // -1: no position
    const char* zone;
    const char* status;
    double bill;
    int rotation;
};

constexpr std::array<DemoFloorTable, 26> kDemoFloorTables { {
    // Azure Bistro Downtown: main hall, terrace and a VIP room.
    { 0, 1, "", "rect", 4, 0.12, 0.22, "Main Hall", "available", 0, 0 },
    { 0, 2, "", "rect", 4, 0.26, 0.22, "Main Hall", "available", 0, 0 },
    { 0, 3, "", "round", 4, 0.12, 0.52, "Main Hall", "reserved", 0, 0 },
    { 0, 4, "", "round", 6, 0.26, 0.52, "Main Hall", "available", 0, 0 },
    { 0, 5, "", "square", 4, 0.12, 0.80, "Main Hall", "cleaning", 0, 0 },
    { 0, 6, "", "square", 5, 0.26, 0.80, "Main Hall", "available", 0, 45 },
    { 0, 8, "", "rect", 8, 0.48, 0.25, "Terrace", "available", 0, 0 },
    { 0, 12, "", "round", 3, 0.48, 0.58, "Terrace", "available", 0, 0 },
    { 0, 14, "", "rect", 2, 0.60, 0.58, "Terrace", "occupied", 0, 0 },
    { 0, 18, "", "rect", 6, 0.58, 0.84, "Terrace", "available", 0, 0 },
    { 0, 20, "VIP", "round", 8, 0.83, 0.30, "VIP Room", "reserved", 0, 0 },
    { 0, 21, "Bar", "bar", 10, 0.83, 0.72, "VIP Room", "available", 0, 0 },
    // Azure Bistro Marina.
    { 1, 1, "", "rect", 4, 0.15, 0.25, "Sea View", "available", 0, 0 },
    { 1, 2, "", "round", 4, 0.30, 0.25, "Sea View", "available", 0, 0 },
    { 1, 7, "", "round", 5, 0.45, 0.25, "Sea View", "available", 0, 0 },
    { 1, 9, "", "square", 4, 0.15, 0.65, "Sea View", "reserved", 0, 0 },
    { 1, 11, "", "rect", 2, 0.30, 0.65, "Sea View", "available", 0, 0 },
    { 1, 15, "Booth 15", "rect", 6, 0.45, 0.65, "Sea View", "available", 0, 0 },
    { 1, 16, "", "bar", 6, 0.75, 0.45, "Lounge", "cleaning", 0, 0 },
    // Coast Café City Walk: half of its tables were never placed.
    { 2, 3, "", "round", 2, 0.20, 0.30, "Café", "available", 0, 0 },
    { 2, 5, "", "round", 2, 0.35, 0.30, "Café", "available", 0, 0 },
    { 2, 9, "", "square", 4, 0.20, 0.70, "Café", "occupied", 385, 0 },
    { 2, 10, "", "rect", 4, -1, -1, "Café", "available", 0, 0 },
    { 2, 21, "", "rect", 6, -1, -1, "Garden", "reserved", 0, 0 },
    { 2, 22, "", "round", 4, -1, -1, "Garden", "available", 0, 0 },
    { 2, 23, "", "square", 4, -1, -1, "Garden", "available", 0, 0 },
} };

struct DemoFloorRoom {
    int outlet;
    const char* name;
    double x, y, w, h;
};

constexpr std::array<DemoFloorRoom, 6> kDemoFloorRooms { {
    { 0, "Main Hall", 0.04, 0.06, 0.30, 0.88 },
    { 0, "Terrace", 0.38, 0.06, 0.30, 0.88 },
    { 0, "VIP Room", 0.72, 0.06, 0.24, 0.88 },
    { 1, "Sea View", 0.06, 0.08, 0.50, 0.80 },
    { 1, "Lounge", 0.64, 0.12, 0.24, 0.66 },
    { 2, "Garden", 0.60, 0.10, 0.34, 0.60 },
} };

std::string demoFloorId(int kind, int n)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "f1000000-0000-4000-8%03d-%012d", kind, n);
    return buf;
}

std::string demoFloorUtc(const QDateTime& at)
{
    return platform::toUtf8(at.toUTC().toString(Qt::ISODate));
}

void demoFloorSeed(DemoTables& t)
{
    std::string tenant;
    for (Json& b : t.ensure("branches")) {
        if (tenant.empty())
            tenant = platform::toUtf8(rowText(b, "tenant_id"));
        if (!b.contains("floorplan_url"))
            b["floorplan_url"] = nullptr;
    }
    Rows& tables = t.ensure("table_maps");
    int n = 0;
    for (const DemoFloorTable& d : kDemoFloorTables) {
        ++n;
        Json row { { "id", demoFloorId(1, n) }, { "tenant_id", tenant },
            { "branch_id", demoOutletId(d.outlet) }, { "table_no", d.no },
            { "label", *d.label ? Json(d.label) : Json(nullptr) }, { "status", d.status }, { "bill", d.bill },
            { "covers", d.covers }, { "shape", d.shape }, { "zone", d.zone }, { "rotation", d.rotation },
            { "pos_x", nullptr }, { "pos_y", nullptr }, { "opened_at", nullptr }, { "updated_at", nullptr } };
        if (d.x >= 0) {
            row["pos_x"] = d.x;
            row["pos_y"] = d.y;
        }
        tables.push_back(std::move(row));
    }
    Rows& rooms = t.ensure("floor_rooms");
    n = 0;
    for (const DemoFloorRoom& r : kDemoFloorRooms) {
        ++n;
        rooms.push_back(Json { { "id", demoFloorId(2, n) }, { "tenant_id", tenant },
            { "branch_id", demoOutletId(r.outlet) }, { "name", r.name }, { "x", r.x }, { "y", r.y },
            { "w", r.w }, { "h", r.h } });
    }
    // Today's manual seatings (the device's date): tables 1, 2 and 4 of Downtown were
    // seated by hand, table 2 twice.
    Rows& turns = t.ensure("table_turns");
    const std::string today = platform::toUtf8(
        platform::clock().nowUtc().toTimeZone(platform::clock().localZone()).date().toString(Qt::ISODate));
    const std::array<int, 4> seated { 1, 2, 2, 4 };
    n = 0;
    for (const int idx : seated) {
        ++n;
        turns.push_back(Json { { "id", demoFloorId(3, n) }, { "tenant_id", tenant },
            { "branch_id", demoOutletId(0) }, { "table_map_id", demoFloorId(1, idx) },
            { "table_no", idx == 4 ? 4 : idx }, { "date", today } });
    }
}

// One heartbeat row per branch with an agent: Downtown fresh, Marina stale.
Rows demoFloorBeats()
{
    const QDateTime now = platform::clock().nowUtc();
    return { Json { { "branch_id", demoOutletId(0) }, { "updated_at", demoFloorUtc(now.addSecs(-40)) } },
        Json { { "branch_id", demoOutletId(1) }, { "updated_at", demoFloorUtc(now.addSecs(-25 * 60)) } } };
}

// Downtown's busy tables. The agent writes the Cairo wall clock with a UTC marker.
Rows demoFloorLiveTables()
{
    const QDateTime now = platform::clock().nowUtc();
    const QDateTime cairo = now.addSecs(3 * 3600);
    auto wall = [&cairo](int minsAgo) {
        QDateTime w = cairo.addSecs(-60LL * minsAgo);
        w.setTimeZone(QTimeZone::utc());
        return platform::toUtf8(w.toString(Qt::ISODate));
    };
    const std::string fresh = demoFloorUtc(now.addSecs(-30));
    return {
        Json { { "branch_id", demoOutletId(0) }, { "table_no", "T12" }, { "opened_at", wall(18) },
            { "covers", 3 }, { "waiter", "103" },
            { "items", "2× Azure Burger, 1× Caesar Salad, 3× Lemon Mint" }, { "total", 745.5 },
            { "updated_at", fresh } },
        Json { { "branch_id", demoOutletId(0) }, { "table_no", "4" }, { "opened_at", wall(52) },
            { "covers", 5 }, { "waiter", "Mona Adel" },
            { "items", "Grilled Sea Bass, Truffle Pasta, 2× Sparkling Water" }, { "total", 1234.6 },
            { "updated_at", fresh } },
        Json { { "branch_id", demoOutletId(0) }, { "table_no", "vip" }, { "opened_at", wall(95) },
            { "covers", 8 }, { "waiter", "104" }, { "items", "" }, { "total", 0 }, { "updated_at", fresh } },
        // Left behind when the agent stopped seeing the table: too old to count.
        Json { { "branch_id", demoOutletId(0) }, { "table_no", "8" }, { "opened_at", wall(70) },
            { "covers", 6 }, { "waiter", "105" }, { "items", "Mixed Grill Platter" }, { "total", 980 },
            { "updated_at", demoFloorUtc(now.addSecs(-5 * 60)) } },
    };
}

} // namespace

QUILLORA_DEMO_SEEDER(60_floor, demoFloorSeed)
QUILLORA_DEMO_VIEW(live_table_feed, demoFloorBeats)
QUILLORA_DEMO_VIEW(live_tables, demoFloorLiveTables)

} // namespace app
