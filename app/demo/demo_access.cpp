// The demo company's access tables. The roles carry the matrices the View-As preview
// already reads, so the roles screen and a preview agree; each member gets the role of
// their membership text and a profile name; a few join requests wait, one of them past
// its 30 days; and record edits wait for approval beside a decided one of each kind.
//
// The "decide" action of `access-request` records the decision the way the backend
// does: only an open request is decided, a role is needed to approve (and a branch for
// the branch-bound roles), a reason of three letters or more to reject.

#include "app/demo/demo_access.h"

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <array>

namespace app {

namespace {

constexpr const char* kDemoAccessTenant = "demo";

struct DemoAccessRole {
    const char* key;
    const char* nameEn;
    const char* nameAr;
};
// The size is written out, so it has to match the rows below: a missing row would leave null
// pointers that `demoAccessRoleId` cannot turn into a string. Keys are read as Latin-1 and must
// stay plain ASCII.
constexpr std::array<DemoAccessRole, 12> kDemoAccessRoles { {
    { "owner", "Owner", "المالك" },
    { "gm", "General Manager", "المدير العام" },
    { "om", "Operations Manager", "مدير العمليات" },
    { "branch_manager", "Branch Manager", "مدير الفرع" },
    { "branch_supervisor", "Branch Supervisor", "مشرف الفرع" },
    { "head_kitchen", "Head Kitchen", "رئيس المطبخ" },
    { "head_bar", "Head Bar", "رئيس البار" },
    { "hr", "HR", "الموارد البشرية" },
    { "finance", "Finance", "المالية" },
    { "master_kitchen", "Master Kitchen", "المطبخ المركزي" },
    { "maintenance_supervisor", "Maintenance Supervisor", "مشرف الصيانة" },
    { "it", "IT", "تقنية المعلومات" },
} };

// Ages are taken back from the platform clock, so the seeded rows keep their distance from today
// whenever the demo starts. The text is UTC with milliseconds, the form `demoAccessDecide` parses.
std::string demoAccessIso(qint64 secsAgo)
{
    return platform::toUtf8(platform::clock().nowUtc().toUTC().addSecs(-secsAgo).toString(Qt::ISODateWithMs));
}

// Role ids are derived from the key, "hr" giving "role-hr", so other seeders can point at a role
// without looking it up. A key that is not in `kDemoAccessRoles` gives an id no seeded role has.
std::string demoAccessRoleId(const std::string& key)
{
    return "role-" + key;
}

void demoAccessSeedRoles(DemoTables& t)
{
    Rows& roles = t.ensure("roles");
    Rows& perms = t.ensure("role_permissions");
    for (const DemoAccessRole& r : kDemoAccessRoles) {
        roles.push_back(Json { { "id", demoAccessRoleId(r.key) }, { "key", r.key }, { "name_en", r.nameEn },
            { "name_ar", r.nameAr }, { "tenant_id", kDemoAccessTenant } });
        // Each matrix row is taken as a copy, completed with its role and tenant, and then moved
        // into the table.
        for (Json row : DemoStore::_previewRolePermissions(QString::fromLatin1(r.key))) {
            // Keyed by role and module: the table has no id of its own.
            row["role_id"] = demoAccessRoleId(r.key);
            row["tenant_id"] = kDemoAccessTenant;
            perms.push_back(std::move(row));
        }
    }
}

void demoAccessSeedMembers(DemoTables& t)
{
    // These rows must already exist: the loop changes the memberships in place and adds none. With
    // no members, neither profiles nor overrides are written.
    Rows& members = t.ensure("tenant_users");
    Rows& profiles = t.ensure("profiles");
    const Json users = DemoStore::_dashboardUsers();
    for (std::size_t i = 0; i < members.size(); ++i) {
        Json& m = members[i];
        // The first membership is the demo owner's own.
        const std::string key = i == 0 ? std::string("owner") : rowText(m, "role").toStdString();
        m["role_id"] = demoAccessRoleId(key);
        // Only the head of the kitchen gets a department; for the others the column is null.
        m["department"] = key == "head_kitchen" ? Json("kitchen") : Json();
        // Names are paired with members by position, so `_dashboardUsers` has to keep the order of
        // `tenant_users`. Members past the end of that list get no profile.
        if (i < users.size())
            profiles.push_back(Json {
                { "id", m["user_id"] }, { "name", users[i]["name"] }, { "tenant_id", kDemoAccessTenant } });
    }
    // One member with overrides on top of the role: the operations manager sees
    // finance figures but may not delete reports.
    if (members.size() > 1) {
        // The second membership is picked by position, whatever its role. Each of the two rows
        // sets a single flag and leaves the other three null rather than false, since false would
        // itself be a refusal.
        Rows& overrides = t.ensure("user_permission_overrides");
        overrides.push_back(Json { { "user_id", members[1]["user_id"] }, { "module", "finance" },
            { "can_view", true }, { "can_create", nullptr }, { "can_edit", nullptr },
            { "can_delete", nullptr }, { "tenant_id", kDemoAccessTenant } });
        overrides.push_back(Json { { "user_id", members[1]["user_id"] }, { "module", "reports" },
            { "can_view", nullptr }, { "can_create", nullptr }, { "can_edit", nullptr },
            { "can_delete", false }, { "tenant_id", kDemoAccessTenant } });
    }
}

void demoAccessSeedRequests(DemoTables& t)
{
    const Rows& employees = t.rows("employees");
    // The fourth employee serves as the match. With fewer than four, the id is null and the
    // request below falls back to a fixed name.
    const Json matched = employees.size() > 3 ? employees[3]["id"] : Json();
    const Json matchedName = employees.size() > 3 ? employees[3]["name"] : Json();
    Rows& requests = t.ensure("access_requests");
    // Builds a request with its decision fields null; the caller fills them in for decided ones. A
    // negative outlet stands for no branch and is stored as null.
    auto request
        = [&](const char* name, const char* email, const char* phone, int outlet, const char* position,
              const Json& code, const Json& employee, const char* status, qint64 ageSecs) {
              Json r { { "id", DemoStore::newId() }, { "full_name", name }, { "email", email },
                  { "phone", phone }, { "branch_id", outlet >= 0 ? Json(demoOutletId(outlet)) : Json() },
                  { "position", position }, { "employee_code", code }, { "matched_employee_id", employee },
                  { "status", status }, { "reason", nullptr }, { "role_id", nullptr },
                  { "approved_branch_id", nullptr }, { "created_at", demoAccessIso(ageSecs) },
                  { "decided_at", nullptr }, { "tenant_id", kDemoAccessTenant } };
              return r;
          };
    requests.push_back(request("Karim Adel", "karim.adel@example.com", "01012345678", 1, "Supervisor",
        nullptr, nullptr, "pending", 2 * 3600));
    // The string behind `c_str()` is a temporary that lives until this whole statement ends. The
    // lambda copies the text into the row before that; keeping the pointer in a variable first
    // would leave it dangling.
    requests.push_back(request(
        matchedName.is_string() ? matchedName.get<std::string>().c_str() : "Hana Youssef",
        "emp104@example.com", "01198765432", 0, "Branch manager", "EMP-104", matched, "pending", 26 * 3600));
    // A request with neither a branch nor a matched employee, although it does state an employee
    // code.
    requests.push_back(request("Omar Nabil", "omar.nabil@example.com", "01234567890", -1, "Other", "EMP-999",
        nullptr, "pending", 3 * 86400));
    Json approved = request("Laila Mansour", "laila@example.com", "01555555555", 2, "HR", nullptr, nullptr,
        "approved", 6 * 86400);
    // A decided request needs its decision fields set by hand here. It was created six days ago
    // and decided five days ago, so the decision comes after the request.
    approved["role_id"] = demoAccessRoleId("hr");
    approved["decided_at"] = demoAccessIso(5 * 86400);
    requests.push_back(approved);
    Json rejected = request("Tamer Fathy", "tamer.f@example.com", "01066666666", 1, "Kitchen", nullptr,
        nullptr, "rejected", 9 * 86400);
    rejected["reason"] = "Not on the kitchen roster";
    rejected["decided_at"] = demoAccessIso(8 * 86400);
    requests.push_back(rejected);
    // Still "pending" in the table, but at 31 days it is over the limit in `demoAccessDecide`,
    // which answers "expired" to an approval and a rejection alike.
    requests.push_back(request("Nour Samir", "nour.s@example.com", "01077777777", 0, "Finance", nullptr,
        nullptr, "pending", 31 * 86400));

    // The alias is in lower case and without accents, while the label keeps the written form:
    // "coast cafe" stands beside "Coast Café".
    Rows& aliases = t.ensure("company_aliases");
    aliases.push_back(Json { { "id", DemoStore::newId() }, { "alias", "azure bistro" },
        { "label", "Azure Bistro" }, { "brand", "Azure Bistro" }, { "created_at", demoAccessIso(40 * 86400) },
        { "tenant_id", kDemoAccessTenant } });
    aliases.push_back(Json { { "id", DemoStore::newId() }, { "alias", "coast cafe" },
        { "label", "Coast Café" }, { "brand", "Coast Café" }, { "created_at", demoAccessIso(20 * 86400) },
        { "tenant_id", kDemoAccessTenant } });
}

void demoAccessSeedEdits(DemoTables& t)
{
    const Rows& employees = t.rows("employees");
    const Rows& branches = t.rows("branches");
    Rows& edits = t.ensure("pending_edits");
    // Fixed ids: these rows join a table seeded long before, so they take no generated id.
    int serial = 0;
    auto edit = [&](const char* table, const Json& target, const Json& label, Json changes,
                    const char* status, qint64 ageSecs) {
        // The counter is padded with zeros to twelve digits, so the first edit ends in
        // 000000000001. Numbers follow the order of the calls: a new edit placed before others
        // shifts their ids, and if the employee edits are skipped, the branch edits start at one.
        const std::string id = QStringLiteral("de3ed170-0000-0000-0000-%1")
                                   .arg(++serial, 12, 10, QLatin1Char('0'))
                                   .toStdString();
        Json e { { "id", id }, { "tenant_id", kDemoAccessTenant }, { "target_table", table },
            { "target_id", target }, { "target_label", label }, { "changes", std::move(changes) },
            { "status", status }, { "requested_by", nullptr },
            { "requested_by_name", "marina.manager@example.com" }, { "reviewed_by", nullptr },
            { "reviewed_by_name", nullptr }, { "reviewed_at", nullptr },
            { "created_at", demoAccessIso(ageSecs) } };
        // Compared as text, since comparing the two pointers would not compare the words. A
        // decided edit is reviewed 1800 seconds after it was made, so its age must be at least
        // that, or the review would lie in the future.
        if (std::string_view(status) != "pending") {
            e["reviewed_by_name"] = "owner@example.com";
            e["reviewed_at"] = demoAccessIso(ageSecs - 1800);
        }
        return e;
    };
    // Rows 1 and 2 are used, hence more than two employees are needed.
    if (employees.size() > 2) {
        const Json& a = employees[1];
        // Changes map each column to its old and new value. The old phone is read from the
        // employee's own row, so the edit agrees with the record it targets.
        edits.push_back(edit("employees", a["id"], a["name"],
            Json { { "phone", Json { { "old", rowField(a, "phone") }, { "new", "01022223333" } } },
                { "salary", Json { { "old", nullptr }, { "new", 9500 } } } },
            "pending", 3600));
        const Json& b = employees[2];
        edits.push_back(edit("employees", b["id"], b["name"],
            Json { { "role", Json { { "old", rowField(b, "role") }, { "new", "Head Waiter" } } } }, "approved",
            2 * 86400));
    }
    if (!branches.empty()) {
        // Both branch edits target the first branch, one waiting and one decided, so the same
        // record has an open edit and a history.
        const Json& br = branches.front();
        edits.push_back(edit("branches", br["id"], br["name"],
            Json {
                { "manager_phone", Json { { "old", rowField(br, "manager_phone") }, { "new", "01234500000" } } },
                { "location", Json { { "old", rowField(br, "location") }, { "new", "" } } } },
            "pending", 5 * 3600));
        edits.push_back(edit("branches", br["id"], br["name"],
            Json { { "phone", Json { { "old", rowField(br, "phone") }, { "new", "0223456789" } } } }, "rejected",
            4 * 86400));
    }
}

// Takes the role's key, not its id, so the caller has to look the key up first. Any key outside
// this list counts as not bound to a branch.
bool demoAccessBranchBound(const std::string& key)
{
    return key == "branch_manager" || key == "branch_supervisor" || key == "head_bar" || key == "head_shisha"
        || key == "head_kitchen";
}

// A refusal is an ordinary answer with `ok` false and a reason code, not an exception.
Json demoAccessRefusal(const char* reason)
{
    return Json { { "ok", false }, { "reason", reason } };
}

// The checks run in a fixed order and the first that fails gives the reason. The request is
// written only after all checks of its decision have passed, so a refused call leaves it as it
// was.
Json demoAccessDecide(const Json& body)
{
    if (rowText(body, "action") != QLatin1String("decide"))
        return demoAccessRefusal("unknown_action");
    DemoTables& t = DemoStore::tables();
    Rows& requests = t.ensure("access_requests");
    // Points into the table itself, so the writes below change the stored row. No request may be
    // added or removed while it is held.
    Json* request = nullptr;
    for (Json& r : requests)
        if (rowText(r, "id") == rowText(body, "request_id"))
            request = &r;
    if (!request)
        return demoAccessRefusal("not_found");
    if (rowText(*request, "status") != QLatin1String("pending"))
        return demoAccessRefusal("already_decided");
    // A creation time that cannot be parsed skips the age check, so such a request can still be
    // decided. A request aged exactly 30 days passes too, as only a greater age is refused.
    const QDateTime created = QDateTime::fromString(rowText(*request, "created_at"), Qt::ISODateWithMs);
    if (created.isValid() && created.secsTo(platform::clock().nowUtc()) > 30LL * 86400)
        return demoAccessRefusal("expired");
    const QString decision = rowText(body, "decision");
    if (decision == QLatin1String("approve")) {
        const std::string roleId = rowText(body, "role_id").toStdString();
        if (roleId.empty())
            return demoAccessRefusal("role_required");
        // The key stays empty when no role has this id, so an unknown role gets the same
        // "role_required" answer as a missing one.
        std::string key;
        for (const Json& r : t.rows("roles"))
            if (rowText(r, "id").toStdString() == roleId)
                key = rowText(r, "key").toStdString();
        if (key.empty())
            return demoAccessRefusal("role_required");
        // Other roles may be approved without a branch; what the body holds for it is stored as
        // given.
        if (demoAccessBranchBound(key) && rowText(body, "branch_id").isEmpty())
            return demoAccessRefusal("branch_required");
        (*request)["status"] = "approved";
        (*request)["role_id"] = roleId;
        (*request)["approved_branch_id"] = rowField(body, "branch_id");
    } else if (decision == QLatin1String("reject")) {
        // Spaces around the reason do not count: " ab " has two letters and is refused. The text
        // is stored as it was sent, spaces included.
        if (rowText(body, "reason").trimmed().size() < 3)
            return demoAccessRefusal("reason_required");
        (*request)["status"] = "rejected";
        (*request)["reason"] = platform::toUtf8(rowText(body, "reason"));
    } else {
        return demoAccessRefusal("unknown_decision");
    }
    (*request)["decided_at"] = DemoStore::_nowIso();
    return Json { { "ok", true } };
}

} // namespace

QString demoOwnerUserId()
{
    // The first membership is also the one `demoAccessSeedMembers` gives the owner role, so both
    // must keep picking the same row. Without members the id is empty.
    const Rows& members = DemoStore::tables().rows("tenant_users");
    return members.empty() ? QString() : rowText(members.front(), "user_id");
}

} // namespace app

// These steps read `tenant_users`, `employees` and `branches`, which nothing here fills, so those
// tables have to be seeded earlier. If they are empty, members and edits add no rows, while roles,
// requests and aliases are still written.
QUILLORA_DEMO_SEEDER(64_access, [](app::DemoTables& t) {
    app::demoAccessSeedRoles(t);
    app::demoAccessSeedMembers(t);
    app::demoAccessSeedRequests(t);
    app::demoAccessSeedEdits(t);
})
QUILLORA_DEMO_RPC(access_approver_level, [](const app::Json&) { return app::Json("full"); })
QUILLORA_DEMO_FUNCTION(
    access_request, "access-request", [](const app::Json& body) { return app::demoAccessDecide(body); })
