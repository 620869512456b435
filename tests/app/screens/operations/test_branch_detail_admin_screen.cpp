/*
 * Checks the branch detail page for administrators: contacts and team presence, calls and map
 * links, and edits that are saved at once or queued by role. Each test enters the demo as owner,
 * opens the page through the screen registry and works its edit sheet by object names. Results are
 * read back from the demo store as well as from the page, since a message alone would not show
 * what was written. Two tests at the end post job openings, once through the openings screen and
 * once straight through the backend client, to check the status a new opening gets.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/openings/openings_screen.h"
#include "app/screens/operations/branch_detail_admin_screen.h"
#include "app/state/preview_write_lock.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using app::Json;

namespace {

// The branch most tests open. Its seeded phone, location and two managers are what the expected
// values below rest on.
const char* bdDowntown()
{
    return app::demoOutletId(0);
}

// Returns a copy, so a row fetched before an edit keeps its old values for comparison. An unknown
// id gives a null Json.
Json bdBranchRow(const char* id)
{
    for (const Json& b : app::DemoStore::tables().rows("branches"))
        if (app::rowText(b, "id") == QString::fromLatin1(id))
            return b;
    return Json();
}

// Gives empty text while no message is shown, so the retrying checks can poll it before the
// message appears.
QString bdSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

// The role decides how a save goes: an owner's is applied at once, a branch manager's is queued
// for approval. Set it before opening the page.
void bdSetRole(const char* role)
{
    app::AppState::instance().applyBootstrap(Json { { "membership_role", role } }, QString());
}

// The window owns the screen as its parent, so the plain pointer is valid only as long as the
// window is kept.
struct BdOpened {
    std::unique_ptr<QWidget> window;
    app::BranchDetailAdminScreen* screen = nullptr;
};

// Goes through the registry by name, as navigation would, so the registration and its id and name
// arguments are tested too. If the name gives no widget of the expected class, screen stays null.
BdOpened bdOpen(const QString& id, const QString& name)
{
    BdOpened o;
    o.window = std::make_unique<QWidget>();
    o.window->resize(700, 900);
    QWidget* made = app::ScreenRegistry::instance().create(QStringLiteral("BranchDetailAdminScreen"),
        Json { { "id", id.toStdString() }, { "name", name.toStdString() } });
    o.screen = qobject_cast<app::BranchDetailAdminScreen*>(made);
    if (!o.screen)
        return o;
    // Parented before the window is shown, because Qt shows existing children along with their
    // parent, while a child added to a visible window needs its own show().
    o.screen->setParent(o.window.get());
    o.screen->resize(700, 900);
    o.window->show();
    return o;
}

// Fields are found as field_ plus the column, so phone gives field_phone. The column must exist in
// the sheet, as the result is used unchecked. The sheet is returned so that opening and typing fit
// in one expression.
platform::ui::BottomSheet* bdType(platform::ui::BottomSheet* sheet, const char* column, const QString& value)
{
    sheet->findChild<QLineEdit*>(QStringLiteral("field_") + QLatin1String(column))->setText(value);
    return sheet;
}

} // namespace

class TestBranchDetailAdminScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The role is applied on top of the demo session, so the demo has to be entered first. A
        // test that needs another role sets it again itself.
        opstest::enterDemo();
        bdSetRole("owner");
    }
    void cleanup()
    {
        // The map setting and the launcher are process-wide and would leak into the next test. A
        // preview is still active here only if its test stopped early, and it is ended while the
        // demo is still running.
        qunsetenv("QUILLORA_LINKS_MAP_SEARCH");
        platform::launcher::setLauncher(nullptr);
        if (app::previewActive())
            app::exitPreview();
        opstest::leaveDemo();
    }

    void callLinks_data()
    {
        // Spaces and tabs are removed and a leading plus is kept. Text without a digit gives an
        // empty link, which the page treats as a call that cannot be started.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("link");
        QTest::newRow("spaces removed") << "0100 123 4567"
                                        << "tel:01001234567";
        QTest::newRow("tab and plus") << "+20\t2 2735"
                                      << "tel:+2022735";
        QTest::newRow("letters only") << "call me"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void callLinks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, link);
        QCOMPARE(app::BranchDetailAdminScreen::callUrl(typed).toString(), link);
    }

    void typedValuesTrimmedAndNameRequired()
    {
        const Json typed { { "name", "  Downtown  " }, { "location", " Tahrir " }, { "phone", "" },
            { "manager_phone", " 0100 " } };
        // Works on plain records without a page: the first function trims, the second returns the
        // reason for a refusal, or empty text when the record may be saved. A name of spaces is
        // empty after trimming and so refused.
        const Json up = app::BranchDetailAdminScreen::updatedRecord(typed);
        QCOMPARE(app::rowText(up, "name"), QStringLiteral("Downtown"));
        QCOMPARE(app::rowText(up, "location"), QStringLiteral("Tahrir"));
        QCOMPARE(app::rowText(up, "manager_phone"), QStringLiteral("0100"));
        QVERIFY(app::BranchDetailAdminScreen::refusal(up).isEmpty());
        const Json blank = app::BranchDetailAdminScreen::updatedRecord(Json { { "name", "   " } });
        QVERIFY(!app::BranchDetailAdminScreen::refusal(blank).isEmpty());
    }

    void contactsAndPresenceFromTheTeam()
    {
        auto o = bdOpen(QString::fromLatin1(bdDowntown()), QStringLiteral("Azure Bistro Downtown"));
        QVERIFY(o.screen);
        QTRY_VERIFY(!o.screen->loading());
        QCOMPARE(app::rowText(o.screen->record(), "phone"), QStringLiteral("02 2735 1100"));
        // The demo's management at Downtown: its branch manager and head chef, present when clocked in today.
        const auto& members = o.screen->members();
        // Only management is listed, so other staff at the branch must not raise this number.
        QCOMPARE(int(members.size()), 2);
        int presentRows = 0;
        for (const Json& m : members) {
            // Works out presence again from the attendance table: one row for this person without
            // a clock-out is enough. The page's own flag must agree for each member.
            bool clocked = false;
            for (const Json& a : app::DemoStore::tables().rows("attendance"))
                clocked = clocked
                    || (app::rowText(a, "employee_id") == app::rowText(m, "id")
                        && app::rowField(a, "clock_out").is_null());
            QCOMPARE(app::rowField(m, "present").get<bool>(), clocked);
            presentRows += clocked ? 1 : 0;
        }
        opstest::flushDeletes();
        const QStringList presence = opstest::textsNamed(o.screen, "presence");
        // Compares the labels drawn with the flags counted above: two labels in all, and as many
        // In as there are people clocked in.
        QCOMPARE(int(presence.count(QStringLiteral("In"))), presentRows);
        QCOMPARE(int(presence.size()), 2);

        // Dialled without spaces; the location searched on the map of the setting.
        auto rec = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(rec);
        // The base ends in a slash on purpose; the link below must still have just one slash
        // before maps.
        qputenv("QUILLORA_LINKS_MAP_SEARCH", "https://maps.example.com/");
        o.screen->_call(QStringLiteral("0100 123 4567"));
        o.screen->_openMap(QStringLiteral("Tahrir Sq & 26th"));
        QCOMPARE(rec->opened.size(), 2);
        QCOMPARE(rec->opened.at(0).toString(), QStringLiteral("tel:01001234567"));
        // Compared fully encoded, since the default text form may show some characters decoded.
        // The ampersand in the address must become %26, or it would end the query value and begin
        // a new parameter.
        QCOMPARE(rec->opened.at(1).toString(QUrl::FullyEncoded),
            QStringLiteral("https://maps.example.com/maps/search/?api=1&query=Tahrir%20Sq%20%26%2026th"));
        // A number without digits is not launched and says so.
        o.screen->_call(QStringLiteral("n/a"));
        QCOMPARE(rec->opened.size(), 2);
        QCOMPARE(bdSnack(o.screen), QStringLiteral("Could not start call"));
        // A map base that is not https opens nothing.
        qputenv("QUILLORA_LINKS_MAP_SEARCH", "http://maps.example.com");
        // The setting was changed after the page opened, so it has to be read on each call. The
        // list staying at two shows that nothing was launched.
        o.screen->_openMap(QStringLiteral("Tahrir"));
        QCOMPARE(rec->opened.size(), 2);
    }

    void emptyContactsAndTeam()
    {
        // The central kitchen: no location, no phones, no management.
        auto o = bdOpen(QString::fromLatin1(app::demoKitchenId()), QStringLiteral("Central Kitchen"));
        QTRY_VERIFY(!o.screen->loading());
        opstest::flushDeletes();
        // Each of the three contact values falls back to a dash, and the team area shows its own
        // note instead of staying blank.
        QCOMPARE(opstest::textsNamed(o.screen, "value"),
            (QStringList { QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-") }));
        QCOMPARE(opstest::textsNamed(o.screen, "emptyTeam"),
            QStringList { QStringLiteral("No management staff matched to this branch") });
    }

    void missingBranchFailsToLoad()
    {
        auto o = bdOpen(QStringLiteral("no-such-branch"), QStringLiteral("Gone"));
        // Loading has to end on failure as well, otherwise the page would keep waiting. The
        // failure is reported in a message, and the team stays empty.
        QTRY_VERIFY(!o.screen->loading());
        QVERIFY2(bdSnack(o.screen).startsWith(QStringLiteral("Could not load branch: ")),
            qPrintable(bdSnack(o.screen)));
        QVERIFY(o.screen->members().empty());
    }

    void ownerSavesAtOnce()
    {
        auto o = bdOpen(QString::fromLatin1(bdDowntown()), QStringLiteral("Azure Bistro Downtown"));
        QTRY_VERIFY(!o.screen->loading());
        // Compared again at the end: an owner's edits must go straight to the branch and leave no
        // entry in the approval queue.
        const std::size_t pendingBefore = app::DemoStore::tables().rows("pending_edits").size();

        // Nothing changed (spaces around the same value): nothing written.
        auto* sheet = bdType(o.screen->_editBranch(), "phone", QStringLiteral("  02 2735 1100 "));
        QVERIFY(sheet);
        QCOMPARE(
            sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(), QStringLiteral("Save"));
        QCOMPARE(opstest::textsNamed(sheet, "sheetNote"),
            QStringList { QStringLiteral("Changes apply immediately") });
        QPointer<platform::ui::BottomSheet> open(sheet);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY(!open || !open->isVisible());
        QCOMPARE(bdSnack(o.screen), QStringLiteral("No changes"));

        // A blank name is refused and the sheet keeps what was typed.
        sheet = bdType(o.screen->_editBranch(), "name", QStringLiteral("   "));
        bdType(sheet, "location", QStringLiteral("Kasr El Nil"));
        open = sheet;
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // A short wait, so that a sheet closing by mistake would have done so before the check.
        QTest::qWait(50);
        QVERIFY(open && open->isVisible());
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("field_location"))->text(),
            QStringLiteral("Kasr El Nil"));
        // The location was valid, yet it must not be stored either: a blank name refuses the whole
        // edit, not just its own field.
        QCOMPARE(app::rowText(bdBranchRow(bdDowntown()), "location").isEmpty(), false);
        QVERIFY(app::rowText(bdBranchRow(bdDowntown()), "location") != QStringLiteral("Kasr El Nil"));

        // Renamed and the manager phone cleared: applied at once, the page reloads, the title stays.
        bdType(sheet, "name", QStringLiteral(" Azure Bistro Tahrir "));
        bdType(sheet, "manager_phone", QString());
        auto* button = sheet->findChild<QPushButton*>(QStringLiteral("saveButton"));
        button->click();
        // The first click may already have closed and deleted the sheet, so the button is looked
        // up again through the guarded pointer rather than reused.
        button = open ? open->findChild<QPushButton*>(QStringLiteral("saveButton")) : nullptr;
        if (button) // a second tap while the first is in flight files nothing more
            button->click();
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_COMPARE(bdSnack(o.screen), QStringLiteral("Saved"));
        QTRY_VERIFY(!o.screen->loading());
        const Json stored = bdBranchRow(bdDowntown());
        QCOMPARE(app::rowText(stored, "name"), QStringLiteral("Azure Bistro Tahrir"));
        QCOMPARE(app::rowText(stored, "location"), QStringLiteral("Kasr El Nil"));
        // A cleared field is a real change and must be written, not skipped as if nothing had been
        // entered.
        QCOMPARE(app::rowText(stored, "manager_phone"), QString());
        // The page's own record must show the new name too, which proves it was reloaded after the
        // save.
        QCOMPARE(app::rowText(o.screen->record(), "name"), QStringLiteral("Azure Bistro Tahrir"));
        QCOMPARE(app::DemoStore::tables().rows("pending_edits").size(), pendingBefore);
    }

    void managerEditQueuedForApproval()
    {
        // Replaces the owner role from init before the page is opened, so the page and its sheet
        // see a branch manager.
        bdSetRole("branch_manager");
        auto o = bdOpen(QString::fromLatin1(bdDowntown()), QStringLiteral("Azure Bistro Downtown"));
        QTRY_VERIFY(!o.screen->loading());
        // A copy of the row as it was, to compare with the store after the edit was sent.
        const Json before = bdBranchRow(bdDowntown());
        const std::size_t pendingBefore = app::DemoStore::tables().rows("pending_edits").size();
        auto* sheet = bdType(o.screen->_editBranch(), "phone", QStringLiteral("02 2735 9999"));
        QCOMPARE(sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(),
            QStringLiteral("Submit for approval"));
        QCOMPARE(opstest::textsNamed(sheet, "sheetNote"),
            QStringList { QStringLiteral("Changes need owner/GM approval") });
        QPointer<platform::ui::BottomSheet> open(sheet);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_VERIFY(bdSnack(o.screen).startsWith(QStringLiteral("Sent for owner/GM approval")));
        // The branch is untouched; one pending edit holds the old and new phone under the opener's name.
        QCOMPARE(app::rowText(bdBranchRow(bdDowntown()), "phone"), app::rowText(before, "phone"));
        const auto& pending = app::DemoStore::tables().rows("pending_edits");
        QCOMPARE(pending.size(), pendingBefore + 1);
        // Found by the branch it targets, so the check does not depend on where in the queue the
        // new edit lands.
        const auto it = std::find_if(pending.begin(), pending.end(),
            [](const Json& p) { return app::rowText(p, "target_id") == QString::fromLatin1(bdDowntown()); });
        QVERIFY(it != pending.end());
        QCOMPARE(app::rowText(*it, "target_table"), QStringLiteral("branches"));
        QCOMPARE(app::rowText(*it, "target_label"), QStringLiteral("Azure Bistro Downtown"));
        QCOMPARE(app::rowText(*it, "status"), QStringLiteral("pending"));
        const Json changes = app::rowField(*it, "changes");
        // Only the phone was altered, so the entry holds one change; fields sent back with the
        // same value must not be listed. Each change keeps the old value beside the new one, here
        // 1100 and 9999 at the end.
        QCOMPARE(int(changes.size()), 1);
        QCOMPARE(app::rowText(changes["phone"], "old"), QStringLiteral("02 2735 1100"));
        QCOMPARE(app::rowText(changes["phone"], "new"), QStringLiteral("02 2735 9999"));
        // The page must go on showing the old phone, since a queued edit has not taken effect.
        QCOMPARE(app::rowText(o.screen->record(), "phone"), QStringLiteral("02 2735 1100"));
    }

    void refusedSaveKeepsTheSheetAsTyped()
    {
        // A View-As preview reads the branch and its team but refuses the edit.
        testsupport::waitTask(
            app::enterRolePreview(app::previewRoleOptions().front().roleKey, std::nullopt, "All Branches"));
        auto o = bdOpen(QString::fromLatin1(bdDowntown()), QStringLiteral("Azure Bistro Downtown"));
        QTRY_VERIFY(!o.screen->loading());
        QCOMPARE(int(o.screen->members().size()), 2);
        const std::size_t pendingBefore = app::DemoStore::tables().rows("pending_edits").size();
        auto* sheet = bdType(o.screen->_editBranch(), "location", QStringLiteral("Kasr El Nil"));
        QPointer<platform::ui::BottomSheet> open(sheet);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // The message is looked for on the sheet, not on the page as in the other tests, because
        // the sheet stays open on top after a failed save.
        QTRY_VERIFY(bdSnack(sheet).startsWith(QStringLiteral("Could not save: ")));
        // The saving state must be cleared and the button enabled again after a failure, or the
        // user could not try once more with the text still there.
        QVERIFY(!o.screen->saving());
        QVERIFY(open && open->isVisible());
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("field_location"))->text(),
            QStringLiteral("Kasr El Nil"));
        QVERIFY(sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
        QCOMPARE(app::rowText(bdBranchRow(bdDowntown()), "location"), QStringLiteral("Downtown"));
        // A refused edit must not end up in the approval queue either.
        QCOMPARE(app::DemoStore::tables().rows("pending_edits").size(), pendingBefore);
        app::exitPreview();
    }

    void openingPostedOnTheOpeningsScreenListsAsActive()
    {
        QWidget window;
        window.resize(700, 900);
        auto* screen = new app::OpeningsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // Taken from the loaded list rather than fixed, so the checks below compare with whatever
        // the demo seeds, provided one of the openings is filled.
        const int before = int(screen->rows().size());
        QVERIFY(testsupport::waitTask(
            screen->_post(QStringLiteral("Pastry Chef"), QStringLiteral("Downtown"), false)));
        QTRY_COMPARE(int(screen->rows().size()), before + 1);
        QTRY_VERIFY(!screen->loading());
        // Looked up by title, as the place of the new row in the list is not part of the check.
        const auto it = std::find_if(screen->rows().begin(), screen->rows().end(),
            [](const Json& r) { return app::rowText(r, "title") == QStringLiteral("Pastry Chef"); });
        QVERIFY(it != screen->rows().end());
        QCOMPARE(app::rowText(*it, "status"), QStringLiteral("active"));
        // Cards of the earlier list may still await deletion, and their pills would be counted
        // twice.
        opstest::flushDeletes();
        // Every open opening, the new one among them, shows "Active"; only the filled one "Filled".
        QStringList pills;
        for (const auto* l : screen->findChildren<QLabel*>(QStringLiteral("statusPill")))
            pills << l->text();
        QCOMPARE(int(pills.count(QStringLiteral("Filled"))), 1);
        // The new opening adds one and the filled one takes one away: with four seeded, five pills
        // are shown, one Filled and four Active.
        QCOMPARE(int(pills.count(QStringLiteral("Active"))), before);
    }

    void openingPostedWithoutStatusIsActive()
    {
        // Inserts through the client without any screen, so an active status can only come from
        // the backend's default and not from the posting code.
        auto& db = platform::backend::BackendClient::instance();
        const Json row { { "title", "Pastry Chef" }, { "branch_id", bdDowntown() } };
        testsupport::waitTask(db.from(QStringLiteral("job_openings")).insert(row).execute());
        const auto& rows = app::DemoStore::tables().rows("job_openings");
        const auto it = std::find_if(rows.begin(), rows.end(),
            [](const Json& r) { return app::rowText(r, "title") == QStringLiteral("Pastry Chef"); });
        QVERIFY(it != rows.end());
        QCOMPARE(app::rowText(*it, "status"), QStringLiteral("active"));
        // A status the insert gives is kept.
        const Json filled { { "title", "Dish Washer" }, { "status", "filled" } };
        testsupport::waitTask(db.from(QStringLiteral("job_openings")).insert(filled).execute());
        const auto& after = app::DemoStore::tables().rows("job_openings");
        const auto f = std::find_if(after.begin(), after.end(),
            [](const Json& r) { return app::rowText(r, "title") == QStringLiteral("Dish Washer"); });
        QCOMPARE(app::rowText(*f, "status"), QStringLiteral("filled"));
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated .moc has to be included
// after it.
QUILLORA_TEST(TestBranchDetailAdminScreen)
#include "test_branch_detail_admin_screen.moc"
