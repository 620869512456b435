/*
 * Checks the franchise money helpers first as plain functions on hand-made JSON rows, then through
 * the screen that uses them. The daily path adds sales per branch, sums the branches into a
 * network total and turns one branch into a share. The outlet path groups rows by month, then
 * merges sales, expenses, balance and petty cash into one set of figures. The screen test reads
 * the seeded demo store and recomputes its expected revenue from the same rows. Clock, language
 * source and app mode are shared by the whole process, so they are set before and put back after
 * each test.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/franchise/franchise_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/format_finance.h"
#include "app/utils/values.h"

#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

class TestFranchise : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Runs even when a check has ended the test early, so an Arabic language source or a running
    // demo can't leak into the next test. The demo is left before the mode flag is reset, because
    // the check above it asks for that mode.
    void cleanup()
    {
        app::setAppLanguageSource({});
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void monthLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("march") << "2025-03"
                               << "Mar 2025";
        // A month above 12 is held at December, while a month that is zero, absent or unreadable
        // gives an empty name. The space before the year stays in that case, hence " 2025".
        QTest::newRow("past december") << "2025-13"
                                       << "Dec 2025";
        QTest::newRow("month zero") << "2025-00"
                                    << " 2025";
        QTest::newRow("no month") << "2025"
                                  << " 2025";
        QTest::newRow("not a number") << "2025-xx"
                                      << " 2025";
    }
    void monthLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(app::franchiseMonthLabel(key), label);
    }

    void todayAndShares()
    {
        // The inactive branch "b9" counts in the network total though it gets no card.
        const Rows sales { Json { { "branch_id", "b1" }, { "amount", 900 }, { "discount_amount", "100" },
                               { "covers", 4 } },
            Json { { "branch_id", "b1" }, { "amount", 500 }, { "covers", nullptr } },
            Json { { "branch_id", "b9" }, { "amount", 2500 }, { "covers", 10 } } };
        // Discounts are added back to the amount, and text numbers count here: b1 earns 900 + 100
        // + 500 = 1500. Null covers add nothing, so b1 keeps the 4 of its first row.
        const auto day = app::franchiseDayByBranch(sales);
        QCOMPARE(day.value("b1").revenue, 1500.0);
        QCOMPARE(day.value("b1").covers, qint64(4));
        const double total = app::franchiseNetworkTotal(day);
        QCOMPARE(total, 4000.0);
        // 1500 of 4000 is 0.375. A network total of zero gives a share of 0 instead of a division
        // by zero.
        QCOMPARE(app::franchiseShare(1500, total), 0.375);
        QCOMPARE(app::franchiseShare(0, 0), 0.0);
        // Covers that are no whole number fail the load rather than counting 0.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, app::franchiseDayByBranch({ Json { { "branch_id", "b1" }, { "covers", 2.5 } } }));
    }

    void outletFigures()
    {
        // The outlet id is the number 7 here and the text "7" in the expenses below. Both must
        // land under the same key, or the outlet would lose one side of its figures.
        const auto sales = app::franchiseByMonth(
            { Json { { "franchise_branch_id", 7 }, { "sale_date", "2025-02-03" }, { "total", 1000 } },
                Json { { "franchise_branch_id", 7 }, { "sale_date", "2025-02-20" }, { "total", 250.5 } } },
            "sale_date", "total");
        const auto expenses = app::franchiseByMonth(
            { Json { { "franchise_branch_id", "7" }, { "expense_date", "2025-03-01" }, { "amount", 400 } } },
            "expense_date", "amount");
        // Ids match as text; a month with expenses only is the latest and shows sales 0.
        const app::FranchiseOutletFigures f
            = app::franchiseOutletFigures(sales.value("7"), expenses.value("7"), -1200.0, std::nullopt);
        QCOMPARE(f.latestMonth, QStringLiteral("2025-03"));
        QCOMPARE(f.latestSales, 0.0);
        QCOMPARE(f.latestExpenses, 400.0);
        QCOMPARE(f.monthsNewestFirst, QStringList({ "2025-03", "2025-02" }));
        // Petty cash was passed as nullopt and reads as 0.
        QCOMPARE(f.petty, 0.0);
        QCOMPARE(app::fmtFinanceWhole(f.balance), QStringLiteral("EGP -1,200"));
        // 1000 + 250.5 = 1250.5, and the half rounds up to 1,251.
        QCOMPARE(app::fmtFinanceWhole(sales.value("7").value("2025-02")), QStringLiteral("EGP 1,251"));
        const app::FranchiseOutletFigures none
            = app::franchiseOutletFigures({}, {}, std::nullopt, std::nullopt);
        QVERIFY(none.latestMonth.isEmpty());
        QVERIFY(none.monthsNewestFirst.isEmpty());
        // A short date or a total that is no number fails the financial load.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            app::franchiseByMonth(
                { Json { { "sale_date", "2025-2" }, { "total", 1 } } }, "sale_date", "total"));
        // The text "12" is refused here, although the daily sums above accept a discount given as
        // text.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            app::franchiseByMonth(
                { Json { { "sale_date", "2025-02-01" }, { "total", "12" } } }, "sale_date", "total"));
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QVERIFY(app::fmtFinanceWhole(48250).contains(QStringLiteral("ج.م")));
        // An Arabic face writes the Arabic currency word, never "EGP".
        const QString arabicLine = app::fmtFranchiseMonthLine(QStringLiteral("Sales"), 48250);
        QVERIFY(arabicLine.contains(QStringLiteral("ج.م")) && arabicLine.contains(QStringLiteral("48,250")));
        QVERIFY(!arabicLine.contains(QStringLiteral("EGP")));
        // Back to the default language, so the same line can be compared in its English form.
        app::setAppLanguageSource({});
        QCOMPARE(
            app::fmtFranchiseMonthLine(QStringLiteral("Sales"), 48250), QStringLiteral("Sales EGP 48,250"));
    }

    void demoOverview()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::FranchiseScreen s;
        s.show();
        // The overview and the financial data load separately, and the figures below need both to
        // have ended.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && !s.loadingFin(), 8000);
        QVERIFY(!s.branches().empty());
        // Adds up today's revenue by the rule the screen follows, amount plus discount, on the
        // Cairo business day.
        double expected = 0;
        const QString day = app::cairoBusinessToday();
        for (const Json& r : app::DemoStore::tables().rows("sales"))
            if (app::rowText(r, "date") == day)
                expected += app::rowNumber(r, "amount") + app::rowNumber(r, "discount_amount");
        // Without this, a seed with no sales today would let 0 match 0 below.
        QVERIFY(expected > 0);
        QCOMPARE(app::franchiseNetworkTotal(s.today()), expected);
        QCOMPARE(s.subtitle(), QString::number(s.branches().size()) + " active locations");

        QCOMPARE(int(s.franchises().size()), 3);
        QCOMPARE(s.figuresOf("fr-1").balance, 42500.0);
        QCOMPARE(s.figuresOf("fr-1").petty, 4850.0);
        QCOMPARE(s.figuresOf("fr-2").balance, -12300.0);
        QVERIFY(s.figuresOf("fr-1").monthsNewestFirst.size() >= 2);
        QVERIFY(s.figuresOf("fr-3").latestMonth.isEmpty());

        // An open breakdown stays open through a refresh; a failed refresh keeps the outlets.
        s.setTab(1);
        s.toggleExpanded("fr-1");
        // The text "n/a" is no number, so this one row makes the whole month grouping throw and
        // the next financial load fail.
        app::DemoStore::tables()
            .ensure("franchise_daily_sales")
            .push_back(Json { { "id", "bad" }, { "franchise_branch_id", "fr-1" },
                { "sale_date", "2025-01-01" }, { "total", "n/a" } });
        // Awaited directly, so the checks after it see the state once the load has finished.
        testsupport::waitTask(s._loadFinancials());
        QVERIFY(!s.loadingFin());
        QCOMPARE(int(s.franchises().size()), 3);
        QCOMPARE(s.figuresOf("fr-1").balance, 42500.0);
        QVERIFY(s.isExpanded("fr-1"));
    }
};

QUILLORA_TEST(TestFranchise)
#include "test_franchise.moc"
