/*
 * Checks the arithmetic that turns a day's attendance rows into staffing advice, then the screen
 * that presents it. labourByRole() groups the rows and works out heads, excess, cost and saving
 * for each role, and labourDayOf() adds the roles up into the day's totals and verdict. A salary
 * is priced only if its employee carries the _private_visible flag. The arithmetic tests build
 * rows by hand and need no backend; screenOnDemo() sets up the demo one itself, and cleanup()
 * takes it down only when demo mode is on.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/hr/labour_optimizer_screen.h"
#include "app/utils/values.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCoreApplication>
#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// An attendance row whose embedded employee went through the private-data merge.
Json labourRow(const char* role, Json salary, bool visible = true, const char* name = "Sam")
{
    // With a null role the key is left out altogether, which is how the "Other" group is reached.
    // The name also serves as the employee id.
    Json emp { { "name", name }, { "salary", salary }, { "_private_visible", visible } };
    if (role)
        emp["role"] = role;
    return Json { { "employee_id", name }, { "employees", emp } };
}

// All n rows share the same name and id, so the head counts expected below are counts of rows, not
// of distinct employees.
app::Rows labourRows(int n, const char* role, Json salary)
{
    app::Rows rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(labourRow(role, salary));
    return rows;
}

} // namespace

class TestLabourOptimizer : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        if (app::AppConfig::isDemo()) {
            waitTask(app::AppState::instance().exitDemo());
            testsupport::leaveDemoBackend();
        }
    }

    // Five waiters at 5200: 25 an hour, 200 a shift; two over the ideal of three save 400.
    void workedExample()
    {
        const auto roles = app::labourByRole(labourRows(5, "Waiter", 5200));
        QCOMPARE(roles.size(), std::size_t(1));
        const app::LabourRole& w = roles.front();
        // The salary is divided by 208: 5200 / 208 = 25.
        QCOMPARE(app::labourHourlyCost(w.rows.front()), 25.0);
        QCOMPARE(w.heads, 5);
        QCOMPARE(w.ideal, 3);
        QCOMPARE(w.excess, 2);
        // A shift is 8 hours, so a head costs 25 * 8 = 200; five heads make 1000, and the two
        // above the ideal make the saving of 400.
        QCOMPARE(w.shiftCost, 1000.0);
        QCOMPARE(w.saving, 400.0);
        // The bar is full at twice the ideal, so five heads against an ideal of three fill 5 / 6.
        QCOMPARE(w.fill, 5.0 / 6.0);
        // Row indexes start at 0: rows 0 to 2 are within the ideal of three, rows 3 and 4 are the
        // surplus.
        QVERIFY(!w.rowOver(2) && w.rowOver(3) && w.rowOver(4));
        const app::LabourDay day = app::labourDayOf(roles);
        QVERIFY(day.overstaffed);
        QCOMPARE(app::labourMoney(day.totalSavings), QStringLiteral("400"));
        QCOMPARE(app::labourMoney(day.totalShiftCost), QStringLiteral("1,000"));
    }

    // Roles outside the table (other letter case and the "Other" group included) are never over.
    void rolesAndBars_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("heads");
        QTest::addColumn<int>("excess");
        QTest::addColumn<double>("fill");
        QTest::newRow("waiter at ideal") << "Waiter" << 3 << 0 << 0.5;
        QTest::newRow("waiter doubled") << "Waiter" << 6 << 3 << 1.0;
        // Nine heads would give 9 / 6, but the bar stops at 1.
        QTest::newRow("waiter far over") << "Waiter" << 9 << 6 << 1.0;
        // Role names match by exact case, so "waiter" has no ideal: its excess is 0 and its bar
        // rests at one half, however many heads there are.
        QTest::newRow("lower case") << "waiter" << 5 << 0 << 0.5;
        QTest::newRow("not in the table") << "Line Cook" << 4 << 0 << 0.5;
        QTest::newRow("no role") << "" << 2 << 0 << 0.5;
        QTest::newRow("excess capped") << "Cashier" << 1001 << 999 << 1.0;
    }
    void rolesAndBars()
    {
        QFETCH(QString, role);
        QFETCH(int, heads);
        // Kept in a named variable because the pointer from constData() is valid only as long as
        // the array lives.
        const QByteArray r = role.toUtf8();
        const auto roles
            = app::labourByRole(labourRows(heads, role.isEmpty() ? nullptr : r.constData(), 5200));
        // A group keeps the spelling of its rows; only a missing role is renamed.
        QCOMPARE(roles.front().role, role.isEmpty() ? QStringLiteral("Other") : role);
        QTEST(roles.front().excess, "excess");
        QTEST(roles.front().fill, "fill");
        // Each surplus head saves 25 * 8 = 200, so the doubled waiters, three over, save 600.
        if (roles.front().excess == 0)
            QCOMPARE(roles.front().saving, 0.0);
        else
            QCOMPARE(roles.front().saving, roles.front().excess * 25.0 * 8);
    }

    // Only a salary the merge let through is priced; a missing one lowers the average.
    void costsOnlyFromThePrivateMerge()
    {
        QCOMPARE(app::labourHourlyCost(labourRow("Waiter", 5200, false)), 0.0);
        // Without the flag the salary counts as not let through, even though it is present in the
        // row.
        Json unmerged { { "employees", Json { { "role", "Waiter" }, { "salary", 5200 } } } };
        QCOMPARE(app::labourHourlyCost(unmerged), 0.0);
        QCOMPARE(app::labourHourlyCost(Json { { "employees", nullptr } }), 0.0);
        app::Rows rows = labourRows(3, "Waiter", 5200);
        // The fourth waiter has no salary but still counts as a head. That adds nothing to the
        // shift cost, 3 * 200 = 600, yet takes the role one over its ideal of three.
        rows.push_back(labourRow("Waiter", nullptr));
        const app::LabourRole w = app::labourByRole(rows).front();
        QCOMPARE(w.shiftCost, 600.0);
        // One surplus head at the average of 25, 25, 25 and 0 an hour.
        QCOMPARE(w.saving, 1 * (75.0 / 4) * 8);
    }

    // Through the demo backend: today's punches of all branches, priced from the merge.
    void screenOnDemo()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(900, 900);
        auto* screen = new app::LabourOptimizerScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // No date has been selected yet, so this is the day the screen opens on by itself.
        QCOMPARE(screen->date(), QStringLiteral("2026-03-10"));
        QVERIFY(!screen->rows().empty());
        QVERIFY(!screen->branches().empty());
        for (const Json& r : screen->rows())
            QVERIFY(app::rowFlag(app::rowField(r, "employees"), "_private_visible"));
        // The verdict is worked out again from the screen's own rows, so the headline check does
        // not depend on how the demo data happens to be staffed.
        const app::LabourDay day = app::labourDayOf(app::labourByRole(screen->rows()));
        QVERIFY(day.totalShiftCost > 0);
        // Widgets replaced during a reload may still be waiting for deletion under the same object
        // name; flushing them keeps findChild() from returning an old headline.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* headline = screen->findChild<platform::ui::TextBlock*>(QStringLiteral("headline"));
        QCOMPARE(headline->text(),
            day.overstaffed ? QStringLiteral("Overstaffing detected") : QStringLiteral("Staffing optimal"));

        // One branch, then a day without punches: the empty state and a zero cost.
        const QString branch = app::rowText(screen->branches().front(), "id");
        screen->selectBranch(branch, app::rowText(screen->branches().front(), "name"));
        QTRY_VERIFY(!screen->loading());
        for (const Json& r : screen->rows())
            QVERIFY(!app::rowField(r, "employees").is_null());
        screen->selectDate(QStringLiteral("2026-04-01"));
        QTRY_VERIFY(!screen->loading());
        QVERIFY(screen->rows().empty());
        // The headline is looked up afresh after this flush, because the earlier pointer may refer
        // to a widget that has just been deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(screen->findChild<platform::ui::TextBlock*>(QStringLiteral("headline"))->text(),
            QStringLiteral("Staffing optimal"));
    }
};

QUILLORA_TEST(TestLabourOptimizer)
#include "test_labour_optimizer.moc"
