/*
 * Lists the company's roles, edits one role's rights per module, and decides who may make such
 * changes. RolesScreen checks admission once and then shows RolesTab, whose cards each open a
 * RolePermissionEditor. That editor reads rows into a RoleMatrix, lets check boxes and presets
 * change only that copy, and writes the whole matrix back on Save. AccessEditor holds the loading,
 * saving and failure state that decides whether Save may run, and the refusal functions answer
 * from an AccessActor built afresh for each question. Reads and writes are coroutines, so the
 * widgets hold a QPointer to themselves across each wait.
 */
#include "app/screens/roles_screen.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/demo/demo_access.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/roles_users_tab.h"
#include "app/screens/tasks/task_kit.h"
#include "app/services/permission_service.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/underline_tabs.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"
#include "app/utils/role_words.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(RolesScreen)

namespace {

platform::backend::BackendClient& rolesDb()
{
    return platform::backend::BackendClient::instance();
}

struct RolesModuleName {
    const char* key;
    const char* label;
};
// The keys have to match those of PermissionService::moduleKeys() exactly, since roleModuleLabel
// shows the bare key when none matches. The labels are English source texts and are translated at
// lookup, so a language change needs no new table.
constexpr RolesModuleName kRolesModuleNames[] = {
    { "dashboard", "Dashboard" },
    { "hr", "HR" },
    { "attendance", "Attendance" },
    { "payroll", "Payroll" },
    { "leave", "Leave" },
    { "contracts", "Contracts" },
    { "misconduct", "Misconduct" },
    { "finance", "Finance" },
    { "petty_cash", "Petty Cash" },
    { "cheques", "Cheques" },
    { "expense_claims", "Expense Claims" },
    { "vat", "VAT" },
    { "cost_control", "Cost Control" },
    { "recipes", "Recipes" },
    { "inventory", "Inventory" },
    { "purchasing", "Purchasing" },
    { "suppliers", "Suppliers" },
    { "waste", "Waste" },
    { "maintenance", "Maintenance" },
    { "equipment", "Equipment" },
    { "operations", "Operations" },
    { "tasks", "Tasks" },
    { "pos", "POS" },
    { "reports", "Reports" },
    { "medical", "Medical" },
    { "it", "IT Support" },
    { "devices", "Devices" },
    { "roles", "Roles & Access" },
    { "settings", "Settings" },
    { "store_orders", "Store Orders" },
    { "branch_kpis", "Branch Dashboard" },
};

// Latin-1 conversion is enough because module keys and right names are plain ASCII.
QStringList rolesKeys(std::initializer_list<const char*> keys)
{
    QStringList out;
    for (const char* k : keys)
        out << QString::fromLatin1(k);
    return out;
}

QWidget* rolesRefusalPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new AppTopBar(QStringLiteral("Roles & Access"), {}, nullptr, page));
    col->addWidget(taskCentredText(app::tr(QStringLiteral("You don’t have access")), page), 1);
    return page;
}

} // namespace

// --- modules, rights and presets

QString roleShownName(const Json& role)
{
    const QString nameAr = rowText(role, "name_ar").trimmed();
    return AppState::instance().isArabic() && !nameAr.isEmpty() ? nameAr : rowText(role, "name_en");
}

QString roleModuleLabel(const QString& key)
{
    for (const auto& m : kRolesModuleNames)
        if (key == QLatin1String(m.key))
            return app::tr(QString::fromLatin1(m.label));
    return key;
}

const QStringList& roleRightNames()
{
    static const QStringList names = rolesKeys({ "view", "create", "edit", "delete" });
    return names;
}

// The suffix is the right's name, not the field's: "delete" gives "can_delete" although RoleRights
// calls the field del. rolesMatrixRows spells the same four columns out by hand, so a renamed
// column has to change in both places.
QString roleRightColumn(const QString& right)
{
    return QStringLiteral("can_") + right;
}

