/*
 * Runs the import screen against the demo store with a fake file picker, so a test decides which
 * bytes the user picks. A target is selected first, then the pick-and-import task is awaited, and
 * the outcome is read from both the screen and the store. One test looks at the screen while its
 * task is still running, and another swaps in role permissions to see which targets are offered.
 * Picker, preferences, app mode and permission preview are global, so cleanup resets all of them.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/import_screen.h"
#include "app/screens/more/settings_screen.h"
#include "app/services/permission_service.h"
#include "app/utils/values.h"
#include "platform/pickers/pickers.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Queues one file as the picker's answer and installs the picker globally until cleanup removes
// it. The pointer is returned so that a test can count how often a file was asked for.
std::shared_ptr<platform::pickers::FakePickers> importPickers(const QByteArray& bytes)
{
    auto fake = std::make_shared<platform::pickers::FakePickers>();
    fake->answers << platform::pickers::PickedFile { QStringLiteral("staff.csv"), bytes };
    platform::pickers::setPickers(fake);
    return fake;
}

// The demo store already has employees, so tests compare this count before and after instead of
// expecting a fixed number.
int importEmployeeCount()
{
    return int(app::DemoStore::tables().rows("employees").size());
}

} // namespace

class TestCsvImportScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // The expected texts are English, so the language must not depend on an earlier test.
        app::AppState::instance().setLanguage("en");
    }
    void cleanup()
    {
        // The permission test clears its preview at the end, but a failed check returns before
        // that; clearing it here keeps the role out of later tests.
        app::PermissionService::instance().clearPreview();
        testsupport::waitTask(app::AppState::instance().exitDemo());
        app::AppConfig::mode = app::AppMode::real;
        platform::pickers::setPickers(nullptr);
        platform::setPrefs(nullptr);
    }

    void employeesLandInTheStoreWithTheTenant()
    {
        const int before = importEmployeeCount();
        // The salary is quoted because its thousands comma would otherwise split the cell; it must
        // arrive as the number 7500. The second row has no phone and is still imported.
        importPickers(
            "name,role,salary,phone\nNadia Samir,Cashier,\"7,500\",01001234567\nTarek Fawzy,Waiter,6000,\n");
        app::ImportScreen screen;
        screen.select(QStringLiteral("employees"));
        QVERIFY(screen.importButton());
        testsupport::waitTask(screen._pickAndImport());
        QVERIFY(!screen.resultIsError());
        QCOMPARE(screen.resultText(), QStringLiteral("✓ Imported 2 Employees row(s)."));
        QCOMPARE(importEmployeeCount(), before + 2);
        bool found = false;
        for (const app::Json& e : app::DemoStore::tables().rows("employees"))
            if (app::rowText(e, "name") == QLatin1String("Nadia Samir")) {
                found = true;
                // The file has no tenant column, so the value can only have been added by the
                // import.
                QCOMPARE(app::rowText(e, "tenant_id"), app::AppState::tenantId());
                QCOMPARE(app::rowField(e, "salary"), app::Json(7500));
            }
        QVERIFY(found);
        QVERIFY(!screen.busy());
        QCOMPARE(screen.storedRows(), 2);
    }

    void anUnknownColumnInsertsNothing()
    {
        const int before = importEmployeeCount();
        importPickers("name,role,is_admin\nMona,Cashier,true\n");
        app::ImportScreen screen;
        screen.select(QStringLiteral("employees"));
        testsupport::waitTask(screen._pickAndImport());
        QVERIFY(screen.resultIsError());
        QVERIFY2(screen.resultText().startsWith(
                     QStringLiteral("Import failed: Unknown column(s): is_admin. Allowed: ")),
            qPrintable(screen.resultText()));
        // A single unknown column refuses the whole file; the row's valid name and role are not
        // stored either.
        QCOMPARE(importEmployeeCount(), before);
    }

    // The file is read off the interface thread: the call returns while it is still
    // being read, and a file past the row cap is refused with its own message.
    void aLongFileIsReadOffTheInterfaceThread()
    {
        const int before = importEmployeeCount();
        QByteArray lines("name\n");
        // The file stays within the byte limit, so the refusal comes from the row cap, and it is
        // long enough for reading to be under way when the call returns.
        while (lines.size() + 2 <= app::kImportMaxBytes)
            lines += "a\n";
        importPickers(lines);
        app::ImportScreen screen;
        screen.select(QStringLiteral("employees"));
        // The coroutine runs as far as its first suspension and then returns. The task is kept so
        // the screen can be examined before the event loop lets it continue, and is then moved
        // into waitTask to finish.
        auto task = screen._pickAndImport();
        QVERIFY(screen.reading());
        QVERIFY(screen.findChild<QProgressBar*>(QStringLiteral("importProgress")));
        testsupport::waitTask(std::move(task));
        QVERIFY(!screen.reading());
        QVERIFY(screen.resultIsError());
        QCOMPARE(screen.resultText(), QStringLiteral("Import failed: ") + app::kImportTooManyRows);
        QCOMPARE(importEmployeeCount(), before);
    }

    // An import adds people with their salary, sales, stock, menu items or suppliers: a
    // role is offered (and the screen accepts) only the targets it may create in.
    void importFollowsTheRoleRights_data()
    {
        QTest::addColumn<QByteArray>("permissions");
        QTest::addColumn<QStringList>("offered");
        // Viewing is not enough to import, and the create right on settings opens no target: the
        // rights of the target's own module count.
        QTest::newRow("cashier: view only") << QByteArray(
            R"([{"module":"hr","can_view":true},{"module":"finance","can_view":true},
                {"module":"settings","can_view":true,"can_create":true,"can_edit":true}])")
                                            << QStringList {};
        // This role may create in hr but has no payroll entry, so employees is not offered: those
        // rows carry salaries. The offered list is in the order of importTargets, not of the
        // permissions.
        QTest::newRow("chef: recipes and stock") << QByteArray(
            R"([{"module":"recipes","can_view":true,"can_create":true},
                {"module":"inventory","can_view":true,"can_create":true},
                {"module":"hr","can_view":true,"can_create":true}])")
                                                 << QStringList { "inventory", "menu_items" };
        // With create rights on both hr and payroll the employees target opens, even though
        // neither entry grants viewing.
        QTest::newRow("hr with payroll") << QByteArray(
            R"([{"module":"hr","can_create":true},{"module":"payroll","can_create":true}])")
                                         << QStringList { "employees" };
    }
    void importFollowsTheRoleRights()
    {
        QFETCH(QByteArray, permissions);
        QFETCH(QStringList, offered);
        auto& perms = app::PermissionService::instance();
        // Applied before the screen is built, so its first set of cards already follows the role.
        perms.applyPreview(app::Json::parse(permissions.toStdString()), QStringLiteral("role"));
        auto fake = importPickers("name\nMona\n");
        app::ImportScreen screen;
        QStringList cards;
        for (const app::ImportTarget& t : app::importTargets()) {
            if (screen.findChild<QWidget*>(QStringLiteral("target_") + t.id))
                cards << t.id;
            screen.select(t.id); // refused for a target the role may not fill
            // A refused select may leave an earlier choice in place, so the id is compared and not
            // just whether something is selected.
            QCOMPARE(screen._type() && screen._type()->id == t.id, offered.contains(t.id));
        }
        QCOMPARE(cards, offered);
        QCOMPARE(screen.findChild<QWidget*>(QStringLiteral("noImportRights")) != nullptr, offered.isEmpty());
        if (offered.isEmpty()) {
            testsupport::waitTask(screen._pickAndImport());
            QCOMPARE(fake->fileCalls, 0); // nothing to import into: no file is even asked for
        }
        {
            // The settings entry follows the same rule: it is there only if at least one target is
            // open. The inner block destroys this screen before the permissions change again.
            app::SettingsScreen settings;
            QCOMPARE(settings.findChild<QWidget*>(QStringLiteral("importData")) != nullptr, !offered.isEmpty());
        }
        perms.clearPreview();
        // The screen is still alive when the preview ends and has to rebuild its cards by itself,
        // possibly on a later turn of the event loop, hence the retrying check.
        QTRY_VERIFY(screen.findChild<QWidget*>(QStringLiteral("target_employees"))); // demo: every right
    }

    void aCancelledPickShowsNothing()
    {
        // A fake with no queued answers stands for a user who closes the file dialog.
        auto fake = std::make_shared<platform::pickers::FakePickers>();
        platform::pickers::setPickers(fake);
        app::ImportScreen screen;
        screen.select(QStringLiteral("suppliers"));
        testsupport::waitTask(screen._pickAndImport());
        // One call shows that the picker was really opened, so the empty result comes from the
        // cancel and not from an import that never started.
        QCOMPARE(fake->fileCalls, 1);
        QVERIFY(screen.resultText().isEmpty());
        QVERIFY(!screen.busy());
    }
};

QUILLORA_TEST(TestCsvImportScreen)
#include "test_csv_import_screen.moc"
