/*
 * Checks the command center in two layers: the plain functions that turn source rows into figures,
 * and the screen that loads and shows them. ccFixture() builds one small set of rows with gaps and
 * odd values, ccCompute() turns it into CcFigures, and the tests compare the numbers with sums
 * done by hand. The screen tests change rows in the demo store instead, so a table has to be
 * changed before the screen is built or _load() is called. The fixed event times fall inside the
 * last 24 hours only under the pinned clock.
 */
#include "app/demo/demo_store.h"
#include "app/screens/modules/workspaces.h"
#include "app/screens/operations/operations_command_center_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "app/widgets/stat_tile.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::OperationsCommandCenterScreen;
using app::Rows;

namespace {

Rows ccRows(const char* json)
{
    return app::rowsOf(Json::parse(json));
}

// The id joins title and time, so events with the same title stay distinct as long as their times
// differ. The branch name is the same for every branch; only branch_id tells them apart.
Json ccEvent(const char* title, const char* severity, const QString& at, const char* branch = "b1")
{
    return Json { { "id", title + at.toStdString() }, { "title", title }, { "module", "operations" },
        { "severity", severity }, { "actor_name", "Sara" }, { "branch_id", branch },
        { "branch_name", "Downtown" }, { "happened_at", at.toStdString() }, { "tenant_id", "demo" } };
}

app::CcSources ccFixture()
{
    app::CcSources s;
    s.branches = ccRows(R"([{"id":"b1","name":"Zamalek","is_back_office":false},
        {"id":"b2","name":"Maadi","is_back_office":null},
        {"id":"b3","name":"Dokki","is_back_office":false},
        {"id":"k","name":"Central Kitchen","is_back_office":true}])");
    // b2 has no sales but clock-ins; the kitchen's sales still count company-wide.
    s.sales = ccRows(R"([{"branch_id":"b1","amount":"1000","discount_amount":50},
        {"branch_id":"k","amount":450,"discount_amount":null}])");
    // The only clock-in at b1 names nobody and e2's row names no branch, so b1 has no one present
    // even though e2 is on its staff.
    s.attendance = ccRows(R"([{"branch_id":"b2","employee_id":"e1"},{"branch_id":"b2","employee_id":"e1"},
        {"branch_id":null,"employee_id":"e2"},{"branch_id":"b1","employee_id":null},
        {"branch_id":"k","employee_id":"e3"}])");
    s.employees = ccRows(R"([{"id":"e1","branch_id":"b2","salary":9000},{"id":"e2","branch_id":"b1"},
        {"id":"e3","branch_id":"k","salary":6000},{"id":"e4","branch_id":"b2","salary":3000}])");
    // Listed out of order, so that the sorting shows in the result. The entry without a severity
    // has no time either.
    s.events24 = Rows { ccEvent("Late delivery", "warning", QStringLiteral("2026-03-10T08:50:00Z"), "b3"),
        ccEvent("Till short", "critical", QStringLiteral("2026-03-09T13:00:00Z")),
        ccEvent("Note", "info", QStringLiteral("2026-03-10T08:00:00Z"), "b3"),
        Json { { "title", "No severity" }, { "branch_id", "b3" } },
        ccEvent("Fire alarm", "critical", QStringLiteral("2026-03-10T07:00:00Z")) };
    s.waste = ccRows(R"([{"cost":120.5},{"cost":null},{}])");
    s.maintenance = ccRows(R"([{"status":"CLOSED"},{"status":"Done"},{"status":null},{"status":"open"}])");
    // The newest date has 400 of cost and no costed revenue, while the day before would give 30 /
    // 100. A fallback to the older day would therefore show up as 30% instead of 0.
    s.foodCost = ccRows(R"([{"date":"2026-03-10","cogs":300,"costed_revenue":0},
        {"date":"2026-03-10","cogs":100,"costed_revenue":0},{"date":"2026-03-09","cogs":30,"costed_revenue":100}])");
    return s;
}

} // namespace

