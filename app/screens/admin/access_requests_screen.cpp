/*
 * Lets an approver review people's requests to join: load them, split them into waiting and
 * decided, and approve or reject each one. A load first asks the backend for the approver's level;
 * an empty level ends it there, otherwise the lists, roles, branches and company names are read,
 * stored in members and drawn by a full rebuild. Approve and reject both send their decision
 * through one backend call and reload on success. The coroutines hold a guarded pointer to the
 * screen and test it after waiting, because the screen can be closed meanwhile. The free functions
 * hold the rules and need no widget.
 */
#include "app/screens/admin/access_requests_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/roles_screen.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/underline_tabs.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(AccessRequestsScreen)

namespace {

platform::backend::BackendClient& accessDb()
{
    return platform::backend::BackendClient::instance();
}

// The English text is itself the translation key, so changing a literal at a call also changes
// which translation is looked up.
QString accessTr(const char* english)
{
    return app::tr(QString::fromUtf8(english));
}

// Does nothing when the anchor is null. The text must already be translated, as it is passed on
// unchanged.
void accessSnack(QWidget* anchor, const QString& text, bool good)
{
    if (anchor)
        platform::ui::showSnackBar(anchor, text, good ? colmera::success : colmera::danger);
}

// Filled buttons take their colour through fillUnderWhite; the others are drawn as an outline in
// the colour as given. Callers may raise the minimum height afterwards, as the approve sheet does
// with 46.
QPushButton* accessButton(const QString& label, bool filled, const QColor& colour, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    if (filled)
        paintSolidButton(b, colmera::fillUnderWhite(colour).name(), 10, QStringLiteral("font-weight:700;padding:0 14px;"),
            cssColor(colmera::withOpacity(colmera::fillUnderWhite(colour), 0.4)));
    else
        paintOutline(b, colour, 10, QStringLiteral("font-weight:700;padding:0 14px;"), 1.5,
            colmera::withOpacity(colour, 0.4));
    return b;
}

platform::ui::TextBlock* accessLine(const QString& text, const QColor& colour, QWidget* parent, int size = 12)
{
    auto* t = styledText(text, TextStyle::of(size, QFont::Normal, colour), parent);
    t->setWrap(true);
    return t;
}

QWidget* accessEmpty(const QString& message, QWidget* parent)
{
    return taskCentredText(message, parent);
}

// Gives an invalid QDateTime for empty or unreadable text, so callers must test isValid() before
// they use the result. The format with milliseconds is tried first, then plain ISO.
QDateTime accessParseTime(const Json& value)
{
    const QString t = toText(value);
    if (t.isEmpty())
        return {};
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    return d;
}

} // namespace

// --- rules

bool accessRequestIsPending(const Json& request, const QDateTime& now)
{
    // The status alone does not decide: a row can still say "pending" in the database and yet be
    // too old to act on.
    if (rowText(request, "status") != QLatin1String("pending"))
        return false;
    // 2592000 seconds is 30 x 24 x 3600, the 30 days named in the "expired" message. A request
    // made 29 days ago is still pending; one made exactly 30 days ago is not, since the comparison
    // is strict. A request without a readable creation time counts as pending, so it stays where
    // it can be decided.
    const QDateTime created = accessParseTime(rowField(request, "created_at"));
    return !created.isValid() || created > now.addSecs(-2592000);
}

// Matches the exact English position text, including its capitals, and returns an empty key for
// anything else. The result is only a suggestion: the approver can pick another role in the sheet.
QString accessRequestSuggestedKey(const QString& position)
{
    if (position == QLatin1String("Branch manager"))
        return QStringLiteral("branch_manager");
    if (position == QLatin1String("Supervisor"))
        return QStringLiteral("branch_supervisor");
    if (position == QLatin1String("HR"))
        return QStringLiteral("hr");
    if (position == QLatin1String("Finance"))
        return QStringLiteral("finance");
    return {};
}

// Roles in this set must be granted together with one branch. The approve sheet uses it to drop
// the "All branches" choice and to keep the send button disabled until a branch is chosen. It
// expects the role's key, not its id.
bool accessRequestBranchBound(const QString& roleKey)
{
    static const QSet<QString> bound { QStringLiteral("branch_manager"), QStringLiteral("branch_supervisor"),
        QStringLiteral("head_bar"), QStringLiteral("head_shisha"), QStringLiteral("head_kitchen") };
    return bound.contains(roleKey);
}

// A "full" approver may grant each role in the list. For other levels, the roles that
// rolesOwnerOnlyRole flags are left out, judged by key, id and the set of role-editor ids, so that
// set has to be loaded before this is called.
Rows accessRequestGrantable(const Rows& roles, const QString& level, const QSet<QString>& roleEditorIds)
{
    if (level == QLatin1String("full"))
        return roles;
    Rows out;
    for (const Json& r : roles)
        if (!rolesOwnerOnlyRole(rowText(r, "key"), rowText(r, "id"), roleEditorIds))
            out.push_back(r);
    return out;
}

