/*
 * Checks how bonus and deduction lines become one payroll roll per employee code, how rolls are
 * searched, and which months can be picked. The first two tests feed parsed JSON straight to the
 * pure functions. The last one enters demo mode and lets the real screen load.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/hr/payroll_adjustments_screen.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using app::Rows;

class TestPayrollAdjustments : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Runs after the pure tests as well, which never enter demo mode, hence the check.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void rollsGroupByCodeAndSortByNet()
    {
        // Covers two lines for one code, a null employee, a line with no code, and one with no
        // type.
        const Rows lines = Json::parse(R"([
            {"ihalvern_id":4123,"type":"bonus","amount":300,"reason":"Night",
             "employees":{"name":"Mona Adel","role":"Waiter","salary":5000}},
            {"ihalvern_id":4123,"type":"deduction","amount":100.5,"reason":""},
            {"ihalvern_id":77,"type":"deduction","amount":200,"employees":null},
            {"type":"Deduction","amount":50},
            {"ihalvern_id":9,"amount":10,"employees":{"name":"Hidden","salary":null}}
        ])");
        const auto rolls = app::payrollAdjustmentRolls(lines);
        // Highest net first: 5199.5, 50, 10, -200.
        QCOMPARE(rolls.size(), 4);
        QCOMPARE(rolls[0].name, QStringLiteral("Mona Adel"));
        // Salary 5000 + 300 bonus - 100.5 deduction. The second line for 4123 has no employee
        // details, so the first line's serve the whole roll.
        QCOMPARE(rolls[0].net, 5199.5);
        QCOMPARE(rolls[0].earnings.size(), std::size_t(1));
        QCOMPARE(rolls[0].deductions.size(), std::size_t(1));
        // Code 0 for a line without one; "Deduction" is not exactly "deduction": an addition.
        QCOMPARE(rolls[1].code, 0);
        QCOMPARE(rolls[1].earnTotal, 50.0);
        QCOMPARE(rolls[2].net, 10.0); // hidden salary counts as 0
        QCOMPARE(rolls[3].name, QStringLiteral("Employee 77"));
        QCOMPARE(rolls[3].net, -200.0);
        // The search text is trimmed and matched inside the code: 12 is part of 4123.
        QCOMPARE(app::payrollAdjustmentFiltered(rolls, " 12 ").size(), 1);
        QCOMPARE(app::payrollAdjustmentFiltered(rolls, "MONA").size(), 1);
        QCOMPARE(app::payrollAdjustmentFiltered(rolls, "nobody").size(), 0);
        // An amount given as text throws; it is not read as 10 or dropped.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, app::payrollAdjustmentRolls(Json::parse(R"([{"ihalvern_id":1,"amount":"10"}])")));
    }

    void monthsAndLabels()
    {
        // A month past any whole number is skipped, not cast.
        const Rows rows = Json::parse(R"([{"month":3},{"month":1},{"month":3},{"month":"x"},{},{"month":1e300}])");
        QCOMPARE(app::payrollAdjustmentMonths(rows), QList<int>({ 1, 3 }));
        QCOMPARE(app::payrollAdjustmentMonthLabel(3, 2026), QStringLiteral("Mar 2026"));
        QCOMPARE(app::payrollAdjustmentMonthLabel(0, 2026), QString());
    }

    void demoOpensOnTheLatestMonth()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::PayrollAdjustmentsScreen s;
        s.show();
        // Either there are no months at all, or the chosen month's rolls must have arrived too.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && (s.months().isEmpty() || !s.rolls().isEmpty()), 5000);
        if (s.months().isEmpty())
            QSKIP("no adjustments this calendar year in the demo (January)");
        // Months are in ascending order, so the last one is the latest.
        QCOMPARE(s.selectedMonth(), s.months().back());
        for (const auto& r : s.rolls())
            QVERIFY(r.salary > 0);
    }
};

QUILLORA_TEST(TestPayrollAdjustments)
#include "test_payroll_adjustments.moc"
