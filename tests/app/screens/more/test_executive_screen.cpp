/*
 * Checks the executive summary screen and the branch detail screen, mostly against the demo
 * backend under a pinned clock. `init` installs that backend and enters demo mode; a test that
 * needs slow or failing requests then puts its own transport in place before it builds the screen,
 * because building the screen starts the first load. Both transports pass whatever they do not
 * delay or fail on to a demo client of their own. Tests that read widgets first wait in
 * `execScreenSettled`, so that load, briefing and rebuild are all over. The delta and measure
 * tests call the compute functions directly with hand-made rows.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/branch_detail_screen.h"
#include "app/screens/more/executive_summary_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <qcorotimer.h>

using app::Json;

namespace {

// The demo backend behind a gate that holds the first `held` requests for 300 ms, so a
// load started first can finish after one started later.
class ExecHeldTransport final : public platform::http::HttpTransport {
public:
    // `held` is how many requests, counted from the first, are delayed; later ones go straight to
    // the demo client.
    explicit ExecHeldTransport(int held)
        : _held(held)
        , _demo(std::make_shared<app::SwitchingHttpClient>(
              std::make_shared<testsupport::UnreachableTransport>()))
    {
    }
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        // The count drops before the sleep, not after it. With `held` at 1, a second request that
        // arrives during the first one's 300 ms already sees 0 and passes at once, which lets a
        // later load overtake.
        if (_held > 0) {
            --_held;
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        }
        // The request is a by-value parameter, so it lives in the coroutine across the sleep and
        // can still be moved on here.
        co_return co_await _demo->send(std::move(request));
    }
    void close() override { }

private:
    // Requests still to be delayed; it stops at zero and is not refilled.
    int _held;
    std::shared_ptr<app::SwitchingHttpClient> _demo;
};

// Gives the screen up to ten seconds to become idle and returns false if it does not, so callers
// wrap it in QVERIFY.
bool execScreenSettled(const app::ExecutiveSummaryScreen& s)
{
    // Both flags matter: with the load alone, a test could read the narrative while the device
    // text is still waiting to be replaced by the answer.
    const bool settled = QTest::qWaitFor([&] { return !s.loading() && !s.briefingInFlight(); }, 10000);
    // A widget given to deleteLater stays a child of the screen until its event is delivered, and
    // findChildren would count old and new cards together.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the sections replaced by rebuilds
    return settled;
}

// The demo backend, except that every read of `sales` fails as the database would.
class ExecNoSalesTransport final : public platform::http::HttpTransport {
public:
    ExecNoSalesTransport()
        : _demo(
            std::make_shared<app::SwitchingHttpClient>(std::make_shared<testsupport::UnreachableTransport>()))
    {
    }
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        // The match is on the end of the path, which in QUrl excludes the query, so reads with
        // different filters or columns all fail alike.
        if (request.url.path().endsWith(QLatin1String("/rest/v1/sales"))) {
            platform::http::HttpResponse r;
            r.status = 500;
            r.headers.set("content-type", "application/json");
            r.body = R"({"code":"P0001","message":"sales offline","details":null,"hint":null})";
            co_return r;
        }
        co_return co_await _demo->send(std::move(request));
    }
    void close() override { }

private:
    std::shared_ptr<app::SwitchingHttpClient> _demo;
};

} // namespace

// Qt Test runs `init` and `cleanup` around each test and each data row, so no test inherits a
// transport or demo session from the one before.
class TestExecutiveScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The order counts: the clock is fixed first so that entering demo mode already sees the
        // test's day, and the backend is in place before `enterDemo` can need it.
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Demo mode is left while the demo backend is still installed; only then is the backend
        // taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The summary fills from the demo group and the briefing answer replaces the device text.
    void loadsTheDemoGroup()
    {
        app::ExecutiveSummaryScreen screen;
        QVERIFY(execScreenSettled(screen));
        QVERIFY(!screen.loading());
        QVERIFY(!screen.error());
        const app::ExecFigures& f = screen.figures();
        // These figures are checked for being positive rather than for exact sums, so the demo
        // amounts can change without breaking the test.
        QVERIFY(f.yRev > 0);
        QVERIFY(f.monthRev > 0);
        QCOMPARE(f.branches.size(), 3);
        QVERIFY(f.supplierSpend > 0);
        QVERIFY(f.ratingNow > 0);
        QVERIFY(!screen.status().hasFailures());
        // QVERIFY returns from the test on failure, so the dereferences below are reached only
        // when there is a narrative.
        QVERIFY(screen.aiNarrative());
        QVERIFY(screen.aiNarrative()->startsWith(QStringLiteral("Demo briefing for ")));
        QVERIFY(screen.aiRecommendations() && !screen.aiRecommendations()->isEmpty());
        // The briefing carries the day it reports on, the one its "yesterday" metrics belong to,
        // and not the current day.
        QCOMPARE(QString::fromStdString(screen.lastBriefingBody()["date"].get<std::string>()),
            QStringLiteral("2026-03-09"));
        // Revenue is sent as a whole number, so the expected value goes through the same rounding
        // before it is compared.
        QCOMPARE(screen.lastBriefingBody()["metrics"]["revenue_yesterday"],
            Json(qint64(app::roundHalfAway(f.yRev))));
        const auto health = screen.findChildren<QWidget*>(QStringLiteral("branchHealthCard"));
        QCOMPARE(health.size(), 3);
        QCOMPARE(screen.findChildren<QWidget*>(QStringLiteral("healthTile")).size(), 6);
        QCOMPARE(screen.findChildren<QWidget*>(QStringLiteral("trendCard")).size(), 4);
        const auto briefing = screen.findChild<QLabel*>(QStringLiteral("briefingText"));
        // The narrative comes from outside the app. Under QLabel's default format, text that looks
        // like markup would be rendered; plain text shows it as written.
        QVERIFY(briefing && briefing->textFormat() == Qt::PlainText);
        QCOMPARE(briefing->text(), *screen.aiNarrative());
        const auto recs = screen.findChildren<QLabel*>(QStringLiteral("recommendation"));
        QCOMPARE(recs.size(), int(screen.aiRecommendations()->size()));
    }

    // A narrative of blanks is ignored; an empty list keeps the recommendations shown.
    void briefingAnswers()
    {
        app::ExecutiveSummaryScreen screen;
        QVERIFY(execScreenSettled(screen));
        // Kept as a copy, so that the last check compares with the list as it stood before the
        // three answers.
        const QStringList before = *screen.aiRecommendations();
        // Trimming leaves nothing of the three spaces, so the answer is refused and the shown text
        // stays.
        QVERIFY(!screen.applyBriefingAnswer(Json { { "narrative", "   " } }));
        // Recommendations without a narrative are refused as a whole; the final comparison also
        // proves that "x" never reached the list.
        QVERIFY(!screen.applyBriefingAnswer(Json { { "recommendations", Json::array({ "x" }) } }));
        // Accepted for its narrative, which is stored trimmed, while the empty array does not wipe
        // the earlier recommendations.
        QVERIFY(screen.applyBriefingAnswer(
            Json { { "narrative", "  Fresh.  " }, { "recommendations", Json::array() } }));
        QCOMPARE(*screen.aiNarrative(), QStringLiteral("Fresh."));
        QCOMPARE(*screen.aiRecommendations(), before);
    }

    // A load that ends after a newer one applies nothing: only the newest is shown.
    void newestLoadWins()
    {
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
        config.publicKey = QStringLiteral("public-key");
        // This replaces the client that `init` installed. Demo mode is still on, so the inner
        // client keeps answering with demo data, and only the very first request is held.
        platform::backend::BackendClient::initialize(config, std::make_shared<ExecHeldTransport>(1));
        app::ExecutiveSummaryScreen screen;
        QVERIFY(screen.loading()); // the first load waits at the gate
        // Attaching the spy after construction loses nothing, since the first load cannot finish
        // before its held request is released.
        QSignalSpy spy(&screen, SIGNAL(loaded()));
        // Started while the first load is suspended; the gate is already used up, so this one runs
        // through without delay and ends first.
        screen._load();
        QVERIFY(QTest::qWaitFor([&] { return spy.count() >= 1; }, 10000));
        // Twice the 300 ms hold, so the first load has time to resume and finish. Had it applied
        // its result, it would have emitted `loaded` again and the count would be 2.
        QTest::qWait(600);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!screen.loading());
        QVERIFY(screen.figures().yRev > 0);
    }

    // An expanded category stays open after a refresh and lists at most eight lines.
    void expandedCategoryStays()
    {
        app::ExecutiveSummaryScreen screen;
        QVERIFY(execScreenSettled(screen));
        // Grouped from the alerts the screen itself holds, so the test follows whatever categories
        // the demo data yields.
        const auto groups = app::execAlertGroups(screen.figures().alerts);
        QVERIFY(!groups.isEmpty());
        screen.toggleCategory(groups.front().category);
        // The reload rebuilds the sections, so the open state has to be kept by category and not
        // in the widgets.
        screen._load();
        QVERIFY(execScreenSettled(screen));
        QVERIFY(screen.expanded().contains(groups.front().category));
        // Just one category was opened, so all the alert lines found belong to the first group.
        const int lines = int(screen.findChildren<QLabel*>(QStringLiteral("alertLine")).size());
        // A group of 12 alerts would show 8 lines, a group of 5 all 5.
        QCOMPARE(lines, int(std::min<std::size_t>(8, groups.front().alerts.size())));
    }

    // A failed "sales" group: the banner names it, the revenue tile shows "—" and the
    // briefing sends the five sales figures as null.
    void failedSalesGroup()
    {
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
        config.publicKey = QStringLiteral("public-key");
        // Installed after `init` and before the screen exists, so that even the first load meets
        // the failing table.
        platform::backend::BackendClient::initialize(config, std::make_shared<ExecNoSalesTransport>());
        app::ExecutiveSummaryScreen screen;
        QVERIFY(execScreenSettled(screen));
        // One failed group is a partial result: it goes into the status and the banner, while the
        // screen-wide error stays unset.
        QVERIFY(!screen.error());
        QCOMPARE(screen.status().failedLabels(), QStringList { QStringLiteral("sales") });
        // The figure alone reads as zero, which could pass for a day without sales. That is why
        // the tile and the briefing below must show the value as missing.
        QCOMPARE(screen.figures().yRev, 0.0);
        auto* banner = screen.findChild<app::DataStatusBanner*>();
        QVERIFY(banner && banner->message().contains(QStringLiteral("sales")));
        const Json& m = screen.lastBriefingBody()["metrics"];
        // The keys must be present and hold null, not be left out: reading an absent key from a
        // const Json object is not allowed. The key is passed as the message so that a failure
        // names it.
        for (const char* k : { "revenue_yesterday", "revenue_vs_same_weekday_last_week_pct",
                 "covers_yesterday", "avg_check_yesterday", "month_to_date_revenue" })
            QVERIFY2(m[k].is_null(), k);
        // Stock does not come from the sales table, so its metric still carries a number.
        QVERIFY(m["products_out_of_stock"].is_number());
        // The tiles share one object name; the `label` property tells them apart.
        for (auto* tile : screen.findChildren<QWidget*>(QStringLiteral("healthTile")))
            if (tile->property("label").toString() == QLatin1String("Revenue"))
                QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("tileValue"))->text(), QStringLiteral("—"));
    }

    void branchDelta_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("previous");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QColor>("color");
        // With nothing before there is no percentage to divide out, so growth from zero shows a
        // dash beside the up mark.
        QTest::newRow("no prior, some now") << 10.0 << 0.0 << "▲ —" << app::colmera::success;
        QTest::newRow("both none") << 0.0 << 0.0 << "▬ 0%" << app::colmera::warning;
        // (101.5 - 100) / 100 is 1.5 %, written as 2 % after rounding, and still small enough to
        // count as flat.
        QTest::newRow("up 1.5") << 101.5 << 100.0 << "▬ 2%" << app::colmera::warning;
        // The fall of 3 % is written without a minus sign; the arrow and the colour carry the
        // direction.
        QTest::newRow("down 3") << 97.0 << 100.0 << "▼ 3%" << app::colmera::danger;
    }
    void branchDelta()
    {
        QFETCH(double, current);
        QFETCH(double, previous);
        QFETCH(QString, mark);
        QFETCH(QColor, color);
        const auto d = app::branchDelta(current, previous);
        QCOMPARE(d.first, mark);
        QCOMPARE(d.second, color);
    }

    // Feeds the compute function hand-made rows, with `today` passed in, so each rule can be
    // checked without a backend or clock.
    void branchDetailMeasures()
    {
        const QDate today(2026, 3, 10);
        app::Rows inventory;
        // Each of the 15 items has 1 against a minimum of 2. All must be listed, which shows that
        // the compute step does not shorten the list.
        for (int i = 0; i < 15; ++i)
            inventory.push_back(Json { { "name", "i" }, { "quantity", 1 }, { "min_quantity", 2 } });
        // Zero in stock with a minimum of zero is not low, so the count stays at 15.
        inventory.push_back(Json { { "name", "never" }, { "quantity", 0 }, { "min_quantity", 0 } });
        // e1 clocked in twice and counts once; e2 has no `clock_in` and does not count, which
        // leaves 1.
        const app::Rows attendance { Json { { "employee_id", "e1" }, { "clock_in", "08:00" } },
            Json { { "employee_id", "e1" }, { "clock_in", "13:00" } }, Json { { "employee_id", "e2" } } };
        // 351 / 1000 gives 35.1 %, compared below within a tolerance because the division is in
        // floating point.
        const app::Rows food { Json { { "cogs", 351 }, { "costed_revenue", 1000 } } };
        const auto f = app::branchDetailCompute(
            {}, {}, inventory, attendance, Json { { "rating", 4.4 } }, {}, food, today);
        QCOMPARE(int(f.lowStock.size()), 15);
        QCOMPARE(f.clockedIn, 1);
        QCOMPARE(*f.rating, 4.4);
        // The rating row has no review count, which reads as 0 and does not discard the rating.
        QCOMPARE(f.reviewCount, qint64(0));
        QVERIFY(std::abs(*f.foodCostPct - 35.1) < 1e-9);
        // Days without sales still get a slot: fourteen of them, the last being `today`.
        QCOMPARE(f.days.size(), 14);
        QCOMPARE(f.days.last().label, QStringLiteral("03-10"));
        // With no sales there is no tallest day to scale by, and each bar falls back to a height
        // of 2 so that it stays visible.
        QCOMPARE(app::branchBarHeights(f.days), QList<double>(14, 2.0));
        // A missing rating or food cost stays empty instead of becoming 0, which would read as a
        // real measurement.
        const auto none = app::branchDetailCompute({}, {}, {}, {}, Json(nullptr), {}, {}, today);
        QVERIFY(!none.rating && !none.foodCostPct);
    }

    // Runs the same figures through the real screen, loaded for the first demo outlet.
    void branchDetailFromDemo()
    {
        app::BranchDetailScreen screen(QString::fromLatin1(app::demoOutletId(0)), QStringLiteral("Downtown"));
        QVERIFY(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
        // `value_or` lets the message be formed even when there is no error to read.
        QVERIFY2(!screen.error(), qPrintable(screen.error().value_or(QString())));
        QVERIFY(screen.figures().thisWeek > 0);
        QVERIFY(screen.figures().rating);
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("dayBars")));
    }
};

// The class has Q_OBJECT inside a .cpp file, so its generated moc code must be included below,
// after the class is complete.
QUILLORA_TEST(TestExecutiveScreen)
#include "test_executive_screen.moc"