// Built on the first call and kept for the life of the program. The names stay in English because
// rolesApplyPreset finds a preset by comparing them; they are translated only where they are
// shown.
const QList<QPair<QString, QStringList>>& rolePresets()
{
    static const QList<QPair<QString, QStringList>> presets = [] {
        QList<QPair<QString, QStringList>> out;
        const QStringList all = PermissionService::moduleKeys();
        // General Manager is derived by subtraction, so a module added to the list later reaches
        // this preset and Owner by itself, while the presets with written-out keys have to be
        // extended by hand.
        QStringList gm = all;
        gm.removeAll(QStringLiteral("roles"));
        gm.removeAll(QStringLiteral("settings"));
        out.append({ QStringLiteral("Owner"), all });
        out.append({ QStringLiteral("General Manager"), gm });
        out.append({ QStringLiteral("Operations Manager"),
            rolesKeys({ "dashboard", "hr", "attendance", "leave", "contracts", "misconduct", "cost_control",
                "recipes", "inventory", "purchasing", "suppliers", "waste", "maintenance", "equipment",
                "operations", "tasks", "pos", "reports" }) });
        out.append({ QStringLiteral("Finance"),
            rolesKeys(
                { "dashboard", "finance", "petty_cash", "cheques", "expense_claims", "vat", "reports" }) });
        out.append({ QStringLiteral("HR Manager"),
            rolesKeys({ "dashboard", "hr", "attendance", "payroll", "leave", "contracts", "misconduct",
                "medical", "reports" }) });
        out.append({ QStringLiteral("Personnel & Payroll Officer"),
            rolesKeys(
                { "dashboard", "payroll", "contracts", "attendance", "leave", "medical", "reports" }) });
        out.append({ QStringLiteral("Recruiter"),
            rolesKeys({ "dashboard", "hr", "contracts", "attendance", "reports" }) });
        out.append({ QStringLiteral("HR Coordinator"),
            rolesKeys({ "dashboard", "hr", "attendance", "leave", "misconduct", "contracts" }) });
        out.append({ QStringLiteral("IT"),
            rolesKeys({ "dashboard", "it", "devices", "equipment", "settings", "tasks", "reports" }) });
        out.append({ QStringLiteral("Branch Manager"),
            rolesKeys({ "dashboard", "attendance", "leave", "operations", "tasks", "inventory", "waste",
                "maintenance", "equipment", "pos", "suppliers", "store_orders", "branch_kpis" }) });
        out.append({ QStringLiteral("Cost Control"),
            rolesKeys({ "dashboard", "cost_control", "recipes", "inventory", "purchasing", "suppliers",
                "waste", "reports" }) });
        out.append({ QStringLiteral("Maintenance Supervisor"),
            rolesKeys({ "dashboard", "maintenance", "equipment", "tasks", "operations" }) });
        out.append({ QStringLiteral("Supervisor"),
            rolesKeys({ "dashboard", "attendance", "operations", "tasks", "store_orders", "branch_kpis" }) });
        return out;
    }();
    return presets;
}

RoleMatrix rolesEmptyMatrix()
{
    RoleMatrix m;
    for (const QString& key : PermissionService::moduleKeys())
        m.insert(key, RoleRights {});
    return m;
}

// Walks the full module list rather than the preset's keys, so rights from an earlier preset or
// from hand-made ticks are overwritten as well. With "Finance", the module "vat" becomes view,
// create and edit on with delete off, while "hr" loses all four rights. A preset key that is not
// in the module list has no effect.
void rolesApplyPreset(RoleMatrix& matrix, const QString& preset)
{
    QStringList modules;
    for (const auto& [name, keys] : rolePresets())
        if (name == preset)
            modules = keys;
    for (const QString& key : PermissionService::moduleKeys()) {
        const bool in = modules.contains(key);
        matrix[key] = RoleRights { in, in, in, false };
    }
}

QString rolesPresetNotice(const QString& preset)
{
    return app::tr(QStringLiteral("Applied \"")) + app::tr(preset) + app::tr(QStringLiteral("\" preset — review & Save"));
}

