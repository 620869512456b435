// The role matrix that the View-As preview reads in demo mode, and the demo users.

#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"

#include <QStringList>
#include <algorithm>

namespace app {

namespace {

// Holds the demo's fixed permissions and its list of sample users. The permissions start as a
// literal table of modules and right letters per role, which is flattened once into a text of the
// form "module:rights,module:rights" and kept for the life of the program. A preview looks up one
// role's text and splits it back into JSON rows, so builder and parser must agree on the comma and
// colon, and no module key may contain either. The users refer to the permissions only through
// their role key, which must match a key of the table exactly.
struct RoleEntries {
    const char* role;
    std::vector<std::pair<const char*, const char*>> entries; // module key, rights
};

// Written in the system's module order; stored sorted by module key.
std::vector<RoleEntries> roleTable()
{
    // The letters v, c, e and d become can_view, can_create, can_edit and can_delete in the
    // preview. Each is tested alone, so "e" without "v" gives edit without view. A module left out
    // of a role yields no row at all, not a row of four false values.
    return {
        { "gm",
            { { "dashboard", "vced" }, { "hr", "vced" }, { "attendance", "vced" }, { "payroll", "vced" },
                { "leave", "vced" }, { "contracts", "vced" }, { "misconduct", "vced" }, { "finance", "vced" },
                { "petty_cash", "vced" }, { "cheques", "vced" }, { "expense_claims", "vced" },
                { "vat", "vced" }, { "cost_control", "vced" }, { "recipes", "vced" }, { "inventory", "vced" },
                { "purchasing", "vced" }, { "suppliers", "vced" }, { "waste", "vced" },
                { "maintenance", "vced" }, { "equipment", "vced" }, { "operations", "vced" },
                { "tasks", "vced" }, { "pos", "vced" }, { "reports", "vced" }, { "medical", "vced" },
                { "roles", "vced" }, { "settings", "vced" }, { "store_orders", "vce" } } },
        { "om",
            { { "dashboard", "vce" }, { "hr", "v" }, { "attendance", "vce" }, { "leave", "v" },
                { "finance", "v" }, { "maintenance", "vce" }, { "equipment", "vce" }, { "operations", "vce" },
                { "tasks", "vce" }, { "pos", "vce" }, { "reports", "vce" }, { "store_orders", "vce" } } },
        { "branch_manager",
            { { "dashboard", "vce" }, { "hr", "v" }, { "attendance", "vce" }, { "payroll", "ve" },
                { "leave", "ve" }, { "contracts", "e" }, { "misconduct", "vced" }, { "finance", "vc" },
                { "inventory", "vce" }, { "waste", "vce" }, { "maintenance", "vce" }, { "operations", "vce" },
                { "tasks", "vce" }, { "pos", "vce" }, { "reports", "v" }, { "store_orders", "vce" },
                { "branch_kpis", "v" } } },
        { "branch_supervisor", { { "store_orders", "vce" }, { "branch_kpis", "v" } } },
        { "head_kitchen", { { "store_orders", "vc" } } },
        { "hr",
            { { "dashboard", "vce" }, { "hr", "vce" }, { "attendance", "vce" }, { "payroll", "vce" },
                { "leave", "vce" }, { "contracts", "vce" }, { "misconduct", "vce" }, { "medical", "vce" } } },
        { "finance",
            { { "dashboard", "vce" }, { "payroll", "vce" }, { "finance", "vce" }, { "petty_cash", "vce" },
                { "cheques", "vce" }, { "expense_claims", "vce" }, { "vat", "vce" }, { "purchasing", "vce" },
                { "reports", "vce" } } },
        { "master_kitchen",
            { { "dashboard", "vce" }, { "recipes", "vce" }, { "inventory", "vce" }, { "purchasing", "vce" },
                { "waste", "vce" }, { "store_orders", "vce" } } },
        { "maintenance_supervisor",
            { { "dashboard", "vce" }, { "maintenance", "vce" }, { "equipment", "vce" } } },
        { "it",
            { { "dashboard", "vce" }, { "equipment", "vce" }, { "tasks", "vce" }, { "reports", "vce" },
                { "it", "vce" }, { "devices", "vce" }, { "settings", "vce" } } },
    };
}

} // namespace

// Roles keep the order of the table; only the modules within a role are sorted. The returned
// reference stays valid because the matrix is a function-local static.
const std::vector<std::pair<std::string, std::string>>& DemoStore::_roleMatrix()
{
    // The lambda runs on the first call only, and later calls reuse its result.
    static const std::vector<std::pair<std::string, std::string>> matrix = [] {
        std::vector<std::pair<std::string, std::string>> out;
        // Each role is taken by value, so its entries can be sorted in place.
        for (RoleEntries r : roleTable()) {
            // The keys are char pointers, so comparing them directly would order addresses; the
            // string_view compares the characters.
            std::sort(r.entries.begin(), r.entries.end(),
                [](const auto& a, const auto& b) { return std::string_view(a.first) < b.first; });
            std::string text;
            for (const auto& [module, rights] : r.entries) {
                // The comma goes before every entry but the first: branch_supervisor becomes
                // "branch_kpis:v,store_orders:vce".
                if (!text.empty())
                    text += ',';
                text += std::string(module) + ':' + rights;
            }
            out.emplace_back(r.role, std::move(text));
        }
        return out;
    }();
    return matrix;
}

// No role key, or one the matrix lacks, leaves the text empty and so answers an empty array rather
// than an error.
Json DemoStore::_previewRolePermissions(const std::optional<QString>& roleKey)
{
    QString text;
    if (roleKey) {
        for (const auto& [role, entries] : _roleMatrix())
            if (QString::fromStdString(role) == *roleKey)
                text = QString::fromStdString(entries);
    }
    Json out = Json::array();
    // Splitting an empty text would otherwise give one empty piece, and with it a row for a module
    // without a name.
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char(':'));
        // value() gives an empty string when the piece has no colon, which would turn all four
        // rights off.
        const QString rights = parts.value(1);
        // For example, "payroll:ve" gives view and edit true, create and delete false.
        out.push_back(Json { { "module", parts.value(0).toStdString() },
            { "can_view", rights.contains(QLatin1Char('v')) },
            { "can_create", rights.contains(QLatin1Char('c')) },
            { "can_edit", rights.contains(QLatin1Char('e')) },
            { "can_delete", rights.contains(QLatin1Char('d')) } });
    }
    return out;
}

