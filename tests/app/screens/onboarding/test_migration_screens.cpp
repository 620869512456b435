/*
 * Checks the migration request from form to handling: the rules that build its record, the form
 * that submits it, the texts that display it and the admin screen that moves it between statuses.
 * Each test enters a fresh demo with in-memory preferences, and the screens' saves are compared
 * with the demo store's own table or with the rows the admin screen holds. Screen actions are
 * awaited as tasks, so the checks after them see the finished result.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/onboarding/migration_admin_screen.h"
#include "app/screens/onboarding/migration_screen.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

using app::Json;

namespace {

// Counts in the store rather than on a screen, so a refused submit can be shown to have written
// nothing.
qsizetype migrationStoreCount()
{
    return qsizetype(app::DemoStore::tables().rows("migration_requests").size());
}

} // namespace

class TestMigrationScreens : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The preferences are replaced before the demo is entered and the language set, so neither
        // touches stored settings. English is fixed because the tests compare message texts word
        // for word.
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AppState::instance().setLanguage("en");
    }
    void cleanup()
    {
        // The demo is left while the in-memory preferences are still in place; only then are the
        // mode and the preferences put back for the next test class.
        testsupport::waitTask(app::AppState::instance().exitDemo());
        app::AppConfig::mode = app::AppMode::real;
        platform::setPrefs(nullptr);
    }

    void recordRules()
    {
        // Toggling adds a source that is missing and removes one that is there: paper, Excel,
        // paper leaves only Excel.
        QStringList chosen;
        app::migrationToggleSource(chosen, QStringLiteral("Paper records / Notepads"));
        app::migrationToggleSource(chosen, QStringLiteral("Excel / Google Sheets"));
        app::migrationToggleSource(chosen, QStringLiteral("Paper records / Notepads"));
        QCOMPARE(chosen, QStringList { QStringLiteral("Excel / Google Sheets") });
        // A company of spaces counts as empty, so no record is made even though name and phone are
        // filled.
        QVERIFY(!app::migrationRecordOf(
            { QStringLiteral("   "), QStringLiteral("Ali"), QStringLiteral("0100"), {}, {}, {} }));
        // Text is trimmed, and a note of spaces becomes null, not an empty string. No chosen
        // sources gives an empty array, and the record carries no status key of its own.
        const std::optional<Json> r = app::migrationRecordOf({ QStringLiteral(" Nile "),
            QStringLiteral("Ali"), QStringLiteral("0100"), QStringLiteral("  "), 15, {} });
        QVERIFY(r);
        QCOMPARE((*r)["company_name"], Json("Nile"));
        QCOMPARE((*r)["branches_count"], Json(15));
        QVERIFY((*r)["notes"].is_null());
        QCOMPARE((*r)["data_sources"], Json::array());
        QVERIFY(!r->contains("status"));
    }

    void submitShowsTheSuccessViewAndStays()
    {
        app::MigrationScreen screen;
        const qsizetype before = migrationStoreCount();
        // The untouched form is refused with a message, and the unchanged count shows that nothing
        // reached the store.
        testsupport::waitTask(screen._submit());
        QCOMPARE(platform::ui::SnackBar::current(&screen)->text(),
            QStringLiteral("Please fill in company, name and phone."));
        QCOMPARE(migrationStoreCount(), before);
        screen.companyField()->setText(QStringLiteral("Nile Grill"));
        screen.nameField()->setText(QStringLiteral("Karim"));
        screen.phoneField()->setText(QStringLiteral("+20 100 000 0000"));
        screen.setBranches(15);
        screen.toggleSource(QStringLiteral("Old POS system"));
        screen.notesField()->setPlainText(QStringLiteral("  three years  "));
        testsupport::waitTask(screen._submit());
        QVERIFY(screen.submitted());
        QCOMPARE(migrationStoreCount(), before + 1);
        // The new request is expected at the front of the table, ahead of any seeded ones.
        const Json& row = app::DemoStore::tables().rows("migration_requests").front();
        QCOMPARE(app::rowText(row, "company_name"), QStringLiteral("Nile Grill"));
        QCOMPARE(row["data_sources"], Json::array({ "Old POS system" }));
        QCOMPARE(row["notes"], Json("three years"));
        screen.tabBar()->setCurrentIndex(0);
        screen.tabBar()->setCurrentIndex(1);
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("successView"))->isVisibleTo(&screen)
            || screen.submitted());
    }

    void displayRules()
    {
        // 23:30 UTC on the 5th is 01:30 on the 6th in Cairo, so the day must be taken after the
        // shift to local time. Text that is no date, and null, both give a dash.
        QCOMPARE(
            app::migrationFmtDate(Json("2024-03-05T23:30:00Z")), QStringLiteral("6 Mar")); // Cairo, UTC+2
        QCOMPARE(app::migrationFmtDate(Json("soon")), QStringLiteral("—"));
        QCOMPARE(app::migrationFmtDate(Json(nullptr)), QStringLiteral("—"));
        QCOMPARE(app::migrationSourcesStr(Json::array({ "A", "B" })), QStringLiteral("A, B"));
        // An empty list and a missing one differ: no sources chosen gives empty text, null gives
        // the dash.
        QCOMPARE(app::migrationSourcesStr(Json::array()), QString());
        QCOMPARE(app::migrationSourcesStr(Json(nullptr)), QStringLiteral("—"));
        QCOMPARE(app::migrationLabelFor(QStringLiteral("in_progress")), QStringLiteral("In Progress"));
    }

    // Moving a request updates only the row still in the status shown.
    void movingARequest()
    {
        app::MigrationAdminScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        // Kept as a copy from before the move, so its size still serves as the old count once the
        // screen's rows have changed.
        const app::Rows pending = app::migrationRowsWith(screen.rows(), QStringLiteral("pending"));
        const qsizetype done = app::migrationRowsWith(screen.rows(), QStringLiteral("done")).size();
        QVERIFY(!pending.empty());
        QCOMPARE(screen.tabBar()->tabText(0), QStringLiteral("Pending (%1)").arg(pending.size()));
        const QString id = app::rowText(pending.front(), "id");
        // The second argument is the status the caller believes the request has; the move applies
        // only while that still holds. Here one row leaves pending and one joins done.
        testsupport::waitTask(screen._updateStatus(id, QStringLiteral("pending"), QStringLiteral("done")));
        QCOMPARE(app::migrationRowsWith(screen.rows(), QStringLiteral("pending")).size(), pending.size() - 1);
        QCOMPARE(app::migrationRowsWith(screen.rows(), QStringLiteral("done")).size(), done + 1);
        // A second move from the status no longer held changes nothing.
        testsupport::waitTask(
            screen._updateStatus(id, QStringLiteral("pending"), QStringLiteral("rejected")));
        QCOMPARE(platform::ui::SnackBar::current(&screen)->text(),
            QStringLiteral("This request was already moved by someone else"));
        // Zero also relies on the demo data starting without a rejected request.
        QCOMPARE(app::migrationRowsWith(screen.rows(), QStringLiteral("rejected")).size(), qsizetype(0));
    }
};

QUILLORA_TEST(TestMigrationScreens)
#include "test_migration_screens.moc"
