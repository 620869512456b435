/*
 * Checks the breakeven figures as plain arithmetic first, then the screen that feeds them from
 * demo data. The screen takes its fixed costs from the month's payroll unless a breakeven_config
 * row overrides them, and its variable share from that row or a default of 35 %. Settings are read
 * while a screen loads, so the tests add the row before they build the screen and wait for loading
 * to end.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/breakeven_screen.h"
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

class TestBreakeven : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // The language source is global, and an Arabic one left behind would change the amounts
        // the other tests expect.
        app::setAppLanguageSource({});
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void figures_data()
    {
        QTest::addColumn<double>("revenue");
        QTest::addColumn<double>("fixed");
        QTest::addColumn<double>("variable");
        QTest::addColumn<double>("point");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("line");
        // 130,000 / (1 - 0.35) = 200,000. Revenue of 150,000 is 0.75 of that and 50,000 short of
        // it.
        QTest::newRow("payroll 130k at 35 %") << 150000.0 << 130000.0 << 35.0 << 200000.0 << 0.75
                                              << QStringLiteral("EGP 50,000 below breakeven");
        // 90,000 / 0.6 = 150,000, exactly the revenue. A difference of 0 counts as above, not
        // below.
        QTest::newRow("override 90k at 40 %")
            << 150000.0 << 90000.0 << 40.0 << 150000.0 << 1.0 << QStringLiteral("EGP 0 above breakeven ✓");
        // At 100 % nothing is left from a sale to cover fixed costs, so the division has no usable
        // result. Point and progress are 0, and the whole revenue shows as the difference.
        QTest::newRow("variable 100 % or more")
            << 80000.0 << 90000.0 << 100.0 << 0.0 << 0.0 << QStringLiteral("EGP 80,000 above breakeven ✓");
        QTest::newRow("variable above 100 %")
            << 80000.0 << 90000.0 << 120.0 << 0.0 << 0.0 << QStringLiteral("EGP 80,000 above breakeven ✓");
        // With a point of 0, progress is 0 too, so nothing is divided by zero.
        QTest::newRow("no fixed costs")
            << 1000.0 << 0.0 << 35.0 << 0.0 << 0.0 << QStringLiteral("EGP 1,000 above breakeven ✓");
    }
    void figures()
    {
        QFETCH(double, revenue);
        QFETCH(double, fixed);
        QFETCH(double, variable);
        QFETCH(double, point);
        QFETCH(double, progress);
        QFETCH(QString, line);
        const app::BreakevenFigures f = app::breakevenFigures(revenue, fixed, variable);
        // Both sides are compared after rounding, because shares such as 0.65 have no exact binary
        // form.
        QCOMPARE(app::roundHalfAway(f.point, 2), point);
        QCOMPARE(app::roundHalfAway(f.progress, 4), progress);
        QCOMPARE(app::breakevenStatusLine(f.difference), line);
    }

    void monthRangeAndArabicAmounts()
    {
        // 2024 is a leap year, so February ends on the 29th. December must end in its own year.
        QCOMPARE(app::breakevenMonthRange(QStringLiteral("2024-02")),
            std::make_pair(QStringLiteral("2024-02-01"), QStringLiteral("2024-02-29")));
        QCOMPARE(app::breakevenMonthRange(QStringLiteral("2025-12")).second, QStringLiteral("2025-12-31"));
        // Only the currency follows the language; the words of the line stay English.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        const QString line = app::breakevenStatusLine(-50000);
        QVERIFY(line.contains(QStringLiteral("ج.م")));
        QVERIFY(line.endsWith(QStringLiteral(" below breakeven")));
    }

    // The seeded month: no settings row, so 35 % and the payroll net of the business month.
    void demoUsesPayrollAndOverride()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        {
            app::BreakevenScreen s;
            QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
            QCOMPARE(s.variablePct(), 35.0);
            // The expected sum is taken from the store itself, so the test holds when the seeded
            // salaries change.
            double businessMonthPay = 0;
            for (const Json& r : app::DemoStore::tables().rows("payroll"))
                if (app::rowText(r, "month") == app::cairoBusinessMonth())
                    businessMonthPay += app::rowNumber(r, "net_pay");
            QCOMPARE(s.fixedCosts(), businessMonthPay);
            QVERIFY(s.revenue() > 0);
        }
        app::DemoStore::tables()
            .ensure("breakeven_config")
            .push_back(Json { { "id", "be1" }, { "tenant_id", "demo" }, { "variable_cost_pct", 40 },
                { "fixed_costs_override", 0 } });
        app::BreakevenScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(s.variablePct(), 40.0);
        QCOMPARE(s.fixedCosts(), 0.0); // an override of 0 is an override
    }

    void settingThatIsNotANumberFailsTheLoad()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::DemoStore::tables()
            .ensure("breakeven_config")
            .push_back(Json { { "id", "be2" }, { "tenant_id", "demo" }, { "variable_cost_pct", "forty" } });
        app::BreakevenScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // The failed load still ends, and the screen keeps the default 35 % and fixed costs of 0
        // instead of using part of the row.
        QCOMPARE(s.variablePct(), 35.0);
        QCOMPARE(s.fixedCosts(), 0.0);
    }
};

QUILLORA_TEST(TestBreakeven)
#include "test_breakeven.moc"
