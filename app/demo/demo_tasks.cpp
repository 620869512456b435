// The demo group's checklists: the two brands as rows, four checklists with their steps,
// a few filed task reports with their step results, and the phone-code function of the
// task report (any code of four to six digits verifies in the demo).

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_language.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDateTime>
#include <QRegularExpression>

#include <array>

namespace app {

namespace {

constexpr const char* kDemoTasksTenant = "demo";

// A list's name and its steps' titles are seeded in English; their Arabic (the "_ar"
// columns, and the texts themselves when the demo is entered in Arabic) are the
// sample-text rows of the translation data.
struct DemoTaskList {
    const char* id;
    const char* name;
    bool arabicName;
    int brand; // -1: every brand
    const char* frequency;
    bool active;
    std::array<const char*, 5> steps;
};

const std::array<DemoTaskList, 4> kDemoTaskLists { {
    { "demo-list-open", "Opening checklist", true, -1, "daily", true,
        { "Unlock and switch on lights", "Check fridge temperatures", "Clean and set the tables",
            "Count the opening float", "Brief the shift team" } },
    { "demo-list-close", "Closing checklist", true, -1, "daily", true,
        { "Cash up and lock the safe", "Switch off grills and fryers", "Take out the rubbish",
            "Mop the kitchen floor", "Set the alarm" } },
    { "demo-list-deep", "Weekly deep clean", true, 0, "weekly", true,
        { "Degrease the hood filters", "Descale the coffee machine", "Clean behind the cooking line",
            "Empty and wash the cold room", nullptr } },
    // A list without an Arabic name of its own.
    { "demo-list-audit", "Monthly safety audit", false, 1, "monthly", false,
        { "Check fire extinguisher dates", "Test the emergency lights", "First-aid box stocked", nullptr,
            nullptr } },
} };

std::string demoTasksBrandId(int i)
{
    return i == 0 ? "demo-brand-azure" : "demo-brand-coast";
}

std::string demoTasksIso(qint64 secsAgo)
{
    return platform::clock().nowUtc().addSecs(-secsAgo).toString(Qt::ISODateWithMs).toStdString();
}

void demoTasksSeed(DemoTables& t)
{
    Rows& brands = t.ensure("brands");
    if (brands.empty()) {
        brands.push_back(Json {
            { "id", demoTasksBrandId(0) }, { "name", "Azure Bistro" }, { "tenant_id", kDemoTasksTenant } });
        brands.push_back(Json {
            { "id", demoTasksBrandId(1) }, { "name", "Coast Café" }, { "tenant_id", kDemoTasksTenant } });
    }
    // Downtown and Marina trade as Azure Bistro, City Walk as Coast Café.
    for (Json& b : t.ensure("branches")) {
        if (!rowField(b, "brand_id").is_null() || rowFlag(b, "is_back_office"))
            continue;
        b["brand_id"] = demoTasksBrandId(rowText(b, "id") == QString::fromLatin1(demoOutletId(2)) ? 1 : 0);
    }

    Rows& lists = t.ensure("task_lists");
    Rows& items = t.ensure("task_list_items");
    for (const DemoTaskList& l : kDemoTaskLists) {
        lists.push_back(Json { { "id", l.id }, { "tenant_id", kDemoTasksTenant }, { "name", l.name },
            { "name_ar", l.arabicName ? Json(demoTextIn(l.name, true)) : Json(nullptr) },
            { "brand_id", l.brand < 0 ? Json(nullptr) : Json(demoTasksBrandId(l.brand)) },
            { "frequency", l.frequency }, { "active", l.active } });
        int sort = 0;
        for (const char* title : l.steps) {
            if (!title)
                continue;
            ++sort;
            items.push_back(Json { { "id", std::string(l.id) + "-" + std::to_string(sort) },
                { "tenant_id", kDemoTasksTenant }, { "list_id", l.id }, { "title", title },
                { "title_ar", demoTextIn(title, true) }, { "sort", sort } });
        }
    }

    // Filed reports of the last days: opening and closing at each outlet, by the
    // outlet's first member of staff.
    Rows& reports = t.ensure("task_reports");
    Rows& results = t.ensure("task_report_items");
    const std::array<double, 3> lat { 30.0444, 30.0626, 30.0131 };
    const std::array<double, 3> lng { 31.2357, 31.2497, 31.4089 };
    int n = 0;
    for (int day = 0; day < 3; ++day) {
        for (int outlet = 0; outlet < kDemoOutlets; ++outlet) {
            for (int which = 0; which < 2; ++which) {
                const DemoTaskList& l = kDemoTaskLists[which];
                const std::string id = "demo-report-" + std::to_string(++n);
                const int missed = (day + outlet + which) % 3 == 0 ? 1 : 0;
                const qint64 ago = qint64(day) * 86400 + (which == 0 ? 14 : 2) * 3600 + outlet * 600;
                reports.push_back(Json { { "id", id }, { "tenant_id", kDemoTasksTenant }, { "list_id", l.id },
                    { "branch_id", demoOutletId(outlet) },
                    { "brand_id", demoTasksBrandId(outlet == 2 ? 1 : 0) },
                    { "employee_id", demoStaffId(outlet * kDemoStaffPerOutlet + 1) },
                    { "status", "submitted" }, { "items_total", 5 }, { "items_done", 5 - missed },
                    { "gps_lat", lat[outlet] }, { "gps_lng", lng[outlet] }, { "gps_ok", true },
                    { "otp_verified", true }, { "selfie_url", nullptr }, { "outlet_url", nullptr },
                    { "created_at", demoTasksIso(ago) } });
                for (int s = 1; s <= 5; ++s)
                    results.push_back(
                        Json { { "id", id + "-" + std::to_string(s) }, { "tenant_id", kDemoTasksTenant },
                            { "report_id", id }, { "item_id", std::string(l.id) + "-" + std::to_string(s) },
                            { "title", l.steps[s - 1] }, { "done", !(missed && s == 4) },
                            { "note", nullptr } });
            }
        }
    }
}

// The phone-code function: "send" answers that a code went out; "verify" answers ok for
// a code of four to six digits.
Json demoTaskOtp(const Json& body)
{
    const QString action = rowText(body, "action");
    if (action == QStringLiteral("send"))
        return Json { { "sent", true } };
    if (action == QStringLiteral("verify")) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
        return Json { { "ok", digits.match(rowText(body, "code")).hasMatch() } };
    }
    return Json { { "error", "Unknown action" } };
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(60_tasks, [](app::DemoTables& t) { app::demoTasksSeed(t); })
QUILLORA_DEMO_FUNCTION(task_otp, "task-otp", [](const app::Json& body) { return app::demoTaskOtp(body); })