// Searches only the roles this approver may grant, so a role outside their reach is never
// preselected. Position "Supervisor" gives the key "branch_supervisor" and then the first row with
// that key. Returns a JSON null when the position has no key or the role is not grantable, which
// the caller detects with is_object().
Json accessRequestSuggestedRole(const Rows& grantable, const QString& position)
{
    const QString key = accessRequestSuggestedKey(position);
    if (key.isEmpty())
        return nullptr;
    for (const Json& r : grantable)
        if (rowText(r, "key") == key)
            return r;
    return nullptr;
}

// Turns the backend's reason code into English text that the caller still has to translate. An
// unknown or empty code gives the general message, which is why _decide can pass an empty string
// when the call itself failed.
QString accessRequestReasonText(const QString& code)
{
    static const QHash<QString, QString> texts {
        { QStringLiteral("role_not_allowed"),
            QStringLiteral("HR cannot grant Owner, GM or Roles & Access roles.") },
        { QStringLiteral("branch_required"), QStringLiteral("Choose a branch for this role.") },
        { QStringLiteral("role_required"), QStringLiteral("Choose a role.") },
        { QStringLiteral("reason_required"), QStringLiteral("Write a reason.") },
        { QStringLiteral("already_member"), QStringLiteral("This email already has access.") },
        { QStringLiteral("member_elsewhere"),
            QStringLiteral("This email already belongs to another company.") },
        { QStringLiteral("already_decided"), QStringLiteral("Someone already decided this request.") },
        { QStringLiteral("expired"), QStringLiteral("This request expired (30 days).") },
        { QStringLiteral("invite_failed"), QStringLiteral("Could not send the invite email.") },
        { QStringLiteral("not_allowed"), QStringLiteral("Only owner, GM and HR can review requests.") },
    };
    return texts.value(code, QStringLiteral("Something went wrong. Please try again."));
}

AccessRequestChip accessRequestChip(const Json& request, bool onHistory)
{
    const QString status = rowText(request, "status");
    if (status == QLatin1String("approved"))
        return { QStringLiteral("Approved"), colmera::success };
    if (status == QLatin1String("rejected"))
        return { QStringLiteral("Not approved"), colmera::danger };
    // A row whose status is still "pending" reaches the history only through its age, so there it
    // is shown as expired. A request made 31 days ago and never decided therefore reads "Expired"
    // rather than "Pending".
    if (status == QLatin1String("pending") && onHistory)
        return { QStringLiteral("Expired"), colmera::mutedText };
    return { QStringLiteral("Pending"), colmera::warning };
}

// Looks for known fragments in the joined code, message and text of a failure. It never returns an
// empty string, and _insertAlias relies on that because it treats an empty failure as success.
QString accessRequestAliasError(const QString& failure)
{
    if (failure.contains(QLatin1String("23505")) || failure.contains(QLatin1String("duplicate")))
        return QStringLiteral("That name is already used by a company.");
    if (failure.contains(QLatin1String("too short")))
        return QStringLiteral("Use at least 3 letters.");
    return QStringLiteral("Something went wrong. Please try again.");
}

// --- the screen

AccessRequestsScreen::AccessRequestsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccessRequestsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppTopBar(
        QStringLiteral("Access Requests"), QStringLiteral("People asking to join"), nullptr, this));
    // The column lives in its own body widget below the top bar, so a rebuild can clear it without
    // touching the bar or the layout that holds both.
    auto* body = new QWidget(this);
    _col = new QVBoxLayout(body);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    outer->addWidget(body, 1);
    QPointer<AccessRequestsScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // _col has to exist before this call. _load() then runs on by itself, and its task is not
    // awaited; the result arrives through the members and the loaded() signal.
    rebuild();
    _load();
}

Rows AccessRequestsScreen::_grantableRoles() const
{
    return accessRequestGrantable(_roles, _level, _roleEditorIds);
}

// Gives a dash both for a request without a branch and for an id that is not among the loaded
// branches.
QString AccessRequestsScreen::branchName(const Json& id) const
{
    const QString key = toText(id);
    const auto it = _branches.constFind(key);
    return key.isEmpty() || it == _branches.constEnd() ? QStringLiteral("—") : *it;
}

// The third tab, for company names, exists only for the "full" level. showTab, rebuild and _load
// all take the limit from here, so a new tab has to be counted here as well.
int AccessRequestsScreen::tabCount() const
{
    return _level == QLatin1String("full") ? 3 : 2;
}

