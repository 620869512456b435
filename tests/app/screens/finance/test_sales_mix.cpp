/*
 * Checks how daily sales rows become category shares, day figures and month ranges, then how the
 * sales mix screen loads them. The first test calls the free functions on literal rows and needs
 * no backend. The second replaces the demo table with its own rows before it builds the screen,
 * then changes month and scope, waiting for each reload before it reads the result. Cleanup ends
 * demo mode, so the replaced rows are not used in that mode by a later test run in between.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/sales_mix_screen.h"
#include "app/utils/format_costs.h"
#include "app/utils/values.h"

#include <QLabel>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

class TestSalesMix : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Called after each test, passed or failed. The exit from demo mode is awaited before the
    // backend is left, and is skipped after figuresAndDays, which never entered it.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void figuresAndDays()
    {
        // Two rows share a date and the later date comes first, so the data tests both the
        // grouping by day and the sorting. The last row has a total but no categories.
        const Rows rows { Json { { "date", "2024-12-03" }, { "food", 400 }, { "beverage", 200 },
                              { "total", 700 }, { "discount", -1000 }, { "service", "50" } },
            Json { { "date", "2024-12-03" }, { "food", 200 }, { "beverage", 100 }, { "shisha", 100 },
                { "total", 400 }, { "discount", -500 } },
            Json { { "date", "2024-12-01" }, { "total", 100 } } };
        const app::SalesMixFigures f = app::salesMixFiguresOf(rows);
        // Days are distinct dates, not rows: 700 + 400 + 100 = 1200 over 2 days averages 600,
        // where 3 rows would give 400.
        QCOMPARE(f.days, 2);
        QCOMPARE(f.total, 1200.0);
        QCOMPARE(f.dailyAverage, 600.0);
        // Discounts are stored as negative numbers and reported as a positive sum, here 1000 +
        // 500.
        QCOMPARE(f.discount, 1500.0);
        QCOMPARE(f.service, 50.0);
        // Shares are taken of the category sum, 600 + 300 + 100 = 1000, and not of the 1200 total,
        // which includes money without a category.
        QCOMPARE(app::costsPct(app::salesMixShare(f.food, f.mixTotal())), QStringLiteral("60.0%"));
        QCOMPARE(app::costsPct(app::salesMixShare(f.beverage, f.mixTotal())), QStringLiteral("30.0%"));
        QCOMPARE(app::costsPct(app::salesMixShare(f.shisha, f.mixTotal())), QStringLiteral("10.0%"));
        // A zero whole gives a zero share instead of a division by zero.
        QCOMPARE(app::salesMixShare(0, 0), 0.0);
        const QList<app::SalesMixDay> days = app::salesMixByDay(rows);
        QCOMPARE(days.size(), 2);
        QCOMPARE(days.at(0).date, QStringLiteral("2024-12-01"));
        QCOMPARE(days.at(1).food, 600.0);
        QCOMPARE(app::salesMixWeights(days.at(0)), (QList<int> { 0, 0, 0 }));
        QCOMPARE(
            app::salesMixWeights(app::SalesMixDay { {}, 1000, 0, 0, 1000 }), (QList<int> { 1000, 0, 0 }));
        // The end of the range is the first day of the next month and is exclusive; December has
        // to carry into the next year.
        QCOMPARE(app::salesMixRange(QStringLiteral("2024-12")),
            (QPair<QString, QString> { QStringLiteral("2024-12-01"), QStringLiteral("2025-01-01") }));
    }

    void wholeMonthIsSummedPastOnePage()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // This is a reference into the demo store, so the rows pushed below are what the screen
        // will read.
        Rows& table = app::DemoStore::tables().ensure("sales_daily");
        table.clear();
        // 1,500 rows in February (more than a page), one row in January and one on 1 March.
        for (int k = 0; k < 1500; ++k)
            table.push_back(
                Json { { "id", QStringLiteral("sm-%1").arg(k, 5, 10, QLatin1Char('0')).toStdString() },
                    { "date",
                        QStringLiteral("2026-02-%1").arg(1 + k % 28, 2, 10, QLatin1Char('0')).toStdString() },
                    { "branch_label", k % 2 ? "Maadi" : "Zamalek" }, { "brand", k % 2 ? "Olive" : "Grill" },
                    { "food", 10 }, { "beverage", 5 }, { "total", 15 } });
        table.push_back(Json { { "id", "sm-jan" }, { "date", "2026-01-31" }, { "branch_label", "Maadi" },
            { "brand", "Olive" }, { "total", 999 } });
        table.push_back(Json { { "id", "sm-mar" }, { "date", "2026-03-01" }, { "branch_label", "Maadi" },
            { "brand", "Olive" }, { "total", 999 } });
        app::SalesMixScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && !screen.month().isEmpty(), 8000);
        QCOMPARE(screen.month(), QStringLiteral("2026-03"));
        // The screen opens on March, so February has to be chosen. The January and March rows lie
        // one day outside it, and a wrong bound would add 999 to the total of 1500 * 15 = 22500.
        screen.setMonth(QStringLiteral("2026-02"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QCOMPARE(screen.rows().size(), std::size_t(1500));
        QCOMPARE(app::salesMixFiguresOf(screen.rows()).total, 22500.0);
        // Odd values of k were given to Maadi, which is half of the 1500 rows.
        screen.setScope(QStringLiteral("branch:Maadi"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QCOMPARE(screen.rows().size(), std::size_t(750));
        QCOMPARE(screen.subtitle(), QStringLiteral("Maadi · Feb 2026"));
    }
};

QUILLORA_TEST(TestSalesMix)
#include "test_sales_mix.moc"