// A listed module's four rights are replaced together, but a module without a row keeps what the
// matrix already held. On a matrix from rolesEmptyMatrix that means no rights.
void rolesMergeRows(RoleMatrix& matrix, const Json& rows)
{
    for (const Json& row : rowsOf(rows)) {
        const QString module = rowText(row, "module");
        // Skipping other modules keeps the matrix to the keys of the list, which are also the only
        // ones that rolesMatrixRows writes back.
        if (!PermissionService::moduleKeys().contains(module))
            continue;
        RoleRights r;
        for (const QString& right : roleRightNames())
            r.of(right) = rowFlag(row, roleRightColumn(right).toStdString());
        matrix[module] = r;
    }
}

// Modules with no rights get a row too. If they were left out, a right that was just unticked
// would stay true in the stored row, because an upsert does not touch rows it is not given.
Json rolesMatrixRows(const Json& roleId, const RoleMatrix& matrix)
{
    Json rows = Json::array();
    for (const QString& key : PermissionService::moduleKeys()) {
        const RoleRights r = matrix.value(key);
        Json row = Json::object();
        // The id goes in as the Json value it was read as, so a number stays a number and a string
        // stays a string.
        row["role_id"] = roleId;
        row["module"] = platform::toUtf8(key);
        row["can_view"] = r.view;
        row["can_create"] = r.create;
        row["can_edit"] = r.edit;
        row["can_delete"] = r.del;
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- who may change access

AccessActor rolesCurrentActor()
{
    const PermissionService& perms = PermissionService::instance();
    AccessActor a;
    const auto& session = rolesDb().auth().currentSession();
    if (session.isValid())
        a.userId = session.userId();
    else if (AppConfig::isDemo())
        a.userId = demoOwnerUserId();
    // A preview replaces the role key but not the user id. An owner previewing "gm" is therefore
    // judged as a non-owner, yet still cannot change their own account. A preview without a key
    // gives an empty key rather than falling back to the real role.
    if (perms.previewPermissions())
        a.roleKey = perms.previewRoleKey().value_or(QString());
    else if (perms.roleKey())
        a.roleKey = *perms.roleKey();
    else
        a.roleKey = AppState::instance().role();
    a.isOwner = a.roleKey == QLatin1String("owner");
    a.canEditRoles = perms.can(QStringLiteral("roles"), QStringLiteral("edit"));
    return a;
}

QString rolesViewOnlyText()
{
    return app::tr(QStringLiteral("View only — changing access needs the edit right on Roles & Access"));
}

QString rolesOwnAccessText()
{
    return app::tr(QStringLiteral("You cannot change your own access"));
}

// The two keys are covered whatever their matrices hold; other roles count only through their id.
// With key "hr", id "7" and roleEditorIds holding "7", the answer is true. The empty-id test keeps
// a role without an id from matching a blank entry in the set.
bool rolesOwnerOnlyRole(const QString& key, const QString& id, const QSet<QString>& roleEditorIds)
{
    return key == QLatin1String("owner") || key == QLatin1String("gm")
        || (!id.isEmpty() && roleEditorIds.contains(id));
}

// The order decides the outcome. The edit right comes first, so even an owner key is refused
// without it. The owner exit comes before the own-role test, so an owner may edit the matrix of
// the owner role itself.
QString rolesMatrixRefusal(const AccessActor& actor, const QString& roleKey, const QString& roleId,
    const RoleMatrix& matrix, const QSet<QString>& roleEditorIds)
{
    if (!actor.canEditRoles)
        return rolesViewOnlyText();
    if (actor.isOwner)
        return {};
    // The empty test stops a role without a key from being taken for the role of an actor who has
    // no key either.
    if (!roleKey.isEmpty() && roleKey == actor.roleKey)
        return rolesOwnAccessText();
    // Both the stored and the edited state count. The id set comes from saved rows, so unticking
    // edit on "roles" in the editor does not open a protected role to a non-owner. The matrix test
    // catches the other direction, where a non-owner ticks that right on an ordinary role.
    if (rolesOwnerOnlyRole(roleKey, roleId, roleEditorIds) || matrix.value(QStringLiteral("roles")).edit)
        return app::tr(QStringLiteral("Only an owner can change this role"));
    return {};
}

// Here the own-account test stands before the owner exit, unlike in rolesMatrixRefusal, so owners
// cannot change their own role either.
QString rolesAssignRefusal(const AccessActor& actor, const QString& memberUserId, const Json& current,
    const Json& next, const QSet<QString>& roleEditorIds)
{
    if (!actor.canEditRoles)
        return rolesViewOnlyText();
    if (!actor.userId.isEmpty() && memberUserId == actor.userId)
        return rolesOwnAccessText();
    if (actor.isOwner)
        return {};
    // Both ends of the change are checked: the new role, so that a non-owner cannot hand out a
    // protected one, and below it the present role, so that a non-owner cannot take one away. A
    // member without a role has no present role to protect, which the is_object test allows for.
    if (rolesOwnerOnlyRole(rowText(next, "key"), rowText(next, "id"), roleEditorIds))
        return app::tr(QStringLiteral("Only an owner can assign this role"));
    if (current.is_object() && rolesOwnerOnlyRole(rowText(current, "key"), rowText(current, "id"), roleEditorIds))
        return app::tr(QStringLiteral("Only an owner can change this member’s access"));
    return {};
}

// Follows rolesAssignRefusal without the check of a new role, since a department or an override
// leaves the role as it is.
QString rolesMemberRefusal(const AccessActor& actor, const QString& memberUserId, const Json& currentRole,
    const QSet<QString>& roleEditorIds)
{
    if (!actor.canEditRoles)
        return rolesViewOnlyText();
    if (!actor.userId.isEmpty() && memberUserId == actor.userId)
        return rolesOwnAccessText();
    if (!actor.isOwner && currentRole.is_object()
        && rolesOwnerOnlyRole(rowText(currentRole, "key"), rowText(currentRole, "id"), roleEditorIds))
        return app::tr(QStringLiteral("Only an owner can change this member’s access"));
    return {};
}

QPushButton* rolesSaveButton(QWidget* editor)
{
    auto* b = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Check, colmera::white, 18),
        app::tr(QStringLiteral("Save")), editor);
    b->setObjectName(QStringLiteral("saveButton"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    return b;
}

// The button has three looks: accent with "Save" when it can be pressed, accent with "Saving…" but
// disabled during a save, and muted with "Save" when locked.
void rolesShowSaveButton(QWidget* editor, QPushButton* button, bool enabled, bool saving)
{
    const bool pressable = enabled && !saving;
    button->setEnabled(pressable);
    button->setText(app::tr(saving ? QStringLiteral("Saving…") : QStringLiteral("Save")));
    paintSolidButton(button, (pressable || saving ? colmera::accent : colmera::mutedText).name(), 16,
        QStringLiteral("padding:0 20px;font-weight:600;font-size:14px;"));
    // Placed again after the text is set, because "Saving…" and "Save" differ in width and the
    // button does not sit in a layout that would move it.
    taskPlaceFab(editor, button);
}

// Reads the stored rows, so the set reflects saved matrices and not edits still open in an editor.
QCoro::Task<QSet<QString>> rolesReadEditorRoleIds()
{
    const Json rows = co_await rolesDb()
                          .from(QStringLiteral("role_permissions"))
                          .select(QStringLiteral("role_id"))
                          .eq(QStringLiteral("module"), QStringLiteral("roles"))
                          .eq(QStringLiteral("can_edit"), true)
                          .execute();
    QSet<QString> ids;
    for (const Json& r : rowsOf(rows))
        ids.insert(rowText(r, "role_id"));
    co_return ids;
}

QCoro::Task<Rows> rolesReadRoles()
{
    const Json rows = co_await rolesDb()
                          .from(QStringLiteral("roles"))
                          .select(QStringLiteral("id, key, name_en, name_ar"))
                          .order(QStringLiteral("name_en"), platform::backend::SortOrder::Ascending)
                          .limit(50)
                          .execute();
    co_return rowsOf(rows);
}

// Taking from index keep each time works because the later items move up: with keep 1 and three
// items, two calls empty the body and leave the first item. Only widgets placed directly in the
// column are deleted, so a body should go in as one widget, as the scroll area does here.
bool rolesBeginBody(QVBoxLayout* column, int keep, bool loading, QWidget* owner)
{
    while (column->count() > keep) {
        QLayoutItem* item = column->takeAt(keep);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!loading)
        return true;
    column->addWidget(new LoadingWidget({}, owner), 1);
    return false;
}

void rolesAddRefresh(QWidget* page, std::function<void()> load)
{
    page->addAction(new platform::ui::RefreshAction(page, std::move(load)));
}

void rolesSnack(QWidget* anchor, const QString& text, const QColor& colour)
{
    if (anchor)
        platform::ui::showSnackBar(anchor, text, colour);
}

// --- the frame of the access editors

AccessEditor::AccessEditor(QWidget* parent)
    : QWidget(parent)
{
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
}

// Called at the end of the derived constructor and not from the base one, because rebuild, _load
// and refusal are pure virtual until the derived object exists. The Save button has to be made
// before rebuild, which updates it. It is a child of the editor but not an item of _col, so
// clearing the body leaves it alone.
void AccessEditor::setUp(QWidget* topBar)
{
    _col->addWidget(topBar);
    QPointer<AccessEditor> self(this);
    _saveButton = rolesSaveButton(this);
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    rolesAddRefresh(this, [self] {
        if (self)
            self->_load();
    });
    // The first rebuild finds _loading still true and shows progress. A later refresh does not set
    // the flag again, so the old body stays visible until the new rows arrive.
    rebuild();
    _load();
}

bool AccessEditor::beginBody()
{
    // Keep the top bar (first item); rebuild the body beneath it.
    if (rolesBeginBody(_col, 1, _loading, this))
        return true;
    updateSaveButton();
    return false;
}

void AccessEditor::finishBody(QVBoxLayout* column, QWidget* scroll)
{
    column->addStretch(1);
    _col->addWidget(scroll, 1);
    updateSaveButton();
}

void AccessEditor::addRefusalNote(QVBoxLayout* column, const QString& refused, QWidget* parent)
{
    auto* note = styledText(refused, TextStyle::of(13, QFont::DemiBold, colmera::warning), parent);
    note->setObjectName(QStringLiteral("refusalNote"));
    column->addWidget(note);
}

// Clearing _loading makes the next rebuild draw the body instead of the progress, and the caller
// has to run that rebuild. _loadFailed keeps Save locked: after a failed first load the matrix has
// every right off, and writing it would strip the role of its stored rights.
void AccessEditor::failLoad(const QString& message)
{
    _loading = false;
    _loadFailed = true;
    rolesSnack(this, message, colmera::danger);
}

// A busy or failed editor declines silently, while a refusal is shown and reported through
// saved(false).
bool AccessEditor::mayStartSave()
{
    if (_saving || _loadFailed || _loading)
        return false;
    // Asked again at the press, because ticking a box changes the matrix without a rebuild. The
    // button may still look enabled after a non-owner ticks edit on "roles", and this check is
    // what stops that save.
    const QString refused = refusal();
    if (refused.isEmpty())
        return true;
    rolesSnack(this, refused, colmera::danger);
    emit saved(false);
    return false;
}

void AccessEditor::updateSaveButton()
{
    rolesShowSaveButton(this, _saveButton, !_loading && !_loadFailed && refusal().isEmpty(), _saving);
}

void AccessEditor::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _saveButton);
}