// Clamps the index to the tabs this level has: with two tabs, index 2 becomes 1.
void AccessRequestsScreen::showTab(int index)
{
    _tab = qBound(0, index, tabCount() - 1);
    rebuild();
}

// Reads everything the screen shows. It may be started again while an earlier run is still
// waiting: each run takes a new generation number, and a run that finds a newer number stops
// without writing or signalling. For example, if run 1 is waiting when a refresh starts run 2, run
// 1 returns at its next check and only run 2 fills the screen. loaded() follows a success, a
// failure and a missing level.
QCoro::Task<> AccessRequestsScreen::_load()
{
    QPointer<AccessRequestsScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    _error.clear();
    rebuild();
    try {
        const Json level = co_await accessDb().rpc(QStringLiteral("access_approver_level"));
        if (!self || generation != self->_generation)
            co_return;
        // An answer that is not a string leaves the level empty, which means this person may not
        // review requests. The other reads are then skipped and rebuild shows a message instead of
        // the tabs.
        self->_level = level.is_string() ? toText(level) : QString();
        if (self->_level.isEmpty()) {
            self->_loading = false;
            self->rebuild();
            emit self->loaded();
            co_return;
        }
        // The reads go out together; each is awaited in turn.
        auto requestsTask
            = accessDb()
                  .from(QStringLiteral("access_requests"))
                  .select(QStringLiteral("id, full_name, email, phone, branch_id, position, "
                                         "employee_code, matched_employee_id, status, reason, role_id, "
                                         "approved_branch_id, created_at, decided_at"))
                  .order(QStringLiteral("created_at"))
                  .limit(200)
                  .execute();
        auto rolesTask = accessDb()
                             .from(QStringLiteral("roles"))
                             .select(QStringLiteral("id, key, name_en, name_ar"))
                             .order(QStringLiteral("name_en"))
                             .execute();
        auto editorsTask = rolesReadEditorRoleIds();
        auto branchesTask = RefData::branches();
        auto aliasesTask = accessDb()
                               .from(QStringLiteral("company_aliases"))
                               .select(QStringLiteral("alias, label, brand, created_at"))
                               .order(QStringLiteral("created_at"))
                               .execute();
        // From here to the next check the results go only into locals. Several waits lie in
        // between, and the screen may be gone after any of them, so no member may be used before
        // that check.
        const Json requests = co_await std::move(requestsTask);
        const Json roles = co_await std::move(rolesTask);
        const QSet<QString> editors = co_await std::move(editorsTask);
        const Rows branches = co_await std::move(branchesTask);
        const Json aliases = co_await std::move(aliasesTask);
        const Rows requestRows = rowsOf(requests);
        // Collects each matched employee id once, so that two requests matched to the same
        // employee ask for the name once.
        QStringList matched;
        for (const Json& r : requestRows) {
            const QString id = rowText(r, "matched_employee_id");
            if (!id.isEmpty() && !matched.contains(id))
                matched << id;
        }
        QHash<QString, QString> employees;
        // Names are fetched only for the matched ids, and the query is skipped when there are
        // none. It has to come after the requests, because the ids come from them.
        if (!matched.isEmpty()) {
            const Json rows = co_await accessDb()
                                  .from(QStringLiteral("employees"))
                                  .select(QStringLiteral("id, name"))
                                  .in(QStringLiteral("id"), matched)
                                  .execute();
            for (const Json& e : rowsOf(rows))
                employees.insert(rowText(e, "id"), rowText(e, "name"));
        }
        if (!self || generation != self->_generation)
            co_return;
        // The members are replaced only after every read has succeeded, with no wait in between,
        // so the screen never mixes rows from two loads.
        self->_roles = rowsOf(roles);
        self->_roleEditorIds = editors;
        self->_branches.clear();
        for (const Json& b : branches)
            self->_branches.insert(rowText(b, "id"), rowText(b, "name"));
        self->_aliases = rowsOf(aliases);
        self->_employees = employees;
        self->_pending.clear();
        self->_history.clear();
        // One time is used for all rows, so requests near the 30 day limit are judged against the
        // same moment.
        const QDateTime now = platform::clock().nowUtc();
        for (const Json& r : requestRows)
            (accessRequestIsPending(r, now) ? self->_pending : self->_history).push_back(r);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_error = why.isEmpty() ? QStringLiteral("failed") : why;
    }
    self->_loading = false;
    // The level may have changed since the last load. If tab 2 was open and only two tabs remain,
    // the screen goes back to the first one.
    if (self->_tab >= self->tabCount())
        self->_tab = 0;
    self->rebuild();
    emit self->loaded();
}