class TestOperationsCommandCenter : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup() { opstest::leaveDemo(); }

    // The unit follows the size of the unrounded value, sign aside: 999999 stays in thousands and
    // rounds up to 1000k, 1000000 shows as 1.0M, and -2400 becomes -2k. Thousands lose their
    // decimals, millions keep one.
    void shortMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("under a thousand") << 950.0 << QStringLiteral("EGP 950");
        QTest::newRow("zero") << 0.0 << QStringLiteral("EGP 0");
        QTest::newRow("thousands") << 12345.0 << QStringLiteral("EGP 12k");
        QTest::newRow("just under a million") << 999999.0 << QStringLiteral("EGP 1000k");
        QTest::newRow("a million") << 1000000.0 << QStringLiteral("EGP 1.0M");
        QTest::newRow("millions") << 1234567.0 << QStringLiteral("EGP 1.2M");
        QTest::newRow("negative") << -2400.0 << QStringLiteral("EGP -2k");
    }
    void shortMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(app::ccEgpShort(value), shown);
    }

    void figuresFollowTheDay()
    {
        const app::CcFigures f = app::ccCompute(ccFixture());
        // 1000 + 50 + 450 = 1500: the discount is added back to the amount, a null discount adds
        // nothing, and an amount stored as text is read as a number.
        QCOMPARE(f.revenueToday, 1500.0); // the kitchen's sales count too
        // A null back-office flag counts as an ordinary branch, which keeps b2 in.
        QCOMPARE(f.branchesTotal, 3); // the back office is in neither number
        QCOMPARE(f.branchesOpen, 2); // b1 by sales, b2 by clock-ins only
        QCOMPARE(f.activeStaff, 3); // e1 once, e2 without a branch, e3; an empty id never
        QCOMPARE(f.presentByBranch.value(QStringLiteral("b2")), 1);
        QCOMPARE(f.presentByBranch.value(QStringLiteral("b1")), 0);
        // Headcount comes from the employee rows, so e4 counts without having clocked in.
        QCOMPARE(f.headcountByBranch.value(QStringLiteral("b2")), 2);
        // Staff cost: e1 9000/30 + e2 (no salary visible) 0 + e3 6000/30 = 500 of 1500.
        QCOMPARE(qRound(f.labourPct * 1000), 33333);
        QCOMPARE(f.wasteToday, 120.5);
        QCOMPARE(f.openMaint, 2); // CLOSED and Done are closed; none and "open" are open
        QCOMPARE(f.foodCostPct, 0.0); // the latest day has no costed revenue; older days are not used
        QCOMPARE(app::ccPct(f.foodCostPct), QStringLiteral("—"));
        QCOMPARE(app::ccPct(f.labourPct), QStringLiteral("33%"));
        // Severities: a missing one counts as info; info never reaches a branch.
        QCOMPARE(f.sevCounts.value(QStringLiteral("critical")), 2);
        QCOMPARE(f.sevCounts.value(QStringLiteral("warning")), 1);
        QCOMPARE(f.sevCounts.value(QStringLiteral("info")), 2);
        // b3 has a warning, an info and an event without a severity; only the warning counts.
        QCOMPARE(f.alertsByBranch.value(QStringLiteral("b3")), 1);
        QCOMPARE(f.alertsByBranch.value(QStringLiteral("b1")), 2);
        // Most severe first, then newest first: a fresh warning after an old critical.
        QStringList order;
        for (const Json& e : f.attention)
            order << app::rowText(e, "title");
        QCOMPARE(order, QStringList({ "Fire alarm", "Till short", "Late delivery" }));
    }

    // With no revenue there is nothing to divide the labour cost by, so the share shows as a dash.
    // b1 was open by its sales alone and drops out, which leaves b2.
    void aDayWithoutSalesShowsNoLabour()
    {
        app::CcSources s = ccFixture();
        s.sales.clear();
        const app::CcFigures f = app::ccCompute(s);
        QCOMPARE(app::ccEgpShort(f.revenueToday), QStringLiteral("EGP 0"));
        QCOMPARE(app::ccPct(f.labourPct), QStringLiteral("—"));
        QCOMPARE(f.branchesOpen, 1); // only the branch with clock-ins
    }

    // A text amount in the sales rows is accepted, while a text cost makes the whole computation
    // throw, even when it reads as a number like "12.5". failedLoadKeepsTheFigures() uses this to
    // break a load.
    void textInACostColumnFailsTheLoad()
    {
        app::CcSources s = ccFixture();
        s.waste = ccRows(R"([{"cost":"12.5"}])");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, app::ccCompute(s));
    }

    void severityFilterAndRoutes()
    {
        const app::CcFigures f = app::ccCompute(ccFixture());
        // No filter returns the whole list. Filtering by info finds nothing, since ccCompute()
        // leaves info events out of the attention list.
        QCOMPARE(app::ccFilterAttention(f.attention, std::nullopt).size(), std::size_t(3));
        QCOMPARE(app::ccFilterAttention(f.attention, QStringLiteral("warning")).size(), std::size_t(1));
        QVERIFY(app::ccFilterAttention(f.attention, QStringLiteral("info")).empty());
        QCOMPARE(
            app::ccRouteForModule(QStringLiteral("maintenance")), QStringLiteral("MaintenanceHubScreen"));
        QCOMPARE(
            app::ccRouteForModule(QStringLiteral("operations")), QStringLiteral("OperationsMonitorScreen"));
        // The module key is matched with its case, so a capital letter is enough to miss the
        // operations route and land in the activity center.
        QCOMPARE(app::ccRouteForModule(QStringLiteral("Operations")), QStringLiteral("ActivityCenterScreen"));
        QCOMPARE(app::ccAttentionTitle(Json::object()), QStringLiteral("Alert"));
        QCOMPARE(app::ccAttentionMeta(Json { { "happened_at", "not a time" } }), QString());
        QCOMPARE(app::ccAttentionMeta(
                     Json { { "branch_name", "Maadi" }, { "happened_at", "2026-03-10T07:05:00Z" } }),
            QStringLiteral("Maadi  ·  09:05")); // Cairo time
    }

    // Until the access rights are loaded nothing is hidden, so the total is all 20 tiles. Once
    // they are loaded, canView decides by key, and a section whose tiles are all refused
    // disappears together with its title.
    void modulesFollowPermissions()
    {
        app::ModuleAccess unloaded;
        int all = 0;
        for (const app::WorkspaceSection& s : app::ccModulesByPriority(unloaded))
            all += int(s.modules.size());
        QCOMPARE(all, 20);
        app::ModuleAccess manager;
        manager.loaded = true;
        manager.roleKey = QStringLiteral("manager");
        manager.canView = [](const QString& key) { return key == QLatin1String("operations"); };
        QStringList titles;
        for (const app::WorkspaceSection& s : app::ccModulesByPriority(manager))
            titles << s.title;
        QCOMPARE(titles, QStringList({ "Monitor", "Daily Ops", "Setup" })); // Maintenance lost all its tiles
    }

    void screenGroupsTheFeedAndTogglesTheFilter()
    {
        opstest::enterDemo();
        // The feed: three alike events within two hours of each other, then a gap.
        Rows& events = *app::DemoStore::tables().find("activity_events");
        events.clear();
        events.push_back(ccEvent("Shift closed", "info", QStringLiteral("2026-03-10T08:40:00Z")));
        // Neighbours in this run are 90 minutes apart, yet the first and last are three hours
        // apart. All three still form one group, so the gap that matters is the one between
        // neighbours.
        events.push_back(ccEvent("Till count", "info", QStringLiteral("2026-03-10T08:00:00Z")));
        events.push_back(ccEvent("Till count", "info", QStringLiteral("2026-03-10T06:30:00Z")));
        events.push_back(ccEvent("Till count", "info", QStringLiteral("2026-03-10T05:00:00Z")));
        events.push_back(ccEvent("Fridge warm", "critical", QStringLiteral("2026-03-10T04:00:00Z")));
        events.push_back(ccEvent("Door open", "critical", QStringLiteral("2026-03-10T03:00:00Z")));
        events.push_back(ccEvent("Door open", "critical", QStringLiteral("2026-03-10T02:00:00Z")));
        // Four hours before the nearest "Door open", so this one stays a row of its own. That
        // makes three single rows: "Shift closed", "Fridge warm" and this.
        events.push_back(ccEvent("Door open", "critical", QStringLiteral("2026-03-09T22:00:00Z")));
        OperationsCommandCenterScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        // The left side of the comma runs first and clears out widgets waiting for deletion, so
        // rows from an earlier build of the feed are not found and counted.
        QWidget* feed = (opstest::flushDeletes(), screen).findChild<QWidget*>(QStringLiteral("liveFeed"));
        QVERIFY(feed);
        QCOMPARE(
            (opstest::flushDeletes(), feed)->findChildren<QWidget*>(QStringLiteral("feedRow")).size(), 3);
        const auto groups
            = (opstest::flushDeletes(), feed)->findChildren<QWidget*>(QStringLiteral("groupRow"));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(opstest::textsNamed(feed, "tagText"), QStringList({ "×3", "×2" }));
        // The attention list holds the four criticals of the last 24 hours.
        QCOMPARE(screen.figures().attention.size(), std::size_t(4));
        QCOMPARE(
            (opstest::flushDeletes(), screen).findChildren<QWidget*>(QStringLiteral("attentionCard")).size(),
            4);
        screen.toggleSevFilter(QStringLiteral("warning"));
        QVERIFY((opstest::flushDeletes(), screen).findChild<QWidget*>(QStringLiteral("allClear")));
        // A different severity replaces the filter and the same one again removes it: warning,
        // critical, then none.
        screen.toggleSevFilter(QStringLiteral("critical"));
        screen.toggleSevFilter(QStringLiteral("critical"));
        QCOMPARE(screen.sevFilter(), std::nullopt);
        QCOMPARE(
            (opstest::flushDeletes(), screen).findChildren<QWidget*>(QStringLiteral("attentionCard")).size(),
            4);
    }

    void failedLoadKeepsTheFigures()
    {
        opstest::enterDemo();
        OperationsCommandCenterScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        const double revenue = screen.figures().revenueToday;
        QVERIFY(revenue > 0);
        const QString today = app::cairoBusinessToday();
        // The bad cost makes ccCompute() throw. The extra sale of 5000 is good and would raise the
        // revenue, so an unchanged figure shows that a failed load does not replace part of the
        // old figures. Both rows carry today's date and the demo tenant, so that the load picks
        // them up.
        app::DemoStore::tables()
            .find("waste_log")
            ->push_back(Json { { "id", "bad" }, { "date", today.toStdString() }, { "cost", "not a number" },
                { "tenant_id", "demo" } });
        app::DemoStore::tables().find("sales")->push_back(
            Json { { "id", "more" }, { "date", today.toStdString() }, { "amount", 5000 },
                { "branch_id", nullptr }, { "tenant_id", "demo" } });
        testsupport::waitTask(screen._load());
        QVERIFY(!screen.loading());
        QCOMPARE(screen.figures().revenueToday, revenue);
    }
};

QUILLORA_TEST(TestOperationsCommandCenter)
#include "test_operations_command_center.moc"
