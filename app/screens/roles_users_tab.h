#pragma once

// The "Users" tab of the roles screen: each member's role and requisition department,
// and the per-user overrides editor that allows or denies single rights on top of the
// role. Every write here goes through the access rules of roles_screen.h.

#include "app/screens/roles_screen.h"
#include "app/utils/json.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QToolButton;
class QVBoxLayout;

namespace app {

// --- overrides, callable without a widget

// One module's overrides: empty inherits from the role, true allows, false denies.
struct OverrideRights {
    std::optional<bool> view, create, edit, del;
    std::optional<bool>& of(const QString& right) { return roleRightOf(*this, right); }
    std::optional<bool> of(const QString& right) const { return roleRightOf(*this, right); }
    bool empty() const { return !view && !create && !edit && !del; }
};
using OverrideSet = QHash<QString, OverrideRights>;

OverrideSet overridesEmpty();
// Replaces each listed module's values from its row; rows of other modules are ignored.
// Throws std::runtime_error when a value is neither a boolean nor empty.
void overridesMergeRows(OverrideSet& set, const Json& rows);

// What a save writes: one upsert of the modules with any value set (all four columns,
// empty as null) and one delete of the modules whose four values are empty.
struct OverrideWrites {
    Json upsertRows = Json::array();
    QStringList emptied;
};
OverrideWrites overridesWrites(const QString& userId, const OverrideSet& set);

// Why the actor may not write this override set for the member; empty when they may.
QString overridesRefusal(const AccessActor& actor, const QString& memberUserId, const Json& currentRole,
    const QSet<QString>& roleEditorIds, const OverrideSet& set);

// The department choices: label, stored value ("" for none).
const QList<QPair<QString, QString>>& usersDepartmentChoices();

// --- the tab

class UsersTab : public QWidget {
    Q_OBJECT
public:
    explicit UsersTab(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    const Rows& members() const { return _members; }
    const Rows& roles() const { return _roles; }
    QString displayName(const QString& userId) const;
    // The role row a member holds, null when not among those read.
    Json roleOf(const Json& member) const;

    QCoro::Task<> _load();
    // True when written (the tab then reloads).
    QCoro::Task<bool> _assignRole(QString userId, QString roleId);
    QCoro::Task<bool> _assignDepartment(QString userId, QString department);
    // The overrides editor of a member (pushed onto the navigator when there is one).
    QWidget* openOverrides(const QString& userId);

signals:
    void loaded();
    void assigned(bool ok);

private:
    void rebuild();
    QWidget* _card(const Json& member);
    QCoro::Task<bool> writeMember(QString userId, Json values, QString success, QString failure);

    bool _loading = true;
    bool _busy = false;
    Rows _roles;
    Rows _members;
    QHash<QString, QString> _names;
    QSet<QString> _roleEditorIds;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

class OverrideEditor : public AccessEditor {
    Q_OBJECT
public:
    OverrideEditor(QString userId, QString displayName, Json currentRole, QSet<QString> roleEditorIds,
        QWidget* parent = nullptr);

    const OverrideSet& values() const { return _values; }
    QString refusal() const override;
    QString title() const;

    QCoro::Task<> _load() override;
    // Sets one three-way value (the picker's choice).
    void _tri(const QString& module, const QString& right, std::optional<bool> value);
    QCoro::Task<> _save() override;

private:
    void rebuild() override;

    QString _userId;
    QString _displayName;
    Json _currentRole;
    QSet<QString> _roleEditorIds;
    OverrideSet _values = overridesEmpty();
};

} // namespace app