// Throws away the current content and draws it again from the members. The order of the checks
// matters: loading hides an older error, and an error is shown before the level is considered,
// because a failed level request may have left the level empty or outdated. Anything that must
// survive a rebuild has to be kept in a member, such as _tab or _deciding.
void AccessRequestsScreen::rebuild()
{
    taskClearColumn(_col);
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (!_error.isEmpty()) {
        auto* w = new QWidget(this);
        auto* c = new QVBoxLayout(w);
        c->addStretch(1);
        auto* t = styledText(
            accessTr("Could not load requests."), TextStyle::of(14, QFont::DemiBold, colmera::danger), w);
        t->setObjectName(QStringLiteral("loadError"));
        c->addWidget(t, 0, Qt::AlignCenter);
        auto* retry = accessButton(accessTr("Retry"), true, colmera::accent, w);
        retry->setObjectName(QStringLiteral("retryButton"));
        QPointer<AccessRequestsScreen> self(this);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self)
                self->_load();
        });
        c->addWidget(retry, 0, Qt::AlignCenter);
        c->addStretch(1);
        _col->addWidget(w, 1);
        return;
    }
    if (_level.isEmpty()) {
        _col->addWidget(accessEmpty(accessTr("Only owner, GM and HR can review access requests."), this), 1);
        return;
    }
    auto* tabs = underlineTabBar(QStringLiteral("accessTabs"), colmera::scheme().accent, this);
    tabs->addTab(
        accessTr("Pending") + QStringLiteral(" (") + QString::number(_pending.size()) + QLatin1Char(')'));
    tabs->addTab(accessTr("History"));
    if (tabCount() == 3)
        tabs->addTab(accessTr("Company names"));
    // Set before the signal is connected. Otherwise selecting the current tab would itself ask for
    // a rebuild, and each rebuild would lead to the next.
    tabs->setCurrentIndex(_tab);
    QPointer<AccessRequestsScreen> self(this);
    connect(tabs, &QTabBar::currentChanged, this, [self](int i) {
        if (!self)
            return;
        // Rebuilt on the next turn: the tab bar that sent this is replaced.
        QMetaObject::invokeMethod(
            self,
            [self, i] {
                if (self)
                    self->showTab(i);
            },
            Qt::QueuedConnection);
    });
    _col->addWidget(tabs);
    QWidget* page = nullptr;
    if (_tab == 0)
        page = _list(_pending, false);
    else if (_tab == 1)
        page = _list(_history, true);
    else
        page = _aliasPage();
    _col->addWidget(page, 1);
}

QWidget* AccessRequestsScreen::_list(const Rows& rows, bool onHistory)
{
    if (rows.empty())
        return accessEmpty(
            onHistory ? accessTr("No decisions yet.") : accessTr("No requests waiting."), this);
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 10, &c);
    for (const Json& r : rows)
        c->addWidget(_card(r, onHistory));
    // The stretch takes up the spare height, so a short list stays at the top.
    c->addStretch(1);
    return scroll;
}

