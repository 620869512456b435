/*
 * Checks the profit-and-loss figures, the month screen and the screen that compares two periods.
 * The margin, change and period rules are tested as plain functions with tables of values; the
 * screens run in demo mode, where their figures are compared with the DemoStore rows or with a row
 * spoiled on purpose. The thread through the tests is the difference between a figure that is zero
 * and one that could not be read: the first is shown as a number, the second as a dash.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/theme/palette.h"
#include "app/screens/finance/pnl_comparison_screen.h"
#include "app/screens/finance/pnl_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/ui/text_block.h"

#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestPnl : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // The demo backend has to stay until exitDemo() has finished. Tests that only call
        // functions skip this step.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // All three are shares of revenue: gross is revenue less cogs, payroll stands alone, and net
    // is revenue less cogs, payroll and opex.
    void margins_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("payroll");
        QTest::addColumn<QString>("net");
        // Without revenue there is nothing to divide by, so each share is 0.0% despite the costs.
        QTest::newRow("no revenue") << QByteArray(R"({"revenue":0,"cogs":500,"payroll":10})") << "0.0%"
                                    << "0.0%"
                                    << "0.0%";
        // 100000 - 40000 - 50000 - 22400 = -12400, which would be -12.4%; the net margin stops at
        // zero instead.
        QTest::newRow("a loss keeps net margin at 0")
            << QByteArray(R"({"revenue":100000,"cogs":40000,"payroll":50000,"opex":22400})") << "60.0%"
            << "50.0%"
            << "0.0%";
        // The floor is for net only: gross is (1000 - 1125) / 1000 = -12.5%. A null opex and an
        // absent payroll both count as 0.
        QTest::newRow("cogs above revenue")
            << QByteArray(R"({"revenue":1000,"cogs":1125,"opex":null})") << "-12.5%"
            << "0.0%"
            << "0.0%";
        // The payroll share has no ceiling at 100%.
        QTest::newRow("payroll 1.3 times revenue")
            << QByteArray(R"({"revenue":1000,"payroll":1300})") << "100.0%"
            << "130.0%"
            << "0.0%";
        // Gross is 85000 / 125000, payroll 30000 / 125000 and net 44000 / 125000.
        QTest::newRow("a profit") << QByteArray(
            R"({"revenue":125000,"cogs":40000,"payroll":30000,"opex":11000})")
                                  << "68.0%"
                                  << "24.0%"
                                  << "35.2%";
    }
    void margins()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, gross);
        QFETCH(QString, payroll);
        QFETCH(QString, net);
        const app::PnlFigures f = app::pnlFiguresOf(Json::parse(result.toStdString()));
        QCOMPARE(app::pnlMarginText(f.grossMargin()), gross);
        QCOMPARE(app::pnlMarginText(f.payrollShare()), payroll);
        QCOMPARE(app::pnlMarginText(f.netMargin()), net);
    }

    void badSummariesAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(std::exception, app::pnlFiguresOf(Json::array()));
        // A number sent as text is an error and not a zero, unlike the null and absent figures
        // accepted in margins().
        QVERIFY_THROWS_EXCEPTION(std::exception, app::pnlFiguresOf(Json::parse(R"({"revenue":"100"})")));
        QCOMPARE(
            app::pnlMonths(QDate(2025, 2, 14)).mid(0, 3), QStringList({ "2025-02", "2025-01", "2024-12" }));
        // The list runs newest first and ends at 2024-03, which makes twelve months including the
        // current one.
        QCOMPARE(app::pnlMonths(QDate(2025, 2, 14)).last(), QStringLiteral("2024-03"));
    }

    void demoMonthAndBranch()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::PnlScreen s;
        // Waits for the branches as well, because front() is taken from them below and must not be
        // called on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && !s.branches().empty(), 8000);
        QVERIFY(s.figures().revenue > 0);
        // The month's payroll as stored (none until the month is generated).
        double pay = 0;
        for (const app::Json& r : app::DemoStore::tables().rows("payroll"))
            if (app::rowText(r, "month") == s.month())
                pay += app::rowNumber(r, "net_pay");
        QCOMPARE(s.figures().payroll, pay);
        QVERIFY(s.subtitle().endsWith(QStringLiteral(" · All branches")));
        const double all = s.figures().revenue;
        const QString id = app::rowText(s.branches().front(), "id");
        s.setBranch(id);
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // Strictly less, so the branch filter must really have reached the figures; this relies on
        // other branches having revenue in the demo data.
        QVERIFY(s.figures().revenue < all);
        QCOMPARE(s.subtitle(), s.month() + QStringLiteral(" · ") + app::rowText(s.branches().front(), "name"));
    }

    // The change is (a - b) / b, where b is the base. The colour depends on the figure: more is
    // good for revenue and profit, bad for costs.
    void changeTexts_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("colour");
        QTest::newRow("B is 0") << "Revenue" << 500.0 << 0.0 << "—"
                                << app::colmera::mutedText.name();
        // A tie is not a gain, so equal revenue gets the danger colour, while an equal cost,
        // having not grown, gets success.
        QTest::newRow("equal revenue") << "Revenue" << 10.0 << 10.0 << "+0.0%"
                                       << app::colmera::danger.name();
        QTest::newRow("equal cost") << "Expenses" << 10.0 << 10.0 << "+0.0%"
                                    << app::colmera::success.name();
        // (-50 + 100) / -100 gives -50.0%, yet the colour is success: it follows -50 being above
        // -100, not the sign of the percentage.
        QTest::newRow("negative base") << "Gross Profit" << -50.0 << -100.0 << "-50.0%"
                                       << app::colmera::success.name();
        QTest::newRow("cost grew") << "Purchases" << 1125.0 << 1000.0 << "+12.5%"
                                   << app::colmera::danger.name();
    }
    void changeTexts()
    {
        QFETCH(QString, figure);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, change);
        QFETCH(QString, colour);
        QCOMPARE(app::pnlCompareChange(a, b), change);
        QCOMPARE(app::pnlCompareChangeColor(figure, a, b).name(), colour);
    }

    void defaultPeriods()
    {
        // On the first of January period A is a single day, from the start of the month to today,
        // while B is the whole previous month, in the previous year.
        const app::PnlComparePeriods jan = app::pnlDefaultPeriods(QDate(2026, 1, 1));
        QCOMPARE(jan.aFrom, QDate(2026, 1, 1));
        QCOMPARE(jan.aTo, QDate(2026, 1, 1));
        QCOMPARE(jan.bFrom, QDate(2025, 12, 1));
        QCOMPARE(jan.bTo, QDate(2025, 12, 31));
    }

    // A read that fails shows "—" for its figure, the figures made from it and their
    // change; the reads that succeeded still show.
    void failedReadShowsDashNeverZero()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        const QString today = app::cairoBusinessToday();
        // "12,5" can't be read as a number. Dated today, the row falls in period A and not in B,
        // and its approved status makes it one that counts.
        app::DemoStore::tables()
            .ensure("petty_cash")
            .push_back(Json { { "id", "pc-bad" }, { "amount", "12,5" }, { "status", "approved" },
                { "created_at", (today + QStringLiteral("T09:00:00")).toStdString() } });
        app::PnlCompareScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && !s.dataA().empty(), 8000);
        // One unreadable row takes out the petty cash figure, then the total cost built on it,
        // then the gross profit. Revenue does not depend on it and stays.
        QVERIFY(!app::pnlFigure(s.dataA(), QStringLiteral("Petty Cash")));
        QVERIFY(!app::pnlFigure(s.dataA(), QStringLiteral("Total Cost")));
        QVERIFY(!app::pnlFigure(s.dataA(), QStringLiteral("Gross Profit")));
        QVERIFY(app::pnlFigure(s.dataA(), QStringLiteral("Revenue")).value_or(0) > 0);
        QVERIFY(app::pnlFigure(s.dataB(), QStringLiteral("Petty Cash")).has_value());
        // Clears out labels already marked for deletion, so that findChild() finds the ones built
        // for the finished load.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* cell = s.findChild<platform::ui::TextBlock*>(QStringLiteral("a_Petty Cash"));
        QVERIFY(cell);
        QCOMPARE(cell->text(), QStringLiteral("—"));
        auto* change = s.findChild<platform::ui::TextBlock*>(QStringLiteral("change_Gross Profit"));
        QVERIFY(change);
        QCOMPARE(change->text(), QStringLiteral("—"));
        QCOMPARE(app::pnlCompareAmount(std::nullopt), QStringLiteral("—"));
    }

    void pettyCashCountsWhenApprovedOrPaid()
    {
        // A request counts as a cost from its approval on, whether or not it has been paid out.
        QVERIFY(app::pnlPettyCashCounts(Json { { "status", "approved" } }));
        QVERIFY(app::pnlPettyCashCounts(Json { { "status", "paid" } }));
        QVERIFY(!app::pnlPettyCashCounts(Json { { "status", "pending" } }));
        QVERIFY(!app::pnlPettyCashCounts(Json { { "status", "rejected" } }));
    }
};

QUILLORA_TEST(TestPnl)
#include "test_pnl.moc"
