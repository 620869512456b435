/*
 * Checks how access requests are sorted, approved and rejected, and how company names are added.
 * The rule tests pass rows, roles and times straight to free functions. The screen tests enter
 * demo mode, place an AccessRequestsScreen in a window, wait for it to load, and then act through
 * the approval sheet or the screen's own methods. Results are read back in two places: the snack
 * bars for what the user is told and the demo store for what was saved.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/screens/admin/access_requests_screen.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// Searches from the top-level window, as a snack bar need not be a child of the screen. Earlier
// bars may still exist, so the tests ask whether a text is contained, not whether it is the last
// one.
QStringList accessTestSnacks(QWidget* w)
{
    QStringList out;
    for (auto* s : w->window()->findChildren<platform::ui::SnackBar*>())
        out << s->text();
    return out;
}

// Returns a copy of the first stored row with that name, or a null Json if there is none. A copy
// does not follow later changes, so tests call this again after each decision.
Json accessTestRequest(const QString& name)
{
    for (const Json& r : app::DemoStore::tables().rows("access_requests"))
        if (app::rowText(r, "full_name") == name)
            return r;
    return nullptr;
}

// The ids matter as well as the keys: the grant test names id 3, it_admin, as a role that may edit
// roles.
app::Rows accessTestRoles()
{
    return { Json { { "id", "1" }, { "key", "owner" } }, Json { { "id", "2" }, { "key", "gm" } },
        Json { { "id", "3" }, { "key", "it_admin" } }, Json { { "id", "4" }, { "key", "branch_supervisor" } },
        Json { { "id", "5" }, { "key", "hr" } } };
}

} // namespace

class TestAccessRequestsScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Tests of the plain rules do not enter demo mode, so there may be nothing to exit.
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void pendingWithinThirtyDays_data()
    {
        // Rows are written as JSON text, which lets a case leave a key out altogether.
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("pending");
        QTest::newRow("fresh") << R"({"status":"pending","created_at":"2026-03-01T09:00:00Z"})" << true;
        // From 7 February to 10 March 2026 is 21 + 10 = 31 days, one past the limit.
        QTest::newRow("31 days") << R"({"status":"pending","created_at":"2026-02-07T09:00:00Z"})" << false;
        // A pending request whose age cannot be worked out stays pending, so it does not drop out
        // of the list unanswered. The unreadable time below follows the same rule.
        QTest::newRow("missing time") << R"({"status":"pending"})" << true;
        QTest::newRow("unreadable time") << R"({"status":"pending","created_at":"soon"})" << true;
        // One day old, yet not pending: the status counts as well as the age.
        QTest::newRow("approved") << R"({"status":"approved","created_at":"2026-03-09T09:00:00Z"})" << false;
    }
    void pendingWithinThirtyDays()
    {
        QFETCH(QString, row);
        QFETCH(bool, pending);
        // The time is passed in, so these cases need no pinned clock.
        const QDateTime now = QDateTime::fromString("2026-03-10T09:00:00Z", Qt::ISODate);
        QCOMPARE(app::accessRequestIsPending(Json::parse(row.toStdString()), now), pending);
    }

    void limitedApproverNeverOffersTheKeysToTheHouse()
    {
        const QSet<QString> editors { QStringLiteral("3") };
        // The full level may grant all five roles, including the one listed as an editor of roles.
        QCOMPARE(int(app::accessRequestGrantable(accessTestRoles(), "full", editors).size()), 5);
        // At the hr level it_admin falls out through the editors set. Owner and gm are not in that
        // set and are still refused, which leaves ids 4 and 5.
        const app::Rows limited = app::accessRequestGrantable(accessTestRoles(), "hr", editors);
        QStringList keys;
        for (const Json& r : limited)
            keys << app::rowText(r, "key");
        QCOMPARE(keys, (QStringList { "branch_supervisor", "hr" }));
        QCOMPARE(app::rowText(app::accessRequestSuggestedRole(limited, "Supervisor"), "key"),
            QStringLiteral("branch_supervisor"));
        // A null result means no suggestion, and the approval sheet then starts with no role
        // chosen.
        QVERIFY(app::accessRequestSuggestedRole(limited, "Other").is_null());
        QVERIFY(app::accessRequestSuggestedRole(limited, "Finance").is_null()); // not grantable here
        QVERIFY(app::accessRequestBranchBound("head_shisha"));
        QVERIFY(!app::accessRequestBranchBound("hr"));
    }

    void answerTextsAndChips()
    {
        QCOMPARE(app::accessRequestReasonText("already_decided"),
            QStringLiteral("Someone already decided this request."));
        QCOMPARE(app::accessRequestReasonText("role_not_allowed"),
            QStringLiteral("HR cannot grant Owner, GM or Roles & Access roles."));
        // Unknown and empty codes share one general message, so a new backend code still gives the
        // user a readable answer.
        QCOMPARE(
            app::accessRequestReasonText("weird"), QStringLiteral("Something went wrong. Please try again."));
        QCOMPARE(app::accessRequestReasonText(""), QStringLiteral("Something went wrong. Please try again."));
        const Json pending = Json::parse(R"({"status":"pending"})");
        // The second argument marks the request as expired. It changes the label of a pending row,
        // while the rejected row below keeps its own label despite it.
        QCOMPARE(app::accessRequestChip(pending, true).label, QStringLiteral("Expired"));
        QCOMPARE(app::accessRequestChip(pending, false).label, QStringLiteral("Pending"));
        QCOMPARE(app::accessRequestChip(Json::parse(R"({"status":"on_hold"})"), true).colour,
            QColor(0x80, 0x60, 0x0A));
        QCOMPARE(app::accessRequestChip(Json::parse(R"({"status":"rejected"})"), true).label,
            QStringLiteral("Not approved"));
        // The raw backend error is turned into user wording; 23505 is the SQL state for a unique
        // violation.
        QCOMPARE(app::accessRequestAliasError("23505 duplicate key"),
            QStringLiteral("That name is already used by a company."));
        QCOMPARE(app::accessRequestAliasError("label too short"), QStringLiteral("Use at least 3 letters."));
    }

    void demoRequestsSplitAndApproved()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(700, 900);
        // The window owns the screen and lives on the stack, so both are gone before cleanup
        // leaves demo mode.
        auto* screen = new app::AccessRequestsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(screen->error().isEmpty());
        QCOMPARE(screen->level(), QStringLiteral("full"));
        QCOMPARE(screen->tabCount(), 3);
        QCOMPARE(int(screen->pending().size()), 3);
        // The request past 30 days still has the status pending in the store; only its age moves
        // it to the history.
        QCOMPARE(int(screen->history().size()), 3); // approved, rejected and one past 30 days
        QCOMPARE(int(screen->aliases().size()), 2);

        // "Supervisor": the branch supervisor role, a branch required, preset to the request's.
        const Json karim = accessTestRequest("Karim Adel");
        auto* sheet = screen->_approve(karim);
        // The sheet may be deleted or only hidden after sending, and the wait below accepts
        // either.
        QPointer<platform::ui::BottomSheet> open(sheet);
        auto* role = sheet->findChild<QComboBox*>("roleCombo");
        auto* branch = sheet->findChild<QComboBox*>("branchCombo");
        auto* send = sheet->findChild<QPushButton*>("sendInvite");
        // Each role item carries two values: its id as the normal item data, used by findData
        // below, and its key one role further on.
        QCOMPARE(role->currentData(Qt::UserRole + 1).toString(), QStringLiteral("branch_supervisor"));
        QCOMPARE(sheet->findChild<platform::ui::TextBlock*>("branchLabel")->text(),
            QStringLiteral("Branch (required for this role)"));
        QCOMPARE(branch->currentData().toString(), app::rowText(karim, "branch_id"));
        QVERIFY(send->isEnabled());
        // No employee matches this request, so the link box is not created at all.
        QVERIFY(!sheet->findChild<QCheckBox*>("linkEmployee"));
        // A role that works anywhere offers "All branches" first.
        role->setCurrentIndex(role->findData("role-hr"));
        QCOMPARE(branch->itemText(0), QStringLiteral("All branches (not locked)"));
        // Clicking a disabled button does nothing, so the approval that follows also shows that
        // switching back to a branch-bound role leaves the form ready to send.
        role->setCurrentIndex(role->findData("role-branch_supervisor"));
        send->click();
        QVERIFY(!send->isEnabled()); // busy while the decision runs
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_COMPARE(int(screen->pending().size()), 2);
        // Fetched anew, because karim is a copy made before the approval.
        const Json stored = accessTestRequest("Karim Adel");
        QCOMPARE(app::rowText(stored, "status"), QStringLiteral("approved"));
        QCOMPARE(app::rowText(stored, "role_id"), QStringLiteral("role-branch_supervisor"));
        QVERIFY(accessTestSnacks(screen).contains("Karim Adel approved — invite sent by email and SMS."));

        // Deciding it again is the backend's "already decided", shown as such.
        QVERIFY(!waitTask(screen->_decide(
            Json { { "request_id", stored["id"] }, { "decision", "reject" }, { "reason", "late" } })));
        QVERIFY(accessTestSnacks(screen).contains("Someone already decided this request."));
    }

    void matchedEmployeeLinkAndOtherPosition()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(700, 900);
        auto* screen = new app::AccessRequestsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        Json matched;
        // Picks the request by its matched employee and not by name, so the test does not depend
        // on who that is.
        for (const Json& r : screen->pending())
            if (!app::rowText(r, "matched_employee_id").isEmpty())
                matched = r;
        // Fails here if no pending row has a match, before the sheet is opened on a null row.
        QVERIFY(matched.is_object());
        auto* sheet = screen->_approve(matched);
        auto* link = sheet->findChild<QCheckBox*>("linkEmployee");
        // The link is offered ticked, so the approver has to opt out of it.
        QVERIFY(link && link->isChecked());
        sheet->close();

        // "Other" suggests no role: nothing can be sent until one is chosen.
        const Json omar = accessTestRequest("Omar Nabil");
        auto* other = screen->_approve(omar);
        // Index -1 is a combo box with nothing selected.
        QCOMPARE(other->findChild<QComboBox*>("roleCombo")->currentIndex(), -1);
        QVERIFY(!other->findChild<QPushButton*>("sendInvite")->isEnabled());
        // Branch-bound role with no branch on the request: still nothing to send.
        auto* role = other->findChild<QComboBox*>("roleCombo");
        role->setCurrentIndex(role->findData("role-branch_manager"));
        QVERIFY(!other->findChild<QPushButton*>("sendInvite")->isEnabled());
        auto* branch = other->findChild<QComboBox*>("branchCombo");
        // For a branch-bound role the first entry is a real branch, not "All branches", and
        // choosing it completes the form.
        branch->setCurrentIndex(0);
        QVERIFY(other->findChild<QPushButton*>("sendInvite")->isEnabled());
        other->close();
    }

    void rejectionNeedsAReason()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(700, 900);
        auto* screen = new app::AccessRequestsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const Json omar = accessTestRequest("Omar Nabil");
        // Five characters as typed, but only two after trimming. The three letters of "Gap" below
        // are enough.
        QVERIFY(!waitTask(screen->_sendRejection(omar, "  no ")));
        QVERIFY(accessTestSnacks(screen).contains("Write a reason."));
        // The refusal happened before anything was written, so the same request can be used again
        // for the valid reason.
        QCOMPARE(app::rowText(accessTestRequest("Omar Nabil"), "status"), QStringLiteral("pending"));
        QVERIFY(waitTask(screen->_sendRejection(omar, "Gap")));
        QCOMPARE(app::rowText(accessTestRequest("Omar Nabil"), "status"), QStringLiteral("rejected"));
        QCOMPARE(app::rowText(accessTestRequest("Omar Nabil"), "reason"), QStringLiteral("Gap"));
        QVERIFY(accessTestSnacks(screen).contains("Request rejected."));
    }

    void companyNameAddedAndDuplicateRefused()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        // Declared by the test itself, before the first insert, because the refusal of the second
        // one rests on this rule.
        app::DemoStore::tables().schema().declareUnique("company_aliases", { "label" });
        QWidget window;
        window.resize(700, 900);
        auto* screen = new app::AccessRequestsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // The name is stored without its outer spaces; otherwise the plain "Azure Group" below
        // would not collide with it.
        QVERIFY(waitTask(screen->_insertAlias("  Azure Group ", "")));
        // The two seeded names and the new one, after the screen has refreshed its list.
        QTRY_COMPARE(int(screen->aliases().size()), 3);
        QVERIFY(accessTestSnacks(screen).contains("Name added."));
        QVERIFY(!waitTask(screen->_insertAlias("Azure Group", "")));
        QVERIFY(accessTestSnacks(screen).contains("That name is already used by a company."));
    }
};

QUILLORA_TEST(TestAccessRequestsScreen)
#include "test_access_requests_screen.moc"
