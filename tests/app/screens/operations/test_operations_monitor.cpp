/*
 * Checks the operations monitor at two levels: the plain functions that choose a period's first
 * day and total rows per branch get small hand-written JSON lists, and a real screen is run on the
 * demo store. The screen tests enter the demo, build the screen, wait until loading ends and then
 * find cards by object name. Expected revenue is worked out again from the store's rows, so it
 * follows the demo data. Clock and demo mode are shared by the whole process, so they are set up
 * and undone around each test.
 */
#include "app/demo/demo_store.h"
#include "app/screens/operations/operations_monitor_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <QToolButton>

using app::Json;
using app::OperationsMonitorScreen;
using app::OpsPeriod;

namespace {

app::Rows monRows(const char* json)
{
    return app::rowsOf(Json::parse(json));
}

QWidget* monCard(const OperationsMonitorScreen& s, const QString& id)
{
    // The branch id is part of the card's object name. The result is null when the screen has no
    // such card, so callers check it before use.
    return s.findChild<QWidget*>(QStringLiteral("branch_") + id);
}

} // namespace

class TestOperationsMonitor : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Qt Test runs this after a failed check too, so a broken test does not leave the demo on for
    // the next one.
    void cleanup() { opstest::leaveDemo(); }

    void periodStartsFromTheBusinessDay()
    {
        // 02:00 UTC still belongs to the day before.
        testsupport::pinClock(QStringLiteral("2026-03-10T02:00:00Z"));
        QCOMPARE(app::opsMonitorPeriodFrom(OpsPeriod::live), QStringLiteral("2026-03-09"));
        // The week includes the business day itself: 9 March and the six days before it give 3
        // March.
        QCOMPARE(app::opsMonitorPeriodFrom(OpsPeriod::week), QStringLiteral("2026-03-03"));
        QCOMPARE(app::opsMonitorPeriodFrom(OpsPeriod::month), QStringLiteral("2026-03-01"));
        testsupport::pinClock(QStringLiteral("2026-03-10T03:00:00Z"));
        // The new day begins by 03:00 UTC, and that exact instant already counts as 10 March.
        QCOMPARE(app::opsMonitorPeriodFrom(OpsPeriod::live), QStringLiteral("2026-03-10"));
    }

    void countsPerBranch()
    {
        // Branch a has four rows but two distinct employees, e1 and the missing id. The row with a
        // null branch is dropped instead of being counted under an empty id.
        const auto shift = app::opsMonitorOnShift(monRows(R"([{"branch_id":"a","employee_id":null},
            {"branch_id":"a"},{"branch_id":"a","employee_id":"e1"},{"branch_id":"a","employee_id":"e1"},
            {"branch_id":null,"employee_id":"e2"}])"));
        QCOMPARE(shift.value(QStringLiteral("a")), 2); // the missing ids count once together
        QVERIFY(!shift.contains(QString()));
        const auto alerts = app::opsMonitorAlerts(monRows(R"([{"branch_id":"a"},{"branch_id":null},{}])"));
        QCOMPARE(alerts.value(QString()), 2); // counted under the empty id, shown on no card
        // Revenue is the amount plus the discount added back, and numeric text is accepted: 100.4
        // + 10 = 110.4. The amount true is no number and adds 0.
        const auto rev = app::opsMonitorRevenueByBranch(monRows(
            R"([{"branch_id":"a","amount":"100.4","discount_amount":10},{"branch_id":"a","amount":true}])"));
        QCOMPARE(rev.value(QStringLiteral("a")), 110.4);
        QCOMPARE(app::opsMonitorAmount(48250.4), QStringLiteral("48,250 EGP"));
    }

    void weekShowsThePeriodAndToday()
    {
        opstest::enterDemo();
        OperationsMonitorScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QVERIFY(!screen.branches().empty());
        const QString outlet = app::rowText(screen.branches().front(), "id");
        // Live: one line, "Today", equal to today's revenue.
        QWidget* card = nullptr;
        QString frontOfHouse;
        for (const Json& b : screen.branches())
            if (!app::rowFlag(b, "is_back_office")) {
                frontOfHouse = app::rowText(b, "id");
                break;
            }
        // A replaced card that still waits for deletion would have the same object name, and
        // findChild could return it, so deferred deletes run before the lookup.
        opstest::flushDeletes();
        card = monCard(screen, frontOfHouse);
        QVERIFY(card);
        // Comparing whole lists also proves that there is exactly one such line.
        QCOMPARE(opstest::textsNamed(card, "periodRevenue"),
            QStringList(
                QStringLiteral("Today: ") + app::opsMonitorAmount(screen.todayRev().value(frontOfHouse))));
        QVERIFY(opstest::textsNamed(card, "todayRevenue").isEmpty());
        QCOMPARE(screen.periodRev(), screen.todayRev());

        // Week: the seven business days through today, plus a Today line.
        double expected = 0;
        // Both ends of the range count: today and six days back make seven days. ISO dates sort as
        // text, so plain string comparison is enough.
        for (const Json& s : app::DemoStore::tables().rows("sales"))
            if (app::rowText(s, "branch_id") == frontOfHouse
                && app::rowText(s, "date") >= app::cairoBusinessDaysAgo(6)
                && app::rowText(s, "date") <= app::cairoBusinessToday())
                expected += app::rowNumber(s, "amount") + app::rowNumber(s, "discount_amount");
        screen._setPeriod(OpsPeriod::week);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QCOMPARE(screen.periodRev().value(frontOfHouse), expected);
        opstest::flushDeletes();
        card = monCard(screen, frontOfHouse);
        QCOMPARE(opstest::textsNamed(card, "periodRevenue"),
            QStringList(QStringLiteral("Last 7 days: ") + app::opsMonitorAmount(expected)));
        QCOMPARE(opstest::textsNamed(card, "todayRevenue").size(), 1);
        Q_UNUSED(outlet);
    }

    void backOfficeShowsStaffOnly()
    {
        opstest::enterDemo();
        // Unread alerts on the kitchen: no tag on a back-office card; a read one never counts.
        QString kitchen;
        for (const Json& b : app::DemoStore::tables().rows("branches"))
            if (app::rowFlag(b, "is_back_office"))
                kitchen = app::rowText(b, "id");
        QVERIFY(!kitchen.isEmpty());
        // This refers to the live demo table. The rows must be added before the screen is built,
        // so that its first load can see them.
        app::Rows& alerts = *app::DemoStore::tables().find("alerts");
        // A null is_read counts as unread, so k1 is the row that guarantees a count of at least 1
        // below.
        alerts.push_back(Json { { "id", "k1" }, { "branch_id", kitchen.toStdString() },
            { "is_read", nullptr }, { "tenant_id", "demo" } });
        alerts.push_back(Json { { "id", "k2" }, { "branch_id", kitchen.toStdString() }, { "is_read", true },
            { "tenant_id", "demo" } });
        OperationsMonitorScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QWidget* card = monCard(screen, kitchen);
        QVERIFY(card);
        // The alert is counted for the kitchen even though its card shows no alerts tag.
        QVERIFY(screen.unreadAlerts().value(kitchen) >= 1);
        QVERIFY(card->findChild<QWidget*>(QStringLiteral("backOfficeTag")));
        QVERIFY(!card->findChild<QWidget*>(QStringLiteral("alertsTag")));
        QVERIFY(opstest::textsNamed(card, "periodRevenue").isEmpty());
        QCOMPARE(
            opstest::textsNamed(card, "staffLine").value(0).startsWith(QStringLiteral("On shift: ")), true);
        // Tapping the selected tab does nothing.
        auto* live
            = (opstest::flushDeletes(), screen).findChild<QToolButton*>(QStringLiteral("periodTab_live"));
        QVERIFY(live);
        // A reload started by this click would turn loading on, and the check right after it would
        // fail.
        live->click();
        QVERIFY(!screen.loading());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QUILLORA_TEST(TestOperationsMonitor)
#include "test_operations_monitor.moc"
