/*
 * Checks the personal HR screen against the demo backend, from its formatting helpers up to a
 * leave request that is really stored. Demo mode is entered before each test and left after it.
 * The signed-in person comes from app::casesAccountSource(), shared state which the screen tests
 * fill before they build the screen. After that they wait for loading() to turn false before
 * reading any result.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/my_hr_screen.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

void myHrSignInAs(const QString& email)
{
    // The lambda holds its own copy of the e-mail, since the source outlives this call and is read
    // later by the screen.
    app::casesAccountSource() = [email] {
        return app::CasesAccount { QStringLiteral("u1"), QStringLiteral("U"), email };
    };
}

} // namespace

// Qt Test runs init and cleanup around every data row as well, so the three notLinked rows each
// get a fresh demo session.
class TestMyHrScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // The source is global, so it is emptied here; otherwise the next test would still be
        // signed in as this one's account.
        app::casesAccountSource() = {};
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void valueRules()
    {
        QCOMPARE(app::myHrBalance(10), QStringLiteral("10"));
        QCOMPARE(app::myHrBalance(10.5), QStringLiteral("10.5"));
        // Month 13 has no name, so only the year is left. The next check gives the month as text,
        // "2", which still reads as February.
        QCOMPARE(app::myHrPeriod(Json { { "pay_mnth", 13 }, { "pay_yr", 2025 } }), QStringLiteral("2025"));
        QCOMPARE(app::myHrPeriod(Json { { "pay_mnth", "2" }, { "pay_yr", 2026 } }),
            QStringLiteral("February 2026"));
        QCOMPARE(app::myHrTime(Json(nullptr)), QStringLiteral("—"));
        QCOMPARE(app::myHrTime(Json("not a time")), QStringLiteral("—"));
        // A leave that starts and ends on the same day shows its date once, not as a range.
        QCOMPARE(app::myHrRequestLine(Json {
                     { "leave_type", "Sick" }, { "from_date", "2026-03-03" }, { "to_date", "2026-03-03" } }),
            QStringLiteral("Sick · 2026-03-03"));
        QCOMPARE(app::myHrStatus(Json { { "status", nullptr } }), QStringLiteral("pending"));
        QCOMPARE(app::myHrMoney(12500, false), QStringLiteral("EGP 12,500"));
    }

    // A login whose e-mail matches nobody (letter case counts) shows the not-linked page.
    void notLinked_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("no e-mail") << QString();
        QTest::newRow("nobody") << QStringLiteral("nobody@demo.quillora.app");
        QTest::newRow("other case") << QStringLiteral("STAFF1@demo.quillora.app");
    }
    void notLinked()
    {
        QFETCH(QString, email);
        myHrSignInAs(email);
        QWidget window;
        auto* screen = new app::MyHrScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!screen->employee());
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("notLinked")));
    }

    // A linked employee sees the latest payslip and their balance; a leave request goes in as pending.
    void linkedEmployeeAndLeaveRequest()
    {
        myHrSignInAs(QStringLiteral("staff1@demo.quillora.app"));
        QWidget window;
        window.resize(900, 900);
        auto* screen = new app::MyHrScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(screen->employee());
        // The e-mail must lead to this exact demo employee, not just to some employee.
        QCOMPARE(app::rowText(*screen->employee(), "id"), QString::fromStdString(app::demoStaffId(1)));
        QVERIFY(screen->payslip());
        // The latest month of the archive: last month of the pinned date.
        const QDate last = QDate(2026, 2, 1);
        QCOMPARE(int(app::rowNumber(*screen->payslip(), "pay_mnth")), last.month());
        QVERIFY(screen->balance());
        // ISO dates sort as text in date order, so comparing strings is enough here.
        for (const Json& s : screen->shifts())
            QVERIFY(app::rowText(s, "date") >= QStringLiteral("2026-03-10"));
        for (const Json& a : screen->attendance())
            QVERIFY(app::rowText(a, "date") >= QStringLiteral("2026-03-01"));

        app::LeaveDraft d;
        d.employeeId = app::rowText(*screen->employee(), "id");
        d.leaveType = QStringLiteral("Casual");
        d.from = QDate(2026, 3, 15);
        d.to = QDate(2026, 3, 16);
        // 15 and 16 March both count, which makes 2 days.
        d.daysText = QStringLiteral("2");
        QVERIFY(waitTask(screen->_submitLeave(d, nullptr)));
        // The list is read only once the screen is no longer loading, and the new request is
        // expected at its front.
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!screen->leaves().empty());
        QCOMPARE(app::rowText(screen->leaves().front(), "leave_type"), QStringLiteral("Casual"));
        QCOMPARE(app::myHrStatus(screen->leaves().front()), QStringLiteral("pending"));
    }
};

QUILLORA_TEST(TestMyHrScreen)
#include "test_my_hr_screen.moc"
