/*
 * Checks the best-sellers board at two levels. The first two tests feed literal rows and numbers
 * to the pure helpers that group rows into brand columns and size the breakdown bars, so they need
 * no backend. The third enters demo mode, builds the real screen and waits out each asynchronous
 * load before reading it, then opens the breakdown for one row. Cleanup runs after each test,
 * whether or not demo mode was entered.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/best_sellers_screen.h"
#include "app/utils/values.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;

class TestBestSellers : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Only the demo test enters demo mode, so the exit is conditional; it is awaited before
        // the demo backend is taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void columnsFollowTheTenantsBrands()
    {
        const Rows rows { Json { { "brand", "B" }, { "item_code", 1 } },
            Json { { "brand", nullptr }, { "item_code", 2 } }, Json { { "brand", "A" }, { "item_code", 3 } },
            Json { { "brand", "B" }, { "item_code", 4 } },
            Json { { "brand", "Stranger" }, { "item_code", 5 } } };
        // Columns follow the order of the brand list, not of the rows: A comes first although a B
        // row leads. C has no rows and gets no column, and neither does the null brand or
        // Stranger.
        const auto cols = app::bestSellersColumns(rows, { "A", "B", "C" });
        QCOMPARE(cols.size(), 2);
        QCOMPARE(cols[0].first, QStringLiteral("A"));
        QCOMPARE(int(cols[1].second.size()), 2);
        // Rows keep their incoming order within a brand: B holds items 1 and 4, so index 1 is item
        // 4.
        QCOMPARE(app::rowText(cols[1].second[1], "item_code"), QStringLiteral("4"));
        // No row names Other, yet it gets a column, while C in the same position yields none.
        QCOMPARE(app::bestSellersColumns(rows, { "Other" }).front().first, QStringLiteral("Other"));
        QVERIFY(app::bestSellersColumns(rows, { "C" }).isEmpty());
    }

    void breakdownFill()
    {
        QCOMPARE(app::bestSellersFill(5, 10), 0.5);
        // A zero maximum must give an empty bar, not the NaN of 0 / 0.
        QCOMPARE(app::bestSellersFill(0, 0), 0.0);
        // The ratio is capped: 12 of 10 fills the bar at 1.0, not 1.2.
        QCOMPARE(app::bestSellersFill(12, 10), 1.0);
    }

    void demoBrandsAndBreakdown()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(1200, 800);
        // The window is the parent, so it deletes the screen when the test returns.
        auto* screen = new app::BestSellersScreen(&window);
        screen->resize(1200, 800);
        window.show();
        QSignalSpy spy(screen, SIGNAL(loaded()));
        QVERIFY(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
        QVERIFY(!screen->rows().empty());
        QCOMPARE(screen->findChildren<QWidget*>(QStringLiteral("boardColumn")).size(), 2);
        const auto badges = screen->findChildren<QLabel*>(QStringLiteral("rankBadge"));
        QVERIFY(badges.size() > 4);
        screen->setSortKey(QStringLiteral("units"));
        // Changing the sort key can start another load, so rows are read again only once loading
        // has ended.
        QVERIFY(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
        QCOMPARE(screen->sortKey(), QStringLiteral("units"));
        auto* sheet = screen->_openBreakdown(screen->rows().front());
        QVERIFY(QTest::qWaitFor([&] { return !sheet->loading(); }, 10000));
        QVERIFY(!sheet->rows().empty());
        for (auto* name : sheet->findChildren<QLabel*>(QStringLiteral("branchName")))
            QVERIFY(name->text() != QStringLiteral("—"));
    }
};

QUILLORA_TEST(TestBestSellers)
#include "test_best_sellers.moc"