// --- the screen

RolesScreen::RolesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RolesScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const PermissionService& perms = PermissionService::instance();
    // Without a key, only the view right on "roles" can admit the user. The result is stored once,
    // so a change of role while the screen is open does not alter it.
    const std::optional<QString> key = perms.previewPermissions() ? perms.previewRoleKey() : perms.roleKey();
    _admitted = (key && *key == QLatin1String("owner")) || perms.canView(QStringLiteral("roles"));
    if (!_admitted) {
        col->addWidget(rolesRefusalPage(this), 1);
        // Leaves the tabs, the stack and rolesTab() null, which is why showTab returns early when
        // the user was not admitted.
        return;
    }
    col->addWidget(new AppTopBar(QStringLiteral("Roles & Access"), {}, nullptr, this));
    _tabs = underlineTabBar(QStringLiteral("rolesTabs"), colmera::scheme().accent, this);
    _tabs->addTab(app::tr(QStringLiteral("Roles")));
    _tabs->addTab(app::tr(QStringLiteral("Users")));
    col->addWidget(_tabs);
    _stack = new QStackedWidget(this);
    _rolesTab = new RolesTab(_stack);
    _stack->addWidget(_rolesTab);
    col->addWidget(_stack, 1);
    QPointer<RolesScreen> self(this);
    // Connected only after the tabs and the stack exist. QTabBar emits currentChanged when its
    // first tab is added, and an earlier connection would run showTab with no stack.
    connect(_tabs, &QTabBar::currentChanged, this, [self](int i) {
        if (self)
            self->showTab(i);
    });
}

