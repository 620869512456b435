/*
 * Tests how separation requests are filed, decided and sorted into tabs, with the screen working
 * on the demo store. A request is filed through the screen, the loaded row is handed to the status
 * update, and the outcome is read back from the store rather than from that row. Who decides comes
 * from a replaceable global source, which init sets to a manager and cleanup clears. Approval
 * touches two tables, so the tests check both the request and the employee.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/data/ref_data.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/separations_screen.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// Finds a stored row by id, or returns null. The result points into the table, so callers look the
// row up again after each decision instead of keeping the pointer.
const Json* separationsRow(std::string_view table, const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// Gives the text of the snack bar now showing for the widget, or an empty string when there is
// none, so a missing message fails a text check instead of crashing.
QString separationsSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

// Files a pending request for the employee through the screen and returns the loaded row.
Json separationsFile(app::SeparationScreen* screen, const QString& employeeId, std::optional<QDate> lastDay)
{
    // The notes carry blanks at both ends so that the caller can check they are trimmed before
    // storing.
    app::SeparationDraft d;
    d.employeeId = employeeId;
    d.reason = QStringLiteral("Resignation");
    d.lastWorkingDay = lastDay;
    d.notes = QStringLiteral("  handing over  ");
    if (!waitTask(screen->_submit(d, nullptr)))
        return nullptr;
    // Matches on status too, since the employee may have older requests that were already decided.
    // A null result means the filing failed or its row was not loaded.
    for (const Json& r : screen->rows())
        if (app::rowText(r, "employee_id") == employeeId && app::rowText(r, "status") == QLatin1String("pending"))
            return r;
    return nullptr;
}

// The parameters are taken by value because a coroutine keeps its own copies of them; references
// to the callers' temporary strings could dangle once it is suspended.
QCoro::Task<app::LeaveDecider> separationsDecider(QString role, QString employeeId)
{
    co_return app::LeaveDecider { role, employeeId };
}

} // namespace

class TestSeparationsScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        // The default decider is staff member 2, a different person from the leavers used below,
        // so the rule against deciding one's own request does not get in the way.
        app::leaveDeciderSource() = [] {
            return separationsDecider(QStringLiteral("manager"), QString::fromStdString(app::demoStaffId(2)));
        };
    }
    void cleanup()
    {
        // The source is global, so a decider set by one test would otherwise carry over into the
        // next.
        app::leaveDeciderSource() = {};
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Approval deactivates the leaver with the last working day, and the picker drops them.
    void approvalDeactivatesTheEmployee()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::SeparationScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const QString leaver = QString::fromStdString(app::demoStaffId(5));
        const QDate last(2026, 12, 31);
        const Json filed = separationsFile(screen, leaver, last);
        QVERIFY(!filed.is_null());
        QCOMPARE(app::rowText(*separationsRow("separation_requests", app::rowText(filed, "id")), "notes"),
            QStringLiteral("handing over"));

        QVERIFY(waitTask(screen->_updateStatus(filed, QStringLiteral("approved"))));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(app::rowText(*separationsRow("separation_requests", app::rowText(filed, "id")), "status"),
            QStringLiteral("approved"));
        // The employee row is read only after the approval, so it shows the values the decision
        // wrote: inactive, and the last working day as separation date.
        const Json* emp = separationsRow("employees", leaver);
        QCOMPARE(app::rowField(*emp, "is_active"), Json(false));
        QCOMPARE(app::rowText(*emp, "separation_date"), QStringLiteral("2026-12-31"));
        for (const Json& e : screen->employees())
            QVERIFY(app::rowText(e, "id") != leaver);

        // The same loaded row again: already decided, nothing changes.
        QVERIFY(!waitTask(screen->_updateStatus(filed, QStringLiteral("rejected"))));
        // The passed row still says pending, as it was loaded before the approval. The refusal
        // must therefore rest on the current state, and the stored status stays approved.
        QCOMPARE(app::rowText(*separationsRow("separation_requests", app::rowText(filed, "id")), "status"),
            QStringLiteral("approved"));
    }

    // When the employee cannot be updated the request stays pending, and the user is told.
    void failedEmployeeUpdateLeavesRequestPending()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::SeparationScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const QString leaver = QString::fromStdString(app::demoStaffId(6));
        const Json filed = separationsFile(screen, leaver, std::nullopt);
        QVERIFY(!filed.is_null());
        // The employee row is gone by the time of the decision.
        app::Rows& employees = app::DemoStore::tables().ensure("employees");
        // The row is removed after filing, so the request exists and the approval is the step that
        // finds no employee to update.
        std::erase_if(employees, [&](const Json& e) { return app::rowText(e, "id") == leaver; });

        QVERIFY(!waitTask(screen->_updateStatus(filed, QStringLiteral("approved"))));
        QCOMPARE(app::rowText(*separationsRow("separation_requests", app::rowText(filed, "id")), "status"),
            QStringLiteral("pending"));
        // The message must name the failure and also say that the request stays pending, so the
        // user knows it is still open.
        const QString said = separationsSnack(screen);
        QVERIFY2(said.startsWith(QStringLiteral("Could not update separation: ")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("stays pending")), qPrintable(said));
    }

    // A manager deciding their own request is refused; an owner may; other roles may not decide.
    void selfDecisionRefused_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("decided");
        // The two manager rows differ only in whose request it is, and the owner row shows that
        // the rule does not bind owners. For gm the request is someone else's, so the refusal
        // comes from the role alone.
        QTest::newRow("manager, own request") << QStringLiteral("manager") << true << false;
        QTest::newRow("manager, another's") << QStringLiteral("manager") << false << true;
        QTest::newRow("owner, own request") << QStringLiteral("owner") << true << true;
        QTest::newRow("gm may not decide") << QStringLiteral("gm") << false << false;
    }
    void selfDecisionRefused()
    {
        QFETCH(QString, role);
        QFETCH(bool, own);
        QFETCH(bool, decided);
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::SeparationScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // Staff member 3 decides in each row; the request is filed for the same person when own is
        // set, otherwise for staff member 4.
        const QString decider = QString::fromStdString(app::demoStaffId(3));
        const QString requester = own ? decider : QString::fromStdString(app::demoStaffId(4));
        // Captures by copy, because the source stays installed until cleanup, after this
        // function's locals are gone.
        app::leaveDeciderSource() = [role, decider] { return separationsDecider(role, decider); };
        const Json filed = separationsFile(screen, requester, std::nullopt);
        QVERIFY(!filed.is_null());
        // Rejecting needs no employee update, so the result depends only on who decides.
        QCOMPARE(waitTask(screen->_updateStatus(filed, QStringLiteral("rejected"))), decided);
        QCOMPARE(app::rowText(*separationsRow("separation_requests", app::rowText(filed, "id")), "status"),
            decided ? QStringLiteral("rejected") : QStringLiteral("pending"));
        // A refusal must also reach the user, not just return false.
        if (!decided)
            QVERIFY(separationsSnack(screen).startsWith(QStringLiteral("Could not update separation: ")));
    }

    // Tabs: Pending counts exact "pending"; a row without status is archived.
    void tabsSplitByStoredStatus()
    {
        app::Rows rows { Json { { "status", "pending" } }, Json { { "status", nullptr } },
            Json { { "status", "approved" } } };
        // Only the row that stores "pending" is counted here, although separationStatusOf reads
        // the null status as pending too. The null row lands in the archive with the approved one:
        // 1 pending, 2 archived.
        QCOMPARE(app::separationPending(rows).size(), std::size_t(1));
        QCOMPARE(app::separationArchived(rows).size(), std::size_t(2));
        QCOMPARE(app::separationStatusOf(rows[1]), QStringLiteral("pending"));
        QVERIFY(!app::separationRoleMayDecide(QStringLiteral("gm")));
    }
};

QUILLORA_TEST(TestSeparationsScreen)
#include "test_separations_screen.moc"
