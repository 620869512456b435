/*
 * Answers whether the signed-in user may perform an action in a module, from a matrix held in
 * memory. Role permission rows become that matrix and per-user override rows are laid on top,
 * whether they arrive in one bootstrap result or through the queries of load(). A preview sits
 * beside the real matrix in its own fields, so ending it brings the real rights back without a new
 * read. State is replaced first and changed() is emitted last, so a slot that asks can() gets the
 * new answer.
 */
#include "app/services/permission_service.h"

#include "app/config/app_config.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

namespace app {

namespace {

struct RightColumn {
    const char* action;
    const char* column;
};
// Pairs the action name that can() takes with the database column that stores it. Role rows and
// override rows both go through this table; a further right would also need its column in the
// select list of load().
constexpr RightColumn kRightColumns[] = { { "view", "can_view" }, { "create", "can_create" },
    { "edit", "can_edit" }, { "delete", "can_delete" } };

QHash<QString, bool> rightsOfRow(const Json& row)
{
    QHash<QString, bool> rights;
    for (const auto& rc : kRightColumns)
        rights.insert(QString::fromLatin1(rc.action), rowFlag(row, rc.column));
    return rights;
}

std::optional<QString> optionalText(const Json& v)
{
    if (v.is_null())
        return std::nullopt;
    return toText(v);
}

bool lookUp(const PermissionMatrix& matrix, const QString& module, const QString& action)
{
    // constFind leaves the matrix as it is when a module is unknown, where operator[] on a mutable
    // hash would add an entry.
    const auto m = matrix.constFind(module);
    if (m == matrix.cend())
        return false;
    return m->value(action, false);
}

} // namespace

PermissionService& PermissionService::instance()
{
    // Nothing here deletes the object, so references to it stay valid while other statics are torn
    // down at exit.
    static PermissionService* service = new PermissionService;
    return *service;
}

PermissionService::PermissionService(QObject* parent)
    : QObject(parent)
{
}

const QStringList& PermissionService::moduleKeys()
{
    static const QStringList keys = {
        QStringLiteral("dashboard"),
        QStringLiteral("hr"),
        QStringLiteral("attendance"),
        QStringLiteral("payroll"),
        QStringLiteral("leave"),
        QStringLiteral("contracts"),
        QStringLiteral("misconduct"),
        QStringLiteral("finance"),
        QStringLiteral("petty_cash"),
        QStringLiteral("cheques"),
        QStringLiteral("expense_claims"),
        QStringLiteral("vat"),
        QStringLiteral("cost_control"),
        QStringLiteral("recipes"),
        QStringLiteral("inventory"),
        QStringLiteral("purchasing"),
        QStringLiteral("suppliers"),
        QStringLiteral("waste"),
        QStringLiteral("maintenance"),
        QStringLiteral("equipment"),
        QStringLiteral("operations"),
        QStringLiteral("tasks"),
        QStringLiteral("pos"),
        QStringLiteral("reports"),
        QStringLiteral("medical"),
        QStringLiteral("it"),
        QStringLiteral("devices"),
        QStringLiteral("roles"),
        QStringLiteral("settings"),
        QStringLiteral("store_orders"),
        QStringLiteral("branch_kpis"),
    };
    return keys;
}

bool PermissionService::can(const QString& module, const QString& action) const
{
    // The test is whether a preview is set, not whether it holds rows: a preview made from an
    // empty list still answers, and denies everything.
    if (_previewPermissions)
        return lookUp(*_previewPermissions, module, action);
    if (AppConfig::isDemo())
        return true;
    // This comes before the matrix lookup, so override rows cannot take a right away from an
    // owner.
    if (_roleKey && *_roleKey == QLatin1String("owner"))
        return true;
    return lookUp(_permissions, module, action);
}

PermissionMatrix PermissionService::matrixFromRows(const Json& rows)
{
    PermissionMatrix matrix;
    if (!rows.is_array())
        return matrix;
    for (const Json& row : rows)
        if (row.is_object())
            matrix.insert(rowText(row, "module"), rightsOfRow(row));
    return matrix;
}

// Must run after matrixFromRows, whose insert replaces a module's whole entry and would wipe
// overrides applied earlier.
void PermissionService::applyOverrides(PermissionMatrix& matrix, const Json& overrides)
{
    if (!overrides.is_array())
        return;
    for (const Json& row : overrides) {
        if (!row.is_object())
            continue;
        const QString module = rowText(row, "module");
        auto entry = matrix.find(module);
        if (entry == matrix.end())
            entry = matrix.insert(module,
                { { QStringLiteral("view"), false }, { QStringLiteral("create"), false },
                    { QStringLiteral("edit"), false }, { QStringLiteral("delete"), false } });
        for (const auto& rc : kRightColumns) {
            // Null keeps the role's right, while false withdraws it. With view on and edit off, a
            // row of can_view false, can_edit true and two nulls ends with view off, edit on and
            // the rest unchanged. A value that is not a boolean, such as 1, counts as false.
            const Json& v = rowField(row, rc.column);
            if (!v.is_null())
                entry->insert(QString::fromLatin1(rc.action), v.is_boolean() && v.get<bool>());
        }
    }
}

void PermissionService::applyBootstrap(const Json& result)
{
    _roleKey = optionalText(rowField(result, "role_key"));
    PermissionMatrix matrix = matrixFromRows(rowField(result, "role_permissions"));
    applyOverrides(matrix, rowField(result, "permission_overrides"));
    _permissions = std::move(matrix);
    _loaded = true;
    emit changed();
}

void PermissionService::clear()
{
    _permissions.clear();
    _roleKey.reset();
    _loaded = false;
    _previewPermissions.reset();
    _previewRoleKey.reset();
    emit changed();
}

void PermissionService::applyPreview(const Json& rows, const QString& roleKey)
{
    _previewPermissions = matrixFromRows(rows);
    _previewRoleKey = roleKey;
    emit changed();
}

void PermissionService::clearPreview()
{
    // Returning early spares listeners a refresh when no preview was set.
    if (!_previewPermissions && !_previewRoleKey)
        return;
    _previewPermissions.reset();
    _previewRoleKey.reset();
    emit changed();
}

QCoro::Task<void> PermissionService::load()
{
    auto& backend = platform::backend::BackendClient::instance();
    if (!backend.auth().hasSession()) {
        clear();
        co_return;
    }
    const QString userId = backend.auth().currentSession().userId();
    const Json membership = co_await backend.from(QStringLiteral("tenant_users"))
                                .select(QStringLiteral("role_id, roles(key)"))
                                .eq(QStringLiteral("user_id"), userId)
                                .maybeSingle()
                                .execute();
    const Json& roleId = rowField(membership, "role_id");
    const Json& role = rowField(membership, "roles");
    // The embedded role is accepted as an object or as an array, of which the first element
    // counts. The conditional yields a temporary, and binding it to this const reference keeps it
    // alive to the end of the coroutine.
    const Json& roleRow = role.is_array() ? (role.empty() ? Json(nullptr) : role.front()) : role;
    std::optional<QString> roleKey = roleRow.is_object() ? optionalText(rowField(roleRow, "key")) : std::nullopt;

    PermissionMatrix matrix;
    const QString columns = QStringLiteral("module, can_view, can_create, can_edit, can_delete");
    // Without a role the matrix stays empty, yet the overrides below still apply, so a user can
    // hold rights through them alone.
    if (!roleId.is_null())
        matrix = matrixFromRows(co_await backend.from(QStringLiteral("role_permissions"))
                                    .select(columns)
                                    .eq(QStringLiteral("role_id"), roleId)
                                    .limit(100)
                                    .execute());
    applyOverrides(matrix,
        co_await backend.from(QStringLiteral("user_permission_overrides"))
            .select(columns)
            .eq(QStringLiteral("user_id"), userId)
            .limit(100)
            .execute());
    // One step after all reads, so can() never sees half a matrix.
    _roleKey = std::move(roleKey);
    _permissions = std::move(matrix);
    _loaded = true;
    emit changed();
}

} // namespace app
