/*
 * Drives the leave request and leave balance screens on the demo backend and checks what ends up
 * in the demo tables. Each case enters demo mode, builds a screen, waits for it to load, calls the
 * screen's own submit, decide or save steps, and waits for loading to end before it reads again.
 * Results are read from the tables where the write itself matters, and from the screen where its
 * reloaded list matters. A screen decides on the rows it last loaded, which is why the cases with
 * stale rows keep old copies on purpose.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/leave_balance_screen.h"
#include "app/screens/hr/leave_screen.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "app/theme/palette.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// Gives the row inside the table, not a copy, so the pointer must not be kept across a later
// write. It is null when the id is not found, and callers that dereference it at once rely on the
// row being there.
const Json* leaveScreensRow(std::string_view table, const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// Looks up by employee, year and leave type together and returns a copy of the first match. A
// value read this way stays as it was when the table changes, which the before and after
// comparisons need.
std::optional<Json> leaveScreensEntitlement(const QString& employee, int year, const QString& type)
{
    for (const Json& r : app::DemoStore::tables().rows("leave_entitlements"))
        if (app::rowText(r, "employee_id") == employee && int(app::rowNumber(r, "year")) == year
            && app::rowText(r, "leave_type") == type)
            return r;
    return std::nullopt;
}

} // namespace

class TestLeaveScreens : public QObject {
    Q_OBJECT
private slots:
    // The demo backend has to be in place before demo mode is entered; cleanup undoes the two in
    // reverse order.
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Demo mode is left only if it is on, so a case that failed to enter it can still be
        // cleaned up.
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // File a request, approve it: the year's entitlement moves by its days; cancel takes them back.
    void approveMovesTheBalance()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::LeaveScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // The demo data must put at least one request under the filter the screen starts with.
        QVERIFY(!screen->_filtered().empty());
        const QString employee = QString::fromStdString(app::demoStaffId(2));
        const int year = platform::clock().nowLocal().date().year();
        const QDate from(year, 12, 29);
        app::LeaveDraft d;
        d.employeeId = employee;
        d.leaveType = QStringLiteral("Annual");
        d.from = from;
        // 29 December plus 4 is 2 January of the next year, 5 days with both ends. The request
        // crosses the year end, and the days must land on the year of its first day.
        d.to = from.addDays(4);
        d.daysText = QString::number(app::leaveDayCount(d.from, d.to));
        QCOMPARE(d.daysText, QStringLiteral("5"));
        // No sheet is open in this case, so null is passed for it.
        QVERIFY(waitTask(screen->_submit(d, nullptr)));
        QTRY_VERIFY(!screen->loading());
        // Read after filing and before approving, so the difference checked below is that of the
        // approval alone.
        const double before
            = app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days");
        Json filed;
        // The id is not known here, so the request is found by employee and first day.
        for (const Json& r : screen->requests())
            if (app::rowText(r, "employee_id") == employee
                && app::rowText(r, "from_date") == from.toString(Qt::ISODate))
                filed = r;
        QVERIFY(!filed.is_null());
        QCOMPARE(app::leaveStatusOf(filed), QStringLiteral("pending"));

        // The row in "filed" is a copy from before the decision and keeps saying pending; the
        // second approval further down depends on that.
        QVERIFY(waitTask(screen->_decide(filed, QStringLiteral("approved"))));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days"),
            before + 5);
        QCOMPARE(app::rowText(*leaveScreensRow("leave_requests", app::rowText(filed, "id")), "status"),
            QStringLiteral("approved"));
        QVERIFY(
            !app::rowText(*leaveScreensRow("leave_requests", app::rowText(filed, "id")), "decided_at").isEmpty());

        // Approving the same loaded row again finds it no longer pending and writes nothing.
        QVERIFY(!waitTask(screen->_decide(filed, QStringLiteral("approved"))));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days"),
            before + 5);

        // Taken afresh from the table because cancelling returns days only for a request that was
        // approved. It is copied since the decision that follows changes the row itself.
        Json approved = *leaveScreensRow("leave_requests", app::rowText(filed, "id"));
        QVERIFY(waitTask(screen->_decide(approved, QStringLiteral("cancelled"))));
        QTRY_VERIFY(!screen->loading());
        // The 5 days are taken off again, so before + 5 goes back to before.
        QCOMPARE(app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days"),
            before);
    }

    // Two managers, each with the list as loaded, approve two requests of one employee,
    // type and year: the second finds the days taken moved, writes nothing and reloads;
    // approved again from the fresh list, both requests count once each.
    void twoDecisionsOnOneBalanceCountOnce_data()
    {
        QTest::addColumn<int>("firstDays");
        QTest::addColumn<int>("secondDays");
        // The total goes to before + 2 and then to before + 5. Had the second approval been
        // written from the stale figure, it would end at before + 3 and the first two days would
        // be lost.
        QTest::newRow("two and three days") << 2 << 3;
        QTest::newRow("one and one day") << 1 << 1;
    }
    void twoDecisionsOnOneBalanceCountOnce()
    {
        QFETCH(int, firstDays);
        QFETCH(int, secondDays);
        const QString employee = QString::fromStdString(app::demoStaffId(2));
        const int year = platform::clock().nowLocal().date().year();
        // The case is about two writes to one existing row, so the row must be there. The later
        // lookups dereference the result without asking again.
        QVERIFY(leaveScreensEntitlement(employee, year, QStringLiteral("Annual")));
        QWidget deskA, deskB;
        deskA.resize(900, 800);
        deskB.resize(900, 800);
        auto* a = new app::LeaveScreen(&deskA);
        auto* b = new app::LeaveScreen(&deskB);
        QTRY_VERIFY(!a->loading() && !b->loading());
        QStringList filed;
        QDate from(year, 12, 1);
        for (int days : { firstDays, secondDays }) {
            app::LeaveDraft d;
            d.employeeId = employee;
            d.leaveType = QStringLiteral("Annual");
            d.from = from;
            // The first day counts, so 3 days end 2 days after the start.
            d.to = from.addDays(days - 1);
            d.daysText = QString::number(days);
            QVERIFY(waitTask(a->_submit(d, nullptr)));
            filed << from.toString(Qt::ISODate);
            // The second request starts ten days on, 11 December after 1 December. The ranges do
            // not overlap, and the first day alone tells the two apart in requestOn.
            from = from.addDays(10);
        }
        QTRY_VERIFY(!a->loading());
        // The second screen loaded before the requests were filed. It must load again now, before
        // the first approval, so that it holds both requests and the old days taken.
        waitTask(b->_load());
        // Searches the list a given screen holds, not the table, so each decision is made on what
        // that manager sees. It gives a null Json if the day is not found.
        auto requestOn = [&](app::LeaveScreen* s, const QString& day) {
            for (const Json& r : s->requests())
                if (app::rowText(r, "employee_id") == employee && app::rowText(r, "from_date") == day)
                    return r;
            return Json();
        };
        const double before
            = app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days");
        QVERIFY(waitTask(a->_decide(requestOn(a, filed[0]), QStringLiteral("approved"))));
        // The second manager still holds the days taken as they were before.
        QVERIFY(!waitTask(b->_decide(requestOn(b, filed[1]), QStringLiteral("approved"))));
        // Only the first approval has counted so far.
        QCOMPARE(app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days"),
            before + firstDays);
        // The refused approval must leave the request pending, or its days would never be booked.
        QCOMPARE(app::rowText(*leaveScreensRow("leave_requests", app::rowText(requestOn(b, filed[1]), "id")), "status"),
            QStringLiteral("pending"));
        // The message is looked up on the second screen, where the refused decision was made.
        auto* told = platform::ui::SnackBar::current(b);
        QVERIFY(told);
        QCOMPARE(told->text(),
            QStringLiteral("This employee's leave balance changed meanwhile; the list is refreshed"));
        // The retry needs the refreshed balance; started earlier it could still carry the old days
        // taken and be refused again.
        QTRY_VERIFY(!b->loading());
        QVERIFY(waitTask(b->_decide(requestOn(b, filed[1]), QStringLiteral("approved"))));
        QCOMPARE(app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days"),
            before + firstDays + secondDays);
    }

    // Approving a request of an employee without a row for the year creates one.
    void approvalWithoutRowCreatesOne()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::LeaveScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const QString employee = QString::fromStdString(app::demoStaffId(20));
        // Next year is used so that no entitlement row exists yet for this employee and type.
        const int year = platform::clock().nowLocal().date().year() + 1;
        app::LeaveDraft d;
        d.employeeId = employee;
        d.leaveType = QStringLiteral("Casual");
        d.from = QDate(year, 2, 1);
        d.to = QDate(year, 2, 2);
        d.daysText = QStringLiteral("2");
        QVERIFY(waitTask(screen->_submit(d, nullptr)));
        QTRY_VERIFY(!screen->loading());
        // Filing alone creates no entitlement row; that is left to the approval.
        QVERIFY(!leaveScreensEntitlement(employee, year, QStringLiteral("Casual")));
        Json filed;
        for (const Json& r : screen->requests())
            if (app::rowText(r, "employee_id") == employee
                && app::rowText(r, "leave_type") == QLatin1String("Casual"))
                filed = r;
        QVERIFY(waitTask(screen->_decide(filed, QStringLiteral("approved"))));
        QTRY_VERIFY(!screen->loading());
        const std::optional<Json> made = leaveScreensEntitlement(employee, year, QStringLiteral("Casual"));
        QVERIFY(made);
        QCOMPARE(app::rowNumber(*made, "taken_days"), 2.0);
        // The row made on approval grants nothing by itself: 0 entitled and 2 taken leave -2, a
        // debt that shows until someone enters the entitlement.
        QCOMPARE(app::rowNumber(*made, "entitled_days"), 0.0);
        // Reads the list held by the screen, so this also shows that the reload brought in the new
        // row.
        QCOMPARE(app::leaveRemaining(screen->entitlements(), employee, year, QStringLiteral("Casual")), -2.0);
    }

    void typedDaysAreRefusedAndTheSheetKeepsIt()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::LeaveScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const std::size_t before = app::DemoStore::tables().rows("leave_requests").size();
        // The open sheet is handed to _submit, so that a refusal can be shown there.
        platform::ui::BottomSheet* sheet = screen->_newRequest();
        app::LeaveDraft d;
        d.employeeId = QString::fromStdString(app::demoStaffId(2));
        d.from = QDate(2026, 3, 3);
        d.to = QDate(2026, 3, 5);
        d.daysText = QStringLiteral("1,5");
        QVERIFY(!waitTask(screen->_submit(d, sheet)));
        // The row count is unchanged: the decimal comma is refused before anything is stored.
        QCOMPARE(app::DemoStore::tables().rows("leave_requests").size(), before);
        // The message sits on the sheet itself, which is still open with what was typed.
        QVERIFY(platform::ui::SnackBar::current(sheet));
    }

    void entitlementsSaveAllTypesAndKeepTaken()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::LeaveScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const QString employee = QString::fromStdString(app::demoStaffId(5));
        const int year = platform::clock().nowLocal().date().year();
        const double taken
            = app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "taken_days");
        // The employee must already have days taken; with 0 the later check that saving keeps them
        // would prove nothing.
        QVERIFY(taken >= 18);
        // A field that is not a plain number writes nothing.
        QVERIFY(!waitTask(screen->_saveEntitlements(
            employee, year, { QStringLiteral("25"), QStringLiteral("abc"), {}, {}, {}, {} }, nullptr)));
        QCOMPARE(
            app::rowNumber(*leaveScreensEntitlement(employee, year, QStringLiteral("Annual")), "entitled_days"),
            21.0);
        // One text for each leave type, with Annual first. Half days such as 22.5 are allowed.
        QVERIFY(waitTask(screen->_saveEntitlements(employee, year,
            { QStringLiteral("22.5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("0") },
            nullptr)));
        QTRY_VERIFY(!screen->loading());
        const Json annual = *leaveScreensEntitlement(employee, year, QStringLiteral("Annual"));
        QCOMPARE(app::rowNumber(annual, "entitled_days"), 22.5);
        // Saving changes the days granted and leaves the days taken alone, since those belong to
        // the approvals.
        QCOMPARE(app::rowNumber(annual, "taken_days"), taken);
        // A row is expected for each type, also for those saved as 0.
        for (const QString& t : app::kLeaveTypes())
            QVERIFY2(leaveScreensEntitlement(employee, year, t), qPrintable(t));
    }

    void balancesFollowServiceAndApprovedDays()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::LeaveBalanceScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->rows().size()), app::kDemoStaff);
        QHash<QString, Json> byId;
        for (const Json& r : screen->rows())
            byId.insert(app::rowText(r, "id"), r);
        // The first employee has the long service that earns 30 days, the second does not.
        QCOMPARE(app::rowNumber(byId.value(QString::fromStdString(app::demoStaffId(1))), "entitlement"), 30.0);
        QCOMPARE(app::rowNumber(byId.value(QString::fromStdString(app::demoStaffId(2))), "entitlement"), 21.0);
        // 14 + 9 approved days of 21: two over.
        QCOMPARE(app::rowNumber(byId.value(QString::fromStdString(app::demoStaffId(12))), "balance"), -2.0);
        // A lower bound is enough, so the demo data may gain more employees with little leave
        // left.
        QVERIFY(app::leaveLowBalanceCount(screen->rows()) >= 2);
        screen->setSearch(QStringLiteral("zzz-nobody"));
        QVERIFY(screen->shownRows().empty());
        // Three sample points, one for each colour: few days left is danger, some is warning,
        // plenty is success. The exact limits between 3, 5 and 8 are not fixed here.
        QCOMPARE(app::leaveBalanceColor(5), app::colmera::warning);
        QCOMPARE(app::leaveBalanceColor(3), app::colmera::danger);
        QCOMPARE(app::leaveBalanceColor(8), app::colmera::success);
    }
};

QUILLORA_TEST(TestLeaveScreens)
#include "test_leave_screens.moc"
