/*
 * Shows a tenant's members as cards with pickers for role and department, and a separate editor
 * for one member's per-module overrides of view, create, edit and delete rights. The tab reads
 * roles, members and editor role ids, then profile names, draws cards from those copies, and sends
 * both pickers through one shared write that reloads on success. The editor holds a set of
 * three-state rights: stored rows are merged in, taps change it in memory, and saving splits it
 * into rows to upsert and modules whose rows are deleted. Loads carry a generation number so that
 * a superseded one drops its result, and coroutines check a guarded pointer before touching a
 * widget again after a wait.
 */
#include "app/screens/roles_users_tab.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/tasks/task_kit.h"
#include "app/services/permission_service.h"
#include "app/state/detached_write.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/l10n/translations.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {

platform::backend::BackendClient& usersDb()
{
    return platform::backend::BackendClient::instance();
}

// Three states, not two: no value means the right is inherited from the role, which is different
// from an explicit deny. A dash, a tick and a cross keep them apart.
QString usersTriGlyph(const std::optional<bool>& v)
{
    if (!v)
        return QStringLiteral("–");
    return *v ? QStringLiteral("✓") : QStringLiteral("✗");
}

void usersStyleTri(QToolButton* b, const std::optional<bool>& v)
{
    const QColor c = !v ? colmera::scheme().mutedText : (*v ? colmera::accent : colmera::danger);
    b->setText(usersTriGlyph(v));
    paintLink(b, c,
        QStringLiteral("font-size:16px;font-weight:700;border:1px solid %1;border-radius:8px;min-width:34px;"
                       "min-height:28px;")
            .arg(cssColor(colmera::scheme().line)),
        colmera::withOpacity(c, 0.5));
}

QComboBox* usersCombo(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumHeight(34);
    return combo;
}

QWidget* usersLabelled(const QString& label, QWidget* control, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(styledText(label, TextStyle::of(11, QFont::DemiBold, colmera::scheme().mutedText), w));
    col->addWidget(control);
    return w;
}

} // namespace

// --- overrides

OverrideSet overridesEmpty()
{
    // Seeds a blank entry for each known module. The editor's _tri() ignores a module that is
    // absent from its set, so a set used there needs the keys present even when nothing is
    // overridden.
    OverrideSet s;
    for (const QString& key : PermissionService::moduleKeys())
        s.insert(key, OverrideRights {});
    return s;
}

void overridesMergeRows(OverrideSet& set, const Json& rows)
{
    // Works on a copy and assigns it at the end, so a row that throws halfway leaves the caller's
    // set as it was rather than partly merged.
    OverrideSet next = set;
    for (const Json& row : rowsOf(rows)) {
        const QString module = rowText(row, "module");
        // Rows for modules outside the known list are skipped. They get no entry here, and
        // overridesWrites() walks the same list, so a save neither rewrites nor deletes them.
        if (!PermissionService::moduleKeys().contains(module))
            continue;
        OverrideRights r;
        for (const QString& right : roleRightNames()) {
            // A null column leaves the right blank, meaning inherit. Anything else that is not a
            // boolean throws, which makes the editor's load fail instead of showing a guessed
            // right.
            const Json& v = rowField(row, roleRightColumn(right).toStdString());
            if (v.is_boolean())
                r.of(right) = v.get<bool>();
            else if (!v.is_null())
                throw std::runtime_error(
                    "an override of " + module.toStdString() + " holds a value that is not a right");
        }
        // Replaces the module's whole entry, so a second row for the same module would win over
        // the first. Modules without a row keep what the set already held.
        next[module] = r;
    }
    set = next;
}

