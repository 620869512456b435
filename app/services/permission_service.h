#pragma once

// May the signed-in user view, create, edit or delete in a module? One change-notifying
// object shared by every screen. Its matrix is filled from the session bootstrap (the
// normal road) or straight from the tables behind it (load()). While a View-As preview
// is active it answers from the previewed role's matrix alone.
//
// can(), in order: the preview matrix when a preview is active (nothing else counts);
// otherwise demo mode allows everything; otherwise the role key "owner" allows
// everything; otherwise the matrix entry; a missing module or action denies.

#include "app/utils/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

namespace app {

// Module key -> action ("view", "create", "edit", "delete") -> allowed.
using PermissionMatrix = QHash<QString, QHash<QString, bool>>;

class PermissionService : public QObject {
    Q_OBJECT
public:
    static PermissionService& instance();
    explicit PermissionService(QObject* parent = nullptr);

    // The permission modules, in their catalogue order.
    static const QStringList& moduleKeys();

    const PermissionMatrix& permissions() const { return _permissions; }
    const std::optional<QString>& roleKey() const { return _roleKey; }
    bool loaded() const { return _loaded; }
    const std::optional<PermissionMatrix>& previewPermissions() const { return _previewPermissions; }
    const std::optional<QString>& previewRoleKey() const { return _previewRoleKey; }

    bool can(const QString& module, const QString& action = QStringLiteral("view")) const;
    bool canView(const QString& module) const { return can(module, QStringLiteral("view")); }
    bool canCreate(const QString& module) const { return can(module, QStringLiteral("create")); }

    // Fills the matrix from a bootstrap result's role_key, role_permissions and
    // permission_overrides; notifies.
    void applyBootstrap(const Json& result);
    // Fills the matrix from tenant_users, role_permissions and user_permission_overrides
    // for the signed-in user (clears when nobody is signed in). A failed read leaves
    // the previous matrix and reaches the caller.
    QCoro::Task<void> load();
    // Empties everything, the preview included; notifies.
    void clear();

    // The previewed role's matrix from its permission rows; notifies.
    void applyPreview(const Json& rows, const QString& roleKey);
    // Drops the preview matrix; does nothing (no notification) without one.
    void clearPreview();

    // The matrix of role permission rows (a later row of a module replaces an earlier
    // one; elements that are not objects are skipped).
    static PermissionMatrix matrixFromRows(const Json& rows);
    // Applies per-user override rows: each non-null flag replaces that right; a module
    // the role did not name starts with all four rights off.
    static void applyOverrides(PermissionMatrix& matrix, const Json& overrides);

signals:
    void changed();

private:
    PermissionMatrix _permissions;
    std::optional<QString> _roleKey;
    bool _loaded = false;
    std::optional<PermissionMatrix> _previewPermissions;
    std::optional<QString> _previewRoleKey;
};

} // namespace app