// Serves both clicks on the tab bar and direct calls. UsersTab is built at the first visit, so its
// work is not done for users who stay on the roles.
void RolesScreen::showTab(int index)
{
    if (!_admitted)
        return;
    if (index == 1 && !_usersTab) {
        _usersTab = new UsersTab(_stack);
        _stack->addWidget(_usersTab);
    }
    // Setting the index emits currentChanged and enters showTab a second time. That inner call
    // finds the index already equal, so it goes no deeper.
    if (_tabs->currentIndex() != index)
        _tabs->setCurrentIndex(index);
    // The cast gives both branches the common type QWidget*, without which the two unrelated tab
    // classes would not compile in one conditional.
    _stack->setCurrentWidget(index == 1 ? static_cast<QWidget*>(_usersTab) : _rolesTab);
}

// --- roles tab

RolesTab::RolesTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RolesTab"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    rebuild();
    _load();
}

// Success and failure both end in a rebuild followed by loaded(), so a listener finds the finished
// body and can tell the cases apart by error(). If the tab is destroyed during the wait, the
// coroutine ends without touching it.
QCoro::Task<> RolesTab::_load()
{
    QPointer<RolesTab> self(this);
    try {
        Rows roles = co_await rolesReadRoles();
        if (!self)
            co_return;
        self->_roles = std::move(roles);
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self)
            co_return;
        self->_error = why;
    }
    self->_loading = false;
    self->rebuild();
    emit self->loaded();
}