// Splits the set into two disjoint lists that together cover the known modules. A module with edit
// denied and the rest blank gives one row with false for edit and null for the others; a module
// with all rights blank goes to the emptied list.
OverrideWrites overridesWrites(const QString& userId, const OverrideSet& set)
{
    OverrideWrites w;
    for (const QString& key : PermissionService::moduleKeys()) {
        const OverrideRights r = set.value(key);
        if (r.empty()) {
            // A wholly blank module is removed from the table rather than stored as a row of
            // nulls, so having no row and inheriting everything mean the same.
            w.emptied << key;
            continue;
        }
        Json row = Json::object();
        row["user_id"] = platform::toUtf8(userId);
        row["module"] = platform::toUtf8(key);
        for (const QString& right : roleRightNames()) {
            const std::optional<bool> v = r.of(right);
            // A blank right is sent as an explicit null, not left out. Otherwise a right moved
            // from deny back to inherit would not appear in the payload, and the row would not say
            // that it had been cleared.
            row[platform::toUtf8(roleRightColumn(right))] = v ? Json(*v) : Json();
        }
        w.upsertRows.push_back(std::move(row));
    }
    return w;
}

QString overridesRefusal(const AccessActor& actor, const QString& memberUserId, const Json& currentRole,
    const QSet<QString>& roleEditorIds, const OverrideSet& set)
{
    // The member rules come first and their text is returned unchanged; the check on the values
    // runs only once the actor may edit this member at all.
    const QString refused = rolesMemberRefusal(actor, memberUserId, currentRole, roleEditorIds);
    if (!refused.isEmpty())
        return refused;
    // Allowing edit on "roles" makes the member an access administrator: an owner's call.
    const std::optional<bool> rolesEdit = set.value(QStringLiteral("roles")).edit;
    // Only an explicit allow is refused; deny and blank pass for a non-owner. The test looks at
    // the whole set, not at what changed, so an allow already in it also refuses a non-owner's
    // edit to another module.
    if (!actor.isOwner && rolesEdit && *rolesEdit)
        return app::tr(QStringLiteral("Only an owner can allow editing Roles & Access"));
    return {};
}

// Pairs of label and stored value. The label is translated when the picker is filled, while the
// value is what gets compared and written. The empty value for "Unrestricted" becomes null in
// _assignDepartment().
const QList<QPair<QString, QString>>& usersDepartmentChoices()
{
    static const QList<QPair<QString, QString>> choices {
        { QStringLiteral("Unrestricted"), QString() },
        { QStringLiteral("Bar"), QStringLiteral("bar") },
        { QStringLiteral("Kitchen"), QStringLiteral("kitchen") },
        { QStringLiteral("Shisha"), QStringLiteral("shisha") },
        { QStringLiteral("General"), QStringLiteral("general") },
    };
    return choices;
}

// --- the tab

UsersTab::UsersTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UsersTab"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    QPointer<UsersTab> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // Draws once before loading, because _load() gives control back at its first wait and rebuilds
    // only when its reads are done.
    rebuild();
    _load();
}

QString UsersTab::displayName(const QString& userId) const
{
    // Falls back to the account id when the name is missing or blank, so a card still has a title
    // if the profiles could not be read.
    const QString name = _names.value(userId);
    return name.isEmpty() ? userId : name;
}

// Gives a null JSON value both when the member has no role and when the role id is not among the
// loaded roles. Callers pass that on to the refusal rules as the current role.
Json UsersTab::roleOf(const Json& member) const
{
    const QString id = rowText(member, "role_id");
    if (id.isEmpty())
        return nullptr;
    for (const Json& r : _roles)
        if (rowText(r, "id") == id)
            return r;
    return nullptr;
}