// Builds one request card. Both lists share the upper part; below it, a history card shows the
// role and reason of the decision, while a waiting card gets the reject and approve buttons.
QWidget* AccessRequestsScreen::_card(const Json& request, bool onHistory)
{
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* name = styledText(rowText(request, "full_name"), TextStyle::of(15, QFont::Bold, s.ink), inner);
    name->setObjectName(QStringLiteral("requestName"));
    head->addWidget(name, 1);
    const AccessRequestChip chip = accessRequestChip(request, onHistory);
    auto* chipWidget = new StatusChip(chip.label, chip.colour, inner);
    chipWidget->setObjectName(QStringLiteral("requestStatus"));
    head->addWidget(chipWidget, 0, Qt::AlignTop);
    col->addLayout(head);
    auto* where = accessLine(
        app::tr(rowText(request, "position")) + QStringLiteral(" · ") + branchName(rowField(request, "branch_id")),
        s.secondaryText, inner, 13);
    where->setObjectName(QStringLiteral("requestWhere"));
    col->addWidget(where);
    col->addWidget(accessLine(
        ltrIsolated(rowText(request, "email")) + QStringLiteral(" · ") + ltrIsolated(rowText(request, "phone")), s.mutedText, inner));
    const QDateTime created = accessParseTime(rowField(request, "created_at"));
    if (created.isValid())
        col->addWidget(accessLine(accessTr("Requested") + QLatin1Char(' ')
                + fmtDate(created.toLocalTime(), QStringLiteral("d MMM, h:mm a")),
            s.mutedText, inner));
    // The name is found only if the request has a matched id and that employee was loaded.
    // Otherwise a code given by the applicant is shown with a "no match" warning, and without a
    // code the card says nothing about employees.
    const QString employee = _employees.value(rowText(request, "matched_employee_id"));
    const QString code = rowText(request, "employee_code");
    if (!employee.isEmpty()) {
        auto* m = accessLine(
            QStringLiteral("✔ ") + accessTr("Matches employee") + QStringLiteral(": ") + employee,
            colmera::success, inner);
        m->setObjectName(QStringLiteral("employeeMatch"));
        col->addWidget(m);
    } else if (!code.isEmpty()) {
        auto* m = accessLine(accessTr("Employee code") + QStringLiteral(": ") + code + QStringLiteral(" (")
                + accessTr("no match") + QLatin1Char(')'),
            colmera::warning, inner);
        m->setObjectName(QStringLiteral("employeeMatch"));
        col->addWidget(m);
    }
    if (onHistory) {
        // Looks through all loaded roles, not just the grantable ones, so the role is named even
        // if this approver could not have granted it.
        const QString roleId = rowText(request, "role_id");
        for (const Json& r : _roles)
            if (!roleId.isEmpty() && rowText(r, "id") == roleId)
                col->addWidget(accessLine(
                    accessTr("Role") + QStringLiteral(": ") + rowText(r, "name_en"), s.secondaryText, inner));
        const QString reason = rowText(request, "reason");
        if (!reason.isEmpty())
            col->addWidget(
                accessLine(accessTr("Reason") + QStringLiteral(": ") + reason, s.secondaryText, inner));
    } else {
        // _deciding holds the ids of rejections on their way to the backend. Because it is read on
        // each rebuild, the buttons stay disabled even if the card is redrawn during the call.
        const bool busy = _deciding.contains(rowText(request, "id"));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        auto* reject = accessButton(accessTr("Reject"), false, colmera::danger, inner);
        reject->setObjectName(QStringLiteral("rejectButton"));
        auto* approve = accessButton(accessTr("Approve"), true, colmera::success, inner);
        approve->setObjectName(QStringLiteral("approveButton"));
        reject->setEnabled(!busy);
        approve->setEnabled(!busy);
        QPointer<AccessRequestsScreen> self(this);
        // The request is captured by value, because a reload replaces the lists that the reference
        // points into.
        connect(reject, &QPushButton::clicked, this, [self, request] {
            if (self)
                self->_reject(request);
        });
        connect(approve, &QPushButton::clicked, this, [self, request] {
            if (self)
                self->_approve(request);
        });
        buttons->addWidget(reject, 1);
        buttons->addWidget(approve, 1);
        col->addSpacing(6);
        col->addLayout(buttons);
    }
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("requestCard"));
    return card;
}

