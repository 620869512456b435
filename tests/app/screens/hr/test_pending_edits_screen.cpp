/*
 * Checks how pending edits are worded, who may decide on them and what a decision does to the demo
 * tables. The first tests call the screen's free functions with JSON alone and need no backend.
 * The others enter demo mode themselves, show a screen in a window, wait for it to load and then
 * compare its list with the stored rows. Role and language live in the shared AppState, so a test
 * that changes one puts it back.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/pending_edits_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "app/theme/palette.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// Looks through the whole window and not just below the screen, and returns the text of each snack
// bar that still exists there.
QStringList pendingEditsSnacks(QWidget* w)
{
    QStringList out;
    for (auto* s : w->window()->findChildren<platform::ui::SnackBar*>())
        out << s->text();
    return out;
}

// Counts the existing buttons with this name and does not ask whether they are shown. Cards that
// were replaced are deleted first, so their buttons don't add to the count.
int pendingEditsVisibleButtons(QWidget* screen, const char* name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(screen->findChildren<QPushButton*>(QString::fromLatin1(name)).size());
}

// Gives a pointer into the table itself, so a caller can change the stored edit, or null if no
// edit has the id. Use it at once: the table must not change size while it is held.
Json* pendingEditsStored(const Json& id)
{
    for (Json& e : app::DemoStore::tables().ensure("pending_edits"))
        if (e["id"] == id)
            return &e;
    return nullptr;
}

} // namespace

class TestPendingEditsScreen : public QObject {
    Q_OBJECT
private slots:
    // Some tests here never enter the demo, hence the check before leaving it.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Each row gives a table, a column, a change and the line expected for it. The same column
    // name may read differently depending on the table and the language.
    void changeLines_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("line");
        const QString e = QStringLiteral("employees");
        const QString b = QStringLiteral("branches");
        QTest::newRow("both values") << e << "phone" << R"({"old":"0100","new":"0122"})" << false
                                     << "phone  0100  →  0122";
        // A JSON null is shown as a dash, and a whole number without decimals.
        QTest::newRow("from null") << e << "phone" << R"({"old":null,"new":9500})" << false
                                   << "phone  —  →  9500";
        // Empty text gets the same dash as null, so the line never ends in a bare arrow.
        QTest::newRow("to empty text") << e << "phone" << R"({"old":"Zamalek","new":""})" << false
                                       << "phone  Zamalek  →  —";
        // A change with neither side is still worded, with both sides shown as dashes.
        QTest::newRow("missing sides") << e << "phone" << R"({})" << false << "phone  —  →  —";
        QTest::newRow("boolean") << e << "phone" << R"({"old":true,"new":false})" << false
                                 << "phone  true  →  false";
        // The branch table has a wording for its column, whereas the employee's phone above keeps
        // its plain column name.
        QTest::newRow("a branch's column") << b << "manager_phone" << R"({"old":"0100","new":"0122"})"
                                           << false << "Manager phone  0100  →  0122";
        // With no Arabic word for the column, the label is made from its name: the underscore
        // becomes a space and the first letter a capital.
        QTest::newRow("Arabic, a column without a word: its name in words") << e << "shift_start" << R"({"old":"9","new":"10"})"
                                                         << true << "Shift start  9  →  10";
        QTest::newRow("Arabic, a branch's column") << b << "manager_phone" << R"({"old":"0100","new":"0122"})"
                                                   << true << "هاتف المدير  0100  →  0122";
        QTest::newRow("Arabic, salary") << e << "salary" << R"({"old":null,"new":9500})" << true
                                        << "الراتب  —  →  9500";
    }
    void changeLines()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, change);
        QFETCH(bool, arabic);
        QFETCH(QString, line);
        app::AppState::instance().setLanguage(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
        const QString shown
            = app::pendingEditsChangeLine(column.toStdString(), Json::parse(change.toStdString()), table);
        // English is restored before the comparison, because a failed QCOMPARE leaves the function
        // at once and would leave Arabic on for later tests.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(shown, line);
    }

    void cardTextsAndSplit()
    {
        // The four rows cover pending, no status, approved and rejected, and together three target
        // tables.
        const app::Rows rows { Json::parse(R"({"id":1,"status":"pending","target_table":"branches",
                                   "requested_by_name":"a@x.com"})"),
            Json::parse(R"({"id":2,"target_table":"employees"})"),
            Json::parse(R"({"id":3,"status":"approved"})"),
            Json::parse(R"({"id":4,"status":"rejected","target_table":"profiles"})") };
        QCOMPARE(app::pendingEditsSubtitle(rows[0]), QStringLiteral("Branch · a@x.com"));
        // A profile is labelled as an employee as well, and a missing requester leaves the
        // separator with nothing behind it.
        QCOMPARE(app::pendingEditsSubtitle(rows[3]), QStringLiteral("Employee · "));
        // Only a status that says "pending" outright counts; row 2, which has none, goes to the
        // history with 3 and 4.
        QCOMPARE(int(app::pendingEditsPending(rows).size()), 1);
        const app::Rows history = app::pendingEditsHistory(rows);
        QCOMPARE(int(history.size()), 3);
        // A row without a status is history, shown as an amber "pending".
        QCOMPARE(app::pendingEditsStatus(history[0]), QStringLiteral("pending"));
        QCOMPARE(app::pendingEditsStatusColor("pending"), app::colmera::warning);
        QCOMPARE(app::pendingEditsStatusColor("approved"), app::colmera::success);
        QCOMPARE(app::pendingEditsStatusColor("rejected"), app::colmera::danger);
    }

    // Opens the same list first as owner and then as manager. The manager must see no decision
    // buttons, and a direct call must be refused as well.
    void onlyOwnerOrGmDecides()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(600, 900);
        auto* owner = new app::PendingEditsScreen(&window);
        window.show();
        QTRY_VERIFY(!owner->loading());
        const int pending = int(app::pendingEditsPending(owner->rows()).size());
        QVERIFY(pending >= 2);
        // One approve button and one reject button for each pending edit, so the history cards
        // carry none.
        QCOMPARE(pendingEditsVisibleButtons(owner, "approveButton"), pending);
        QCOMPARE(pendingEditsVisibleButtons(owner, "rejectButton"), pending);

        // The role is changed before the second screen is built, so that screen comes up as a
        // manager's from the start.
        app::AppState::instance().applyBootstrap(Json { { "membership_role", "manager" } }, {});
        QVERIFY(!app::AppState::instance().canAccessSettings());
        auto* manager = new app::PendingEditsScreen(&window);
        QTRY_VERIFY(!manager->loading());
        QCOMPARE(pendingEditsVisibleButtons(manager, "approveButton"), 0);
        // Hiding the buttons is not the whole protection: the method checks the role itself and
        // returns false.
        QVERIFY(!waitTask(manager->_approve(app::pendingEditsPending(manager->rows()).front())));
        // AppState outlives this test, so the owner role is put back.
        app::AppState::instance().applyBootstrap(Json { { "membership_role", "owner" } }, {});
    }

    // Approves an employee edit and follows it through the three places it must reach: the
    // employee's record, the edit's stored status and the screen's history.
    void approveWritesTheRecordAndMovesTheEdit()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(600, 900);
        auto* screen = new app::PendingEditsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        Json edit;
        for (const Json& r : app::pendingEditsPending(screen->rows()))
            if (app::rowText(r, "target_table") == "employees")
                edit = r;
        // Fails here if the demo has no pending employee edit; without a match the variable is
        // still null.
        QVERIFY(edit.is_object());
        const Json target = edit["target_id"];
        // Connected before the approval, so the signal of the first decision is not missed.
        QSignalSpy decided(screen, &app::PendingEditsScreen::decided);
        QVERIFY(waitTask(screen->_approve(edit)));
        QTRY_VERIFY(!screen->loading());
        // The card's copy still says pending; the stored edit does not, so nothing more happens.
        QVERIFY(!waitTask(screen->_approve(edit)));
        // The signal comes for the refused second attempt too, so there are two, and the first
        // carries true.
        QCOMPARE(decided.size(), 2);
        QCOMPARE(decided.front().front().toBool(), true);
        for (const Json& e : app::DemoStore::tables().rows("employees"))
            if (e["id"] == target) {
                // The phone and salary that the demo edit proposes; both must have reached the
                // employee's row.
                QCOMPARE(app::rowText(e, "phone"), QStringLiteral("01022223333"));
                QCOMPARE(app::rowNumber(e, "salary"), 9500.0);
            }
        QCOMPARE(app::rowText(*pendingEditsStored(edit["id"]), "status"), QStringLiteral("approved"));
        // Looks in the reloaded list, so this also shows that the screen read its data again after
        // the decision.
        bool inHistory = false;
        for (const Json& r : app::pendingEditsHistory(screen->rows()))
            inHistory = inHistory || r["id"] == edit["id"];
        QVERIFY(inHistory);
    }

    // The stored status changes behind the screen's back. Both decisions must then fail, leave
    // that status alone and tell the user.
    void decisionOnAnEditDecidedMeanwhileIsNoSuccess()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(600, 900);
        auto* screen = new app::PendingEditsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        Json edit;
        for (const Json& r : app::pendingEditsPending(screen->rows()))
            if (app::rowText(r, "target_table") == "branches")
                edit = r;
        QVERIFY(edit.is_object());
        // Someone else approved it after the list was read.
        (*pendingEditsStored(edit["id"]))["status"] = "approved";
        // The screen's copy is still pending, so the refusal has to come from the stored row.
        QVERIFY(!waitTask(screen->_reject(edit)));
        QCOMPARE(app::rowText(*pendingEditsStored(edit["id"]), "status"), QStringLiteral("approved"));
        // Rejecting finds out when its update changes no row, while approving reads the edit
        // first. That is why the two messages differ.
        QVERIFY(pendingEditsSnacks(screen).contains("Could not reject: no row was changed"));
        QVERIFY(!waitTask(screen->_approve(edit)));
        QVERIFY(
            pendingEditsSnacks(screen).contains("Could not approve: This edit has already been reviewed."));
    }
};

QUILLORA_TEST(TestPendingEditsScreen)
#include "test_pending_edits_screen.moc"