// Shows one of three bodies: progress, the error line, or one card per role. An empty list of
// roles gives an empty column.
void RolesTab::rebuild()
{
    if (!rolesBeginBody(_col, 0, _loading, this))
        return;
    if (!_error.isEmpty()) {
        auto* w = taskCentredText(failureLine(QStringLiteral("Could not load roles: "), _error), this);
        if (auto* t = w->findChild<platform::ui::TextBlock*>())
            t->setColor(colmera::danger);
        _col->addWidget(w, 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 8, &c);
    QPointer<RolesTab> self(this);
    for (const Json& role : _roles) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        const QString shownName = roleShownName(role);
        names->addWidget(styledText(shownName, TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner));
        // The role's key as the role vocabulary words it, where that says more than the name.
        if (const QString word = roleText(rowText(role, "key")); !word.isEmpty() && word != shownName)
            names->addWidget(
                styledText(word, TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner));
        h->addLayout(names, 1);
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 18, inner));
        AppCard::Options o;
        o.padding = QMargins(14, 12, 12, 12);
        // The role is captured by value, because _roles may be replaced by a later load while the
        // card still exists.
        o.onTap = [self, role] {
            if (!self)
                return;
            openScreen(
                self, new RolePermissionEditor(rowField(role, "id"), roleShownName(role), rowText(role, "key")));
        };
        auto* card = new AppCard(inner, o);
        card->setObjectName(QStringLiteral("roleCard"));
        c->addWidget(card);
    }
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

