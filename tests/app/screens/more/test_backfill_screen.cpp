/*
 * Tests the historical import from its date arithmetic and log texts up to complete runs. The runs
 * use a local server that records the date in each request and answers from a script, so both the
 * days asked for and the totals drawn from the answers can be checked. The backend must be set up
 * and its answer function assigned before a run starts. The clock and the language are set before
 * each test, as the default range and the log lines depend on them.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/backfill_screen.h"
#include "app/utils/format.h"
#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "platform/prefs/preference_store.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPushButton>
#include <QTest>

using app::Json;

namespace {

// Turns the dates into ISO strings, so a failed comparison prints readable days.
QStringList backfillDayTexts(const QDate& from, const QDate& to)
{
    QStringList out;
    for (const QDate& d : app::backfillDays(from, to))
        out << d.toString(Qt::ISODate);
    return out;
}

// A backend whose sync function answers from a script, one answer per call.
struct BackfillScripted {
    testsupport::LoopbackHttpServer server;
    QStringList dates;
    // Receives the number of the call, counted from 1. It must be assigned before the first
    // request, since calling an empty std::function throws.
    std::function<testsupport::ScriptedResponse(int)> answer;
    BackfillScripted()
    {
        // The handler captures this, so the object has to stay at one address for as long as the
        // server can call it.
        server.setHandler([this](const testsupport::RecordedRequest& r) {
            // The date is stored before the answer is chosen, which makes the list size the call
            // number. A body without a date is recorded as an empty string and still counts.
            dates << QString::fromStdString(Json::parse(r.body.toStdString()).value("date", ""));
            return answer(int(dates.size()));
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }
};

} // namespace

class TestBackfillScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        // The timings are reached without an instance, so the zero pause applies to each screen a
        // test builds afterwards.
        app::BackfillScreen::timings().pauseMs = 0;
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
    }
    void cleanup() { app::setAppLanguageSource({}); }

    // Summer time in Cairo starts on the last Friday of April and ends on the last
    // Thursday of October: each date comes once, in order, across both changes.
    void calendarDatesAcrossSummerTime_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("days");
        // The clocks change on Friday 25 April 2025, inside this range.
        QTest::newRow("April") << QDate(2025, 4, 24) << QDate(2025, 4, 27)
                               << QStringList { "2025-04-24", "2025-04-25", "2025-04-26", "2025-04-27" };
        // The change falls at the end of Thursday 30 October, a day of 25 hours. Stepping by 24
        // hours from its midnight would land on 23:00 the same day and repeat the date.
        QTest::newRow("October") << QDate(2025, 10, 29) << QDate(2025, 11, 1)
                                 << QStringList { "2025-10-29", "2025-10-30", "2025-10-31", "2025-11-01" };
        QTest::newRow("one day") << QDate(2025, 10, 30) << QDate(2025, 10, 30)
                                 << QStringList { "2025-10-30" };
        // A reversed range gives no days; the ends are not swapped.
        QTest::newRow("From after To") << QDate(2025, 5, 2) << QDate(2025, 5, 1) << QStringList {};
    }
    void calendarDatesAcrossSummerTime()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, days);
        QCOMPARE(backfillDayTexts(from, to), days);
    }

    void wholeSeasonsNeitherRepeatNorSkip()
    {
        const QList<QDate> year = app::backfillDays(QDate(2025, 1, 1), QDate(2025, 12, 31));
        // Both ends are included and 2025 is not a leap year, hence 365. With each step exactly
        // one day, no date can be repeated or left out.
        QCOMPARE(year.size(), 365);
        for (qsizetype i = 1; i < year.size(); ++i)
            QCOMPARE(year.at(i - 1).daysTo(year.at(i)), 1);
    }

    void presetsAndDefaults()
    {
        // The pinned clock: 10 March 2026 in Cairo.
        const QDate today(2026, 3, 10);
        // Going back 30 days and counting both ends makes 31 dates.
        QCOMPARE(
            app::backfillDays(app::backfillLast30(today).first, app::backfillLast30(today).second).size(),
            31);
        // The preset is the whole calendar year before today's, so even on 1 January 2031 it
        // starts on 1 January 2030.
        QCOMPARE(app::backfillLastYear(today), std::make_pair(QDate(2025, 1, 1), QDate(2025, 12, 31)));
        QCOMPARE(app::backfillLastYear(QDate(2031, 1, 1)).first, QDate(2030, 1, 1));
        app::BackfillScreen screen;
        QCOMPARE(screen.from(), QDate(2023, 1, 1));
        QCOMPARE(screen.to(), today);
        // 365 days for 2023, 366 for 2024 and 365 for 2025 make 1096; 31, 28 and 10 days of 2026
        // bring it to 1165.
        QCOMPARE(screen.dayCount(), 1165);
        // A reversed range counts zero days, which disables the start button and brings up the
        // hint.
        screen.setRange(QDate(2026, 3, 2), QDate(2026, 3, 1));
        QCOMPARE(screen.dayCount(), 0);
        QVERIFY(!screen.startButton()->isEnabled());
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("rangeHint")));
    }

    void amountsAndLogTexts()
    {
        QCOMPARE(app::backfillFmt(999), QStringLiteral("EGP 999"));
        QCOMPARE(app::backfillFmt(4500), QStringLiteral("EGP 4.5K"));
        // 1250000 divided by a million is 1.25, shown with one decimal as 1.3. Amounts below a
        // thousand, like 999, carry no scale letter.
        QCOMPARE(app::backfillFmt(1250000), QStringLiteral("EGP 1.3M"));
        QCOMPARE(app::backfillStartLine(3), QStringLiteral("Starting backfill for 3 days..."));
        // Log lines round to whole pounds but do not shorten, so 1500.4 reads 1500 and not 1.5K.
        QCOMPARE(app::backfillDayLine(QStringLiteral("2025-04-25"), 4, 1500.4),
            QStringLiteral("✓ 2025-04-25 — 4 branches — EGP 1500"));
        // The reason is cut to 40 characters, so 20 of the 60 are dropped.
        QCOMPARE(app::backfillSkipLine(QStringLiteral("2025-04-25"), QString(60, QLatin1Char('x'))),
            QStringLiteral("⚠ 2025-04-25 — ") + QString(40, QLatin1Char('x')));
        app::BackfillTotals t;
        t.totalDays = 3;
        t.branchesSynced = 12;
        t.daysSkipped = 1;
        t.revenue = 4500;
        // The summary opens with an empty line that sets it apart from the day lines.
        QCOMPARE(app::backfillSummaryLines(t),
            (QStringList { QString(), "✅ Backfill complete!", "   Days processed : 3",
                "   Records synced : 12", "   Days skipped   : 1", "   Total revenue  : EGP 4500" }));
    }

    // Three days over the start of summer time: one answer each, a failure on the
    // second is logged short and counted, the log reads newest first.
    void aRunLogsEveryDayAndCarriesOn()
    {
        BackfillScripted backend;
        backend.answer = [](int call) {
            if (call == 2)
                return testsupport::ScriptedResponse::json(
                    500, R"({"error":"APEX did not answer for this branch within the time limit"})");
            return testsupport::ScriptedResponse::json(200, R"({"synced":4,"grand_total":1500})");
        };
        app::BackfillScreen screen;
        screen.setRange(QDate(2025, 4, 24), QDate(2025, 4, 26));
        testsupport::waitTask(screen._startBackfill());
        QCOMPARE(backend.dates, (QStringList { "2025-04-24", "2025-04-25", "2025-04-26" }));
        // Two good days at 4 branches and 1500 each give 8 and 3000. The failed day adds to
        // daysSkipped and also to daysDone, which therefore reaches 3.
        QCOMPARE(screen.totals().branchesSynced, 8);
        QCOMPARE(screen.totals().daysSkipped, 1);
        QCOMPARE(screen.totals().daysDone, 3);
        QCOMPARE(screen.totals().revenue, 3000.0);
        const QStringList log = screen.log();
        // One start line, three day lines and six summary lines make ten. Newest first puts the
        // summary at 0 to 5, the days at 6 to 8 in reverse, and the start line at 9.
        QCOMPARE(log.size(), 10);
        QCOMPARE(log.at(0), QStringLiteral("   Total revenue  : EGP 3000"));
        QCOMPARE(log.at(4), QStringLiteral("✅ Backfill complete!"));
        QCOMPARE(log.at(6), QStringLiteral("✓ 2025-04-26 — 4 branches — EGP 1500"));
        QVERIFY2(log.at(7).startsWith(QStringLiteral("⚠ 2025-04-25 — ")), qPrintable(log.at(7)));
        QVERIFY(log.at(7).size() <= QStringLiteral("⚠ 2025-04-25 — ").size() + 40);
        QCOMPARE(log.last(), QStringLiteral("Starting backfill for 3 days..."));
        QVERIFY(!screen.running());
    }

    void anAnswerWithoutSyncedCountsAsDoneOnly()
    {
        BackfillScripted backend;
        // This is a successful HTTP answer whose body has no synced count, so the day is neither
        // skipped nor given a line of its own.
        backend.answer
            = [](int) { return testsupport::ScriptedResponse::json(200, R"({"error":"no branches"})"); };
        app::BackfillScreen screen;
        screen.setRange(QDate(2025, 10, 30), QDate(2025, 10, 31));
        testsupport::waitTask(screen._startBackfill());
        QCOMPARE(screen.totals().daysDone, 2);
        QCOMPARE(screen.totals().daysSkipped, 0);
        QCOMPARE(screen.totals().branchesSynced, 0);
        QCOMPARE(screen.log().size(), 7); // start line and the summary only
    }

    void leavingMidRunSendsNoFurtherDay()
    {
        BackfillScripted backend;
        backend.answer = [](int) {
            auto r = testsupport::ScriptedResponse::json(200, R"({"synced":1,"grand_total":10})");
            // The delay keeps the first day unanswered while the screen is being deleted.
            r.delayMs = 150;
            return r;
        };
        // Allocated on the heap so that the test can destroy it in the middle of the run.
        auto* screen = new app::BackfillScreen;
        screen->setRange(QDate(2025, 1, 1), QDate(2025, 1, 31));
        auto run = screen->_startBackfill();
        // Deleting only after the server has seen the first request makes sure that the run is
        // really under way.
        QTRY_COMPARE_WITH_TIMEOUT(backend.dates.size(), 1, 3000);
        delete screen;
        // The task outlives the screen and must still come to an end, without touching the deleted
        // object.
        testsupport::waitTask(std::move(run));
        // Twice the answer delay leaves time for a second request to show up, if one were sent.
        QTest::qWait(300);
        QCOMPARE(backend.dates.size(), 1);
    }
};

QUILLORA_TEST(TestBackfillScreen)
#include "test_backfill_screen.moc"