// Opens the sheet for choosing role, branch and employee link, and sends the approval from it. The
// sheet stays open while the call runs and after a failure, so the choices are kept for another
// try; it closes only on success.
platform::ui::BottomSheet* AccessRequestsScreen::_approve(const Json& request)
{
    const Rows grantable = _grantableRoles();
    const Json suggested = accessRequestSuggestedRole(grantable, rowText(request, "position"));
    const bool arabic = AppState::instance().language() == QLatin1String("ar");
    const Json matchedId = rowField(request, "matched_employee_id");
    const bool hasMatch = !toText(matchedId).isEmpty();

    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("approveSheet"),
        accessTr("Approve") + QLatin1Char(' ') + rowText(request, "full_name"), &col);
    QWidget* content = sheet->content();
    col->addWidget(
        accessLine(accessTr("Asked for") + QStringLiteral(": ") + app::tr(rowText(request, "position")),
            colmera::secondaryText, content, 13));

    col->addWidget(accessLine(accessTr("Role"), colmera::mutedText, content));
    auto* role = new QComboBox(content);
    role->setObjectName(QStringLiteral("roleCombo"));
    role->setMinimumHeight(38);
    for (const Json& r : grantable) {
        QString label = rowText(r, arabic ? "name_ar" : "name_en");
        if (label.isEmpty())
            label = rowText(r, "key");
        // Each entry carries two values: the role's id, which is sent to the backend, and under
        // UserRole + 1 its key, which decides whether a branch is required.
        role->addItem(label, rowText(r, "id"));
        role->setItemData(role->count() - 1, rowText(r, "key"), Qt::UserRole + 1);
    }
    // A combo box selects its first entry by itself when it is filled. Without a suggestion the
    // index is therefore set to -1, so that nobody is given the first role in the list by
    // accident.
    role->setCurrentIndex(suggested.is_object() ? role->findData(rowText(suggested, "id")) : -1);
    col->addWidget(role);

    auto* branchLabel = accessLine(QString(), colmera::mutedText, content);
    branchLabel->setObjectName(QStringLiteral("branchLabel"));
    col->addWidget(branchLabel);
    auto* branch = new QComboBox(content);
    branch->setObjectName(QStringLiteral("branchCombo"));
    branch->setMinimumHeight(38);
    col->addWidget(branch);

    QCheckBox* link = nullptr;
    // The link is offered only for a matched request and is ticked at first. When link stays null,
    // the code below sends a null employee id.
    if (hasMatch) {
        const QString name = _employees.value(toText(matchedId));
        link = new QCheckBox(accessTr("Link to employee") + QStringLiteral(": ")
                + (name.isEmpty() ? QStringLiteral("—") : name),
            content);
        link->setObjectName(QStringLiteral("linkEmployee"));
        link->setChecked(true);
        col->addWidget(link);
        col->addWidget(accessLine(
            accessTr("Gives them My HR (payslip, attendance, leave)."), colmera::mutedText, content));
    }
    auto* send = accessButton(accessTr("Approve and send invite"), true, colmera::success, content);
    send->setObjectName(QStringLiteral("sendInvite"));
    send->setMinimumHeight(46);
    col->addWidget(send);

    // Branch choices follow the chosen role: a branch-bound role offers only branches.
    const QString presetBranch = rowText(request, "branch_id");
    // The lambdas below are copied into several connections, so values they change together cannot
    // live in their captures. They are kept as properties of this object, a child of the sheet's
    // content, which also lives no longer than the widgets that use it.
    auto* state = new QObject(content);
    state->setProperty("branch", presetBranch);
    state->setProperty("busy", false);
    QPointer<AccessRequestsScreen> self(this);
    // Brings the sheet's controls in line with the chosen role, the remembered branch and the busy
    // flag. It runs once at the start, after each role or branch change, and when sending starts
    // or fails.
    auto refresh = [self, role, branch, branchLabel, send, link, state] {
        if (!self)
            return;
        const bool bound = accessRequestBranchBound(role->currentData(Qt::UserRole + 1).toString());
        const QString chosen = state->property("branch").toString();
        // Clearing and refilling the combo box would otherwise fire the branch handler, which
        // would overwrite the remembered branch with an empty one and call this function again.
        const QSignalBlocker block(branch);
        branch->clear();
        branchLabel->setText(bound ? accessTr("Branch (required for this role)") : accessTr("Branch"));
        if (!bound)
            branch->addItem(accessTr("All branches (not locked)"), QString());
        QStringList ids = self->_branches.keys();
        std::sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
            return self->_branches.value(a) < self->_branches.value(b);
        });
        for (const QString& id : ids)
            branch->addItem(self->_branches.value(id), id);
        const int at = branch->findData(chosen);
        // Keeps the remembered branch if it is in the list. If not, a branch-bound role gets no
        // selection, so the approver must choose, while other roles fall back to entry 0, "All
        // branches". Switching from "All branches" to a supervisor role thus leaves the box empty
        // and disables the send button.
        branch->setCurrentIndex(at >= 0 ? at : (bound ? -1 : 0));
        const bool busy = state->property("busy").toBool();
        const bool branchOk = !bound || branch->currentIndex() >= 0;
        send->setEnabled(!busy && role->currentIndex() >= 0 && branchOk);
        role->setEnabled(!busy);
        branch->setEnabled(!busy);
        if (link)
            link->setEnabled(!busy);
    };
    connect(role, &QComboBox::currentIndexChanged, content, refresh);
    // Only a change made in the combo box reaches this handler, as refresh blocks the signals of
    // its own changes. The branch is stored first, because refresh reads it back.
    connect(branch, &QComboBox::currentIndexChanged, content, [state, branch, refresh] {
        state->setProperty("branch", branch->currentData().toString());
        refresh();
    });
    refresh();

    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(send, &QPushButton::clicked, content,
        [self, guard, request, role, branch, link, state, refresh, matchedId] {
            // The busy flag stops a second click from sending the approval twice. It is set before
            // the call starts and cleared only after a failure.
            if (!self || state->property("busy").toBool())
                return;
            state->setProperty("busy", true);
            refresh();
            Json fields = Json::object();
            fields["request_id"] = rowField(request, "id");
            fields["decision"] = "approve";
            fields["role_id"] = platform::toUtf8(role->currentData().toString());
            const QString b = branch->currentData().toString();
            // An empty value stands for "All branches" and is sent as null, not as an empty
            // string.
            fields["branch_id"] = b.isEmpty() ? Json() : Json(platform::toUtf8(b));
            fields["employee_id"] = link && link->isChecked() ? matchedId : Json();
            const QString who = rowText(request, "full_name");
            // Runs to its end on its own; the sheet and the screen are re-checked after it.
            [](QPointer<AccessRequestsScreen> s, QPointer<platform::ui::BottomSheet> g, Json f, QString name,
                QObject* st, std::function<void()> again) -> QCoro::Task<> {
                bool ok = false;
                if (s)
                    ok = co_await s->_decide(std::move(f));
                if (ok) {
                    if (g)
                        g->finishWith(QStringLiteral("approved"));
                    if (s) {
                        accessSnack(s,
                            name + QLatin1Char(' ') + accessTr("approved — invite sent by email and SMS."),
                            true);
                        s->_load();
                    }
                } else if (g) {
                    st->setProperty("busy", false);
                    again();
                }
            }(self, guard, std::move(fields), who, state, refresh);
        });
    sheet->open();
    return sheet;
}