QCoro::Task<> UsersTab::_load()
{
    QPointer<UsersTab> self(this);
    // Each load takes the next number and compares it after its waits. If one load holds 5 and a
    // refresh starts with 6, the first finds 5 != 6 when it resumes and leaves without touching
    // the tab, whichever reply arrives first.
    const quint64 generation = ++_generation;
    std::optional<Rows> roles;
    std::optional<Rows> members;
    std::optional<QSet<QString>> editors;
    QString failure;
    try {
        // The roles have their own try block so that a failure here does not stop the members from
        // being read. The results stay in locals until the generation check below.
        Rows r = co_await rolesReadRoles();
        roles = std::move(r);
    } catch (...) {
        failure = taskErrorText(std::current_exception());
    }
    try {
        const Json m = co_await usersDb()
                           .from(QStringLiteral("tenant_users"))
                           .select(QStringLiteral("user_id, role, role_id, department"))
                           .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                           .limit(500)
                           .execute();
        // Stored before the next wait, so if the editor role ids cannot be read the members are
        // still kept.
        members = rowsOf(m);
        QSet<QString> e = co_await rolesReadEditorRoleIds();
        editors = std::move(e);
    } catch (...) {
        // Keeps the first failure, so when both blocks fail the message tells why the roles could
        // not be read.
        if (failure.isEmpty())
            failure = taskErrorText(std::current_exception());
    }
    // The tab may have been destroyed or a newer load started during the waits, so members are
    // reached through self, and only after this test.
    if (!self || generation != self->_generation)
        co_return;
    // A read that failed leaves its optional empty, and the tab keeps its earlier data for that
    // part instead of being blanked.
    if (roles)
        self->_roles = *roles;
    if (members)
        self->_members = *members;
    if (editors)
        self->_roleEditorIds = *editors;
    // Names are fetched only when the reads above all succeeded. Their own failure raises no
    // message, since displayName() can show the id.
    if (!failure.isEmpty()) {
        rolesSnack(self, failureLine(QStringLiteral("Could not load users: "), failure), colmera::danger);
    } else {
        try {
            const Json p = co_await usersDb()
                               .from(QStringLiteral("profiles"))
                               .select(QStringLiteral("id, name"))
                               .limit(500)
                               .execute();
            if (!self || generation != self->_generation)
                co_return;
            self->_names.clear();
            for (const Json& row : rowsOf(p)) {
                const QString name = rowText(row, "name");
                self->_names.insert(rowText(row, "id"), name.isEmpty() ? rowText(row, "id") : name);
            }
        } catch (...) {
            // Names stay unresolved: the account ids stand in.
        }
        // Repeated because the catch block above also leads here, and a failed request has waited
        // just as long as a successful one.
        if (!self || generation != self->_generation)
            co_return;
    }
    // Cleared after a failed load too, so the tab leaves its loading state and shows whatever it
    // holds. The signal comes after the rebuild, so listeners find the new cards in place.
    self->_loading = false;
    self->rebuild();
    emit self->loaded();
}

void UsersTab::rebuild()
{
    if (!rolesBeginBody(_col, 0, _loading, this))
        return;
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 8, &c);
    const AccessActor actor = rolesCurrentActor();
    // The general view-only notice is shown once above the cards; _card() leaves the same text out
    // of each member's own note.
    if (!actor.canEditRoles) {
        auto* note
            = styledText(rolesViewOnlyText(), TextStyle::of(13, QFont::DemiBold, colmera::warning), scroll);
        note->setObjectName(QStringLiteral("viewOnlyNote"));
        c->addWidget(note);
    }
    for (const Json& m : _members)
        c->addWidget(_card(m));
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

