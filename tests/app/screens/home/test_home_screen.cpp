/*
 * Runs the real home screen under Qt Test against one of two data sources: a scripted HTTP server
 * on loopback, or the demo backend. A test first sets the shared state the screen reads (selected
 * branch, timings, clock, backend client), then builds the screen, waits until loading ends, and
 * checks both the recorded requests and the texts of widgets found by object name. That order
 * matters, because the first load already uses the branch and backend in force when the screen is
 * built. The shared state is process-wide, so init and cleanup reset it around each test row.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/demo/demo_store.h"
#include "app/screens/home/daily_report.h"
#include "app/screens/home/home_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/backend/realtime_stream.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::HomeScreen;
using app::Json;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

// Lets QList<ScriptedResponse> be a test data column and be read back with QFETCH. It has to stand
// outside the unnamed namespace, since the macro specialises a Qt template.
Q_DECLARE_METATYPE(testsupport::ScriptedResponse)

namespace {

// A loopback backend that answers the home screen's calls from a small script; every
// other request gets an empty list.
struct HomeServer {
    // Records what the screen sends, so tests can check the requests as well as the answers.
    testsupport::LoopbackHttpServer server;
    QList<ScriptedResponse> dashboard; // one per try; the last repeats
    // Holds one branch, so the performance section has something to draw when no branch is
    // selected.
    ScriptedResponse extras = ScriptedResponse::json(200,
        R"({"branch_perf":[{"id":"b1","name":"Zamalek","net":8000,"covers":40,"yday_same_time":10000}],
            "curve_today":[],"curve_yday":[],"updated_at":"2026-03-10T08:55:00Z"})");
    // Three ids here against on_shift 4 in the dashboard answer: the number shown tells which of
    // the two calls the tile was filled from.
    ScriptedResponse staff = ScriptedResponse::json(200, R"({"on_shift_ids":[1,2,3],"worked_24h":9})");
    // Keys are bare table names such as "sales", without the /rest/v1/ prefix. A table not entered
    // here answers with an empty list.
    QMap<QString, QByteArray> tables; // REST table -> JSON list answer
    // Counts dashboard requests over the life of this object, across loads as well as retries, so
    // a second load continues in the script where the first one stopped.
    int dashboardTries = 0;

    // Build this before the HomeScreen: the constructor installs the backend client that the
    // screen's first load goes through.
    HomeServer()
    {
        dashboard << ScriptedResponse::json(200,
            R"({"sales":{"revenue":12000,"net_sale":10000,"covers":50},"branches":7,"on_shift":4,
                "alerts_sev":{"critical":0,"attention":0,"info":0},"alerts_top":[],"branch_health":[]})");
        // The handler reads the members when a request arrives, so a test may still replace
        // dashboard, extras or staff after construction, as long as it does so before the screen
        // asks. It captures this, so the object must stay where it was built.
        server.setHandler([this](const RecordedRequest& r) {
            // With two entries the tries pick index 0, 1, 1, 1 and so on. The list must hold at
            // least one entry, or the index becomes -1.
            if (r.path == QLatin1String("/rest/v1/rpc/home_dashboard"))
                return dashboard[std::min<qsizetype>(dashboardTries++, dashboard.size() - 1)];
            if (r.path == QLatin1String("/rest/v1/rpc/home_dashboard_extras"))
                return extras;
            if (r.path == QLatin1String("/rest/v1/rpc/hr_on_shift_now"))
                return staff;
            // Splitting "/rest/v1/sales" at the slashes gives "", "rest", "v1", "sales", so
            // section 3 is the table name. For an rpc path it would be "rpc", which is why the
            // three known calls are matched first.
            const QString table = r.path.section(QLatin1Char('/'), 3, 3);
            if (r.path.startsWith(QLatin1String("/rest/v1/")) && tables.contains(table))
                return ScriptedResponse::json(200, tables.value(table));
            // Functions answer with a map, unlike the table reads, whose fallback below is a list.
            if (r.path.startsWith(QLatin1String("/functions/v1/")))
                return ScriptedResponse::json(200, R"({"comps":[]})");
            return ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // Requests go through the real network transport to the loopback address, so timeouts and
        // delays behave as real ones. The session store starts with an empty optional, meaning no
        // saved session.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    // Compares the whole path without the query string; callers read filters from the query of the
    // returned requests. An empty list means the call was not made, which some tests check for.
    QList<RecordedRequest> to(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
};

using testsupport::bodyOf;

// A widget that does not exist yields "<missing>" instead of a null dereference, so the comparison
// in the calling test fails with a readable value.
QString textOf(const QWidget& root, const char* name)
{
    auto* t = root.findChild<platform::ui::TextBlock*>(QString::fromLatin1(name));
    return t ? t->text() : QStringLiteral("<missing>");
}

// Spins the event loop until the load ends, for at most 8 seconds. It relies on a newly built
// screen already reporting that it is loading; otherwise it would return before any answer came
// in. A timeout marks the test as failed but leaves only this helper, so the caller's next lines
// may still run.
void waitLoaded(HomeScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init before and cleanup after each run.
class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The dates expected below, 2026-03-10 for the dashboard and 2026-03-09 for the report,
        // depend on this pinned clock and not on the day the tests run.
        _clock = testsupport::pinDefaultClock();
        // timings() hands out a reference to shared settings that some tests shorten, so they are
        // put back to their defaults here and again in cleanup.
        HomeScreen::timings() = HomeScreen::Timings {};
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        app::AppState::instance().setHideRevenue(false);
        // The expected labels and messages are English texts.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
    }
    // Runs even when a test stopped early at a failed check, so the resets belong here and not at
    // the end of the tests that changed something.
    void cleanup()
    {
        HomeScreen::timings() = HomeScreen::Timings {};
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        app::AppState::instance().setHideRevenue(false);
        platform::launcher::setLauncher(nullptr);
        // Called after tests on the loopback server too, so it must also work when the demo
        // backend was never turned on.
        testsupport::leaveDemoBackend();
    }

    // The three calls with and without a selected branch.
    void requestParameters_data()
    {
        QTest::addColumn<bool>("withBranch");
        QTest::newRow("all branches") << false;
        QTest::newRow("one branch") << true;
    }
    void requestParameters()
    {
        QFETCH(bool, withBranch);
        // The branch is selected before the screen exists, so the first load already carries it.
        // Selecting it afterwards would start a second load and break the counts of one below.
        if (withBranch)
            app::AppState::instance().selectBranch(QStringLiteral("b1"), QStringLiteral("Zamalek"));
        HomeServer backend;
        HomeScreen screen;
        waitLoaded(screen);

        const auto dash = backend.to(QStringLiteral("/rest/v1/rpc/home_dashboard"));
        // A good first answer must not be followed by a retry.
        QCOMPARE(dash.size(), 1);
        const Json p = bodyOf(dash.first());
        QCOMPARE(QString::fromStdString(p["p_sales_day"].get<std::string>()), QStringLiteral("2026-03-10"));
        // The sales day starts at 03:00 UTC, the same boundary the daily report uses for its
        // attendance range.
        QCOMPARE(QString::fromStdString(p["p_biz_start"].get<std::string>()),
            QStringLiteral("2026-03-10T03:00:00.000Z"));
        // The key must be sent even when no branch is selected; its value is then null, which the
        // else part checks.
        QVERIFY(p.contains("p_branch"));
        const auto extras = backend.to(QStringLiteral("/rest/v1/rpc/home_dashboard_extras"));
        QCOMPARE(extras.size(), 1);
        if (withBranch) {
            QCOMPARE(p["p_branch"], Json("b1"));
            QCOMPARE(bodyOf(extras.first())["p_branch"], Json("b1"));
            // With one branch selected the shift call is left out, so the second tile falls back
            // to the dashboard's on_shift value of 4 under the label "Clocked in".
            QCOMPARE(backend.to(QStringLiteral("/rest/v1/rpc/hr_on_shift_now")).size(), 0);
            // The answer says 7 branches, but a selected branch makes the count 1 regardless.
            QCOMPARE(screen.figures().branchCount, 1);
            QVERIFY(!screen.figures().onShiftNowCount);
            QCOMPARE(textOf(screen, "homeKpiLabel2"), QStringLiteral("Clocked in"));
            QCOMPARE(textOf(screen, "homeKpiValue2"), QStringLiteral("4"));
            QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("homeBranchPerformance")));
        } else {
            QVERIFY(p["p_branch"].is_null());
            QVERIFY(bodyOf(extras.first())["p_branch"].is_null());
            QCOMPARE(backend.to(QStringLiteral("/rest/v1/rpc/hr_on_shift_now")).size(), 1);
            QCOMPARE(screen.figures().branchCount, 7);
            QCOMPARE(textOf(screen, "homeKpiLabel2"), QStringLiteral("On shift now"));
            // The count of on_shift_ids wins over the dashboard's on_shift of 4.
            QCOMPARE(textOf(screen, "homeKpiValue2"), QStringLiteral("3"));
            QVERIFY(screen.findChild<QWidget*>(QStringLiteral("homeBranchPerformance")));
        }
        QCOMPARE(textOf(screen, "homeKpiValue1"), withBranch ? QStringLiteral("1") : QStringLiteral("7"));
        QVERIFY(!screen.status().hasFailures());
    }

    // A slow answer of an earlier load never replaces the figures of a newer one.
    void newestLoadWins()
    {
        HomeServer backend;
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"sales":{"net_sale":111},"branches":7})");
        // Longer than the fast answer takes and shorter than the 900 ms wait below, so the old
        // answer lands after the new figures are in place but before the last checks.
        slow.delayMs = 600;
        const ScriptedResponse fast = ScriptedResponse::json(200, R"({"sales":{"net_sale":222}})");
        // Replaces the whole script of HomeServer. The null or set p_branch tells the first load
        // from the second, so the answers do not depend on the order in which requests arrive.
        backend.server.setHandler([&](const RecordedRequest& r) {
            if (r.path == QLatin1String("/rest/v1/rpc/home_dashboard"))
                return bodyOf(r)["p_branch"].is_null() ? slow : fast;
            return ScriptedResponse::json(200, "{}");
        });
        HomeScreen screen;
        // Makes sure the first load has reached the server before the branch changes; otherwise
        // there might be no old answer to drop.
        QVERIFY(backend.server.waitForRequests(1));
        app::AppState::instance().selectBranch(QStringLiteral("b1"), QStringLiteral("Zamalek"));
        QTRY_VERIFY(screen.loadsStarted() == 2);
        waitLoaded(screen);
        QCOMPARE(screen.figures().net, 222.0);
        QTest::qWait(900); // the first load's answer arrives and is dropped
        QCOMPARE(screen.figures().net, 222.0);
        // The fast answer has no "branches" value and the slow one says 7, so a 1 shows that the
        // count comes from the selection and that nothing leaked in from the dropped answer.
        QCOMPARE(screen.figures().branchCount, 1);
        QVERIFY(!screen.loading());
    }

    // Which figure groups a load records as failed, and what the screen then shows.
    void failedGroups_data()
    {
        QTest::addColumn<QList<ScriptedResponse>>("dashboard");
        QTest::addColumn<QByteArray>("extras");
        QTest::addColumn<int>("staffStatus");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QStringList>("failed");
        const ScriptedResponse ok
            = ScriptedResponse::json(200, R"({"sales":{"net_sale":10000},"branches":2})");
        ScriptedResponse slow = ok;
        // Far above the 300 ms per try set in the test, so this answer counts as a timeout.
        slow.delayMs = 1500;
        const ScriptedResponse broken = ScriptedResponse::json(500, R"({"message":"boom"})");
        const QByteArray extras = R"({"branch_perf":[]})";
        // The groups filled from the dashboard call, which fail together. The order must match the
        // key list in the test, because the two lists are compared item by item.
        const QStringList six { "sales", "reviews", "approvals", "branches", "alerts", "attendance" };
        // Two requests and no failed group: a retry that succeeds leaves no trace of the first
        // timeout.
        QTest::newRow("first try times out, second answers")
            << QList { slow, ok } << extras << 200 << 2 << QStringList {};
        QTest::newRow("both tries fail") << QList { broken, broken } << extras << 200 << 2 << six;
        // A reply with status 200 but the wrong shape is not tried again, hence one request, yet
        // it fails the same six groups as two server errors.
        QTest::newRow("not a map") << QList { ScriptedResponse::json(200, "[]") } << extras << 200 << 1
                                   << six;
        // A bad extras answer costs only the branch performance; the dashboard figures stay.
        QTest::newRow("extras not a map")
            << QList { ok } << QByteArray("[1]") << 200 << 1 << QStringList { "perf" };
        QTest::newRow("staff fails") << QList { ok } << extras << 500 << 1 << QStringList { "shift" };
    }
    void failedGroups()
    {
        QFETCH(QList<ScriptedResponse>, dashboard);
        QFETCH(QByteArray, extras);
        QFETCH(int, staffStatus);
        QFETCH(int, tries);
        QFETCH(QStringList, failed);
        // Must be set before the screen is built, since its first load starts then. The short
        // values keep the timeout row quick: about 300 ms for the lost try and 20 ms of pause
        // before the second.
        HomeScreen::timings().dashboardTryMs = 300;
        HomeScreen::timings().dashboardPauseMs = 20;
        HomeServer backend;
        backend.dashboard = dashboard;
        backend.extras = ScriptedResponse::json(200, extras);
        if (staffStatus != 200)
            backend.staff = ScriptedResponse::json(staffStatus, R"({"message":"down"})");
        HomeScreen screen;
        waitLoaded(screen);

        QCOMPARE(backend.to(QStringLiteral("/rest/v1/rpc/home_dashboard")).size(), tries);
        QStringList keys;
        // Collects the failed keys in this fixed order, so the expected lists in the data rows
        // have to follow it.
        for (const char* k : { "sales", "reviews", "approvals", "branches", "alerts", "attendance", "perf", "shift" })
            if (!screen.status().ok(QString::fromLatin1(k)))
                keys << k;
        QCOMPARE(keys, failed);
        auto* banner = screen.findChild<app::DataStatusBanner*>(QStringLiteral("homeStatusBanner"));
        // The banner exists only when something failed. This check also guards the use of banner
        // further down, which is reached only with a non-empty failed list.
        QCOMPARE(banner != nullptr, !failed.isEmpty());
        // "sales" stands for the whole dashboard call here, as the six groups fail together in
        // these rows. Missing figures show as a dash and not as zero, which could be taken for a
        // real value.
        if (failed.contains(QStringLiteral("sales"))) {
            QCOMPARE(textOf(screen, "homeHeroNet"), QStringLiteral("—"));
            QCOMPARE(textOf(screen, "homeKpiValue1"), QStringLiteral("—"));
            QCOMPARE(textOf(screen, "homeExceptionsText"),
                QStringLiteral("Alerts unavailable — pull down to retry"));
            QVERIFY(banner->message().contains(
                QStringLiteral("sales, reviews, approvals, branches, alerts, attendance")));
        } else {
            QCOMPARE(textOf(screen, "homeHeroNet"), app::fmtEgp(10000));
        }
        if (failed.contains(QStringLiteral("perf")))
            QCOMPARE(textOf(screen, "homeBranchText"),
                QStringLiteral("Branch figures unavailable — pull down to retry"));
        // A failed shift call is handled like the one-branch case: the tile goes back to the
        // dashboard's clocked-in count.
        if (failed.contains(QStringLiteral("shift")))
            QCOMPARE(textOf(screen, "homeKpiLabel2"), QStringLiteral("Clocked in"));
    }

    // A resume reloads only after more than 90 s since the last load started.
    void resumeReloadsAfterNinetySeconds()
    {
        HomeServer backend;
        HomeScreen screen;
        waitLoaded(screen);
        QCOMPARE(screen.loadsStarted(), 1);
        // Only the fixed clock moves the age of the load; the real time spent waiting above does
        // not count. The steps add up to 60, 90 and then 91 seconds.
        _clock->advance(60 * 1000);
        screen.didChangeAppLifecycleState(Qt::ApplicationActive);
        QCOMPARE(screen.loadsStarted(), 1);
        _clock->advance(30 * 1000); // exactly 90 s
        screen.didChangeAppLifecycleState(Qt::ApplicationActive);
        QCOMPARE(screen.loadsStarted(), 1);
        _clock->advance(1000);
        // The load is now 91 seconds old, so a reload is due, but becoming inactive is not a
        // resume. The same age with ApplicationActive then starts the second load at once.
        screen.didChangeAppLifecycleState(Qt::ApplicationInactive);
        QCOMPARE(screen.loadsStarted(), 1);
        screen.didChangeAppLifecycleState(Qt::ApplicationActive);
        QCOMPARE(screen.loadsStarted(), 2);
        // While that load runs, another resume does nothing.
        _clock->advance(200 * 1000);
        // At 200 seconds the age limit no longer holds the reload back, so only the running load
        // can. The event loop has not run since that load started, so it cannot have finished yet.
        screen.didChangeAppLifecycleState(Qt::ApplicationActive);
        QCOMPARE(screen.loadsStarted(), 2);
        waitLoaded(screen);
    }

    // The periodic reload, and nothing after the screen has gone.
    void refreshTimerReloads()
    {
        testsupport::useDemoBackend();
        // Set before construction so that the screen's timer starts with the short interval.
        HomeScreen::timings().refreshMs = 40;
        auto* screen = new HomeScreen;
        // The first load counts as one, so three means at least two reloads. The check uses >=
        // because the count may pass 3 between two polls.
        QTRY_VERIFY(screen->loadsStarted() >= 3);
        // QPointer turns null when its object is destroyed, so the check after the delete can
        // prove that the timer and the stream went with the screen.
        QPointer<QTimer> timer = screen->findChild<QTimer*>(QStringLiteral("homeRefreshTimer"));
        QVERIFY(timer && timer->isActive());
        QPointer<platform::backend::RealtimeStream> stream = screen->eventStream();
        QVERIFY(stream && !stream->isCancelled());
        delete screen;
        QVERIFY(!timer && !stream);
    }

    // The seeded latest event survives an empty emission; a new row replaces it.
    void latestEventFromSeedAndStream()
    {
        testsupport::useDemoBackend();
        // The row must be in the store before the screen is built, as the screen picks up its seed
        // from there.
        app::DemoStore::tables().ensure("activity_events") = app::Rows { Json { { "id", "e1" },
            { "title", "Seeded" }, { "happened_at", "2026-03-10T08:00:00Z" }, { "severity", "info" } } };
        HomeScreen screen;
        QTRY_VERIFY(screen.latestEvent().has_value());
        QCOMPARE(app::rowText(*screen.latestEvent(), "id"), QStringLiteral("e1"));
        // Emitting the signal by hand stands in for a live update. The slot runs within the emit,
        // so the result can be checked on the next line without waiting.
        emit screen.eventStream()->rowsChanged(Json::array());
        QVERIFY(screen.latestEvent().has_value());
        QCOMPARE(app::rowText(*screen.latestEvent(), "id"), QStringLiteral("e1"));
        emit screen.eventStream()->rowsChanged(Json::array({ Json { { "id", "e2" }, { "title", "Live" } } }));
        QCOMPARE(app::rowText(*screen.latestEvent(), "id"), QStringLiteral("e2"));
    }

    // Hidden revenue masks money in the hero and the strip; counts stay.
    void hiddenRevenueMasksMoney()
    {
        HomeServer backend;
        backend.dashboard = { ScriptedResponse::json(200,
            R"({"sales":{"revenue":12000,"net_sale":10000,"covers":50},"branches":2,"yesterday_net":20000})") };
        backend.extras = ScriptedResponse::json(200,
            R"({"branch_perf":[{"id":"b1","name":"Zamalek","net":8000,"covers":40,"yday_net":9000}],
                "curve_today":[{"m":0,"net":0},{"m":60,"net":500}],"curve_yday":[{"m":0,"net":0},{"m":60,"net":400}]})");
        HomeScreen screen;
        // A width of 700 falls in the middle arrangement, where the branches are shown as a table.
        screen.resize(700, 900);
        waitLoaded(screen);
        // Both widgets must exist before the switch is turned on; otherwise their absence
        // afterwards would prove nothing.
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("homeVsYesterday")));
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("homeHeroCurve")));
        // Net sales per cover: 10,000 / 50 = 200.
        QCOMPARE(textOf(screen, "homeKpiValue4"), app::fmtEgp(200));

        // The screen has to redraw itself within this call, from the figures it already holds,
        // since the checks follow without waiting.
        app::AppState::instance().setHideRevenue(true);
        QCOMPARE(textOf(screen, "homeHeroNet"), QStringLiteral("••••••"));
        QCOMPARE(textOf(screen, "homeHeroGross"), QStringLiteral("•••••• gross"));
        // findChild also finds hidden widgets, so the comparison and the curve must be gone and
        // not merely invisible.
        QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("homeVsYesterday")));
        QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("homeHeroCurve")));
        QCOMPARE(textOf(screen, "homeKpiValue4"), QStringLiteral("••••"));
        QCOMPARE(textOf(screen, "homeKpiValue3"), QStringLiteral("50"));
        QCOMPARE(textOf(screen, "homeKpiValue1"), QStringLiteral("2"));
        QCOMPARE(textOf(screen, "homeBranchNet"), QStringLiteral("••••••"));
        QCOMPARE(textOf(screen, "homeBranchDelta"), QStringLiteral("••"));
        QCOMPARE(textOf(screen, "homeBranchCovers"), QStringLiteral("40"));
    }

    // The arrangement of the sections by width.
    void arrangementByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<bool>("switcherInRow");
        QTest::addColumn<bool>("table");
        // The widths sit on both sides of the two limits: narrow ends at 599, middle runs from 600
        // to 1023, and wide starts at 1024. The enum is passed as int so that it fits a plain data
        // column.
        QTest::newRow("599") << 599 << int(HomeScreen::Arrangement::narrow) << false << false;
        QTest::newRow("600") << 600 << int(HomeScreen::Arrangement::middle) << true << true;
        QTest::newRow("1023") << 1023 << int(HomeScreen::Arrangement::middle) << true << true;
        QTest::newRow("1024") << 1024 << int(HomeScreen::Arrangement::wide) << true << true;
    }
    void arrangementByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, arrangement);
        QFETCH(bool, switcherInRow);
        QFETCH(bool, table);
        testsupport::useDemoBackend();
        HomeScreen screen;
        screen.resize(width, 900);
        // Shown so that the layout is applied and the geometry read below is real.
        screen.show();
        waitLoaded(screen);
        QCOMPARE(int(screen.arrangement()), arrangement);
        auto* row = screen.findChild<QWidget*>(QStringLiteral("homeHeaderRow"));
        auto* switcher = screen.findChild<QWidget*>(QStringLiteral("homeBranchSwitcher"));
        QVERIFY(row && switcher);
        // The switcher exists at any of these widths; its parent tells whether it sits inside the
        // header row or below it.
        QCOMPARE(switcher->parentWidget() == row, switcherInRow);
        QCOMPARE(screen.findChild<QWidget*>(QStringLiteral("homeBranchTable")) != nullptr, table);
        QCOMPARE(screen.findChild<QWidget*>(QStringLiteral("homeBranchStrip")) != nullptr, !table);
        QCOMPARE(screen.findChild<QWidget*>(QStringLiteral("homeColumns")) != nullptr,
            arrangement == int(HomeScreen::Arrangement::wide));
        if (!switcherInRow)
            QCOMPARE(switcher->geometry().top() - row->geometry().bottom() - 1, 12);
    }

    // The report's six reads, then the preview's WhatsApp link through the launcher.
    void dailyReportShare_data()
    {
        QTest::addColumn<bool>("withBranch");
        QTest::newRow("all branches") << false;
        QTest::newRow("one branch") << true;
    }
    void dailyReportShare()
    {
        QFETCH(bool, withBranch);
        if (withBranch)
            app::AppState::instance().selectBranch(QStringLiteral("b1"), QStringLiteral("Zamalek"));
        // Records links instead of opening them. The test keeps its own shared pointer so it can
        // read the list after the click.
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        HomeServer backend;
        // The only table with a row; the other table reads of the report come back empty. 10,500
        // less 6,000 cash and 4,000 card leaves the 500 expected in the report text.
        backend.tables.insert(QStringLiteral("sales"),
            R"([{"amount":10500,"covers":30,"cash":6000,"card":4000,"branches":{"name":"Zamalek"}}])");
        HomeScreen screen;
        waitLoaded(screen);
        auto* button = screen.findChild<QPushButton*>(QStringLiteral("homeReportButton"));
        QVERIFY(button && button->isEnabled());
        QSignalSpy shown(&screen, &HomeScreen::reportPreviewShown);
        button->click();
        // Sharing starts within the click, before any answer can arrive, and has to be over once
        // the preview is announced.
        QVERIFY(screen.sharing());
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 8000);
        QVERIFY(!screen.sharing());

        // Returns the first request on a path, or an empty one if the call was not made, so a
        // missing read fails its comparison instead of reading from an empty list.
        const auto only = [&](const char* path) {
            const auto r = backend.to(QString::fromLatin1(path));
            return r.isEmpty() ? RecordedRequest {} : r.first();
        };
        const QUrlQuery sales = only("/rest/v1/sales").query();
        // The report covers the day before the pinned one, while the dashboard asks for
        // 2026-03-10.
        QCOMPARE(sales.queryItemValue(QStringLiteral("date")), QStringLiteral("eq.2026-03-09"));
        QCOMPARE(sales.queryItemValue(QStringLiteral("limit")), QStringLiteral("1000")); // a page of 1,000
        QCOMPARE(only("/rest/v1/signed_receipts").query().queryItemValue(QStringLiteral("date")),
            QStringLiteral("eq.2026-03-09"));
        const QUrlQuery talabat = only("/rest/v1/talabat_orders").query();
        QCOMPARE(talabat.queryItemValue(QStringLiteral("order_date")), QStringLiteral("eq.2026-03-09"));
        const QUrlQuery att = only("/rest/v1/attendance").query();
        // The same key appears twice and forms a half-open range: 03:00 on the 9th is included,
        // 03:00 on the 10th is not. Full decoding is needed so that the times compare as plain
        // text.
        QCOMPARE(att.allQueryItemValues(QStringLiteral("clock_in"), QUrl::FullyDecoded),
            QStringList({ "gte.2026-03-09T03:00:00.000Z", "lt.2026-03-10T03:00:00.000Z" }));
        QVERIFY(!only("/rest/v1/v_sales_daily").path.isEmpty());
        const Json comps = bodyOf(only("/functions/v1/apex-shift-delivery"));
        QCOMPARE(comps["date"], Json("2026-03-09"));
        if (withBranch) {
            QCOMPARE(sales.queryItemValue(QStringLiteral("branch_id")), QStringLiteral("eq.b1"));
            // This table is filtered by the branch name, whereas the other filters use the id, so
            // both values of the selection matter.
            QCOMPARE(talabat.queryItemValue(QStringLiteral("branch")), QStringLiteral("eq.Zamalek"));
            QCOMPARE(att.queryItemValue(QStringLiteral("branch_id")), QStringLiteral("eq.b1"));
            QCOMPARE(comps["branch_id"], Json("b1"));
        } else {
            QVERIFY(!sales.hasQueryItem(QStringLiteral("branch_id")));
            QVERIFY(!talabat.hasQueryItem(QStringLiteral("branch")));
            QVERIFY(!comps.contains("branch_id"));
        }

        // The signal carries the sheet first and the report text second. The link check below uses
        // this same text, so the link must hold what the preview announced.
        const QString report = shown.first().at(1).toString();
        QVERIFY(report.contains(QStringLiteral("C.L:       500")));
        auto* sheet = shown.first().at(0).value<platform::ui::BottomSheet*>();
        auto* open = sheet->findChild<QPushButton*>(QStringLiteral("homeOpenWhatsApp"));
        QVERIFY(open);
        open->click();
        QCOMPARE(launcher->opened.size(), 1);
        QCOMPARE(launcher->opened.first(), app::DailyReport::whatsAppLink(report));
    }

    // The demo backend answers every home call and every read of the report.
    void demoAnswersTheHomeAndTheReport()
    {
        testsupport::useDemoBackend();
        HomeScreen screen;
        waitLoaded(screen);
        QVERIFY(!screen.status().hasFailures());
        QVERIFY(screen.figures().onShiftNowCount.has_value());
        QVERIFY(screen.figures().worked24hCount.has_value());
        QSignalSpy shown(&screen, &HomeScreen::reportPreviewShown);
        screen.findChild<QPushButton*>(QStringLiteral("homeReportButton"))->click();
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY(shown.first().at(1).toString().startsWith(QStringLiteral("🍽️ *Daily Report — ")));
    }

    // The header and the exceptions open their screens; a tapped branch narrows the
    // application to it and the screen reloads for it.
    void tapsOpenScreensAndSelectBranch()
    {
        HomeServer backend;
        // The second branch has no id, to cover a card that cannot select anything.
        backend.extras = ScriptedResponse::json(
            200, R"({"branch_perf":[{"id":"b7","name":"Maadi","net":100},{"name":"No id","net":5}]})");
        platform::ui::Navigator nav;
        auto* screen = new HomeScreen;
        nav.push(screen);
        // Narrow enough for the branch strip to replace the table, so the branches appear as
        // cards.
        nav.resize(400, 900);
        nav.show();
        waitLoaded(*screen);
        QTRY_COMPARE(screen->arrangement(), HomeScreen::Arrangement::narrow);
        screen->findChild<QPushButton*>(QStringLiteral("homeSearchButton"))->click();
        QCOMPARE(nav.top()->objectName(), QStringLiteral("SearchScreen"));
        // Going back matters for the next check too: nav.top() must be the home screen again
        // before another page is opened.
        QVERIFY(nav.back());
        auto* header = screen->findChild<QWidget*>(QStringLiteral("homeExceptions"))
                           ->findChild<core::QlSectionHeader*>();
        QVERIFY(header && header->link());
        QTest::keyClick(header->link(), Qt::Key_Space);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("AlertsScreen"));
        QVERIFY(nav.back());

        const auto cards = screen->findChildren<core::QlPanel*>(QStringLiteral("homeBranchCard"));
        QCOMPARE(cards.size(), 2);
        // The card without an id comes first, because selecting b7 reloads the screen and removes
        // the branch section together with these cards.
        QTest::keyClick(cards.at(1)->tapTarget(), Qt::Key_Space); // no id: nothing happens
        QVERIFY(!app::AppState::instance().selectedBranchId());
        QTest::keyClick(cards.at(0)->tapTarget(), Qt::Key_Space);
        QCOMPARE(app::AppState::instance().selectedBranchId(), std::optional<QString>(QStringLiteral("b7")));
        QCOMPARE(app::AppState::instance().selectedBranchName(), QStringLiteral("Maadi"));
        QTRY_COMPARE(screen->loadsStarted(), 2);
        waitLoaded(*screen);
        QCOMPARE(screen->loadedBranchId(), std::optional<QString>(QStringLiteral("b7")));
        const auto dash = backend.to(QStringLiteral("/rest/v1/rpc/home_dashboard"));
        // The last dashboard request belongs to the reload, so it must carry the tapped branch.
        QCOMPARE(bodyOf(dash.last())["p_branch"], Json("b7"));
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("homeBranchPerformance")));
    }

    // As the shell's first page there is nothing to go back to; pushed over another
    // page the header offers the way back.
    void backButtonOnlyOverAnotherPage()
    {
        HomeServer backend;
        platform::ui::Navigator nav;
        nav.resize(1100, 900);
        auto* first = new HomeScreen;
        nav.push(first);
        nav.show();
        waitLoaded(*first);
        // The button is always built and only its visibility changes, so the check is on isVisible
        // and not on whether it is found.
        QVERIFY(!first->findChild<QWidget*>(QStringLiteral("homeBackButton"))->isVisible());
        auto* pushed = new HomeScreen;
        nav.push(pushed);
        waitLoaded(*pushed);
        auto* back = pushed->findChild<QPushButton*>(QStringLiteral("homeBackButton"));
        QVERIFY(back && back->isVisible());
        back->click();
        // Back at depth 1 the first page is on top again, the same object as before and not a new
        // one.
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.top(), first);
    }

    // A failed report read names its part in the amber message and opens no sheet.
    void dailyReportIncomplete()
    {
        HomeServer backend;
        // Only the signed receipts fail. The home calls still answer, so the message can come from
        // nothing but the report.
        backend.server.setHandler([](const RecordedRequest& r) {
            if (r.path == QLatin1String("/rest/v1/signed_receipts"))
                return ScriptedResponse::json(500, R"({"message":"boom"})");
            if (r.path == QLatin1String("/rest/v1/sales"))
                return ScriptedResponse::json(200, R"([{"amount":100}])");
            if (r.path.startsWith(QLatin1String("/rest/v1/rpc/home_dashboard")))
                return ScriptedResponse::json(200, "{}");
            return ScriptedResponse::json(200, "[]");
        });
        HomeScreen screen;
        waitLoaded(screen);
        QSignalSpy shown(&screen, &HomeScreen::reportPreviewShown);
        screen.findChild<QPushButton*>(QStringLiteral("homeReportButton"))->click();
        // Waits for sharing to end and not for the preview signal, since that signal must not come
        // in this case.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.sharing(), 8000);
        QCOMPARE(shown.size(), 0);
        auto* snack = platform::ui::SnackBar::current(&screen);
        QVERIFY(snack);
        QCOMPARE(snack->text(), QStringLiteral("Report data incomplete (signed receipts) — try again."));
    }

private:
    // The clock pinned by init, renewed for each test row. Moving it forward changes the time the
    // screen sees without any real waiting.
    std::shared_ptr<platform::FixedClock> _clock;
};

// The class has Q_OBJECT inside a .cpp file, so the generated moc code must be included here,
// after the full class definition, or the test does not link.
QUILLORA_TEST(TestHomeScreen)
#include "test_home_screen.moc"
