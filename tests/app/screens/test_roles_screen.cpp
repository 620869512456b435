/*
 * Drives the roles screen, the permission editor, the users tab and the override editor against
 * the demo store, then reads its tables back to prove what an action wrote or left alone. A test
 * opens a demo session, shows a widget in a window and waits until loading() turns false, because
 * matrices and member lists fill asynchronously. Edits go through the widgets' boxes or directly
 * through their underscore methods, so refusals are tested below the level of disabled buttons.
 * The permission set, the session and the demo tables are shared global state, which init() and
 * cleanup() set up and take down around each test.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_access.h"
#include "app/demo/demo_store.h"
#include "app/screens/roles_screen.h"
#include "app/screens/roles_users_tab.h"
#include "app/services/permission_service.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// Searches from the top-level window, because a message may hang elsewhere than under the widget
// itself. Any widget of the same window therefore gives the same list, and callers use contains()
// so that further messages do not disturb them.
QStringList rolesScreenSnacks(QWidget* w)
{
    // Texts pile up while their snack bars exist, so a match proves that a message was shown, not
    // that it was the latest.
    QStringList out;
    for (auto* s : w->window()->findChildren<platform::ui::SnackBar*>())
        out << s->text();
    return out;
}

// Matches on the text form of the column and copies the rows, so the result stays valid when the
// table changes later. It does not filter by tenant: memberships of one user in two companies both
// come back. Without a match the vector is empty, so front() needs a row that is known to exist.
std::vector<Json> rolesScreenRowsWhere(const char* table, const char* column, const QString& value)
{
    std::vector<Json> out;
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column) == value)
            out.push_back(r);
    return out;
}

// Permission rows for two modules. Only the view and edit rights on roles vary, which is enough to
// tell "turned away" (false, false) from "view only" (true, false); the hr row is fixed and merely
// keeps the set from being empty of rights.
Json rolesScreenPreviewRows(bool rolesView, bool rolesEdit)
{
    return Json::array({ Json { { "module", "roles" }, { "can_view", rolesView }, { "can_create", false },
                             { "can_edit", rolesEdit }, { "can_delete", false } },
        Json { { "module", "hr" }, { "can_view", true }, { "can_create", true }, { "can_edit", true },
            { "can_delete", false } } });
}

} // namespace

class TestRolesScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The demo backend has to be in place before enterDemo() runs, and the task is awaited so
        // that a test body never starts in a half-opened session.
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // A preview set by a test lives in the singleton, so without this the next test would
        // start with the narrowed rights.
        app::PermissionService::instance().clear();
        // The session ends before its backend is taken away, the reverse of init().
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void rolesListedByEnglishName()
    {
        QWidget window;
        window.resize(600, 800);
        auto* screen = new app::RolesScreen(&window);
        window.show();
        // Admission is known straight after construction; only the role rows need waiting for.
        QVERIFY(screen->admitted());
        QTRY_VERIFY(!screen->rolesTab()->loading());
        const app::Rows& roles = screen->rolesTab()->roles();
        QCOMPARE(int(roles.size()), 12);
        QCOMPARE(app::rowText(roles.front(), "name_en"), QStringLiteral("Branch Manager"));
        // Comparing each neighbouring pair proves the order of the whole list. Equal names are
        // allowed, and the index starts at 1 because each step looks back one row.
        for (std::size_t i = 1; i < roles.size(); ++i)
            QVERIFY(app::rowText(roles[i - 1], "name_en") <= app::rowText(roles[i], "name_en"));
        // The users tab is created on first show, so its pointer is null until showTab(1). Code
        // that uses usersTab() must allow for that.
        QVERIFY(!screen->usersTab());
        screen->showTab(1);
        QVERIFY(screen->usersTab());
    }

    void presetThenSaveWritesAllModulesAndKeepsForeignRows()
    {
        // Plants a row for a module that the editor does not list. A save that deleted all rows of
        // the role before writing its own would lose it.
        auto& perms = app::DemoStore::tables().ensure("role_permissions");
        perms.push_back(Json { { "id", "legacy" }, { "role_id", "role-finance" }, { "module", "legacy_x" },
            { "can_view", true }, { "can_create", true }, { "can_edit", true }, { "can_delete", true },
            { "tenant_id", "demo" } });
        QWidget window;
        window.resize(600, 900);
        auto* editor = new app::RolePermissionEditor(Json("role-finance"), "Finance", "finance", &window);
        window.show();
        QTRY_VERIFY(!editor->loading());
        // The seeded finance role views finance but not hr. This starting point shows that the
        // preset below really changes the hr box.
        QVERIFY(editor->matrix().value("finance").view);
        QVERIFY(!editor->matrix().value("hr").view);
        QVERIFY(editor->saveButton()->isEnabled());

        // The preset replaces the ticks in the editor only. The table still holds 10 rows for the
        // role afterwards, the planted one included.
        editor->_applyPreset("General Manager");
        QVERIFY(editor->box("hr", "view")->isChecked());
        QVERIFY(!editor->box("roles", "view")->isChecked());
        QVERIFY(!editor->box("hr", "delete")->isChecked());
        QVERIFY(rolesScreenSnacks(editor).contains("Applied \"General Manager\" preset — review & Save"));
        // Nothing is written by a preset alone.
        QCOMPARE(rolesScreenRowsWhere("role_permissions", "role_id", "role-finance").size(), std::size_t(10));

        // A tick sets exactly its own right: delete on payroll, nothing else.
        editor->box("payroll", "delete")->click();
        // The spy is attached before the click, since a signal sent earlier would not be counted.
        // The click hands back no task, so the test polls for the signal instead.
        QSignalSpy saved(editor, &app::RolePermissionEditor::saved);
        editor->saveButton()->click();
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved.front().front().toBool(), true);
        const std::vector<Json> rows = rolesScreenRowsWhere("role_permissions", "role_id", "role-finance");
        QCOMPARE(rows.size(), std::size_t(32)); // 31 modules and the foreign row
        // Every saved row is checked, so a right that slipped into a neighbouring module would
        // show up, not just a wrong payroll row.
        for (const Json& r : rows) {
            const QString module = app::rowText(r, "module");
            if (module == "legacy_x") {
                // The planted row had all rights set; can_delete still being true shows that the
                // save did not overwrite it with the preset, which grants no delete.
                QVERIFY(app::rowFlag(r, "can_delete"));
                continue;
            }
            const bool inPreset = module != "roles" && module != "settings";
            QCOMPARE(app::rowFlag(r, "can_view"), inPreset);
            QCOMPARE(app::rowFlag(r, "can_edit"), inPreset);
            // The preset leaves delete off everywhere, so the single click on payroll must account
            // for the only true value among the modules.
            QCOMPARE(app::rowFlag(r, "can_delete"), module == "payroll");
        }
        QVERIFY(rolesScreenSnacks(editor).contains("Saved"));
    }

    // A role with no stored permissions still saves a full matrix: 31 explicit rows with every
    // right false, rather than no rows at all. Later readers then find a row for each module.
    void roleWithoutRowsSavesAllFalse()
    {
        QWidget window;
        window.resize(600, 900);
        auto* editor = new app::RolePermissionEditor(Json("role-fresh"), "Fresh", "fresh", &window);
        window.show();
        QTRY_VERIFY(!editor->loading());
        QSignalSpy saved(editor, &app::RolePermissionEditor::saved);
        waitTask(editor->_save());
        QCOMPARE(saved.size(), 1);
        const std::vector<Json> rows = rolesScreenRowsWhere("role_permissions", "role_id", "role-fresh");
        QCOMPARE(rows.size(), std::size_t(31));
        for (const Json& r : rows)
            QVERIFY(!app::rowFlag(r, "can_view") && !app::rowFlag(r, "can_create") && !app::rowFlag(r, "can_edit")
                && !app::rowFlag(r, "can_delete"));
    }

    void previewWithoutRolesIsTurnedAway()
    {
        // The preview must be applied before the screen is built, because admitted() is read right
        // after construction without any wait.
        app::PermissionService::instance().applyPreview(rolesScreenPreviewRows(false, false), "hr");
        app::RolesScreen screen;
        QVERIFY(!screen.admitted());
        // A refused screen builds no roles tab, so rolesTab() is null here and must not be used
        // before admitted() was checked.
        QVERIFY(!screen.rolesTab());
    }

    void viewOnlyCannotSaveAMatrix()
    {
        // Viewing is granted and editing is not: the screen opens, but the editor locks itself and
        // gives the reason through refusal().
        app::PermissionService::instance().applyPreview(rolesScreenPreviewRows(true, false), "auditor");
        app::RolesScreen screen;
        QVERIFY(screen.admitted());
        QWidget window;
        auto* editor = new app::RolePermissionEditor(Json("role-hr"), "HR", "hr", &window);
        window.show();
        QTRY_VERIFY(!editor->loading());
        QCOMPARE(editor->refusal(), app::rolesViewOnlyText());
        QVERIFY(!editor->saveButton()->isEnabled());
        QVERIFY(!editor->box("hr", "view")->isEnabled());
        const std::size_t before = app::DemoStore::tables().rows("role_permissions").size();
        // Both methods are called past the disabled controls, so the refusal has to sit in the
        // methods themselves. The unchanged row count and the snack text are the evidence.
        editor->_applyPreset("Owner");
        waitTask(editor->_save());
        QCOMPARE(app::DemoStore::tables().rows("role_permissions").size(), before);
        QVERIFY(rolesScreenSnacks(editor).contains(app::rolesViewOnlyText()));
    }

    void ownAccessIsRefusedOthersAreWrittenWithinTheTenant()
    {
        QWidget window;
        window.resize(600, 900);
        auto* tab = new app::UsersTab(&window);
        window.show();
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(int(tab->members().size()), 10);
        const QString me = app::demoOwnerUserId();
        // The signed-in owner heads the list, so index 2 further down picks somebody else.
        QCOMPARE(app::rowText(tab->members().front(), "user_id"), me);
        QCOMPARE(tab->displayName(me), QStringLiteral("Demo Owner"));

        // The demo owner's own membership: role and department stay.
        QVERIFY(!waitTask(tab->_assignRole(me, "role-hr")));
        QVERIFY(rolesScreenSnacks(tab).contains(app::rolesOwnAccessText()));
        // A refusal must also leave the stored role alone, so the row is read back instead of
        // relying on the returned false.
        QCOMPARE(app::rowText(rolesScreenRowsWhere("tenant_users", "user_id", me).front(), "role_id"),
            QStringLiteral("role-owner"));
        QVERIFY(!waitTask(tab->_assignDepartment(me, "bar")));

        // Another member, with a twin membership in another company that must not move.
        const QString other = app::rowText(tab->members()[2], "user_id");
        // The twin has the same user_id under another tenant_id. An update filtered by user alone
        // would change both rows; this one must keep role-hr and bar.
        app::DemoStore::tables()
            .ensure("tenant_users")
            .push_back(Json { { "id", "twin" }, { "user_id", other.toStdString() }, { "role_id", "role-hr" },
                { "department", "bar" }, { "tenant_id", "elsewhere" } });
        QVERIFY(waitTask(tab->_assignRole(other, "role-finance")));
        // Lets a reload that follows the role change finish before the next change is sent.
        QTRY_VERIFY(!tab->loading());
        // An empty department means no restriction and is stored as null, not as an empty string.
        QVERIFY(waitTask(tab->_assignDepartment(other, "")));
        for (const Json& r : rolesScreenRowsWhere("tenant_users", "user_id", other)) {
            if (app::rowText(r, "tenant_id") == "demo") {
                QCOMPARE(app::rowText(r, "role_id"), QStringLiteral("role-finance"));
                QVERIFY(app::rowField(r, "department").is_null()); // "Unrestricted"
            } else {
                QCOMPARE(app::rowText(r, "role_id"), QStringLiteral("role-hr"));
                QCOMPARE(app::rowText(r, "department"), QStringLiteral("bar"));
            }
        }
        QVERIFY(rolesScreenSnacks(tab).contains("Role assigned"));
        // An account that is not a member here is refused before anything is sent.
        QVERIFY(!waitTask(tab->_assignRole("nobody", "role-finance")));
    }

    void overrideSetWrittenAsUpsertAndDelete()
    {
        const app::Rows& members = app::DemoStore::tables().rows("tenant_users");
        // The id is copied out as text, so it does not depend on the reference into the live table
        // while the editor writes.
        const QString rana = app::rowText(members[1], "user_id");
        QWidget window;
        window.resize(600, 900);
        auto* editor = new app::OverrideEditor(rana, "Rana Hamdy", nullptr, {}, &window);
        window.show();
        QTRY_VERIFY(!editor->loading());
        QCOMPARE(editor->title(), QStringLiteral("Overrides · Rana Hamdy"));
        // Overrides have three states: true grants, false denies, and an empty optional sets
        // nothing. Rana starts with a grant on finance and a deny on reports.
        QCOMPARE(editor->values().value("finance").view, std::optional<bool>(true));
        QCOMPARE(editor->values().value("reports").del, std::optional<bool>(false));
        editor->_tri("finance", "view", std::nullopt); // emptied: its row goes
        editor->_tri("hr", "delete", false); // a deny on top of the role
        QSignalSpy saved(editor, &app::OverrideEditor::saved);
        waitTask(editor->_save());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.front().front().toBool(), true);
        std::vector<Json> rows = rolesScreenRowsWhere("user_permission_overrides", "user_id", rana);
        // Starting from finance and reports, the save removes finance because nothing is left in
        // it, adds hr and keeps reports, so two rows remain.
        QCOMPARE(rows.size(), std::size_t(2));
        QStringList modules;
        for (const Json& r : rows)
            modules << app::rowText(r, "module");
        // Sorted because the order of rows in the table is not part of what is being tested.
        modules.sort();
        QCOMPARE(modules, (QStringList { "hr", "reports" }));
        for (const Json& r : rows)
            if (app::rowText(r, "module") == "hr") {
                // Rights that were not touched stay null and must not turn into false, which would
                // deny them. The deny itself is compared with Json(false), so a null would not
                // pass for it.
                QVERIFY(app::rowField(r, "can_view").is_null());
                QCOMPARE(app::rowField(r, "can_delete"), Json(false));
            }
    }

    void ownOverridesAreLocked()
    {
        QWidget window;
        auto* editor = new app::OverrideEditor(app::demoOwnerUserId(), "Demo Owner", nullptr, {}, &window);
        window.show();
        QTRY_VERIFY(!editor->loading());
        QCOMPARE(editor->refusal(), app::rolesOwnAccessText());
        QVERIFY(!editor->saveButton()->isEnabled());
        // As with the view-only matrix, the lock is tried by calling the methods directly. No row
        // may appear for the owner, whichever way the attempt is stopped.
        editor->_tri("hr", "view", true);
        waitTask(editor->_save());
        QVERIFY(rolesScreenRowsWhere("user_permission_overrides", "user_id", app::demoOwnerUserId()).empty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code must be included after
// it; without that include the test does not link.
QUILLORA_TEST(TestRolesScreen)
#include "test_roles_screen.moc"