QWidget* UsersTab::_card(const Json& member)
{
    const QString userId = rowText(member, "user_id");
    const Json current = roleOf(member);
    // An empty text means the member may be edited. The same result decides whether both pickers
    // are enabled and whether a note is shown under them.
    const QString refused = rolesMemberRefusal(rolesCurrentActor(), userId, current, _roleEditorIds);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* title
        = styledText(displayName(userId), TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner);
    title->setObjectName(QStringLiteral("memberName"));
    col->addWidget(title);

    QPointer<UsersTab> self(this);
    auto* roleRow = new QHBoxLayout;
    auto* role = usersCombo(QStringLiteral("roleCombo"), inner);
    int chosen = -1;
    for (const Json& r : _roles) {
        role->addItem(roleShownName(r), rowText(r, "id"));
        // The second test keeps a member without a role from matching a role row whose id is
        // blank. With no match the index stays -1 and the picker shows no selection.
        if (rowText(r, "id") == rowText(member, "role_id") && !rowText(member, "role_id").isEmpty())
            chosen = role->count() - 1;
    }
    role->setCurrentIndex(chosen);
    role->setEnabled(refused.isEmpty() && !_busy);
    // The activated signal comes from a user's choice, not from setCurrentIndex(), so filling and
    // rebuilding the card does not start a write.
    connect(role, &QComboBox::activated, this, [self, role, userId](int index) {
        if (self)
            self->_assignRole(userId, role->itemData(index).toString());
    });
    roleRow->addWidget(usersLabelled(app::tr(QStringLiteral("Role")), role, inner), 1);
    auto* tune = new QToolButton(inner);
    tune->setObjectName(QStringLiteral("overridesButton"));
    tune->setToolTip(app::tr(QStringLiteral("Overrides")));
    tune->setText(QStringLiteral("⚙"));
    tune->setCursor(Qt::PointingHandCursor);
    paintLink(tune, colmera::scheme().accent, QStringLiteral("font-size:18px;padding:4px;"));
    connect(tune, &QToolButton::clicked, this, [self, userId] {
        if (self)
            self->openOverrides(userId);
    });

    auto* dept = usersCombo(QStringLiteral("departmentCombo"), inner);
    // An empty stored value matches "Unrestricted" at index 0. A value that is not among the
    // choices stays at -1, so the picker shows nothing rather than a wrong department.
    int deptIndex = -1;
    const QString stored = rowText(member, "department");
    for (const auto& [label, value] : usersDepartmentChoices()) {
        dept->addItem(app::tr(label), value);
        if (value == stored)
            deptIndex = dept->count() - 1;
    }
    dept->setCurrentIndex(deptIndex);
    dept->setEnabled(refused.isEmpty() && !_busy);
    connect(dept, &QComboBox::activated, this, [self, dept, userId](int index) {
        if (self)
            self->_assignDepartment(userId, dept->itemData(index).toString());
    });
    roleRow->addWidget(usersLabelled(app::tr(QStringLiteral("Requisition department (optional)")), dept, inner), 1);
    roleRow->addWidget(tune, 0, Qt::AlignBottom);
    col->addLayout(roleRow);
    if (!refused.isEmpty() && refused != rolesViewOnlyText()) {
        auto* note
            = styledText(refused, TextStyle::of(12, QFont::Medium, colmera::scheme().mutedText), inner);
        note->setObjectName(QStringLiteral("memberRefusal"));
        col->addWidget(note);
    }
    auto* card = new AppCard(inner, AppCard::Options {});
    card->setObjectName(QStringLiteral("memberCard"));
    return card;
}

// The strings are taken by value because the coroutine goes on after the picker's handler has
// returned, and a rebuild may replace the card they came from.
QCoro::Task<bool> UsersTab::_assignRole(QString userId, QString roleId)
{
    Json member;
    Json next;
    for (const Json& m : _members)
        if (rowText(m, "user_id") == userId)
            member = m;
    for (const Json& r : _roles)
        if (rowText(r, "id") == roleId)
            next = r;
    // The rules are applied again at the moment of writing, since the data may have changed after
    // the card was drawn. An unknown member or role is caught by the object tests below, which
    // supply a message when the rules gave none.
    const QString refused
        = rolesAssignRefusal(rolesCurrentActor(), userId, roleOf(member), next, _roleEditorIds);
    if (!member.is_object() || !next.is_object() || !refused.isEmpty()) {
        rolesSnack(this,
            refused.isEmpty() ? app::tr(QStringLiteral("Could not assign role: unknown member or role")) : refused,
            colmera::danger);
        rebuild(); // the picker goes back to what is stored
        emit assigned(false);
        co_return false;
    }
    Json values = Json::object();
    // Copies the id from the loaded role row rather than from the picker's text, so it keeps the
    // JSON type it was read with.
    values["role_id"] = rowField(next, "id");
    const bool ok = co_await writeMember(
        userId, values, QStringLiteral("Role assigned"), QStringLiteral("Could not assign role: "));
    co_return ok;
}

QCoro::Task<bool> UsersTab::_assignDepartment(QString userId, QString department)
{
    Json member;
    for (const Json& m : _members)
        if (rowText(m, "user_id") == userId)
            member = m;
    const QString refused = rolesMemberRefusal(rolesCurrentActor(), userId, roleOf(member), _roleEditorIds);
    if (!member.is_object() || !refused.isEmpty()) {
        rolesSnack(this,
            refused.isEmpty() ? app::tr(QStringLiteral("Could not assign department: unknown member")) : refused,
            colmera::danger);
        rebuild();
        emit assigned(false);
        co_return false;
    }
    Json values = Json::object();
    // "Unrestricted" arrives as an empty string and is written as null, which clears the column
    // instead of storing an empty text.
    values["department"] = department.isEmpty() ? Json() : Json(platform::toUtf8(department));
    const bool ok = co_await writeMember(userId, values, QStringLiteral("Department assigned"),
        QStringLiteral("Could not assign department: "));
    co_return ok;
}