// Lists one user for each role of the matrix, in the same order, so a role added there needs a
// user here to be covered.
Json DemoStore::_dashboardUsers()
{
    // The branch id and name are passed as Json so that users without a branch can carry null in
    // both.
    auto user = [](const std::string& name, const char* role, const Json& branchId, const Json& branch) {
        return Json { { "name", name }, { "role_key", role }, { "branch_id", branchId },
            { "branch", branch } };
    };
    // Users of an outlet: the staff member of that outlet in the matching position
    // where the roster has one, so the preview and the HR lists name the same person.
    auto outletUser = [&](const std::string& name, const char* role, int outlet) {
        // Outlets are given by position, counted from 0; id and name come from the same position
        // and so stay paired.
        return user(name, role, demoOutletId(outlet), demoOutletName(outlet));
    };
    // The kitchen user calls user() directly, since its branch id comes from demoKitchenId() and
    // not from an outlet position.
    return Json::array({
        user("Demo Owner", "gm", nullptr, nullptr),
        user("Rana Hamdy", "om", nullptr, nullptr),
        outletUser(demoStaffNameAt(0, "Branch Manager"), "branch_manager", 0),
        outletUser("Mona Sherif", "branch_supervisor", 1),
        outletUser(demoStaffNameAt(2, "Head Chef"), "head_kitchen", 2),
        user("Yasmin Farouk", "hr", nullptr, nullptr),
        user("Sherif Wahba", "finance", nullptr, nullptr),
        user("Chef Adham Lotfy", "master_kitchen", demoKitchenId(), "Central Kitchen"),
        user("Walid Ezzat", "maintenance_supervisor", nullptr, nullptr),
        user("Aya Mostafa", "it", nullptr, nullptr),
    });
}

} // namespace app