// --- role matrix editor

RolePermissionEditor::RolePermissionEditor(Json roleId, QString nameEn, QString roleKey, QWidget* parent)
    : AccessEditor(parent)
    , _roleId(std::move(roleId))
    , _nameEn(std::move(nameEn))
    , _roleKey(std::move(roleKey))
{
    setObjectName(QStringLiteral("RolePermissionEditor"));
    auto* presets = new QToolButton(this);
    presets->setObjectName(QStringLiteral("presetMenu"));
    presets->setToolTip(app::tr(QStringLiteral("Apply preset")));
    presets->setText(app::tr(QStringLiteral("Presets")));
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setCursor(Qt::PointingHandCursor);
    paintOutline(presets, colmera::scheme().accent, 12, QStringLiteral("font-weight:700;padding:4px 10px;"));
    hideMenuArrow(presets);
    auto* menu = new QMenu(presets);
    QPointer<RolePermissionEditor> self(this);
    for (const auto& preset : rolePresets()) {
        const QString name = preset.first;
        // "&" would mark a shortcut letter in a menu ("Personnel & Payroll Officer").
        menu->addAction(app::tr(name).replace(QLatin1Char('&'), QStringLiteral("&&")), this, [self, name] {
            // The action carries the untranslated name, as rolesApplyPreset would not recognise
            // the translated or "&&" form.
            if (self)
                self->_applyPreset(name);
        });
    }
    presets->setMenu(menu);
    // Comes last because it runs rebuild and _load, which need the role's fields and look the
    // preset button up by its object name.
    setUp(new AppTopBar(_nameEn, {}, presets, this));
}

QString RolePermissionEditor::refusal() const
{
    return rolesMatrixRefusal(rolesCurrentActor(), _roleKey, toText(_roleId), _matrix, _roleEditorIds);
}

// Boxes are stored under module and right, such as "hr/view". The result is null for an unknown
// pair and while the first load shows progress.
QCheckBox* RolePermissionEditor::box(const QString& module, const QString& right) const
{
    return _boxes.value(module + QLatin1Char('/') + right);
}

QCoro::Task<> RolePermissionEditor::_load()
{
    QPointer<RolePermissionEditor> self(this);
    // Each load takes the next number and is dropped if a newer one has started. If a refresh
    // begins load 2 while load 1 waits, load 1 comes back, finds 1 against 2 and leaves without
    // changing anything or emitting loaded().
    const quint64 generation = ++_generation;
    try {
        const Json rows = co_await rolesDb()
                              .from(QStringLiteral("role_permissions"))
                              .select(QStringLiteral("module, can_view, can_create, can_edit, can_delete"))
                              .eq(QStringLiteral("role_id"), _roleId)
                              .limit(100)
                              .execute();
        const QSet<QString> editors = co_await rolesReadEditorRoleIds();
        if (!self || generation != self->_generation)
            co_return;
        // Rights and editor ids are applied together after both reads, so refusal() does not judge
        // new rights against an old set of ids.
        rolesMergeRows(self->_matrix, rows);
        self->_roleEditorIds = editors;
        self->_loading = false;
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->failLoad(failureLine(QStringLiteral("Could not load permissions: "), why));
    }
    self->rebuild();
    emit self->loaded();
}

// Changes only the copy in memory; nothing is stored until Save. The rebuild redraws the boxes and
// asks for the refusal anew, since a preset can switch edit on "roles" on or off.
void RolePermissionEditor::_applyPreset(const QString& name)
{
    rolesApplyPreset(_matrix, name);
    rebuild();
    rolesSnack(this, rolesPresetNotice(name), colmera::ink);
}

