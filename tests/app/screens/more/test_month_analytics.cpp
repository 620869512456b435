/*
 * Checks the month figures, the low-stock rule, the labour share and the weekly bar chart, and
 * then the analytics screen filled from the demo backend. The figure tests pass their own rows and
 * moment, so their results do not depend on the day of the run. `init` fixes the clock and the
 * language the formatters use, and `cleanup` takes the language source away again. Only the last
 * test enters demo mode, which is why leaving it is conditional.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/analytics_screen.h"
#include "app/utils/format.h"
#include "app/widgets/week_bar_chart.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLayout>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;

class TestMonthAnalytics : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
    }
    void cleanup()
    {
        app::setAppLanguageSource({});
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // On the 3rd the month covers three days while the chart still spans fourteen.
    void windowAndSlots()
    {
        const QDateTime now(QDate(2026, 3, 3), QTime(6, 0), QTimeZone::utc());
        // Fourteen days counting today: 3 March less 13 days is 18 February, before the month
        // begins.
        QCOMPARE(app::analyticsWindowStart(now.date()), QDate(2026, 2, 18));
        // The first row counts as 110, because the discount is added back to the amount. With the
        // 200 of 1 March the month makes 310; the two February rows fall outside it, and the 999
        // with an unreadable date is ignored.
        const Rows sales { Json { { "amount", 100 }, { "discount_amount", 10 }, { "date", "2026-03-03" },
                               { "branches", Json { { "name", "Downtown" } } } },
            Json { { "amount", 200 }, { "date", "2026-03-01" }, { "branches", nullptr } },
            Json {
                { "amount", 50 }, { "date", "2026-02-24" }, { "branches", Json { { "name", "Downtown" } } } },
            Json { { "amount", 70 }, { "date", "2026-02-18" } },
            Json { { "amount", 999 }, { "date", "garbage" } } };
        const auto f = app::analyticsCompute(sales, {}, 0, {}, now);
        QCOMPARE(f.monthRevenue, 310.0);
        QCOMPARE(f.branchRevenue.size(), 2);
        // A null branch is grouped as "Unknown" and comes before Downtown because its revenue is
        // larger.
        QCOMPARE(f.branchRevenue[0].first, QStringLiteral("Unknown"));
        QCOMPARE(f.last7.last(), 110.0);
        QCOMPARE(f.thisWeek, 310.0);
        QCOMPARE(f.prevWeek, 50.0 + 70); // 24 February is seven days back, in the week before
        // 3 March 2026 is a Tuesday, and thirteen days earlier is a Wednesday.
        QCOMPARE(f.dayLabels.last(), QStringLiteral("Tue"));
        QCOMPARE(f.dayLabels.first(), QStringLiteral("Wed"));
    }

    void lowStock_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<bool>("low");
        // Reaching the minimum already counts as low.
        QTest::newRow("5 of 5") << Json { { "current_stock", 5 }, { "minimum_stock", 5 } } << true;
        QTest::newRow("6 no minimum") << Json { { "quantity", 6 } } << false;
        // Missing stock reads as zero, so an empty row is low.
        QTest::newRow("nothing recorded") << Json::object() << true;
        // 9 against a minimum of 3 is fine; had `quantity` been used, 1 would have been low.
        QTest::newRow("current wins over quantity")
            << Json { { "current_stock", 9 }, { "quantity", 1 }, { "min_quantity", 3 } } << false;
    }
    void lowStock()
    {
        QFETCH(Json, row);
        QFETCH(bool, low);
        QCOMPARE(app::analyticsIsLow(row), low);
    }

    void labourShare()
    {
        QCOMPARE(app::analyticsLabourPct(40000, 100000), 40.0);
        QCOMPARE(app::analyticsLabourPct(35000, 100000), 35.0);
        // Without revenue the share is 0 instead of a division by zero.
        QCOMPARE(app::analyticsLabourPct(5000, 0), 0.0);
    }

    // The selected bar shows the day's exact total; the others keep the short form.
    void selectedBarShowsTheExactTotal()
    {
        app::WeekBarChart chart({ 1200, 15450, 15450, 0, 0, 0, 900 }, { "a", "b", "c", "d", "e", "f", "g" },
            1, 1, app::fmtEgpCompact);
        chart.setSelectedFormatter(app::analyticsExactDayTotal);
        chart.resize(700, 200);
        // The chart is never shown, so the layout is run by hand; without it the plot would not
        // yet have the width used below.
        chart.layout()->activate();
        // One and a half of seven equal slots is the middle of the second bar, index 1.
        const qreal x = chart.plot()->width() * 1.5 / 7;
        QCOMPARE(chart.barText(1), QStringLiteral("15k"));
        chart.tapAt(x);
        QCOMPARE(*chart.selected(), 1);
        QCOMPARE(chart.barText(1), QStringLiteral("EGP 15,450"));
        // Bar 2 has the same value as the selected one, so the different text can come only from
        // the selection.
        QCOMPARE(chart.barText(2), QStringLiteral("15k"));
        // A second tap on the same bar clears the selection.
        chart.tapAt(x);
        QVERIFY(!chart.selected());
    }

    // The backend and demo mode must be ready before the screen is built, as it then loads by
    // itself.
    void loadsFromTheDemo()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AnalyticsScreen screen;
        QSignalSpy spy(&screen, SIGNAL(loaded()));
        QVERIFY(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
        QVERIFY(!screen.failed());
        QVERIFY(screen.figures().monthRevenue > 0);
        QVERIFY(screen.figures().totalEmployees > 0);
        QCOMPARE(screen.figures().branchRevenue.size(), 3);
        QVERIFY(screen.chart() && screen.chart()->hasPlot());
    }
};

QUILLORA_TEST(TestMonthAnalytics)
#include "test_month_analytics.moc"
