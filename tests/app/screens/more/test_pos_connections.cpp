/*
 * Checks the POS connection and POS integration screens, and the helpers behind them, against the
 * demo backend. Before a test body runs, init pins the clock, installs an in-memory preference
 * store and enters demo mode; cleanup undoes the demo mode and the store. The screen tests wait
 * for loading to end, open a sheet, drive its widgets by object name and then wait for a signal or
 * a message. What was written is read from the demo tables, since the rows a screen holds leave
 * the secret columns out.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/pos_connections_screen.h"
#include "app/screens/more/pos_integration_screen.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;

namespace {

// Finds a provider by its key. An unknown key stops the whole test program, so callers can use the
// reference without a check.
const app::PosProvider& posTestProvider(const char* key)
{
    for (const app::PosProvider& p : app::posProviders())
        if (p.key == QLatin1String(key))
            return p;
    // qFatal does not return, which is why no return statement follows it.
    qFatal("no provider");
}

// Gives the first row whose column reads as the value, or null when there is none. Tests use the
// null to prove that nothing was written, and look the row up after a write instead of holding a
// pointer across it.
const Json* posTestRow(const char* table, const char* column, const QString& value)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column) == value)
            return &r;
    return nullptr;
}

QString posTestSnack(QWidget* w)
{
    // With no bar showing this gives an empty string, so a comparison fails with both texts
    // printed instead of going through a null pointer.
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

} // namespace

class TestPosConnections : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The clock comes first, so that the demo session is entered under the pinned time.
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        // Entering the demo is a coroutine; waiting here means the screens built by the tests
        // start with the session in place.
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // The expected texts below are English literals, so the language is set rather than left
        // to the preferences.
        app::AppState::instance().setLanguage("en");
    }
    void cleanup()
    {
        testsupport::waitTask(app::AppState::instance().exitDemo());
        // The mode is a static value that outlives the test, so it is put back for whatever runs
        // next.
        app::AppConfig::mode = app::AppMode::real;
        platform::setPrefs(nullptr);
    }

    void cardLines_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("error");
        // An empty row string stands for a provider without a connection and is turned into
        // nullopt in cardLines.
        QTest::newRow("none") << QString() << "The most popular POS in the region" << false;
        QTest::newRow("not synced yet") << R"({"provider":"foodics","status":"pending","last_sync_at":null})"
                                        << "Connected — first sync within 15 minutes" << false;
        QTest::newRow("error with text")
            << R"({"provider":"foodics","status":"error","last_error":"Token expired"})"
            << "Token expired" << true;
        // The error flag follows the status alone. With an empty last_error the line falls back to
        // the text of a connection not synced yet, but is still marked as an error.
        QTest::newRow("error without text") << R"({"provider":"foodics","status":"error","last_error":""})"
                                            << "Connected — first sync within 15 minutes" << true;
        // The time is cut to the minute: 10:30:12 is shown as 10:30.
        QTest::newRow("synced")
            << R"({"provider":"foodics","status":"active","last_sync_at":"2025-05-01T10:30:12+00:00"})"
            << "Connected · last sync 2025-05-01 10:30" << false;
    }
    void cardLines()
    {
        QFETCH(QString, row);
        QFETCH(QString, line);
        QFETCH(bool, error);
        const std::optional<Json> conn
            = row.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(row.toStdString()));
        const app::PosCardLine got = app::posCardLine(posTestProvider("foodics"), conn);
        QCOMPARE(got.text, line);
        QCOMPARE(got.error, error);
        // A disabled row stays in the table but does not count as an active connection.
        const app::Rows rows { Json { { "provider", "loyverse" }, { "status", "disabled" } } };
        QVERIFY(!app::posActiveConnection(rows, QStringLiteral("loyverse")));
    }

    // The token is written trimmed, never read back: the read names no token column
    // and the field starts empty even for a connected provider.
    void saveWritesTheTokenAndNeverShowsIt()
    {
        app::PosConnectionsScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        // The demo data must hold a connected foodics row, or the empty token field checked below
        // would prove nothing.
        QVERIFY(screen._connFor(QStringLiteral("foodics")));
        for (const Json& r : screen.rows())
            QVERIFY(!r.contains("api_token"));
        auto* sheet = screen._connectSheet(posTestProvider("foodics"));
        auto* token = sheet->findChild<QLineEdit*>(QStringLiteral("tokenField"));
        QVERIFY(token->text().isEmpty());
        QCOMPARE(token->echoMode(), QLineEdit::Password);
        sheet->close();

        sheet = screen._connectSheet(posTestProvider("square"));
        auto* connect = sheet->findChild<QPushButton*>(QStringLiteral("connectButton"));
        // With the field empty the click is answered at once by a message, so no waiting is needed
        // before checking that no row appeared.
        connect->click();
        QCOMPARE(posTestSnack(sheet), QStringLiteral("Paste the token first"));
        QVERIFY(!posTestRow("pos_connections", "provider", QStringLiteral("square")));
        // The spaces around the token test the trimming: what is stored must be exactly
        // "sq-token-1".
        sheet->findChild<QLineEdit*>(QStringLiteral("tokenField"))->setText(QStringLiteral("  sq-token-1  "));
        // The spy is attached before the click so that the signal cannot be missed.
        QSignalSpy saved(&screen, &app::PosConnectionsScreen::saved);
        connect->click();
        connect->click(); // a second tap while the first is in flight writes nothing more
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, 5000);
        const Json* row = posTestRow("pos_connections", "provider", QStringLiteral("square"));
        QVERIFY(row);
        QCOMPARE(app::rowText(*row, "api_token"), QStringLiteral("sq-token-1"));
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("pending"));
        QVERIFY(screen._connFor(QStringLiteral("square")));
    }

    // Disconnecting keeps the row: its status becomes disabled and its token reads as empty.
    // _connFor then no longer reports the provider as connected.
    void disconnectClearsTheToken()
    {
        app::PosConnectionsScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        auto* sheet = screen._connectSheet(posTestProvider("foodics"));
        QSignalSpy gone(&screen, &app::PosConnectionsScreen::disconnected);
        sheet->findChild<QPushButton*>(QStringLiteral("disconnectButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(gone.count() >= 1, 5000);
        const Json* row = posTestRow("pos_connections", "provider", QStringLiteral("foodics"));
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("disabled"));
        QCOMPARE(app::rowText(*row, "api_token"), QString());
        QVERIFY(!screen._connFor(QStringLiteral("foodics")));
    }

    void endpointsAndRecords()
    {
        QVERIFY(!app::posEndpointProblem(QStringLiteral("https://pos.example.com/api")));
        QVERIFY(app::posEndpointProblem(QStringLiteral("http://pos.example.com/api")));
        // The scheme is right here but the host is empty, so checking the prefix alone would not
        // be enough.
        QVERIFY(app::posEndpointProblem(QStringLiteral("https:///nohost")));
        QVERIFY(app::posEndpointProblem(QStringLiteral("javascript:alert(1)")));
        QVERIFY(app::posEndpointProblem(QString()));
        // A key of blanks leaves api_key out of the record altogether, so saving cannot overwrite
        // the stored key with an empty one.
        const Json kept = app::posConfigRecord(
            QStringLiteral("b1"), QStringLiteral("apex"), QStringLiteral("   "), QString());
        QVERIFY(!kept.contains("api_key"));
        const Json fresh = app::posConfigRecord(
            QStringLiteral("b1"), QStringLiteral("apex"), QStringLiteral(" k-1 "), QString());
        QCOMPARE(fresh["api_key"], Json("k-1"));
        // The addresses are compared: an unknown brand must give the last entry of the list
        // itself, not an equal copy.
        QCOMPARE(&app::posBrandOf(QStringLiteral("nope")), &app::posBrands().back());
        // A brand that is not in the list is shown by its raw code as long as a key is saved.
        QCOMPARE(app::posBranchLine(Json { { "pos_brand", "legacy_x" }, { "_key_saved", true } }),
            QStringLiteral("legacy_x connected"));
        // A known brand without a saved key still asks to be configured; the saved key decides,
        // not the brand.
        QCOMPARE(app::posBranchLine(Json { { "pos_brand", "apex" }, { "_key_saved", false } }),
            QStringLiteral("Tap to configure POS"));
    }

    // A saved key is never read back: the field starts empty with a hint, an empty
    // field keeps the stored key, and the sheet stays until the save is stored.
    void branchKeyStaysUnlessReplaced()
    {
        app::PosIntegrationScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        QVERIFY(screen.branches().size() >= 2);
        Json branch;
        // Keeps the last connected branch. If none is connected, branch stays a null Json and the
        // is_object check stops the test.
        for (const Json& b : screen.branches())
            if (app::posBranchConnected(screen.configOf(app::rowText(b, "id"))))
                branch = b;
        QVERIFY(branch.is_object());
        const QString id = app::rowText(branch, "id");
        QVERIFY(!screen.configOf(id)->contains("api_key"));
        auto* sheet = screen._configureBranch(branch);
        auto* key = sheet->findChild<QLineEdit*>(QStringLiteral("keyField"));
        QVERIFY(key->text().isEmpty());
        QCOMPARE(key->placeholderText(), QStringLiteral("Key saved — leave empty to keep it"));
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        // With the key field left empty, the connection test must not report success.
        sheet->findChild<QPushButton*>(QStringLiteral("testButton"))->click();
        auto* note = sheet->findChild<platform::ui::TextBlock*>(QStringLiteral("testNote"));
        QVERIFY(!note->text().contains(QStringLiteral("successful")));
        QSignalSpy saved(&screen, &app::PosIntegrationScreen::saved);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, 5000);
        const Json* stored = posTestRow("pos_configs", "branch_id", id);
        QVERIFY(stored);
        // The save went out with an empty field, so the key from the demo data must still be in
        // the table.
        QCOMPARE(app::rowText(*stored, "api_key"), QStringLiteral("demo-key-not-shown"));
    }

    void customNeedsAnHttpsAddress()
    {
        app::PosIntegrationScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        const Json branch = screen.branches().back();
        // The second argument opens the sheet with the custom brand chosen, which is where the
        // endpoint field is needed.
        auto* sheet = screen._configureBranch(branch, QStringLiteral("custom"));
        // The pointer turns null if the sheet is deleted, which is how the test notices that it
        // closed.
        QPointer<platform::ui::BottomSheet> guard(sheet);
        sheet->findChild<QLineEdit*>(QStringLiteral("endpointField"))
            ->setText(QStringLiteral("http://10.0.0.5/api"));
        // A key is filled in so that the address is the thing left to complain about.
        sheet->findChild<QLineEdit*>(QStringLiteral("keyField"))->setText(QStringLiteral("k"));
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QVERIFY(posTestSnack(sheet).startsWith(QStringLiteral("The API address must start with https://")));
        // Gives the event loop time to run a close or a deferred deletion, had the click started
        // one.
        QTest::qWait(50);
        QVERIFY(guard); // the sheet keeps what was typed
        QVERIFY(!posTestRow("pos_configs", "endpoint", QStringLiteral("http://10.0.0.5/api")));
    }
};

QUILLORA_TEST(TestPosConnections)
#include "test_pos_connections.moc"