QCoro::Task<bool> UsersTab::writeMember(QString userId, Json values, QString success, QString failure)
{
    // One membership write runs at a time for the whole tab, not per member. A second call returns
    // false at once, with no message and no assigned signal.
    if (_busy)
        co_return false;
    QPointer<UsersTab> self(this);
    _busy = true;
    bool ok = false;
    QString why;
    try {
        // Confined to this company's membership as well as the account.
        const Json written = co_await usersDb()
                                 .from(QStringLiteral("tenant_users"))
                                 .update(values)
                                 .eq(QStringLiteral("user_id"), userId)
                                 .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                                 .select(QStringLiteral("user_id"))
                                 .execute();
        // The update asks for the changed rows back. A request that succeeds but matches no row
        // returns an empty array, and that counts as a failure here.
        ok = written.is_array() && !written.empty();
        if (!ok)
            why = QStringLiteral("no row was changed");
    } catch (...) {
        why = taskErrorText(std::current_exception());
    }
    if (!self)
        co_return ok;
    // Must be reset before the reload or rebuild below, because _card() disables the pickers while
    // it is set.
    self->_busy = false;
    if (ok) {
        rolesSnack(self, app::tr(success), colmera::accent);
        // The reload is started but not awaited, so assigned can be emitted before the cards show
        // the new value. Code that needs fresh cards should wait for loaded.
        self->_load();
    } else {
        rolesSnack(self, failureLine(failure, why), colmera::danger);
        // Redraws from the unchanged member list, which puts the picker back to the stored value.
        self->rebuild();
    }
    emit self->assigned(ok);
    co_return ok;
}

QWidget* UsersTab::openOverrides(const QString& userId)
{
    Json member;
    for (const Json& m : _members)
        if (rowText(m, "user_id") == userId)
            member = m;
    // The editor gets its own copies of the role and the editor role ids as they are now; a later
    // reload of the tab does not reach an editor that is already open.
    auto* editor = new OverrideEditor(userId, displayName(userId), roleOf(member), _roleEditorIds);
    if (!openScreen(this, editor))
        return nullptr;
    return editor;
}

// --- overrides editor

OverrideEditor::OverrideEditor(
    QString userId, QString displayName, Json currentRole, QSet<QString> roleEditorIds, QWidget* parent)
    : AccessEditor(parent)
    , _userId(std::move(userId))
    , _displayName(std::move(displayName))
    , _currentRole(std::move(currentRole))
    , _roleEditorIds(std::move(roleEditorIds))
{
    setObjectName(QStringLiteral("OverrideEditor"));
    // Runs in the body because title() reads _displayName, which the initialiser list has to set
    // first.
    setUp(new AppTopBar(title(), {}, nullptr, this));
}

QString OverrideEditor::title() const
{
    return app::tr(QStringLiteral("Overrides")) + QStringLiteral(" · ") + _displayName;
}

QString OverrideEditor::refusal() const
{
    // Judges the values as they stand while being edited, so the answer can change with a tap.
    // rebuild() uses the narrower member rules for locking, otherwise a refused choice would also
    // lock the button needed to undo it.
    return overridesRefusal(rolesCurrentActor(), _userId, _currentRole, _roleEditorIds, _values);
}

QCoro::Task<> OverrideEditor::_load()
{
    QPointer<OverrideEditor> self(this);
    const quint64 generation = ++_generation;
    try {
        const Json rows = co_await usersDb()
                              .from(QStringLiteral("user_permission_overrides"))
                              .select(QStringLiteral("module, can_view, can_create, can_edit, can_delete"))
                              .eq(QStringLiteral("user_id"), _userId)
                              .limit(100)
                              .execute();
        if (!self || generation != self->_generation)
            co_return;
        // Kept inside the try because merging throws on a malformed right. The editor then takes
        // the failed-load path, and its values are left as they were.
        overridesMergeRows(self->_values, rows);
        self->_loading = false;
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->failLoad(failureLine(QStringLiteral("Could not load overrides: "), why));
    }
    self->rebuild();
    emit self->loaded();
}