QCoro::Task<> RolePermissionEditor::_save()
{
    if (!mayStartSave())
        co_return;
    QPointer<RolePermissionEditor> self(this);
    // Set before the first wait, so a second press during the save is turned away by mayStartSave.
    _saving = true;
    updateSaveButton();
    bool ok = false;
    try {
        // The rows are built before the coroutine waits, so a box ticked while the save runs
        // changes the matrix but not what is being written. The second argument of upsert names
        // the columns that identify a row, so an existing row is updated and not doubled.
        co_await rolesDb()
            .from(QStringLiteral("role_permissions"))
            .upsert(rolesMatrixRows(_roleId, _matrix), QStringLiteral("role_id,module"))
            .execute();
        ok = true;
        if (self)
            rolesSnack(self, app::tr(QStringLiteral("Saved")), colmera::accent);
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (self)
            rolesSnack(self, failureLine(QStringLiteral("Could not save permissions: "), why), colmera::danger);
    }
    if (!self)
        co_return;
    // The flag is cleared before saved() goes out, so a listener sees saving() false and may start
    // another save.
    self->_saving = false;
    self->updateSaveButton();
    emit self->saved(ok);
}

void RolePermissionEditor::rebuild()
{
    // Emptied before beginBody schedules the old check boxes for deletion, so box() cannot hand
    // out a pointer to one of them.
    _boxes.clear();
    if (!beginBody())
        return;
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 88, 0, &c);
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        addRefusalNote(c, refused, scroll);
        c->addSpacing(8);
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    const TextStyle head = TextStyle::of(12, QFont::Bold, colmera::scheme().mutedText);
    grid->addWidget(styledText(app::tr(QStringLiteral("Module")), head, scroll), 0, 0);
    // These have to follow the order of roleRightNames(), because the boxes below fill columns 1
    // to 4 in that order: "Edit" in column 3 stands above the "edit" boxes.
    const char* heads[] = { "View", "Add", "Edit", "Del" };
    for (int i = 0; i < 4; ++i)
        grid->addWidget(styledText(app::tr(QString::fromLatin1(heads[i])), head, scroll), 0, i + 1, Qt::AlignHCenter);
    auto* divider = new QWidget(scroll);
    divider->setFixedHeight(1);
    paintRoundedFill(divider, colmera::scheme().line.name(QColor::HexArgb), 0);
    grid->addWidget(divider, 1, 0, 1, 5);
    const bool editable = refused.isEmpty() && !_saving;
    // Without the edit right there is nothing a preset could lead to.
    if (auto* presets = findChild<QToolButton*>(QStringLiteral("presetMenu")))
        presets->setEnabled(refused != rolesViewOnlyText());
    QPointer<RolePermissionEditor> self(this);
    // Row 0 holds the headings and row 1 the divider, so the first module starts at row 2.
    int row = 2;
    for (const QString& key : PermissionService::moduleKeys()) {
        grid->addWidget(
            styledText(roleModuleLabel(key), TextStyle::of(13, QFont::Medium, colmera::scheme().ink), scroll),
            row, 0);
        int column = 1;
        for (const QString& right : roleRightNames()) {
            auto* cb = new QCheckBox(scroll);
            cb->setObjectName(QStringLiteral("right_") + key + QLatin1Char('_') + right);
            // Set before toggled is connected, so filling in the stored value does not write back
            // into the matrix.
            cb->setChecked(_matrix.value(key).of(right));
            cb->setEnabled(editable);
            connect(cb, &QCheckBox::toggled, this, [self, key, right](bool on) {
                if (self)
                    self->_matrix[key].of(right) = on;
            });
            _boxes.insert(key + QLatin1Char('/') + right, cb);
            grid->addWidget(cb, row, column++, Qt::AlignHCenter);
        }
        ++row;
    }
    // The check boxes stay near their labels on a wide window.
    auto* table = new QWidget(scroll);
    table->setMaximumWidth(720);
    table->setLayout(grid);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The stretches of 1, 100 and 1 give the table nearly the whole width until it reaches its
    // maximum of 720. In a column 1000 wide, the remaining 280 is split into about 140 on each
    // side.
    centred->addWidget(table, 100);
    centred->addStretch(1);
    c->addLayout(centred);
    finishBody(c, scroll);
}

} // namespace app
