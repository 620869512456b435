/*
 * Drives the employee, attendance, profile and dashboard screens against the demo store and checks
 * what they show and what they write. A test builds its screen inside a local window, waits until
 * loading() turns false, then calls the screen's own methods directly instead of simulating typing
 * in a form. Results are read back from the demo tables, the screen's getters and the snack bar
 * text. The selected branch, the applyAtOnce rule and the file pickers are shared across tests, so
 * init() and cleanup() bracket each test to enter the demo and put that state back.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/employees_dashboard_screen.h"
#include "app/screens/hr/attendance_screen.h"
#include "app/screens/hr/employee_full_profile_screen.h"
#include "app/screens/hr/employees_screen.h"
#include "app/screens/hr/hr_screen.h"
#include "app/services/edit_approval.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using app::Json;

namespace {

// Counts rows of a demo table by scanning all of them. With no column every row counts; otherwise
// a row counts when its text in that column equals value exactly. Tests compare counts from before
// and after an action, so they need not know how many rows the demo data starts with.
int peopleRows(std::string_view table, std::string_view column = {}, const QString& value = {})
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows(table))
        n += column.empty() || app::rowText(r, column) == value ? 1 : 0;
    return n;
}

// Builds a real 8 by 8 PNG in memory, so upload tests have bytes that decode as an image without
// needing a file on disk.
QByteArray peoplePng()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into bytes, which is why bytes can be returned after save()
    // without copying anything out.
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Returns the text of the current snack bar for the widget, or an empty string when there is none,
// so a missing message fails the comparison instead of dereferencing null.
QString peopleSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

} // namespace

class TestPeopleScreens : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so the three
    // branch rows of the clock-in test each enter the demo anew.
    void init()
    {
        // The backend has to be in place before enterDemo() runs, and waitTask() holds the test
        // until that task is done.
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Qt Test also runs this after a failed test. A failing QVERIFY or QCOMPARE returns from the
    // test at once, so anything restored at the end of a test body would be skipped; that is why
    // the resets live here.
    void cleanup()
    {
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        // Tests replace this rule with fixed answers. Putting back the settings-access check keeps
        // a forced owner or manager from leaking into the next test.
        app::EmployeeFullProfileScreen::applyAtOnce()
            = [] { return app::AppState::instance().canAccessSettings(); };
        // Drops the fake pickers, so queued answers from one test cannot serve an upload in
        // another.
        platform::pickers::setPickers(nullptr);
        // Leaving is attempted only while the demo is still on, and it is awaited before the
        // backend is taken away below.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void hubShowsOnShiftAndGaps()
    {
        // The window lives on the stack and owns the screen as its child, so the screen is
        // destroyed when the test returns, even on an early failure.
        QWidget window;
        window.resize(1000, 800);
        auto* hub = new app::HrScreen(&window);
        window.show();
        // Loading finishes through the event loop. QTRY_VERIFY keeps processing events until the
        // condition holds or its timeout passes; a plain QVERIFY here would check too early.
        QTRY_VERIFY(!hub->loading());
        const app::HrFigures& f = hub->figures();
        // These exact figures are tied to the seeded demo data, so a change to that data has to be
        // matched here. The on-shift count and payroll are only bounded, not fixed.
        QCOMPARE(f.headcount, app::kDemoStaff);
        QVERIFY(f.onShiftNow > 0 && f.onShiftNow <= app::kDemoStaff);
        QCOMPARE(int(f.gaps.size()), 2);
        QCOMPARE(f.contractsExpiring, 2);
        QCOMPARE(f.advancesPending, 2);
        QVERIFY(f.payroll > 0);
        // Checks the drawn rows as well as the computed figure: two gaps must give two gapRow
        // widgets.
        QCOMPARE(hub->findChildren<QWidget*>(QStringLiteral("gapRow")).size(), 2);
        QCOMPARE(f.branches.size(), 3);
    }

    void listSearchAndAdd()
    {
        QWidget window;
        window.resize(900, 800);
        auto* list = new app::EmployeesScreen(&window);
        window.show();
        QTRY_VERIFY(!list->loading());
        QCOMPARE(int(list->employees().size()), app::kDemoStaff);
        const QString first = app::rowText(list->employees().front(), "name");
        // The first three letters of a real name, in upper case, must still find someone, which
        // shows that the search ignores case.
        list->setSearch(first.left(3).toUpper());
        QVERIFY(!list->_filtered().empty());
        list->setSearch(QStringLiteral("nobody at all"));
        QVERIFY(list->_filtered().empty());
        // A salary with a thousands separator is refused and nothing is written.
        QVERIFY(!testsupport::waitTask(
            list->_add(QStringLiteral("x y"), {}, {}, QStringLiteral("1,500"), std::nullopt, {})));
        // Untidy input on purpose: outer spaces, doubled inner spaces and lower case. The stored
        // name is expected as "Nour El Din", trimmed, with single spaces and each word
        // capitalised.
        QVERIFY(testsupport::waitTask(list->_add(QStringLiteral("  nour   el  din "),
            QStringLiteral(" Cashier "), QStringLiteral("01001112223"), QStringLiteral("5000"),
            QString::fromLatin1(app::demoOutletId(0)), {})));
        QCOMPARE(peopleRows("employees", "name", QStringLiteral("Nour El Din")), 1);
        QTRY_VERIFY(!list->loading());
        // One more than the seeded staff, which also confirms that the refused entry above added
        // nobody.
        QCOMPARE(int(list->employees().size()), app::kDemoStaff + 1);
    }

    void clockInAndOut()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::AttendanceScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!screen->history().empty());
        const QString who = QString::fromStdString(app::demoStaffId(7));
        screen->selectEmployee(who);
        // Taken after the person is chosen and before the punch, because the demo data may already
        // hold attendance rows for them.
        const int before = peopleRows("attendance", "employee_id", who);
        // The punch is written with the selected branch.
        app::AppState::instance().selectBranch(
            QString::fromLatin1(app::demoOutletId(0)), QStringLiteral("Downtown"));
        testsupport::waitTask(screen->_clockIn());
        QCOMPARE(peopleRows("attendance", "employee_id", who), before + 1);
        QCOMPARE(peopleSnack(screen), QStringLiteral("Clocked in ✓"));
        // Starts as null so that the loop keeps only the first match; later, older punches of the
        // same person do not overwrite it.
        Json open;
        for (const Json& r : screen->today())
            if (app::rowText(r, "employee_id") == who && open.is_null())
                open = r; // the newest punch of the person comes first
        QVERIFY(app::attendanceStillIn(open));
        QCOMPARE(app::rowText(open, "branch_id"), QString::fromLatin1(app::demoOutletId(0)));
        // Clocking out at once (within 90 s) leaves the person on shift.
        testsupport::waitTask(screen->_clockOut(app::rowText(open, "id")));
        // The list is read again and matched by id, because open still holds the row as it was
        // before the clock-out.
        for (const Json& r : screen->today())
            if (app::rowText(r, "id") == app::rowText(open, "id"))
                QVERIFY2(app::attendanceStillIn(r), r.dump().c_str());
        QVERIFY(!screen->findChildren<QPushButton*>(QStringLiteral("clockOut")).isEmpty());
    }

    // A clock-in is recorded as the manager makes it, whatever location circle the
    // branch has stored: a desktop has no position to check it against.
    void clockInIsRecordedWhateverTheBranch_data()
    {
        QTest::addColumn<int>("outlet"); // -1: no branch selected
        QTest::newRow("Downtown, with its circle") << 0;
        QTest::newRow("another branch") << 1;
        QTest::newRow("all branches") << -1;
    }
    void clockInIsRecordedWhateverTheBranch()
    {
        QFETCH(int, outlet);
        // Turns the row's number into an optional branch: 0 and 1 become the ids of those demo
        // outlets, while -1 becomes no value, meaning all branches.
        const std::optional<QString> branch
            = outlet < 0 ? std::nullopt : std::optional<QString>(QString::fromLatin1(app::demoOutletId(outlet)));
        // Confirms that the first outlet really has a stored circle; without one, that row would
        // pass without testing what its name says.
        if (outlet == 0)
            QVERIFY(peopleRows("outlets_coords", "branch_id", *branch) > 0);
        app::AppState::instance().selectBranch(branch, QStringLiteral("Chosen"));
        QWidget window;
        auto* screen = new app::AttendanceScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const QString who = QString::fromStdString(app::demoStaffId(4));
        screen->selectEmployee(who);
        const int before = peopleRows("attendance", "employee_id", who);
        // Remembers every attendance id from before the punch. The new row is then the one whose
        // id is not in the set, so the check does not depend on the order of the table.
        QSet<QString> known;
        for (const Json& r : app::DemoStore::tables().rows("attendance"))
            known.insert(app::rowText(r, "id"));
        testsupport::waitTask(screen->_clockIn());
        QCOMPARE(peopleRows("attendance", "employee_id", who), before + 1);
        QCOMPARE(peopleSnack(screen), QStringLiteral("Clocked in ✓"));
        Json newest;
        for (const Json& r : app::DemoStore::tables().rows("attendance"))
            if (!known.contains(app::rowText(r, "id")))
                newest = r;
        QCOMPARE(app::rowText(newest, "employee_id"), who);
        // With no branch selected the expected text is empty, so the punch must not be given a
        // branch of its own.
        QCOMPARE(app::rowText(newest, "branch_id"), branch.value_or(QString()));
        QCOMPARE(app::rowText(newest, "status"), QStringLiteral("present"));
    }

    void profileEditDirectAndQueued()
    {
        // Walks one employee through three saves: nothing changed, a change applied directly, and
        // a change that waits for approval. The steps build on each other, since typed is carried
        // from one save to the next.
        const QString id = QString::fromStdString(app::demoStaffId(2));
        const QString name = QString::fromStdString(app::demoStaffName(2));
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::EmployeeFullProfileScreen(id, name, &window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(app::privateVisible(screen->record()));
        QVERIFY(!screen->allowances().empty());

        // Saved untouched: no changes.
        QMap<QString, QString> typed;
        // Fills the map as an untouched form would, with each field's key and its initial value,
        // so the first save has nothing to differ from the record.
        for (const app::EditField& f : app::profileEditFields(screen->record(), name))
            typed.insert(f.key, f.initial);
        testsupport::waitTask(screen->_submitEdit(typed, {}));
        QCOMPARE(peopleSnack(screen), QStringLiteral("No changes"));

        // As owner: applied at once.
        app::EmployeeFullProfileScreen::applyAtOnce() = [] { return true; };
        typed["department"] = QStringLiteral("Pastry");
        testsupport::waitTask(screen->_submitEdit(typed, {}));
        QCOMPARE(peopleSnack(screen), QStringLiteral("Saved"));
        // The save is followed by a reload, and the record must be read only after that, or the
        // old department could still be seen.
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(app::rowText(screen->record(), "department"), QStringLiteral("Pastry"));

        // As a manager: filed for approval, the record unchanged until approved.
        app::EmployeeFullProfileScreen::applyAtOnce() = [] { return false; };
        const int pendingBefore = peopleRows("pending_edits");
        // The department in typed now equals the saved "Pastry", so the role is the only value
        // that differs from the record in this save.
        typed["role"] = QStringLiteral("Deputy Floor Lead");
        testsupport::waitTask(screen->_submitEdit(typed, {}));
        QVERIFY2(peopleSnack(screen).startsWith(QStringLiteral("Sent for owner/GM approval")),
            qPrintable(peopleSnack(screen)));
        QCOMPARE(peopleRows("pending_edits"), pendingBefore + 1);
        QVERIFY(app::rowText(screen->record(), "role") != QStringLiteral("Deputy Floor Lead"));
        Json pending;
        // Finds the filed edit by its target and by the new role inside its changes, since the
        // demo data may hold other pending edits.
        for (const Json& p : app::DemoStore::tables().rows("pending_edits"))
            if (app::rowText(p, "target_id") == id && app::rowText(p, "target_table") == QStringLiteral("employees")
                && app::rowText(app::rowField(app::rowField(p, "changes"), "role"), "new")
                    == QStringLiteral("Deputy Floor Lead"))
                pending = p;
        QVERIFY(pending.is_object());
        testsupport::waitTask(app::EditApproval::approve(pending));
        // Looks in the table rather than at the screen, which is not reloaded here. Exactly one
        // row shows that the approval reached this employee's record and no other.
        QCOMPARE(peopleRows("employees", "role", QStringLiteral("Deputy Floor Lead")), 1);
    }

    void profileWritesPhotoDocumentBankAllowance()
    {
        const QString id = QString::fromStdString(app::demoStaffId(3));
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::EmployeeFullProfileScreen(id, QStringLiteral("Staff 3"), &window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // The test keeps its own pointer to the fake after handing it over, so it can queue one
        // picked file before each upload.
        auto pickers = std::make_shared<platform::pickers::FakePickers>();
        platform::pickers::setPickers(pickers);

        // A picked file that is no image is refused; a PNG is stored as a PNG.
        pickers->answers << platform::pickers::PickedFile { QStringLiteral("x.jpg"),
            QByteArray("not an image") };
        testsupport::waitTask(screen->_uploadDocument(QStringLiteral("Birth Certificate")));
        QVERIFY(peopleSnack(screen).startsWith(QStringLiteral("Could not save: ")));
        // The picked name carries folder parts, a space and a .jpg ending, while the bytes are a
        // PNG. The checks below expect a stored name built from the employee's id and the document
        // type, with the ending taken from the content.
        pickers->answers << platform::pickers::PickedFile { QStringLiteral("../../evil name.jpg"),
            peoplePng() };
        testsupport::waitTask(screen->_uploadDocument(QStringLiteral("Birth Certificate")));
        QTRY_VERIFY(!screen->loading());
        int birth = 0;
        for (const Json& d : screen->documents())
            if (app::rowText(d, "doc_name") == QStringLiteral("Birth Certificate")) {
                ++birth;
                QVERIFY2(app::rowText(d, "doc_path")
                             .startsWith(QStringLiteral("doc_") + app::rowText(screen->record(), "ihalvern_id")
                                 + QStringLiteral("_Birth_Certificate_")),
                    qPrintable(app::rowText(d, "doc_path")));
                QVERIFY(app::rowText(d, "doc_path").endsWith(QStringLiteral(".png")));
            }
        QCOMPARE(birth, 1);
        // A replaced type keeps one row.
        pickers->answers << platform::pickers::PickedFile { QStringLiteral("b.png"), peoplePng() };
        testsupport::waitTask(screen->_uploadDocument(QStringLiteral("Birth Certificate")));
        QTRY_VERIFY(!screen->loading());
        birth = 0;
        for (const Json& d : screen->documents())
            birth += app::rowText(d, "doc_name") == QStringLiteral("Birth Certificate") ? 1 : 0;
        QCOMPARE(birth, 1);

        pickers->answers << platform::pickers::PickedFile { QStringLiteral("me.png"), peoplePng() };
        testsupport::waitTask(screen->_uploadPhoto());
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!screen->photoLink().isEmpty());

        // The first account of an employee without one is primary, the second is not.
        const int banks = int(screen->banks().size());
        // The account number is typed with spaces around it and is looked up below without them,
        // so saving must trim it.
        testsupport::waitTask(screen->_saveBank(QStringLiteral("QNB"), QStringLiteral(" 123456789 "), {}));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->banks().size()), banks + 1);
        int added = 0;
        for (const Json& b : screen->banks())
            if (app::rowText(b, "account_number") == QStringLiteral("123456789")) {
                ++added;
                // The expected flag follows from the count taken before saving: with 0 accounts
                // the new one must be primary, with 1 or more it must not.
                QCOMPARE(app::rowFlag(b, "is_primary"), banks == 0);
            }
        QCOMPARE(added, 1);

        // An allowance of a type already held changes the amount; "1,250" is refused, in
        // the sheet under the amount field.
        testsupport::waitTask(
            screen->_saveAllowance(QStringLiteral("Transportation"), QStringLiteral("1,250"), {}));
        QVERIFY(peopleSnack(screen).contains(QStringLiteral("plain number")));
        {
            // Opens the real sheet, because the message under the field cannot be seen by calling
            // _saveAllowance() directly.
            platform::ui::BottomSheet* sheet = screen->_addAllowance();
            auto* amount = sheet->findChild<app::NumberField*>();
            QVERIFY(amount);
            const int held = int(screen->allowances().size());
            // Both inputs must keep the sheet's text as typed, show their own reason and leave the
            // number of allowances alone. The click is checked without waiting, so the refusal has
            // to happen at once.
            for (const auto& [typed, reason] :
                { std::pair { "1,250", "Use a point for decimals and no thousands separators" },
                    std::pair { "-900", "Negative numbers are not allowed here" } }) {
                amount->setText(QString::fromLatin1(typed));
                sheet->findChild<QPushButton*>(QStringLiteral("saveAllowance"))->click();
                QCOMPARE(amount->error(), QString::fromLatin1(reason));
                QCOMPARE(amount->text(), QString::fromLatin1(typed));
                QCOMPARE(int(screen->allowances().size()), held);
            }
            sheet->close();
        }
        const int allowances = int(screen->allowances().size());
        testsupport::waitTask(
            screen->_saveAllowance(QStringLiteral("Transportation"), QStringLiteral("900"), {}));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->allowances().size()), allowances);
        // Starts at 0, so if no Transportation row is found the comparison with 900 fails.
        double transport = 0;
        for (const Json& a : screen->allowances())
            if (app::rowText(a, "allowance_type") == QStringLiteral("Transportation"))
                transport = app::rowNumber(a, "amount");
        QCOMPARE(transport, 900.0);
    }

    void dashboardIssuesAndRetry()
    {
        QWidget window;
        window.resize(900, 800);
        auto* dash = new app::EmployeesDashboardScreen(&window);
        window.show();
        QTRY_VERIFY(!dash->loading());
        QCOMPARE(dash->employees().size(), app::kDemoStaff);
        QCOMPARE(app::empWithIssues(dash->employees()).size(), 2);
        dash->setTab(1);
        // Counted straight after the tab change with no wait, so setTab() must build the cards
        // before it returns.
        QCOMPARE(dash->findChildren<QWidget*>(QStringLiteral("issueCard")).size(), 2);
        dash->setTab(2);
        // Sorting twice by the same column reverses the direction, so the second call should leave
        // roles descending. Only the first and last entries are compared, which allows equal
        // roles.
        dash->_sort(QStringLiteral("role"));
        dash->_sort(QStringLiteral("role"));
        const QList<app::EmpModel> sorted = dash->_f();
        QVERIFY(sorted.front().role >= sorted.back().role);
    }
};

// Registers the class with the test runner. The moc file is included below because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same translation unit.
QUILLORA_TEST(TestPeopleScreens)
#include "test_people_screens.moc"