void OverrideEditor::_tri(const QString& module, const QString& right, std::optional<bool> value)
{
    // Changes are ignored while a save is running, so the editor keeps showing the set that was
    // handed to the write.
    if (!_values.contains(module) || _saving)
        return;
    _values[module].of(right) = value;
    updateSaveButton();
}

namespace {

// Writes a member's override set (the set rights, then the cleared ones removed) under the
// multi-step rule; touches no editor, so it finishes when the editor is closed. Gives the
// failure text, empty when all was written.
QCoro::Task<QString> overridesSave(QString userId, OverrideWrites writes)
{
    const Json rows = writes.upsertRows;
    const QStringList emptied = writes.emptied;
    QStringList modules;
    for (const Json& r : rows)
        modules << rowText(r, "module");
    if (!rows.empty()) {
        // A coroutine lambda's captures live in the lambda object, not in the coroutine's own
        // frame. Naming it as a local of overridesSave() keeps them alive across the wait on
        // runWriteStep(); a temporary that died earlier would leave them dangling.
        const WriteStepWork setRights = [rows]() -> QCoro::Task<Json> {
                co_return co_await usersDb()
                    .from(QStringLiteral("user_permission_overrides"))
                    .upsert(rows, QStringLiteral("user_id,module"))
                    .execute();
            };
        const WriteStepCheck rightsHold = [userId, modules, rows]() -> QCoro::Task<bool> {
                const Json stored = co_await usersDb()
                                        .from(QStringLiteral("user_permission_overrides"))
                                        .select(QStringLiteral("*"))
                                        .eq(QStringLiteral("user_id"), userId)
                                        .in(QStringLiteral("module"), modules)
                                        .execute();
                for (const Json& want : rows) {
                    bool found = false;
                    for (const Json& have : rowsOf(stored)) {
                        if (rowText(have, "module") != rowText(want, "module"))
                            continue;
                        found = true;
                        // Compares each field that was sent, nulls included. If edit was sent as
                        // false but the stored row says true, the row does not count as found and
                        // the check gives false.
                        for (auto it = want.begin(); it != want.end(); ++it)
                            if (rowField(have, it.key()) != it.value())
                                found = false;
                    }
                    if (!found)
                        co_return false;
                }
                co_return true;
            };
        // The set rights go first, and any result other than success returns before the removal
        // starts. That is why the messages here can say that nothing was removed or nothing was
        // written.
        const WriteStep set = co_await runWriteStep(setRights, rightsHold);
        if (set.unknown())
            co_return WriteStepsUnknown(set.failure,
                app::tr(QStringLiteral("Not known: whether the set rights were saved. The cleared ones were not removed.")))
                .text();
        if (!set.ok())
            co_return failureLine(QStringLiteral("Could not save overrides: nothing was written — "), writeStepFailure(set));
    }
    if (!emptied.isEmpty()) {
        const WriteStepWork clearRights = [userId, emptied]() -> QCoro::Task<Json> {
                co_return co_await usersDb()
                    .from(QStringLiteral("user_permission_overrides"))
                    .remove()
                    .eq(QStringLiteral("user_id"), userId)
                    .in(QStringLiteral("module"), emptied)
                    .execute();
            };
        const WriteStepCheck rightsCleared = [userId, emptied]() -> QCoro::Task<bool> {
                const Json left = co_await usersDb()
                                      .from(QStringLiteral("user_permission_overrides"))
                                      .select(QStringLiteral("module"))
                                      .eq(QStringLiteral("user_id"), userId)
                                      .in(QStringLiteral("module"), emptied)
                                      .execute();
                // Success is judged by absence, so modules that never had a row pass as well. The
                // emptied list holds every blank module, not just those cleared in this session.
                co_return rowsOf(left).empty();
            };
        const WriteStep cleared = co_await runWriteStep(clearRights, rightsCleared);
        // The wording depends on whether the first step ran: with no rows to set, there is nothing
        // saved to report, otherwise the user is told that the first half is already stored.
        if (cleared.unknown())
            co_return WriteStepsUnknown(cleared.failure,
                app::tr(QStringLiteral("Not known: whether the cleared rights were removed.")),
                rows.empty() ? QString() : app::tr(QStringLiteral("The set rights were saved.")))
                .text();
        if (!cleared.ok())
            co_return rows.empty()
                ? failureLine(QStringLiteral("Could not save overrides: nothing was written — "), writeStepFailure(cleared))
                : failureLine(QStringLiteral("Could not save overrides: the set rights were saved, the cleared ones "
                                             "were not removed — "),
                    writeStepFailure(cleared));
    }
    // Also reached when there was nothing to write. _save() takes the empty text as success.
    co_return QString();
}

} // namespace

