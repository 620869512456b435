/*
 * Checks the budget arithmetic on a few hand-written rows, then the budget screen over demo data.
 * The first test turns rows into per-branch maps and folds those into one scope, so its figures
 * can be worked out by hand. The second waits for the screen's own load and compares its scope
 * with its maps. Demo mode outlives a single test, so cleanup ends it each time.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/finance/budget_screen.h"
#include "app/utils/values.h"

#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestPnlBudget : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Runs after a failed test too, since a failing check only returns from the test function.
    // mapsAndScope never enters demo mode, hence the condition.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void mapsAndScope()
    {
        // The last row has no branch and stays out of the scope: 1100 + 500 gives the 1600
        // expected below, without the 9999. An amount may also arrive as text.
        const app::Rows sales { Json {
                                    { "branch_id", "b1" }, { "amount", 1000 }, { "discount_amount", 100 } },
            Json { { "branch_id", "b2" }, { "amount", "500" } }, Json { { "amount", 9999 } } };
        const app::Rows employees { Json { { "id", "e1" }, { "branch_id", "b1" }, { "salary", 300 } },
            Json { { "id", "e2" }, { "branch_id", "b3" }, { "salary", 200 } } };
        const app::Rows food { Json { { "branch_id", "b1" }, { "cogs", 30 }, { "costed_revenue", 100 } },
            Json { { "branch_id", "b2" }, { "cogs", 5 }, { "costed_revenue", 0 } } };
        const app::Rows petty { Json { { "branch_id", "b1" }, { "amount", 50 }, { "approved_amount", 0 } },
            Json { { "branch_id", "b2" }, { "amount", 40 } } };
        const app::Rows claims { Json { { "branch_id", "b2" }, { "amount", 10 } } };
        const app::BudgetMaps m = app::budgetMaps(sales, employees, food, petty, claims);
        QCOMPARE(m.revenue.value("b1"), 1100.0);
        QCOMPARE(m.overallFoodRatio, 0.35); // total cogs 35 over costed 100
        QCOMPARE(app::budgetFoodRatioFor(m, "b1"), 0.30);
        QCOMPARE(app::budgetFoodRatioFor(m, "b2"), 0.35); // no costed revenue of its own
        QCOMPARE(m.opex.value("b1"), 0.0); // approved 0 counts 0
        QCOMPARE(m.opex.value("b2"), 50.0); // amount when approved_amount is missing, plus the claim
        const app::BudgetScope all = app::budgetScope(m, std::nullopt);
        QCOMPARE(all.revenue, 1600.0);
        // Cost is taken branch by branch: 1100 * 0.30 plus 500 * 0.35, the latter with the overall
        // ratio.
        QCOMPARE(app::roundHalfAway(all.cogs, 2), 330.0 + 175.0);
        QCOMPARE(all.payroll, 500.0); // a branch without sales still counts
        QCOMPARE(app::budgetMoney(-1250.4), QString(QChar(0x2212)) + QStringLiteral("EGP 1,250"));
        // A half rounds away from zero, so 1234.5 shows as 1,235.
        QCOMPARE(app::budgetMoney(1234.5), QStringLiteral("EGP 1,235"));
        QCOMPARE(app::budgetMoney(0), QStringLiteral("EGP 0"));
    }

    void demoBranchesRanked()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::BudgetScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(!s.status().hasFailures());
        QVERIFY(s.scope().revenue > 0);
        // firstKey needs a filled map; the revenue check above ends the test before this line when
        // there are no sales.
        const QString id = s.maps().revenue.firstKey();
        s.setBranch(id);
        QCOMPARE(s.scope().revenue, s.maps().revenue.value(id));
        testsupport::waitTask(s._load());
        QCOMPARE(s.scope().revenue, s.maps().revenue.value(id)); // the scope survives a reload
    }
};

QUILLORA_TEST(TestPnlBudget)
#include "test_pnl_budget.moc"
