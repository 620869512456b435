#pragma once

// Who may do what: the roles of the company with each role's matrix of view, create,
// edit and delete rights over the permission modules (the "Roles" tab), and each
// member's role, requisition department and per-user overrides (the "Users" tab).
//
// Access is never granted to oneself: writing a matrix, a role or overrides needs the
// edit right on "roles" (the screens are view-only without it); nobody changes their own
// role or overrides; and the roles that carry the keys to the house ("owner", "gm", or a
// matrix with edit on "roles") are handed out, and their matrices changed, only by an
// owner. The texts of these screens are English in both languages.

#include "app/utils/json.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <qcorotask.h>

class QCheckBox;
class QColor;
class QPushButton;
class QResizeEvent;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace app {

// --- modules, rights and presets

// A module key's label in the interface language; the key itself for a key outside the list.
QString roleModuleLabel(const QString& key);
// A role row's name in the interface language: its Arabic name in Arabic where it has one.
QString roleShownName(const Json& role);
// The right names of the matrix, in column order: view, create, edit, delete.
const QStringList& roleRightNames();
// The column of a right name ("can_view" for "view").
QString roleRightColumn(const QString& right);

// The field of a module's rights that `right` names: view, create, edit, delete otherwise.
template <class Rights> auto& roleRightOf(Rights& rights, const QString& right)
{
    if (right == QLatin1String("view"))
        return rights.view;
    if (right == QLatin1String("create"))
        return rights.create;
    if (right == QLatin1String("edit"))
        return rights.edit;
    return rights.del;
}

// One module's four rights.
struct RoleRights {
    bool view = false;
    bool create = false;
    bool edit = false;
    bool del = false;
    bool& of(const QString& right) { return roleRightOf(*this, right); }
    bool of(const QString& right) const { return roleRightOf(*this, right); }
    bool operator==(const RoleRights&) const = default;
};
// Module key -> rights; every module of the list is present.
using RoleMatrix = QHash<QString, RoleRights>;

// The named presets in menu order: preset name -> module keys.
const QList<QPair<QString, QStringList>>& rolePresets();
// A matrix with every module and every right off.
RoleMatrix rolesEmptyMatrix();
// Sets view, create and edit of each module to whether the preset names it, and delete
// off everywhere; an unknown preset clears everything.
void rolesApplyPreset(RoleMatrix& matrix, const QString& preset);
// The preset notice: Applied "<name>" preset — review & Save.
QString rolesPresetNotice(const QString& preset);
// Replaces the rights of each listed module from its row (a right held only when its
// column is exactly true); rows of other modules are ignored.
void rolesMergeRows(RoleMatrix& matrix, const Json& rows);
// The rows a save writes: one per module in list order, all four booleans set.
Json rolesMatrixRows(const Json& roleId, const RoleMatrix& matrix);

// --- who may change access

// The person at the keyboard, as far as access rules need them.
struct AccessActor {
    QString userId; // the signed-in account (the demo owner in demo mode)
    QString roleKey; // effective role key: the previewed role during a View-As preview
    bool isOwner = false;
    bool canEditRoles = false; // edit right on "roles"
};
AccessActor rolesCurrentActor();

// Texts of the refusals.
QString rolesViewOnlyText();
QString rolesOwnAccessText();

// A role only an owner may hand out or change: key "owner" or "gm", or a role whose
// matrix holds edit on "roles" (its id among `roleEditorIds`).
bool rolesOwnerOnlyRole(const QString& key, const QString& id, const QSet<QString>& roleEditorIds);
// Why the actor may not save this matrix for the role (empty when they may).
QString rolesMatrixRefusal(const AccessActor& actor, const QString& roleKey, const QString& roleId,
    const RoleMatrix& matrix, const QSet<QString>& roleEditorIds);
// Why the actor may not give `member` the role `next` (`current` is the member's
// present role, null when none); empty when they may.
QString rolesAssignRefusal(const AccessActor& actor, const QString& memberUserId, const Json& current,
    const Json& next, const QSet<QString>& roleEditorIds);
// Why the actor may not change `member`'s department or overrides; empty when they may.
QString rolesMemberRefusal(const AccessActor& actor, const QString& memberUserId, const Json& currentRole,
    const QSet<QString>& roleEditorIds);

// The floating "Save" of the access editors, and its state: accent while it may be
// pressed, grey otherwise, "Saving…" while a save runs; kept at the bottom end corner.
QPushButton* rolesSaveButton(QWidget* editor);
void rolesShowSaveButton(QWidget* editor, QPushButton* button, bool enabled, bool saving);

// The ids (as text) of the roles whose matrix holds edit on "roles".
QCoro::Task<QSet<QString>> rolesReadEditorRoleIds();
// The company's roles (id, key and both names), by English name.
QCoro::Task<Rows> rolesReadRoles();
// Empties `column` below its first `keep` items; while `loading` it then shows progress
// (owned by `owner`) and returns false.
bool rolesBeginBody(QVBoxLayout* column, int keep, bool loading, QWidget* owner);
// Adds the refresh action of an access page: `load` runs on each refresh.
void rolesAddRefresh(QWidget* page, std::function<void()> load);
// A snack bar on the access screens; nothing when the anchor is gone.
void rolesSnack(QWidget* anchor, const QString& text, const QColor& colour);

// --- the frame of the access editors

// An editor of rights (a role's matrix, a member's overrides): a top bar that stays while
// the body beneath it is rebuilt, one floating Save that may be pressed only while nothing
// refuses it, and numbered loads of which only the newest applies.
class AccessEditor : public QWidget {
    Q_OBJECT
public:
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    bool loadFailed() const { return _loadFailed; }
    QPushButton* saveButton() const { return _saveButton; }
    // Why this user may not save; empty when they may.
    virtual QString refusal() const = 0;
    virtual QCoro::Task<> _load() = 0;
    virtual QCoro::Task<> _save() = 0;

signals:
    void loaded();
    void saved(bool ok);

protected:
    explicit AccessEditor(QWidget* parent);
    // Adds the top bar, the Save and the refresh action, then builds and loads.
    void setUp(QWidget* topBar);
    virtual void rebuild() = 0;
    // Clears the body beneath the top bar; false (the body showing progress) while the
    // first load runs.
    bool beginBody();
    // Ends the body: the scrolled column takes the rest of the height.
    void finishBody(QVBoxLayout* column, QWidget* scroll);
    // The warning line that says why the editor is locked.
    void addRefusalNote(QVBoxLayout* column, const QString& refused, QWidget* parent);
    // A load that failed: nothing may be saved, and the snack says why.
    void failLoad(const QString& message);
    // Whether a save may start: not while loading, saving or after a failed load; a refusal
    // is reported (and saved(false) emitted) instead.
    bool mayStartSave();
    void updateSaveButton();
    void resizeEvent(QResizeEvent* e) override;

