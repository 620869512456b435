/*
 * Checks the POS sync screen from its pure helpers up to a whole sync in demo mode. Server answers
 * are parsed by readSyncAnswer and turned into a status line, amounts are formatted per language,
 * and today's total is summed from sales rows. The last test empties today's sales, runs
 * _syncToday and looks at the reloaded rows, the status line and the button. It sets up and tears
 * down the demo session itself, as the other tests need only the pinned clock.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/pos_sync_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using app::Json;

class TestPosSyncScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("line");
        // The total is shown without decimals: 45678.4 becomes 45678.
        QTest::newRow("synced with total") << R"({"synced":3,"grand_total":45678.4})"
                                           << "✓ Synced 3 branches — EGP 45678";
        // A missing total is shown as a dash, not as zero, and the sync still counts as done.
        QTest::newRow("synced without total") << R"({"synced":0})"
                                              << "✓ Synced 0 branches — EGP —";
        QTest::newRow("error only") << R"({"error":"APEX is down"})"
                                    << "Error: APEX is down";
        // Valid JSON that is not an object is an error too, and its content is shown as the
        // reason.
        QTest::newRow("a list") << R"([1,2])"
                                << "Error: [1,2]";
        QTest::newRow("plain text") << R"("Bad gateway")"
                                    << "Error: Bad gateway";
        // A total sent as text is refused even though it would parse as a number.
        QTest::newRow("total as text") << R"({"synced":2,"grand_total":"45678"})"
                                       << "Error: grand_total is not a number";
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, line);
        QCOMPARE(app::posSyncStatusLine(app::readSyncAnswer(Json::parse(answer.toStdString()))), line);
    }

    void amounts()
    {
        // The language source is global: it is switched twice here and cleared below so that later
        // tests do not inherit it.
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
        QCOMPARE(app::posSyncFmt(1000), QStringLiteral("EGP 1.0K"));
        QCOMPARE(app::posSyncFmt(999), QStringLiteral("EGP 999"));
        QCOMPARE(app::posSyncFmt(12345), QStringLiteral("EGP 12.3K"));
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QCOMPARE(app::posSyncFmt(950), QStringLiteral("ج.م 950"));
        // Thousands in words, with no Latin letter beside the Arabic currency.
        QString thousands = app::posSyncFmt(12345);
        // Strips the invisible direction marks, and the next line turns no-break spaces into plain
        // ones, so the visible text can be compared.
        thousands.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
        QCOMPARE(thousands.replace(QChar(0x00A0), QLatin1Char(' ')), QStringLiteral("12.3 ألف ج.م"));
        app::setAppLanguageSource({});
        const app::Rows rows { Json { { "date", "2026-03-10" }, { "amount", 1000 },
                                   { "discount_amount", "50" } },
            Json { { "date", "2026-03-09" }, { "amount", 700 } } };
        // The discount is added back, even when it is text: 1000 + 50 = 1050. The row of 9 March
        // is left out.
        QCOMPARE(app::posSyncTodayTotal(rows, QStringLiteral("2026-03-10")), 1050.0);
    }

    // Through the demo: today gets its rows and the history reloads before the button
    // comes back.
    void syncTodayThroughTheDemo()
    {
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::Rows& sales = app::DemoStore::tables().ensure("sales");
        const QString today = app::cairoBusinessToday();
        // Today's rows are removed first, so a total above zero afterwards must come from the
        // sync.
        sales.erase(std::remove_if(sales.begin(), sales.end(),
                        [&](const Json& s) { return app::rowText(s, "date") == today; }),
            sales.end());
        app::PosSyncScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        QCOMPARE(app::posSyncTodayTotal(screen.rows(), today), 0.0);
        testsupport::waitTask(screen._syncToday());
        QVERIFY2(screen.statusLine().startsWith(QStringLiteral("✓ Synced 3 branches — EGP ")),
            qPrintable(screen.statusLine()));
        QVERIFY(app::posSyncTodayTotal(screen.rows(), today) > 0);
        QVERIFY(!screen.syncing());
        QVERIFY(screen.syncButton()->isEnabled());
        testsupport::waitTask(app::AppState::instance().exitDemo());
        app::AppConfig::mode = app::AppMode::real;
        platform::setPrefs(nullptr);
    }
};

QUILLORA_TEST(TestPosSyncScreen)
#include "test_pos_sync_screen.moc"
