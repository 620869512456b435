// The demo group's assets: registered equipment with sticker codes, per-asset
// maintenance tasks (one past due), a few service logs, preventive schedules (one
// overdue, one paused), and the maintenance copilot's short answer, which reads the
// figures from the data block the screen sends.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <QRegularExpression>

#include <array>

namespace app {

namespace {

// Fills the demo tables for equipment, maintenance tasks, service logs, preventive schedules and
// parts, and answers the maintenance copilot from figures found in the chat text. The seeder
// writes the assets first, and the later tables point back to them by position in one shared
// constant array. Dates are day offsets from the platform clock's current local date, so what is
// overdue or upcoming stays so whenever the demo starts. The copilot answer does not read these
// tables: it searches the last message for labelled numbers and puts them into a fixed sentence.
constexpr const char* kDemoEqTenant = "demo";

// One row of the asset table. The pointers refer to string literals, so they stay valid for the
// whole run, and an empty string stands for a model or serial that is not recorded.
struct DemoEqAsset {
    const char* id;
    const char* name;
    const char* nameAr;
    const char* model;
    const char* serial;
    const char* category;
    // Index handed to demoOutletId, not an id in itself.
    int outlet;
    int brand; // 0 azure, 1 coast
    const char* status;
};

// Tasks, logs and schedules below refer to these rows by array position, so add new assets at the
// end. Inserting one at the front would move "Descale boiler" from the espresso machine at 1 to
// the fridge.
const std::array<DemoEqAsset, 7> kDemoEqAssets { {
    { "5b1f0c3e9a7d4e21b8c6a0f2d4e6b801", "Walk-in Fridge", "غرفة التبريد", "Polar CR-300", "PL-88213",
        "Kitchen Equipment", 1, 0, "Needs Service" },
    { "5b1f0c3e9a7d4e21b8c6a0f2d4e6b802", "Espresso Machine", "ماكينة الإسبريسو", "La Spaziale S5",
        "LS5-20931", "Kitchen Equipment", 2, 1, "Operational" },
    { "5b1f0c3e9a7d4e21b8c6a0f2d4e6b803", "Dining Room AC", "تكييف الصالة", "Carrier 42QHC", "", "AC/HVAC", 0,
        0, "Operational" },
    { "5b1f0c3e9a7d4e21b8c6a0f2d4e6b804", "Combi Oven", "فرن كومبي", "Rational iCombi 6-1/1", "RC-556120",
        "Kitchen Equipment", 0, 0, "Under Repair" },
    { "5b1f0c3e9a7d4e21b8c6a0f2d4e6b805", "POS Terminal 1", "نقطة البيع 1", "", "POS-0041", "IT/POS", 1, 0,
        "Operational" },
    { "5b1f0c3e9a7d4e21b8c6a0f2d4e6b806", "Grease Trap", "مصيدة الدهون", "", "", "Plumbing", 2, 1,
        "Operational" },
    { "5b1f0c3e9a7d4e21b8c6a0f2d4e6b807", "Delivery Scooter", "سكوتر التوصيل", "Honda PCX 160", "JH2KF-77810",
        "Vehicles", 1, 1, "Operational" },
} };

// Gives a date without a time, in ISO form; a negative offset lies in the past, 0 is today.
std::string demoEqDay(int offset)
{
    return platform::clock().nowLocal().date().addDays(offset).toString(Qt::ISODate).toStdString();
}

std::string demoEqBrand(int i)
{
    return i == 0 ? "demo-brand-azure" : "demo-brand-coast";
}

// The figure after `label` in the data block, or empty.
QString demoEqFigure(const QString& data, const QString& label)
{
    // The label is escaped so that its characters match literally. Spaces after it are optional,
    // and the number may have a decimal part: "Total assets: 7" gives "7". The first occurrence of
    // the label with a number behind it wins.
    const QRegularExpression re(
        QRegularExpression::escape(label) + QStringLiteral("\\s*([0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch m = re.match(data);
    // An empty result means the figure was not found, which the caller can tell apart from a real
    // "0".
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The copilot's demo answer: a short reply naming the snapshot's own figures.
Json demoMaintenanceCopilotAnswer(const Json& body)
{
    // Stays empty when messages is missing, not an array or has no entries; no figure is then
    // found and the reply is the "not loaded yet" text.
    QString last;
    const Json& messages = rowField(body, "messages");
    if (messages.is_array() && !messages.empty())
        last = rowText(messages.back(), "content");
    const QString open = demoEqFigure(last, QStringLiteral("Open work orders:"));
    const QString overdue = demoEqFigure(last, QStringLiteral("Overdue PM tasks:"));
    const QString spend = demoEqFigure(last, QStringLiteral("Parts spend this month: EGP"));
    const QString assets = demoEqFigure(last, QStringLiteral("Total assets:"));
    // The open work order count decides whether the data block is there at all. The other three
    // figures are optional and fall back to 0 in the sentence.
    if (open.isEmpty())
        return Json { { "text",
            "This is the demo copilot: the maintenance data has not loaded yet, so ask again in a "
            "moment." } };
    // The placeholders are filled in the order of the arg list: open, overdue, assets, spend. A
    // changed sentence must keep that numbering.
    const QString reply
        = QStringLiteral("Demo copilot: you have %1 open work orders and %2 overdue PM tasks across %3 "
                         "assets; parts spend this month is EGP %4. Start with the overdue PM tasks, "
                         "then the high-priority work orders.")
              .arg(open, overdue.isEmpty() ? QStringLiteral("0") : overdue,
                  assets.isEmpty() ? QStringLiteral("0") : assets,
                  spend.isEmpty() ? QStringLiteral("0") : spend);
    return Json { { "text", reply.toStdString() } };
}

QUILLORA_DEMO_SEEDER(70_equipment, [](DemoTables& t) {
    Rows& equipment = t.ensure("equipment");
    // Base for the sticker numbers. It grows by 7919 before each use, so the first code ends in
    // 1765000007919 and every asset gets a different code that is the same on each run.
    qint64 stamp = 1765000000000;
    for (const DemoEqAsset& a : kDemoEqAssets)
        equipment.push_back(Json { { "id", a.id }, { "tenant_id", kDemoEqTenant }, { "name", a.name },
            { "name_ar", a.nameAr }, { "model", a.model }, { "serial_no", a.serial },
            { "category", a.category }, { "branch_id", demoOutletId(a.outlet) },
            { "brand_id", demoEqBrand(a.brand) }, { "status", a.status },
            { "qr_code", "QUILLORA-EQ-" + std::to_string(stamp += 7919) } });

    Rows& tasks = t.ensure("equipment_pm_schedules");
    struct Task {
        const char* id;
        int asset;
        const char* name;
        int interval;
        // Real offsets must be 0 or less, since any positive value is stored as null.
        int lastDone; // days from today, or 1 for none
        int nextDue; // days from today, or 9999 for none
    };
    // Where both dates are set, the next due offset equals the last done offset plus the interval:
    // -32 + 30 = -2 puts the condenser coils two days overdue. Nothing computes this, so change
    // the three numbers together.
    const std::array<Task, 6> taskSeeds { {
        { "demo-eqpm-1", 0, "Clean condenser coils", 30, -32, -2 },
        { "demo-eqpm-2", 0, "Check door gaskets", 90, -85, 5 },
        { "demo-eqpm-3", 1, "Descale boiler", 30, -10, 20 },
        { "demo-eqpm-4", 2, "Clean filters", 30, -25, 5 },
        { "demo-eqpm-5", 3, "Full service", 180, 1, 9999 },
        { "demo-eqpm-6", 6, "Change oil", 90, -40, 50 },
    } };
    for (const Task& s : taskSeeds)
        tasks.push_back(Json { { "id", s.id }, { "tenant_id", kDemoEqTenant },
            { "equipment_id", kDemoEqAssets[s.asset].id }, { "task_name", s.name },
            { "interval_days", s.interval },
            { "last_done_at", s.lastDone > 0 ? Json(nullptr) : Json(demoEqDay(s.lastDone)) },
            { "next_due_at", s.nextDue == 9999 ? Json(nullptr) : Json(demoEqDay(s.nextDue)) } });

    // The first two logs repeat the last done offsets of their tasks, -32 and -10, so history and
    // schedule agree. The third has no schedule_id because it records a repair outside any task.
    Rows& logs = t.ensure("equipment_service_logs");
    logs.push_back(Json { { "id", "demo-eqlog-1" }, { "tenant_id", kDemoEqTenant },
        { "equipment_id", kDemoEqAssets[0].id }, { "schedule_id", "demo-eqpm-1" },
        { "task_name", "Clean condenser coils" }, { "done_at", demoEqDay(-32) },
        { "done_by_name", "Karim (Frost Tech)" }, { "notes", "Coils heavily clogged; cleaned and tested" } });
    logs.push_back(Json { { "id", "demo-eqlog-2" }, { "tenant_id", kDemoEqTenant },
        { "equipment_id", kDemoEqAssets[1].id }, { "schedule_id", "demo-eqpm-3" },
        { "task_name", "Descale boiler" }, { "done_at", demoEqDay(-10) }, { "done_by_name", "" },
        { "notes", "" } });
    logs.push_back(Json { { "id", "demo-eqlog-3" }, { "tenant_id", kDemoEqTenant },
        { "equipment_id", kDemoEqAssets[3].id }, { "task_name", "Replaced door seal" },
        { "done_at", demoEqDay(-3) }, { "done_by_name", "Omar" }, { "notes", "Waiting on fan motor" } });

    Rows& schedules = t.ensure("preventive_schedules");
    struct Pm {
        const char* id;
        const char* name;
        int asset; // -1: general
        int outlet; // -1: none
        int frequency;
        int nextDue;
        const char* priority;
        bool active;
        // Unused slots hold nullptr and are skipped when the checklist is built.
        std::array<const char*, 3> steps;
    };
    const std::array<Pm, 5> pmSeeds { {
        { "demo-pm-1", "Hood and duct degreasing", -1, 0, 90, -3, "high", true,
            { "Switch off extraction", "Degrease filters", "Inspect ducts" } },
        { "demo-pm-2", "AC filter cleaning", 2, 0, 30, 5, "normal", true,
            { "Remove filters", "Wash and dry", nullptr } },
        { "demo-pm-3", "Fridge temperature calibration", 0, 1, 60, 40, "critical", true,
            { nullptr, nullptr, nullptr } },
        { "demo-pm-4", "Scooter tyre check", 6, 1, 14, 12, "low", true, { "Pressure", nullptr, nullptr } },
        { "demo-pm-5", "Grease trap pump-out", 5, 2, 30, -20, "normal", false,
            { nullptr, nullptr, nullptr } },
    } };
    // The last done date is derived from the due date: due at -3 with a frequency of 90 gives -93.
    // Keep the due offset no larger than the frequency, or the last service would fall in the
    // future.
    for (const Pm& p : pmSeeds) {
        // Starts as an array so that a schedule without steps stores an empty list, not null.
        Json steps = Json::array();
        for (const char* s : p.steps)
            if (s)
                steps.push_back(Json { { "text", s }, { "done", false } });
        schedules.push_back(Json { { "id", p.id }, { "tenant_id", kDemoEqTenant }, { "task_name", p.name },
            { "description", "" },
            { "equipment_id", p.asset < 0 ? Json(nullptr) : Json(kDemoEqAssets[p.asset].id) },
            { "branch_id", p.outlet < 0 ? Json(nullptr) : Json(demoOutletId(p.outlet)) },
            { "frequency_days", p.frequency }, { "last_done", demoEqDay(p.nextDue - p.frequency) },
            { "next_due", demoEqDay(p.nextDue) }, { "priority", p.priority }, { "require_photos", false },
            { "safety_instructions", "" }, { "checklist", steps }, { "is_active", p.active } });
    }

    Rows& parts = t.ensure("maintenance_parts");
    // Sample parts go in only when no earlier step has filled the table. Their creation date is
    // today, which places them in the current month.
    if (parts.empty()) {
        const std::string today = demoEqDay(0) + "T09:00:00Z";
        parts.push_back(
            Json { { "id", "demo-eqpart-1" }, { "tenant_id", kDemoEqTenant }, { "part_name", "Fan motor" },
                { "qty", 1 }, { "unit_cost", 1850 }, { "total_cost", nullptr }, { "created_at", today } });
        parts.push_back(
            Json { { "id", "demo-eqpart-2" }, { "tenant_id", kDemoEqTenant }, { "part_name", "Door gasket" },
                { "qty", 2 }, { "unit_cost", 240 }, { "total_cost", 480 }, { "created_at", today } });
    }
    // These two tables are requested but get no rows here.
    t.ensure("ai_conversations");
    t.ensure("ai_messages");
})

} // namespace app