QCoro::Task<> OverrideEditor::_save()
{
    if (!mayStartSave())
        co_return;
    // Set before the rebuild, which reads it to disable the buttons for the duration of the write.
    _saving = true;
    rebuild();
    // The writes are worked out from the values now and passed by value, so the running save does
    // not depend on the editor's own set.
    co_await reportWhileAlive(this, overridesSave(_userId, overridesWrites(_userId, _values)),
        [](OverrideEditor& editor, QString failure) {
            editor._saving = false;
            editor.rebuild();
            rolesSnack(&editor, failure.isEmpty() ? app::tr(QStringLiteral("Saved")) : failure,
                failure.isEmpty() ? colmera::accent : colmera::danger);
            emit editor.saved(failure.isEmpty());
        },
        [](OverrideEditor& editor, std::exception_ptr e) {
            // Both outcomes must clear the flag before rebuilding, or the buttons would be drawn
            // disabled again and _tri() would go on ignoring taps.
            editor._saving = false;
            editor.rebuild();
            rolesSnack(&editor, failureLine(QStringLiteral("Could not save overrides: "), taskErrorText(e)), colmera::danger);
            emit editor.saved(false);
        });
}

void OverrideEditor::rebuild()
{
    if (!beginBody())
        return;
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 88, 8, &c);
    // Only the rules that do not depend on the values being edited lock the pickers.
    const QString locked = rolesMemberRefusal(rolesCurrentActor(), _userId, _currentRole, _roleEditorIds);
    // The note explains why the buttons are disabled; the values are still listed, so a member who
    // may not be edited can be viewed.
    if (!locked.isEmpty())
        addRefusalNote(c, locked, scroll);
    c->addWidget(styledText(app::tr(QStringLiteral("Blank = inherit from role · ✓ allow · ✗ deny")),
        TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), scroll));
    const bool editable = locked.isEmpty() && !_saving;
    QPointer<OverrideEditor> self(this);
    for (const QString& key : PermissionService::moduleKeys()) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(styledText(roleModuleLabel(key),
                         TextStyle::of(13, QFont::DemiBold, colmera::scheme().ink), inner),
            1, Qt::AlignVCenter);
        for (const QString& right : roleRightNames()) {
            auto* b = new QToolButton(inner);
            b->setObjectName(QStringLiteral("tri_") + key + QLatin1Char('_') + right);
            b->setToolTip(right);
            b->setEnabled(editable);
            b->setCursor(Qt::PointingHandCursor);
            usersStyleTri(b, _values.value(key).of(right));
            // Each tap moves on: inherit → allow → deny → inherit.
            connect(b, &QToolButton::clicked, this, [self, b, key, right] {
                if (!self)
                    return;
                // Reads the value at the time of the tap instead of capturing it when the button
                // is made, because the button survives several taps. From blank, three taps give
                // true, false and blank again.
                const std::optional<bool> now = self->_values.value(key).of(right);
                const std::optional<bool> next = !now ? std::optional<bool>(true)
                    : *now                            ? std::optional<bool>(false)
                                                      : std::nullopt;
                self->_tri(key, right, next);
                // Restyles just this button. Without a full rebuild the list is not recreated
                // under the user's pointer after each tap.
                usersStyleTri(b, next);
            });
            h->addWidget(b);
        }
        AppCard::Options o;
        o.padding = QMargins(12, 8, 12, 8);
        auto* card = new AppCard(inner, o);
        card->setObjectName(QStringLiteral("overrideCard"));
        c->addWidget(card);
    }
    finishBody(c, scroll);
}

} // namespace app
