/*
 * Drives the training programmes, sessions, enrolment and compliance widgets against the demo
 * backend, checking both what the widgets show and the rows left in the demo tables. init() puts
 * every test on a fresh demo session with an SMS recorder in place, and cleanup() leaves it again.
 * Loads finish on the event loop, so tests poll loading() before reading a list, while saves are
 * tasks run to their end by waitTask. Several tests write rows straight into the tables before
 * building a widget, since the widgets read them when they load.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/training_compliance_tab.h"
#include "app/screens/hr/training_dialogs.h"
#include "app/screens/hr/training_programs_tab.h"
#include "app/screens/hr/training_screen.h"
#include "app/screens/hr/training_sessions_tab.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using app::Json;
using testsupport::waitTask;

namespace {

// Request bodies received by the recording notify-sms function, in call order. init() empties it
// before each test, so the sizes compared below count that test's calls alone.
std::vector<Json> trainingSmsCalls;

// Answers ok to each invitation and keeps its body for the tests to inspect. Tests of a failing
// gateway register a throwing function under the same name after this one, and then nothing is
// recorded.
void trainingRecordSms()
{
    app::DemoExtensions::addFunction(QStringLiteral("notify-sms"), [](const Json& body) -> Json {
        trainingSmsCalls.push_back(body);
        return Json { { "ok", true } };
    });
}

// Returns the address of the row itself, not a copy, so read it before the table changes; nullptr
// means that no row has this id.
const Json* trainingRow(std::string_view table, const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// An empty result means that no bar is up for this widget, which is how a test shows that nothing
// was announced.
QString trainingSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

} // namespace

// Qt Test runs each private slot as a test, apart from init() and cleanup(), which it runs around
// every test and every data row, and the slot ending in _data, which supplies rows to its
// namesake.
class TestTrainingScreen : public QObject {
    Q_OBJECT
private slots:
    // The backend is chosen first, demo mode entered on it next, and the SMS function registered
    // last. closingDuringTheInsertFinishesTheSave() repeats this order when it changes the
    // backend.
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        trainingSmsCalls.clear();
        trainingRecordSms();
    }
    // Qt Test calls this even after a failed check has ended a test early, so demo mode is left
    // only if it is still on.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The demo user is an owner: both tabs gain their add buttons once the role is known;
    // programmes list active ones only, mandatory first, each group by name.
    void gateAndCatalogue()
    {
        // The window owns the screen created under it, so a check that returns early still frees
        // everything.
        QWidget window;
        window.resize(1000, 900);
        auto* screen = new app::TrainingScreen(&window);
        window.show();
        // The role arrives asynchronously; QTRY_VERIFY keeps the event loop turning until the
        // condition holds or its timeout passes.
        QTRY_VERIFY(screen->canManage());
        QCOMPARE(screen->tabBar()->currentIndex(), 0);
        QVERIFY(screen->sessionsTab()->findChild<QToolButton*>(QStringLiteral("addSession")));
        app::TrainingProgramsTab* programs = screen->programsTab();
        QTRY_VERIFY(!programs->loading());
        QVERIFY(programs->findChild<QToolButton*>(QStringLiteral("addProgram")));
        const QList<app::TrainingProg>& list = programs->programs();
        QVERIFY(list.size() >= 5);
        // Turns true at the first optional programme and stays so; a mandatory one after that
        // breaks the order. Mandatory, mandatory, optional passes, while mandatory, optional,
        // mandatory fails on the third row.
        bool seenOptional = false;
        for (int i = 0; i < list.size(); ++i) {
            QVERIFY(list[i].name != QLatin1String("Old Menu Briefing")); // inactive
            seenOptional = seenOptional || !list[i].mandatory;
            QVERIFY(!(seenOptional && list[i].mandatory));
            // Names are compared only between neighbours of the same group, because the first
            // optional name may well sort before the last mandatory one.
            if (i > 0 && list[i].mandatory == list[i - 1].mandatory)
                QVERIFY(list[i - 1].name <= list[i].name);
        }

        // With a category chosen, a new programme of another category stays out of the list.
        programs->_chip(QStringLiteral("food_safety"));
        QTRY_VERIFY(!programs->loading());
        for (const app::TrainingProg& p : programs->programs())
            QCOMPARE(p.category, QStringLiteral("food_safety"));
        app::TrainingAddProgDialog* dialog = programs->openAddDialog();
        // The spaces around the name are deliberate: the stored row is later looked up as "Wine
        // Basics", so the save has to trim it.
        dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("  Wine Basics "));
        // A number that does not read, or breaks the form's own rule, is refused under its
        // field with the text kept; nothing goes to a snack bar.
        const struct {
            const char* field;
            const char* typed;
            const char* reason;
        } refusals[] = {
            { "duration", "1,5", "Use a point for decimals and no thousands separators" },
            { "duration", "0", "Duration must be a number of hours, e.g. 1.5" },
            { "passScore", "70.5", "Whole numbers only" },
            { "recurrence", "-3", "Negative numbers are not allowed here" },
        };
        for (const auto& r : refusals) {
            auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(r.field));
            // Restored at the end of each round, so every case has one bad field only. A leftover
            // "1,5" in the duration would spoil the pass score case.
            const QString kept = edit->text();
            edit->setText(QString::fromLatin1(r.typed));
            // A refused save yields false and leaves the dialog open, which lets all the cases run
            // on the same one.
            QVERIFY(!waitTask(dialog->_save()));
            // The edit is found by its object name, but the error belongs to the NumberField
            // around it. The cast gives null if the edit is ever placed in another parent.
            auto* field = qobject_cast<app::NumberField*>(edit->parentWidget());
            QVERIFY(field);
            QCOMPARE(field->error(), QString::fromLatin1(r.reason));
            QCOMPARE(edit->text(), QString::fromLatin1(r.typed));
            QVERIFY(trainingSnack(dialog).isEmpty());
            edit->setText(kept);
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("duration"))->setText(QStringLiteral("1.5"));
        // An empty number is valid here and must be stored as null, not 0. The recurrence, put
        // back to its initial text by the loop, is expected to be null too.
        dialog->findChild<QLineEdit*>(QStringLiteral("passScore"))->setText(QString());
        // Becomes null when the dialog is destroyed. It is taken before the save because the raw
        // pointer must not be used once the dialog has closed itself.
        QPointer<app::TrainingAddProgDialog> guard(dialog);
        QVERIFY(waitTask(dialog->_save()));
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(!programs->loading());
        // Holds a copy of the matching row, so the reloads that follow cannot affect it.
        Json stored;
        for (const Json& r : app::DemoStore::tables().rows("training_programs"))
            if (app::rowText(r, "name") == QLatin1String("Wine Basics"))
                stored = r;
        QCOMPARE(app::rowText(stored, "name"), QStringLiteral("Wine Basics"));
        QCOMPARE(app::rowNumber(stored, "duration_hours"), 1.5);
        QVERIFY(stored["passing_score"].is_null() && stored["recurrence_months"].is_null());
        for (const app::TrainingProg& p : programs->programs())
            QVERIFY(p.name != QLatin1String("Wine Basics"));
        // Passing no category lifts the filter. Finding the programme now shows that the chip kept
        // it out before, not a list that had failed to refresh.
        programs->_chip(std::nullopt);
        QTRY_VERIFY(!programs->loading());
        bool found = false;
        for (const app::TrainingProg& p : programs->programs())
            found = found || p.name == QLatin1String("Wine Basics");
        QVERIFY(found);
    }

    // Today's session is upcoming; a cancelled one is only under "all"; "past" runs newest first.
    void sessionPeriods()
    {
        QWidget window;
        window.resize(1000, 900);
        auto* tab = new app::TrainingSessionsTab(true, &window);
        window.show();
        QTRY_VERIFY(!tab->loading());
        // The demo's current day. The dialog's default of 11 March and the completion stamp in
        // outcomesInTheSheet() rest on the same date, so they must change together.
        const QString today = QStringLiteral("2026-03-10");
        bool todays = false;
        for (const app::TrainingSess& s : tab->sessions()) {
            // ISO dates have fixed width with the year first, so comparing text compares days:
            // "2026-03-09" sorts before "2026-03-10". An invalid date gives an empty string and
            // fails.
            QVERIFY(s.sessionDate.toString(Qt::ISODate) >= today);
            QVERIFY(s.status != QLatin1String("cancelled"));
            todays = todays || s.sessionDate.toString(Qt::ISODate) == today;
        }
        QVERIFY(todays);
        tab->setFilter(QStringLiteral("past"));
        QTRY_VERIFY(!tab->loading());
        // With fewer than two sessions the loop below would compare nothing and pass without
        // testing the order. Equal dates are allowed.
        QVERIFY(tab->sessions().size() >= 2);
        for (int i = 1; i < tab->sessions().size(); ++i)
            QVERIFY(tab->sessions()[i - 1].sessionDate >= tab->sessions()[i].sessionDate);
        tab->setFilter(QStringLiteral("all"));
        QTRY_VERIFY(!tab->loading());
        bool cancelled = false;
        for (const app::TrainingSess& s : tab->sessions())
            cancelled = cancelled || s.status == QLatin1String("cancelled");
        QVERIFY(cancelled);

        // Scheduling: the dialog starts on tomorrow; blank texts store nulls and the new
        // session shows under "upcoming" as scheduled.
        app::TrainingAddSessionDialog* dialog = waitTask(tab->_newSession());
        QVERIFY(dialog);
        QCOMPARE(dialog->draft().date, QDate(2026, 3, 11));
        auto* program = dialog->findChild<QComboBox*>(QStringLiteral("program"));
        // The first save runs before a programme is picked and must yield false with the dialog
        // still usable, since the same dialog is then completed and saved.
        QVERIFY(!waitTask(dialog->_save())); // no programme chosen: nothing at all
        program->setCurrentIndex(0);
        dialog->findChild<QLineEdit*>(QStringLiteral("trainer"))->setText(QStringLiteral("   "));
        QPointer<app::TrainingAddSessionDialog> guard(dialog);
        QVERIFY(waitTask(dialog->_save()));
        QTRY_VERIFY(!guard);
        // The null trainer is part of the search itself: had the three spaces been stored as text,
        // or the capacity as 0, no row would match and the pointer would stay null.
        const Json* stored = nullptr;
        for (const Json& r : app::DemoStore::tables().rows("training_sessions"))
            if (app::rowText(r, "session_date") == QLatin1String("2026-03-11")
                && app::rowField(r, "trainer_name").is_null() && app::rowField(r, "capacity").is_null())
                stored = &r;
        QVERIFY(stored);
        QCOMPARE(app::rowText(*stored, "status"), QStringLiteral("scheduled"));
        // The tab still shows "all" at this point, so changing the period also makes it load the
        // new row.
        tab->setFilter(QStringLiteral("upcoming"));
        QTRY_VERIFY(!tab->loading());
        bool listed = false;
        for (const app::TrainingSess& s : tab->sessions())
            listed = listed || s.id == app::rowText(*stored, "id");
        QVERIFY(listed);
    }

    // Outcomes: "passed" stamps the completion moment, "enrolled" keeps it.
    void outcomesInTheSheet()
    {
        QWidget window;
        window.resize(1000, 900);
        auto* tab = new app::TrainingSessionsTab(true, &window);
        window.show();
        tab->setFilter(QStringLiteral("all"));
        QTRY_VERIFY(!tab->loading());
        // Ends up at the last scheduled session that has people enrolled. It points into the tab's
        // list, and its last use is the head count, before any status is changed.
        const app::TrainingSess* withPeople = nullptr;
        for (const app::TrainingSess& s : tab->sessions())
            if (s.enrolledCount > 0 && s.status == QLatin1String("scheduled"))
                withPeople = &s;
        QVERIFY(withPeople);
        app::TrainingSessionSheet* sheet = tab->_openDetail(*withPeople);
        QTRY_VERIFY(!sheet->loading());
        // The number shown on the session and the rows the sheet loads come by different routes
        // and have to agree.
        QCOMPARE(sheet->enrolments().size(), withPeople->enrolledCount);
        QVERIFY(sheet->findChild<QPushButton*>(QStringLiteral("startSession")));
        // A copy of the id, so it remains usable whatever the updates below do to the sheet's
        // list.
        const QString id = sheet->enrolments().front().id;
        QVERIFY(waitTask(sheet->_updateStatus(id, QStringLiteral("passed"))));
        const QString stamp = app::rowText(*trainingRow("training_enrollments", id), "completed_at");
        // Only the prefix up to the minute is compared, leaving the seconds free. The next check
        // wants a stamp without the UTC suffix "Z".
        QVERIFY(stamp.startsWith(QStringLiteral("2026-03-10T11:00")));
        QVERIFY(!stamp.endsWith(QLatin1Char('Z')));
        QVERIFY(waitTask(sheet->_updateStatus(id, QStringLiteral("enrolled"))));
        QCOMPARE(app::rowText(*trainingRow("training_enrollments", id), "completed_at"), stamp);
        QCOMPARE(app::rowText(*trainingRow("training_enrollments", id), "status"), QStringLiteral("enrolled"));
    }

    // Enrolled staff are not offered; the selection survives a search; the invitation is
    // the exact English text for the selected staff's phones.
    void enrolAndInvite()
    {
        QWidget window;
        window.resize(1000, 900);
        app::Rows& sessions = app::DemoStore::tables().ensure("training_sessions");
        const QString sessionId = QStringLiteral("t-enrol");
        // Borrows the programme of the first seeded session, so the table must not be empty. No
        // enrolment is added for this session, which keeps the final count down to what the dialog
        // inserts.
        sessions.push_back(Json { { "id", "t-enrol" }, { "program_id", sessions.front()["program_id"] },
            { "session_date", "2026-03-03" }, { "session_time", "10:00 AM" }, { "location", "training room" },
            { "status", "scheduled" } });
        // The dialog gets a session built by hand, not the stored row. The nested
        // training_programs object supplies the name that appears in the invitation.
        app::TrainingSess s = app::TrainingSess::fromMap(Json { { "id", "t-enrol" }, { "program_id", "p" },
            { "session_date", "2026-03-03" }, { "session_time", "10:00 AM" }, { "location", "training room" },
            { "training_programs", Json { { "name", "Food Safety" } } } });
        // Staff member 1 is passed as already enrolled without any enrolment row for this session,
        // so the dialog has to honour the list it is given.
        const QString already = QString::fromStdString(app::demoStaffId(1));
        auto* dialog = new app::TrainingEnrollDialog(s, { already }, {}, &window);
        QTRY_VERIFY(!dialog->loading());
        for (const Json& e : dialog->offered())
            QVERIFY(app::rowText(e, "id") != already);
        auto* go = dialog->findChild<QPushButton*>(QStringLiteral("save"));
        QVERIFY(!go->isEnabled());
        // Both ids are copied out before the search changes what is on view.
        const QString a = app::rowText(dialog->offered()[0], "id");
        const QString b = app::rowText(dialog->offered()[1], "id");
        dialog->toggle(a);
        dialog->toggle(b);
        // A search that matches nobody empties shown(), but the button counts the selection: it
        // must read "Enroll 2" and stay enabled with no row visible.
        dialog->setSearch(QStringLiteral("zzz-nobody"));
        QVERIFY(dialog->shown().empty());
        QCOMPARE(go->text(), QStringLiteral("Enroll 2"));
        QVERIFY(go->isEnabled());
        QVERIFY(waitTask(dialog->_save()));
        // Adds one for each row of this session with status "enrolled"; && binds tighter than ?:,
        // so both conditions decide the 1 or 0.
        int enrolled = 0;
        for (const Json& r : app::DemoStore::tables().rows("training_enrollments"))
            enrolled += app::rowText(r, "session_id") == sessionId
                    && app::rowText(r, "status") == QLatin1String("enrolled")
                ? 1
                : 0;
        QCOMPARE(enrolled, 2);
        // One request carries both phone numbers; there is not one request per person.
        QCOMPARE(trainingSmsCalls.size(), std::size_t(1));
        const Json& body = trainingSmsCalls.front();
        // The whole text is compared, so any change of wording shows up here. The date 2026-03-03
        // is written "Tue 3 Mar", while the time and location appear as they stand in the session.
        QCOMPARE(app::rowText(body, "message"),
            QStringLiteral("You are enrolled in Food Safety training. on Tue 3 Mar at 10:00 AM. Location: "
                           "training room. "
                           "Please attend."));
        QCOMPARE(app::rowText(body, "lang"), QStringLiteral("en"));
        QCOMPARE(app::rowText(body, "reason"), QStringLiteral("training"));
        QCOMPARE(body["phones"].size(), std::size_t(2));
        // The note is static and outlives the dialog; it is empty after a sent invitation and
        // holds the failure text in smsFailureKeepsTheEnrolment().
        QVERIFY(app::TrainingEnrollDialog::lastSmsNote().isEmpty());
    }

    // The dialog closed while its insert runs: the enrolment still finishes, the
    // invitation still goes, and the window says how it ended.
    void closingDuringTheInsertFinishesTheSave_data()
    {
        QTest::addColumn<bool>("smsWorks");
        // Compared as a prefix, so the failed row can stop before the reason that follows the
        // colon.
        QTest::addColumn<QString>("said");
        QTest::newRow("invitation sent") << true << "Enrolment saved";
        QTest::newRow("invitation failed") << false << "Enrolled — the invitation SMS was not sent: ";
    }
    void closingDuringTheInsertFinishesTheSave()
    {
        QFETCH(bool, smsWorks);
        QFETCH(QString, said);
        // init() has already entered demo mode on the ordinary backend. This one accepts injected
        // faults, so demo mode is entered and the recorder registered again on it.
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        trainingRecordSms();
        // Takes the place of the recorder, which is why the number of recorded calls is expected
        // to be 0 in this row.
        if (!smsWorks)
            app::DemoExtensions::addFunction(QStringLiteral("notify-sms"),
                [](const Json&) -> Json { throw std::runtime_error("gateway down"); });
        QWidget window;
        window.resize(1000, 900);
        window.show();
        app::TrainingSess s = app::TrainingSess::fromMap(Json { { "id", "t-closed" }, { "program_id", "p" },
            { "session_date", "2026-03-12" }, { "training_programs", Json { { "name", "Fire Safety" } } } });
        bool reloaded = false;
        // The callback sets a local of the test, and the check on it further down proves that it
        // runs although the dialog is deleted first.
        auto* dialog = new app::TrainingEnrollDialog(s, {}, [&reloaded] { reloaded = true; }, &window);
        QTRY_VERIFY(!dialog->loading());
        const QString a = app::rowText(dialog->offered()[0], "id");
        const QString b = app::rowText(dialog->offered()[1], "id");
        dialog->toggle(a);
        dialog->toggle(b);
        // Must be in place before _save() sends the request. The delay holds the insert open long
        // enough for the dialog to be deleted in the middle of it.
        faults->add({ "POST", "/rest/v1/training_enrollments", testsupport::DemoFaults::Fault::Delay, 150, 1 });
        // The test keeps the task itself, so it can still be awaited after the dialog is gone.
        auto save = dialog->_save();
        // Lets the event loop run so that the insert is under way, yet ends before the delayed
        // answer arrives.
        QTest::qWait(20);
        // A direct delete destroys the dialog at once. Whatever the save does after the insert
        // therefore cannot rely on the dialog's members or child widgets.
        delete dialog; // closed by the user while the insert is on its way
        // The result is true in both data rows, because a failed invitation does not undo or fail
        // the enrolment.
        QVERIFY(waitTask(std::move(save)));
        int enrolled = 0;
        for (const Json& r : app::DemoStore::tables().rows("training_enrollments"))
            enrolled += app::rowText(r, "session_id") == QLatin1String("t-closed") ? 1 : 0;
        QCOMPARE(enrolled, 2);
        QCOMPARE(trainingSmsCalls.size(), std::size_t(smsWorks ? 1 : 0));
        QVERIFY(reloaded);
        // The bar is looked up on the window, the dialog's former parent, as that is the widget
        // still there to show it. The actual text is printed on failure.
        QVERIFY2(trainingSnack(&window).startsWith(said), qPrintable(trainingSnack(&window)));
    }

    // A failed invitation keeps the enrolments and says so in amber.
    void smsFailureKeepsTheEnrolment()
    {
        // Registered after the recorder from init(), so the invitation reaches this function and
        // the exception stands for a gateway that is down.
        app::DemoExtensions::addFunction(QStringLiteral("notify-sms"),
            [](const Json&) -> Json { throw std::runtime_error("gateway down"); });
        QWidget window;
        window.resize(1000, 900);
        window.show();
        app::TrainingSess s = app::TrainingSess::fromMap(Json { { "id", "t-fail" }, { "program_id", "p" },
            { "session_date", "2026-03-12" }, { "training_programs", Json { { "name", "Fire Safety" } } } });
        auto* dialog = new app::TrainingEnrollDialog(s, {}, {}, &window);
        QTRY_VERIFY(!dialog->loading());
        // Index 2 needs at least three people on offer, which an empty list of enrolled staff
        // leaves to the demo data.
        const QString a = app::rowText(dialog->offered()[2], "id");
        dialog->toggle(a);
        QPointer<app::TrainingEnrollDialog> guard(dialog);
        QVERIFY(waitTask(dialog->_save()));
        QTRY_VERIFY(!guard);
        bool kept = false;
        for (const Json& r : app::DemoStore::tables().rows("training_enrollments"))
            kept = kept
                || (app::rowText(r, "session_id") == QLatin1String("t-fail")
                    && app::rowText(r, "employee_id") == a);
        QVERIFY(kept);
        // Read after the dialog has been destroyed, which works because the note is static. The
        // reason after the colon is left out of the comparison.
        QVERIFY(app::TrainingEnrollDialog::lastSmsNote().startsWith(
            QStringLiteral("Enrolled — the invitation SMS was not sent: ")));
        auto* bar = platform::ui::SnackBar::current(&window);
        QVERIFY(bar);
        QVERIFY(bar->text().contains(QStringLiteral("not sent")));
    }

    // One branch against the mandatory programmes: a pass in another branch's session
    // counts, a pass of an optional programme alone is partial, attended or failed is not a pass.
    void complianceOfABranch()
    {
        app::DemoTables& t = app::DemoStore::tables();
        // Assigning to the result of ensure() replaces the seeded rows, so the counts depend on
        // these alone. Of the four programmes only m1 and m2 are both mandatory and active, hence
        // the 2 expected from mandatory().
        t.ensure("training_programs") = { Json { { "id", "m1" }, { "name", "Fire Safety" },
                                              { "is_mandatory", true }, { "is_active", true } },
            Json { { "id", "m2" }, { "name", "Allergen Awareness" }, { "is_mandatory", true },
                { "is_active", true } },
            Json { { "id", "m3" }, { "name", "Retired" }, { "is_mandatory", true }, { "is_active", false } },
            Json { { "id", "o1" }, { "name", "Guest Service" }, { "is_mandatory", false },
                { "is_active", true } } };
        // Session s1 belongs to outlet 1 while the tab is set to outlet 0 below, so a pass in it
        // counts only if sessions are not narrowed by branch.
        t.ensure("training_sessions") = { Json { { "id", "s1" }, { "program_id", "m1" },
                                              { "branch_id", app::demoOutletId(1) } },
            Json { { "id", "s2" }, { "program_id", "m2" } }, Json { { "id", "s3" }, { "program_id", "o1" } },
            Json { { "id", "s4" }, { "program_id", "m3" } } };
        const std::string e1 = app::demoStaffId(1), e2 = app::demoStaffId(2), e3 = app::demoStaffId(3);
        // Staff 1 passed m1 and m2 and is compliant. Staff 2 passed only the optional o1, so
        // partial. Staff 3 attended m1 and failed m2, neither of which is a pass, but passed the
        // retired m3, so partial as well.
        t.ensure("training_enrollments") = { Json { { "id", "n1" }, { "session_id", "s1" },
                                                 { "employee_id", e1 }, { "status", "passed" } },
            Json { { "id", "n2" }, { "session_id", "s2" }, { "employee_id", e1 }, { "status", "passed" } },
            Json { { "id", "n3" }, { "session_id", "s3" }, { "employee_id", e2 }, { "status", "passed" } },
            Json { { "id", "n4" }, { "session_id", "s1" }, { "employee_id", e3 }, { "status", "attended" } },
            Json { { "id", "n5" }, { "session_id", "s2" }, { "employee_id", e3 }, { "status", "failed" } },
            Json { { "id", "n6" }, { "session_id", "s4" }, { "employee_id", e3 }, { "status", "passed" } } };
        QWidget window;
        window.resize(1000, 900);
        auto* tab = new app::TrainingComplianceTab(&window);
        window.show();
        // The branches load asynchronously, and one can be selected only when they are there.
        QTRY_VERIFY(!tab->branchChoices().empty());
        waitTask(tab->selectBranch(QString::fromLatin1(app::demoOutletId(0))));
        QCOMPARE(tab->mandatory().size(), 2);
        // The head count comes from the tab instead of a fixed number. The three people above must
        // be in this branch, and the rest have no enrolments at all: with 8 staff, noTraining
        // would be 5.
        const int staff = int(tab->employees().size());
        QVERIFY(staff >= 3);
        const app::TrainingComplianceCounts c = tab->counts();
        QCOMPARE(c.compliant, 1);
        // The pass of a retired mandatory programme still makes a set: partial, not none.
        QCOMPARE(c.partial, 2);
        QCOMPARE(c.noTraining, staff - 3);

        // No active mandatory programme: everyone is compliant and no passes are read.
        for (Json& p : t.ensure("training_programs"))
            p["is_mandatory"] = false;
        waitTask(tab->_load());
        QCOMPARE(tab->counts().compliant, staff);
        QVERIFY(tab->passes().empty());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
QUILLORA_TEST(TestTrainingScreen)
#include "test_training_screen.moc"
