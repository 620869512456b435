#pragma once

// People asking to join the company: pending requests approved with a role, an optional
// branch lock and an optional link to their employee record, or rejected with a reason;
// the decided ones on a History tab; and, for approvers with full rights, the company's
// other names that the joining form accepts.
//
// Who may review is the backend's answer (`access_approver_level`); a limited approver
// is never offered the roles "owner" or "gm", nor a role that may edit "roles".

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
class ModalDialog;
} // namespace platform::ui

namespace app {

// --- rules, callable without a widget

// Pending when the status is "pending" and it was created less than 30 days before
// `now` (or its time cannot be read).
bool accessRequestIsPending(const Json& request, const QDateTime& now);
// The role key the joining form's position suggests ("" for none).
QString accessRequestSuggestedKey(const QString& position);
// Roles that need a branch when granted.
bool accessRequestBranchBound(const QString& roleKey);
// The roles this approver may grant, in the order read.
Rows accessRequestGrantable(const Rows& roles, const QString& level, const QSet<QString>& roleEditorIds);
// The first grantable role whose key the position suggests; null when none.
Json accessRequestSuggestedRole(const Rows& grantable, const QString& position);
// The user's text for a decision's answer code.
QString accessRequestReasonText(const QString& code);
// The status chip of a request: English label and colour.
struct AccessRequestChip {
    QString label;
    QColor colour;
};
AccessRequestChip accessRequestChip(const Json& request, bool onHistory);
// The user's text for a failed company-name insert.
QString accessRequestAliasError(const QString& failure);

class AccessRequestsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AccessRequestsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QString& error() const { return _error; }
    const QString& level() const { return _level; }
    const Rows& pending() const { return _pending; }
    const Rows& history() const { return _history; }
    const Rows& aliases() const { return _aliases; }
    const Rows& roles() const { return _roles; }
    Rows _grantableRoles() const;
    void showTab(int index);
    int tabCount() const;

    QCoro::Task<> _load();
    // The approval sheet of a request.
    platform::ui::BottomSheet* _approve(const Json& request);
    // The rejection dialog of a request.
    platform::ui::ModalDialog* _reject(const Json& request);
    // Sends the rejection unless the reason is shorter than three characters.
    QCoro::Task<bool> _sendRejection(Json request, QString reason);
    // Calls `access-request` with action "decide" and the fields; true on {"ok": true}.
    QCoro::Task<bool> _decide(Json fields);
    platform::ui::ModalDialog* _addAlias();
    QCoro::Task<bool> _insertAlias(QString label, QString brand);

signals:
    void loaded();
    void decided(bool ok);

private:
    void rebuild();
    QWidget* _list(const Rows& rows, bool onHistory);
    QWidget* _card(const Json& request, bool onHistory);
    QWidget* _aliasPage();
    QString branchName(const Json& id) const;

    QString _level;
    bool _loading = true;
    QString _error;
    Rows _pending;
    Rows _history;
    Rows _aliases;
    Rows _roles;
    QSet<QString> _roleEditorIds;
    QHash<QString, QString> _branches;
    QHash<QString, QString> _employees;
    QSet<QString> _deciding; // request ids whose decision is in flight
    bool _addingAlias = false;
    int _tab = 0;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
