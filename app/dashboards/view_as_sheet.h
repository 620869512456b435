#pragma once

// The View-As preview of a master user: the roles and users offered, entering a preview
// of a role (optionally in one branch) or of one user, and leaving it. Entering sets the
// previewed role's permissions first and then the View-As context; leaving clears them
// in the same order. While a preview lasts the one HTTP client refuses every write.

#include "app/dashboards/dashboard_models.h"
#include "app/utils/json.h"
#include "platform/ui/bottom_sheet.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace app {

struct PreviewRoleOption {
    QString label; // English
    platform::ui::Glyph icon;
    QColor color;
    QString roleKey;
};

// The ten roles a master user can preview, in order.
const QList<PreviewRoleOption>& previewRoleOptions();
// The options whose role key exists for the company, in table order; all ten when none
// does.
QList<PreviewRoleOption> offeredRoleOptions(const QStringList& existingRoleKeys);

// A user row's name ("User" when null) and its second line: role key and branch joined
// with " · ", empty parts dropped.
QString previewUserName(const Json& user);
QString previewUserSubtitle(const Json& user);

// The role keys of `dashboard_roles`; empty on any failure.
QCoro::Task<QStringList> _existingRoleKeys();
// The user records of `dashboard_users`; empty on any failure.
QCoro::Task<Rows> _tenantUsers();
// The permission rows of a role; empty on any failure or another shape.
QCoro::Task<Json> previewPermissionRows(QString roleKey);

// Enters a role preview: the role's permissions, then the context with the branch.
QCoro::Task<void> enterRolePreview(QString roleKey, BranchScope branchId, QString branchName);
// Enters a preview of one user (their own role and branch). False, and nothing
// entered, when the user has no role key.
QCoro::Task<bool> enterUserPreview(Json user);
// Leaves the preview: permissions first, then the context. Nothing happens without one.
void exitPreview();

// The sheet: roles, optional branch chips and the users of the company.
class ViewAsSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    ViewAsSheet(QWidget* parent, QList<PreviewRoleOption> roles, Rows users);

    const QList<PreviewRoleOption>& roles() const { return _roles; }
    const Rows& users() const { return _users; }
    const BranchScope& chosenBranchId() const { return _branchId; }
    const QString& chosenBranchName() const { return _branchName; }

    // What the rows and chips do on a tap.
    void chooseBranch(const BranchScope& id, const QString& name);
    QCoro::Task<void> _enter(QString roleKey);
    QCoro::Task<void> _enterUser(Json user);

private:
    void _build();
    QWidget* _branchChip(const QString& label, bool selected, std::function<void()> onTap);

    QList<PreviewRoleOption> _roles;
    Rows _users;
    BranchScope _branchId;
    QString _branchName;
};

// Loads the roles and users, then shows the sheet over `caller`'s window; completes when
// it has closed (at once when the caller went away meanwhile).
QCoro::Task<void> showViewAsSheet(QPointer<QWidget> caller);
// The same from a tap: never throws.
void startViewAsSheet(QWidget* caller);
// The sheet shown now over a window, if any (tests).
ViewAsSheet* currentViewAsSheet();

} // namespace app