    bool _loading = true;
    bool _saving = false;
    bool _loadFailed = false;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QPushButton* _saveButton = nullptr;
};

// --- the screen

class RolesTab;
class UsersTab;

class RolesScreen : public QWidget {
    Q_OBJECT
public:
    explicit RolesScreen(QWidget* parent = nullptr);

    // Whether the gate let the user in (the tabs are shown).
    bool admitted() const { return _admitted; }
    RolesTab* rolesTab() const { return _rolesTab; }
    // Built when the "Users" tab is first shown.
    UsersTab* usersTab() const { return _usersTab; }
    void showTab(int index);

private:
    bool _admitted = false;
    QTabBar* _tabs = nullptr;
    QStackedWidget* _stack = nullptr;
    RolesTab* _rolesTab = nullptr;
    UsersTab* _usersTab = nullptr;
};

// The list of roles; a card opens that role's matrix.
class RolesTab : public QWidget {
    Q_OBJECT
public:
    explicit RolesTab(QWidget* parent = nullptr);
    bool loading() const { return _loading; }
    const Rows& roles() const { return _roles; }
    const QString& error() const { return _error; }
    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();
    bool _loading = true;
    QString _error;
    Rows _roles;
    QVBoxLayout* _col = nullptr;
};

// The matrix of one role: 31 modules by four rights, presets, one Save.
class RolePermissionEditor : public AccessEditor {
    Q_OBJECT
public:
    RolePermissionEditor(Json roleId, QString nameEn, QString roleKey, QWidget* parent = nullptr);

    const RoleMatrix& matrix() const { return _matrix; }
    // Why this user may not save (view only, own role, owner-only role); empty when they may.
    QString refusal() const override;
    QCheckBox* box(const QString& module, const QString& right) const;

    QCoro::Task<> _load() override;
    void _applyPreset(const QString& name);
    QCoro::Task<> _save() override;

private:
    void rebuild() override;

    Json _roleId;
    QString _nameEn;
    QString _roleKey;
    RoleMatrix _matrix = rolesEmptyMatrix();
    QSet<QString> _roleEditorIds;
    QHash<QString, QCheckBox*> _boxes;
};

} // namespace app