// Asks for the reason in a dialog and hands it to _sendRejection. The dialog deletes itself once
// closed, so the returned pointer must not be kept.
platform::ui::ModalDialog* AccessRequestsScreen::_reject(const Json& request)
{
    auto* dialog = new platform::ui::ModalDialog(
        this, accessTr("Reject") + QLatin1Char(' ') + rowText(request, "full_name"));
    dialog->setObjectName(QStringLiteral("rejectDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("reasonField"));
    reason->setPlaceholderText(accessTr("Reason (sent to them by SMS)"));
    reason->setFixedHeight(84);
    reason->setMinimumWidth(380);
    dialog->setContent(reason);
    auto* cancel = dialog->addAction(accessTr("Cancel"), platform::ui::DialogAction::Quiet);
    auto* send = dialog->addAction(accessTr("Reject"), platform::ui::DialogAction::Accent);
    send->setObjectName(QStringLiteral("confirmReject"));
    QPointer<AccessRequestsScreen> self(this);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(send, &QPushButton::clicked, dialog, [self, dialog, reason, request] {
        // The text is read before the dialog closes, since closing leads to its deletion. The
        // dialog closes whatever was typed; the length is checked in _sendRejection.
        const QString typed = reason->toPlainText().trimmed();
        dialog->accept();
        if (self)
            self->_sendRejection(request, typed);
    });
    dialog->open();
    reason->setFocus();
    return dialog;
}

// Sends a rejection and reports whether the backend accepted it. It takes its arguments by value
// because they are needed after the wait, when the caller's copies may be gone.
QCoro::Task<bool> AccessRequestsScreen::_sendRejection(Json request, QString reason)
{
    reason = reason.trimmed();
    // Counted after trimming, so "no" with spaces around it is refused and "bad" is accepted.
    // Nothing is sent and no button is disabled in that case.
    if (reason.size() < 3) {
        accessSnack(this, accessTr("Write a reason."), false);
        co_return false;
    }
    const QString id = rowText(request, "id");
    // A second rejection of the same request is dropped while the first is under way; other
    // requests can still be rejected at the same time.
    if (_deciding.contains(id))
        co_return false;
    QPointer<AccessRequestsScreen> self(this);
    _deciding.insert(id);
    rebuild();
    Json fields = Json::object();
    fields["request_id"] = rowField(request, "id");
    fields["decision"] = "reject";
    fields["reason"] = platform::toUtf8(reason);
    const bool ok = co_await _decide(std::move(fields));
    if (!self)
        co_return ok;
    // Removed before either redraw, otherwise the card would come back with disabled buttons.
    // After a success the reload moves the request to its new place; after a failure a rebuild is
    // enough, and _decide has already shown the message.
    self->_deciding.remove(id);
    if (ok) {
        accessSnack(self, accessTr("Request rejected."), true);
        self->_load();
    } else {
        self->rebuild();
    }
    co_return ok;
}

// The shared last step of approving and rejecting. It adds the action name to the given fields,
// calls the backend and returns true only for a clear yes. Failures are shown here, so callers
// announce only success. decided() is emitted with the outcome if the screen still exists.
QCoro::Task<bool> AccessRequestsScreen::_decide(Json fields)
{
    QPointer<AccessRequestsScreen> self(this);
    Json body = Json::object();
    body["action"] = "decide";
    for (auto it = fields.begin(); it != fields.end(); ++it)
        body[it.key()] = it.value();
    QString failure;
    try {
        const Json answer = co_await accessDb().invoke(QStringLiteral("access-request"), body);
        // Only an object whose "ok" is a boolean true counts as success. The type is tested before
        // get<bool>(), which would throw on a string or a missing value. Any other answer is
        // treated as a refusal and its reason code is turned into text.
        if (answer.is_object() && rowField(answer, "ok").is_boolean() && rowField(answer, "ok").get<bool>()) {
            if (self)
                emit self->decided(true);
            co_return true;
        }
        failure = accessRequestReasonText(answer.is_object() ? rowText(answer, "reason") : QString());
    } catch (...) {
        failure = accessRequestReasonText(QString());
    }
    if (self) {
        accessSnack(self, app::tr(failure), false);
        emit self->decided(false);
    }
    co_return false;
}

// Built only for the third tab, and so only for the "full" level. It lists the loaded names, each
// with its brand if it has one, and ends with the button for adding another.
QWidget* AccessRequestsScreen::_aliasPage()
{
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 10, &c);
    const QString note = accessTr("People can type any of these on") + QStringLiteral(" \"")
        + accessTr("Sign in with your company") + QStringLiteral("\" ")
        + accessTr("to reach your page. A brand also pre-selects its branches in the request form.");
    c->addWidget(accessLine(note, colmera::scheme().secondaryText, scroll, 13));
    for (const Json& a : _aliases) {
        auto* inner = new QWidget;
        auto* col = new QVBoxLayout(inner);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        auto* label = styledText(QStringLiteral("🏢 ") + rowText(a, "label"),
            TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner);
        label->setObjectName(QStringLiteral("aliasLabel"));
        col->addWidget(label);
        if (!rowText(a, "brand").isEmpty())
            col->addWidget(accessLine(accessTr("Brand") + QStringLiteral(": ") + rowText(a, "brand"),
                colmera::scheme().mutedText, inner));
        AppCard::Options o;
        o.padding = QMargins(14, 10, 14, 10);
        c->addWidget(new AppCard(inner, o));
    }
    auto* add = accessButton(accessTr("Add a company name"), false, colmera::accent, scroll);
    add->setObjectName(QStringLiteral("addAlias"));
    QPointer<AccessRequestsScreen> self(this);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addAlias();
    });
    c->addWidget(add);
    c->addStretch(1);
    return scroll;
}

