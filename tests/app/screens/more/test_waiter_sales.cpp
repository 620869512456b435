/*
 * Checks how waiter sales lines are filtered to food, grouped by branch and waiter, and loaded for
 * a day. The helper functions get small hand-made rows whose totals can be worked out by eye,
 * while the day check drives the real screen on the demo backend. The clock is pinned before each
 * test because the screen's starting date is compared with a fixed one.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/waiter_sales_screen.h"
#include "app/utils/values.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;

class TestWaiterSales : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Only demoDay enters the demo. A failed check leaves its slot early, so the exit belongs
        // here, where it still runs.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void foodCodesAndFilter()
    {
        const Rows categories { Json { { "item_code", "s" }, { "category", "Soft Drinks" } },
            Json { { "item_code", "l" }, { "category", "soft drinks" } },
            Json { { "item_code", "f" }, { "category", "Mains" } },
            Json { { "item_code", "n" }, { "category", nullptr } } };
        // The drinks category is matched by exact case: s is left out, but l in lower case counts
        // as food, and so does the null category.
        const auto food = app::waiterFoodCodes(categories);
        QCOMPARE(food, QSet<QString>({ "l", "f", "n" }));
        const Rows lines { Json { { "item_code", "s" }, { "revenue", 50 } },
            Json { { "item_code", "f" }, { "revenue", 0 } }, Json { { "item_code", "f" }, { "revenue", 80 } },
            Json { { "item_code", "unknown" }, { "revenue", 30 } }, Json { { "revenue", 20 } } };
        // Zero revenue drops out in both modes. Food only leaves the 80 line; otherwise 50, 80, 30
        // and 20 stay.
        QCOMPARE(int(app::waiterFiltered(lines, true, food).size()), 1);
        QCOMPARE(int(app::waiterFiltered(lines, false, food).size()), 4);
        // An empty code set turns the food filter off instead of hiding every line.
        QCOMPARE(int(app::waiterFiltered(lines, true, {}).size()), 4);
    }

    void grouping()
    {
        const Rows lines { Json { { "branch_name", "A" }, { "waiter_name", "1" }, { "revenue", 10 },
                               { "qty", 1 } },
            Json { { "branch_name", "B" }, { "waiter_name", "2" }, { "revenue", 100 }, { "qty", 2 } },
            Json { { "branch_name", "A" }, { "waiter_name", "3" }, { "revenue", 40 }, { "qty", 1 } },
            Json { { "branch_name", "A" }, { "revenue", 5 } },
            Json { { "waiter_name", "1" }, { "revenue", 1 } } };
        const auto b = app::waiterByBranch(lines);
        // Groups run by falling total: B 100, A 10 + 40 + 5 = 55, then 1 for the line without a
        // branch. Waiters inside a branch are ordered the same way, and a missing name becomes a
        // dash.
        QCOMPARE(b.size(), 3);
        QCOMPARE(b[0].name, QStringLiteral("B"));
        QCOMPARE(b[1].total, 55.0);
        QCOMPARE(b[1].waiters[0].code, QStringLiteral("3"));
        QCOMPARE(b[1].waiters.last().code, QStringLiteral("—"));
        QCOMPARE(b[2].name, QStringLiteral("—"));
        const Rows employees { Json { { "ihalvern_id", 7 }, { "name", "First" } },
            Json { { "ihalvern_id", 7 }, { "name", "Last" } },
            Json { { "ihalvern_id", nullptr }, { "name", "None" } } };
        // Numeric ids are looked up as text, and the later of two rows with one id wins.
        QCOMPARE(app::waiterNames(employees).value(QStringLiteral("7")), QStringLiteral("Last"));
        QCOMPARE(app::waiterDateLabel(QDate(2025, 3, 5)), QStringLiteral("5/3/2025"));
    }

    void demoDay()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::WaiterSalesScreen screen;
        QVERIFY(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
        // Created after the first load has ended, so that load is not counted below.
        QSignalSpy spy(&screen, SIGNAL(loaded()));
        QCOMPARE(screen.date(), QDate(2026, 3, 9));
        QVERIFY(!screen.lines().empty());
        QVERIFY(!screen.foodCodes().isEmpty());
        QVERIFY(!screen.names().isEmpty());
        const int food = int(app::waiterFiltered(screen.lines(), true, screen.foodCodes()).size());
        const int all = int(app::waiterFiltered(screen.lines(), false, screen.foodCodes()).size());
        QVERIFY(food > 0 && food < all);
        QCOMPARE(screen.findChildren<QWidget*>(QStringLiteral("boardColumn")).size(), 3);
        // Setting the date already shown is refused and must not start a load.
        QVERIFY(!screen.setDate(screen.date()));
        screen.setFoodOnly(false);
        QCOMPARE(spy.count(), 0); // switching reads nothing
        QVERIFY(screen.setDate(QDate(2026, 3, 8)));
        QVERIFY(QTest::qWaitFor([&] { return spy.count() >= 1; }, 10000));
    }
};

QUILLORA_TEST(TestWaiterSales)
#include "test_waiter_sales.moc"
