// The demo group's branch contacts and management on duty: the outlets' phone numbers
// (one of each missing somewhere, one written with spaces), `branch_team` answering
// each branch's managers and chefs with whether they clocked in today, and the
// database default of a new job opening's status.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include <array>

namespace app {

namespace {

struct DemoBranchPhones {
    const char* phone;
    const char* managerPhone;
};

// Downtown, Marina, City Walk.
const std::array<DemoBranchPhones, 3> kDemoBranchPhones { { { "02 2735 1100", "0100 123 4567" },
    { "03 486 2200", nullptr }, { nullptr, "0111 765 4321" } } };

Json demoBranchDetailValue(const char* v)
{
    return v ? Json(v) : Json(nullptr);
}

void demoBranchDetailSeed(DemoTables& t)
{
    for (Json& b : t.ensure("branches")) {
        const QString id = rowText(b, "id");
        b["phone"] = nullptr;
        b["manager_phone"] = nullptr;
        for (int i = 0; i < kDemoOutlets; ++i) {
            if (id != QString::fromLatin1(demoOutletId(i)))
                continue;
            b["phone"] = demoBranchDetailValue(kDemoBranchPhones[std::size_t(i)].phone);
            b["manager_phone"] = demoBranchDetailValue(kDemoBranchPhones[std::size_t(i)].managerPhone);
        }
    }
}

// Management counts the branch's active managers, supervisors and chefs; present means
// clocked in on today's business date.
bool demoBranchTeamRole(const QString& role)
{
    return role.contains(QLatin1String("manager"), Qt::CaseInsensitive)
        || role.contains(QLatin1String("supervisor"), Qt::CaseInsensitive)
        || role.contains(QLatin1String("chef"), Qt::CaseInsensitive);
}

Json demoBranchTeam(const Json& params)
{
    const DemoTables& t = DemoStore::tables();
    const QString branch = rowText(params, "p_branch");
    const QString today = cairoBusinessToday();
    Json out = Json::array();
    for (const Json& e : t.rows("employees")) {
        const Json& active = rowField(e, "is_active");
        if (rowText(e, "branch_id") != branch || (active.is_boolean() && !active.get<bool>())
            || !demoBranchTeamRole(rowText(e, "role")))
            continue;
        bool present = false;
        for (const Json& a : t.rows("attendance"))
            present = present
                || (rowText(a, "employee_id") == rowText(e, "id") && rowText(a, "date") == today
                    && !rowField(a, "clock_in").is_null());
        out.push_back(Json { { "id", rowField(e, "id") }, { "name", rowField(e, "name") },
            { "role", rowField(e, "role") }, { "phone", rowField(e, "phone") }, { "present", present } });
    }
    return out;
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(62_branch_detail, [](app::DemoTables& t) { app::demoBranchDetailSeed(t); })
QUILLORA_DEMO_RPC(branch_team, [](const app::Json& params) { return app::demoBranchTeam(params); })
// An opening posted without a status is open, as the backend's column default has it.
QUILLORA_DEMO_INSERT_DEFAULTS(job_openings, [](app::Json& row) {
    if (!row.contains("status"))
        row["status"] = "active";
})