platform::ui::ModalDialog* AccessRequestsScreen::_addAlias()
{
    auto* dialog = new platform::ui::ModalDialog(this, accessTr("Add a company name"));
    dialog->setObjectName(QStringLiteral("aliasDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* fields = new QWidget;
    auto* col = new QVBoxLayout(fields);
    col->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLineEdit(fields);
    name->setObjectName(QStringLiteral("aliasName"));
    name->setPlaceholderText(accessTr("Name people will type"));
    auto* brand = new QLineEdit(fields);
    brand->setObjectName(QStringLiteral("aliasBrand"));
    brand->setPlaceholderText(accessTr("Brand (optional — pre-selects its branches)"));
    col->addWidget(name);
    col->addWidget(brand);
    dialog->setContent(fields);
    auto* cancel = dialog->addAction(accessTr("Cancel"), platform::ui::DialogAction::Quiet);
    auto* add = dialog->addAction(accessTr("Add"), platform::ui::DialogAction::Filled);
    add->setObjectName(QStringLiteral("confirmAlias"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<AccessRequestsScreen> self(this);
    // Both fields are read before the dialog closes. An empty or blank name just closes it, with
    // no message and no call.
    connect(add, &QPushButton::clicked, dialog, [self, dialog, name, brand] {
        const QString label = name->text().trimmed();
        const QString b = brand->text().trimmed();
        dialog->accept();
        if (self && !label.isEmpty())
            self->_insertAlias(label, b);
    });
    dialog->open();
    name->setFocus();
    return dialog;
}

// Stores a new company name and reloads the list. Returns true on success; an empty name, or an
// insert still under way, returns false without a message.
QCoro::Task<bool> AccessRequestsScreen::_insertAlias(QString label, QString brand)
{
    label = label.trimmed();
    if (label.isEmpty() || _addingAlias)
        co_return false;
    QPointer<AccessRequestsScreen> self(this);
    // Set before the wait and cleared after it on both outcomes, so only one insert runs at a time
    // and a failed one does not block the next try.
    _addingAlias = true;
    QString failure;
    try {
        Json row = Json::object();
        row["label"] = platform::toUtf8(label);
        row["tenant_id"] = platform::toUtf8(AppState::tenantId());
        // A blank brand is stored as null, so the row reads as having no brand.
        row["brand"] = brand.trimmed().isEmpty() ? Json() : Json(platform::toUtf8(brand.trimmed()));
        co_await accessDb().from(QStringLiteral("company_aliases")).insert(row).execute();
    } catch (...) {
        const FailureFacts facts = failureFacts(std::current_exception());
        // Code, message and text are joined because the telling fragment may stand in any one of
        // them.
        failure = accessRequestAliasError(
            facts.code + QLatin1Char(' ') + facts.message + QLatin1Char(' ') + facts.text);
    }
    // The screen is gone, so there is nothing to update, but the caller still learns the outcome:
    // an empty failure means the row was inserted.
    if (!self)
        co_return failure.isEmpty();
    self->_addingAlias = false;
    if (failure.isEmpty()) {
        accessSnack(self, accessTr("Name added."), true);
        self->_load();
        co_return true;
    }
    accessSnack(self, app::tr(failure), false);
    co_return false;
}

} // namespace app
