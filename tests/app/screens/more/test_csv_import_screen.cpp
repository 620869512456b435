#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/import_screen.h"
#include "app/utils/values.h"
#include "platform/pickers/pickers.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPushButton>
#include <QTest>

namespace {

std::shared_ptr<platform::pickers::FakePickers> importPickers(const QByteArray& bytes)
{
    auto fake = std::make_shared<platform::pickers::FakePickers>();
    fake->answers << platform::pickers::PickedFile { QStringLiteral("staff.csv"), bytes };
    platform::pickers::setPickers(fake);
    return fake;
}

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
        app::AppState::instance().setLanguage("en");
    }
    void cleanup()
    {
        testsupport::waitTask(app::AppState::instance().exitDemo());
        app::AppConfig::mode = app::AppMode::real;
        platform::pickers::setPickers(nullptr);
        platform::setPrefs(nullptr);
    }

    void employeesLandInTheStoreWithTheTenant()
    {
        const int before = importEmployeeCount();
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
            if (app::text(e, "name") == QLatin1String("Nadia Samir")) {
                found = true;
                QCOMPARE(app::text(e, "tenant_id"), app::AppState::tenantId());
                QCOMPARE(app::field(e, "salary"), app::Json(7500));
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
        QCOMPARE(importEmployeeCount(), before);
    }

    void aCancelledPickShowsNothing()
    {
        auto fake = std::make_shared<platform::pickers::FakePickers>();
        platform::pickers::setPickers(fake);
        app::ImportScreen screen;
        screen.select(QStringLiteral("suppliers"));
        testsupport::waitTask(screen._pickAndImport());
        QCOMPARE(fake->fileCalls, 1);
        QVERIFY(screen.resultText().isEmpty());
        QVERIFY(!screen.busy());
    }
};

QUILLORA_TEST(TestCsvImportScreen)
#include "test_csv_import_screen.moc"
