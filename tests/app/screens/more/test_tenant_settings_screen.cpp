/*
 * Checks the tenant settings screen and the free functions behind it: how a stored switch becomes
 * on or off, which brand names are accepted, and what a save leaves behind. The pure rules are
 * tested on plain values. The screen itself runs either on the demo backend or on a loopback HTTP
 * server that scripts the replies. AppState, AppConfig and the backend client are shared by the
 * whole process, so each test sets up its backend before it builds a screen and waits for the load
 * before it relies on the row.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/tenant_settings_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::TenantSettingsScreen;

class TestTenantSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // exitDemo() is a task, so it is waited for before the demo backend is taken away. Tests
        // that ran on the loopback server skip this step.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The session value counts only when the key is missing or null. A value that is present but
    // not a boolean is off, even with the session on, so 1 and "yes" do not turn a feature on.
    // Each row sets the session so that the expected result shows which source was used: "true"
    // has the session off, "false" has it on.
    void effectiveSwitches_data()
    {
        QTest::addColumn<QString>("stored"); // the working map as JSON
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("shown");
        QTest::newRow("true") << R"({"talabat":true})" << false << true;
        QTest::newRow("false") << R"({"talabat":false})" << true << false;
        QTest::newRow("absent: the session") << R"({})" << true << true;
        QTest::newRow("null: the session") << R"({"talabat":null})" << true << true;
        QTest::newRow("text: off") << R"({"talabat":"yes"})" << true << false;
        QTest::newRow("number: off") << R"({"talabat":1})" << true << false;
    }
    void effectiveSwitches()
    {
        QFETCH(QString, stored);
        QFETCH(bool, session);
        QFETCH(bool, shown);
        const Json working = Json::parse(stored.toStdString());
        QCOMPARE(app::tenantFlag(working, QStringLiteral("talabat"), session), shown);
        // What gets written is the value that was shown, not the raw stored one. For {} with the
        // session on, the map gains "talabat": true, and for "yes" it gains false.
        const Json written
            = app::tenantFeaturesToWrite(working, [session](const QString&) { return session; });
        QCOMPARE(written["talabat"], Json(shown));
        // No data row mentions these two keys, so they can only come from filling in the gaps: the
        // written map holds plain booleans even for switches the stored map lacks.
        QVERIFY(written["biotime"].is_boolean() && written["apex_pos"].is_boolean());
    }

    void brandsAddOnlyNewNames()
    {
        // Names are trimmed before they are compared, and blank ones are refused. The comparison
        // is case-sensitive, so "azure bistro" counts as new. The final size of 2 also proves that
        // the two refused calls appended nothing.
        QStringList brands { QStringLiteral("Azure Bistro") };
        QVERIFY(!app::tenantAddBrand(brands, QStringLiteral("  Azure Bistro ")));
        QVERIFY(!app::tenantAddBrand(brands, QStringLiteral("   ")));
        QVERIFY(app::tenantAddBrand(brands, QStringLiteral("azure bistro")));
        QCOMPARE(brands.size(), 2);
    }

    // A load that failed leaves nothing to save: Save is off and _save writes nothing.
    void cannotSaveBeforeTheRowLoaded()
    {
        // Declared before the screen, so it is destroyed after it and can still answer while the
        // screen exists.
        testsupport::LoopbackHttpServer server;
        server.setHandler([](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(500, R"({"code":"XX000","message":"tenants down"})");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        TenantSettingsScreen s;
        // Waits for loading to end, not for loaded(), which stays false after a 500.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(!s.loaded());
        QVERIFY(!s.saveButton()->isEnabled());
        QVERIFY(platform::ui::SnackBar::current(&s)->text().startsWith(
            QStringLiteral("Could not load settings: ")));
        // Calls _save() directly, past the disabled button, to prove that the method has its own
        // guard.
        testsupport::waitTask(s._save());
        // Counts every method other than GET, so a write is caught whichever verb it uses. The GET
        // of the failed load is expected in the list.
        int writes = 0;
        for (const auto& r : server.requests())
            writes += r.method != "GET";
        QCOMPARE(writes, 0);
    }

    void savesTheRowAndTheSession()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        TenantSettingsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded(), 8000);
        QCOMPARE(s.brands(), (QStringList { QStringLiteral("Azure Bistro"), QStringLiteral("Coast Café") }));
        s.brandField()->setText(QStringLiteral("Harbour Grill"));
        s._addBrand();
        s.setSwitch(QStringLiteral("apex_pos"), true);
        s.nameField()->setText(QStringLiteral("  Azure Coast Holdings "));
        // The spy has to be connected before _save() runs, because it records only signals emitted
        // after it was made.
        QSignalSpy saved(&s, &TenantSettingsScreen::saveFinished);
        testsupport::waitTask(s._save());
        QCOMPARE(saved.at(0).at(0).toBool(), true);
        // The first tenants row is checked for the typed edits: the name has lost its outer
        // spaces, and the two seeded brands plus the added one make three.
        const Json& row = app::DemoStore::tables().rows("tenants").front();
        QCOMPARE(row["name"], Json("Azure Coast Holdings"));
        QCOMPARE(row["brands"].size(), std::size_t(3));
        QCOMPARE(row["features"]["apex_pos"], Json(true));
        // The running session must follow the saved row, so the new switch and brand are visible
        // through AppState without a new sign-in.
        QVERIFY(app::AppState::hasFeature(QStringLiteral("apex_pos")));
        QCOMPARE(app::AppState::brands().last(), QStringLiteral("Harbour Grill"));
    }

    // An update that matched no row (the tenant id is not in the table) is reported as a
    // failure, and the session is left as it was.
    void anUpdateThatChangesNoRowIsAFailure()
    {
        testsupport::LoopbackHttpServer server;
        // The GET succeeds, so the screen loads and may save. Any other method gets status 200
        // with an empty array: the request worked, but no row came back. Success therefore can't
        // be judged by the status alone.
        server.setHandler([](const testsupport::RecordedRequest& r) {
            if (r.method == "GET")
                return testsupport::ScriptedResponse::json(
                    200, R"({"name":"X","brands":["A"],"features":{}})");
            return testsupport::ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        // Taken before the save, so the last check can show that a failed save did not put the
        // loaded brand "A" into the session.
        const QStringList before = app::AppState::brands();
        TenantSettingsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded(), 8000);
        QSignalSpy saved(&s, &TenantSettingsScreen::saveFinished);
        testsupport::waitTask(s._save());
        QCOMPARE(saved.at(0).at(0).toBool(), false);
        QCOMPARE(platform::ui::SnackBar::current(&s)->text(),
            QStringLiteral("Could not save: no row was changed"));
        QCOMPARE(app::AppState::brands(), before);
    }
};

QUILLORA_TEST(TestTenantSettingsScreen)
#include "test_tenant_settings_screen.moc"
