/*
 * Exercises report schedules from stored row to screen and back. Plain functions are checked
 * first: those that turn a row into display lines, and those that check a draft and turn it into
 * an insert row or a preview body. The remaining tests drive the list screen and its add dialog,
 * mostly over the demo backend, where demo must be entered before the screen is built because the
 * screen starts loading at once. Results are compared in two places, the screen's own list and the
 * demo store's table, so a write that changed one without the other would fail. The last test
 * swaps in a local server that refuses writes.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/scheduled_reports_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::AddScheduleDialog;
using app::rowField;
using app::Json;
using app::ReportSchedule;
using app::ScheduleCheck;
using app::ScheduleDraft;
using app::ScheduledReportsScreen;
using app::ScheduleProblem;

namespace {

// Returns a list because several cards carry a block with the same object name. No match gives an
// empty list, so callers can test for absence as well as for count.
QStringList scheduleTexts(const QWidget* w, const char* name)
{
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        out << t->text();
    return out;
}

// Runs the event loop until the load ends, for at most 8 seconds. On a timeout the macro records
// the failure and returns from this helper, not from the test that called it.
void waitScheduleLoad(ScheduledReportsScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

// Hands out the live table by reference: clearing it changes what the demo backend serves next.
// Table order is not screen order. The schedule shown first sits at the back of the seeded table,
// while a row added through the dialog lands at the front.
app::Rows& storedSchedules()
{
    return app::DemoStore::tables().ensure("report_schedules");
}

// With no bar showing this gives an empty string, so a comparison with the expected words fails
// cleanly instead of dereferencing null. Pass the widget that reported the message: the dialog and
// the screen are asked separately.
QString snackText(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

// No bar gives an invalid colour, which equals none of the reds the tests expect.
QColor snackColour(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->background() : QColor();
}

// A backend that stores nothing: every write fails with a database error, reads answer
// an empty list.
struct FailingWrites {
    // The client set up below talks to this server's address, so the object has to live as long as
    // anything that may still send a request.
    testsupport::LoopbackHttpServer server;
    FailingWrites()
    {
        // Reads succeed with an empty list so that the screen finishes loading and the dialog can
        // be opened. Failures then come from the write under test and not from the load.
        server.setHandler([](const testsupport::RecordedRequest& r) {
            if (r.method == "GET")
                return testsupport::ScriptedResponse::json(200, "[]");
            auto refused = testsupport::ScriptedResponse::json(
                400, R"({"code":"23514","message":"report_schedules refused the row"})");
            refused.delayMs = 150; // long enough for a second tap while the first is in flight
            return refused;
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // Replaces the client shared by the whole process. The session store starts from an empty
        // optional, so no saved session is found.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }
    // Counts requests of any method but GET, whatever they were sent for. A test that wants the
    // number of saves must read it before it triggers other requests, such as a preview.
    int writes() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method != "GET";
        return n;
    }
};

} // namespace

// Qt Test runs init before and cleanup after each test slot. A slot whose name ends in _data fills
// the table for its namesake, which then runs once per row.
class TestScheduledReportsScreen : public QObject {
    Q_OBJECT
private slots:
    // A fixed clock keeps anything worked out from the current time the same on every run.
    void init() { testsupport::pinDefaultClock(); }
    // Runs even when a failed check has left a test early, so demo mode does not leak into the
    // next test. The isDemo check is needed because the rule tests and the failing-writes test
    // never enter demo. Leaving demo is awaited before the backend under it is taken away.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // --- the rules

    void twelveHourTimes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("morning") << "08:00"
                                 << "8:00 AM";
        QTest::newRow("evening") << "20:30"
                                 << "8:30 PM";
        // Hour 0 is the edge of the 12-hour clock: it reads as 12 AM, not 0 AM.
        QTest::newRow("midnight") << "00:05"
                                  << "12:05 AM";
        // A time column may come back with seconds; they are dropped from the label.
        QTest::newRow("with seconds") << "08:00:00"
                                      << "8:00 AM";
        // From here on the input is not a valid time. The text comes back unchanged, so an odd
        // stored value stays visible instead of turning into a wrong time.
        QTest::newRow("no colon") << "0800"
                                  << "0800";
        QTest::newRow("letters for hours") << "ab:30"
                                           << "ab:30";
        QTest::newRow("letters for minutes") << "08:xx"
                                             << "08:xx";
        // Both parts are numbers here, so this row needs a range check and not just a successful
        // parse.
        QTest::newRow("no such hour") << "25:00"
                                      << "25:00";
    }
    void twelveHourTimes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(app::display12hFromHHMM(stored), shown);
    }

    void rowsReadWithTheirDefaults()
    {
        // Null counts the same as a missing key. The null report_types falls back to the single
        // report_type, the null channel becomes whatsapp, and the absent frequency, send_time and
        // is_active become daily, 08:00 and active.
        const ReportSchedule bare = ReportSchedule::fromMap(Json { { "id", "a" }, { "report_types", nullptr },
            { "report_type", "sales_daily" }, { "channel", nullptr } });
        QCOMPARE(bare.reportsLine(), QStringLiteral("Daily Sales Summary"));
        QCOMPARE(bare.frequencyLabel(), QStringLiteral("Daily at 8:00 AM"));
        QCOMPARE(bare.channel, QStringLiteral("whatsapp"));
        QCOMPARE(app::scheduleChannelLook(bare.channel).color, QColor(0x25, 0xD3, 0x66));
        QVERIFY(bare.active);
        QVERIFY(bare.recipientsLine().isEmpty());
        QVERIFY(bare.lastSentLine().isEmpty());

        // A filled report_types list wins over report_type, so "ignored" does not appear. Of its
        // four entries the empty one is dropped, two get their titles, and the unknown key is
        // shown as it stands, which leaves three joined by plus signs.
        const ReportSchedule two = ReportSchedule::fromMap(Json { { "id", "b" },
            { "report_types", Json::array({ "sales_daily", "", "headcount", "mystery_key" }) },
            { "report_type", "ignored" }, { "frequency", "weekly" }, { "day_of_week", nullptr },
            { "send_time", "21:30" }, { "is_active", false }, { "last_sent_at", "2026-03-04T06:05:00Z" } });
        QCOMPARE(two.reportsLine(), QStringLiteral("Daily Sales Summary + Employee Headcount + mystery_key"));
        // A weekly row without a day still gets a label, with a question mark where the day
        // belongs.
        QCOMPARE(two.frequencyLabel(), QStringLiteral("Every ? at 9:30 PM"));
        QVERIFY(!two.active);
        // The expected text keeps the stored hour, 06:05 UTC, without a shift.
        QCOMPARE(two.lastSentLine(), QStringLiteral("Last sent: 4 Mar · 6:05 AM"));

        // Day 1 is Monday in the stored numbering.
        const ReportSchedule weekly = ReportSchedule::fromMap(
            Json { { "frequency", "weekly" }, { "day_of_week", 1 }, { "send_time", "21:30" } });
        QCOMPARE(weekly.frequencyLabel(), QStringLiteral("Every Mon at 9:30 PM"));
        const ReportSchedule monthly = ReportSchedule::fromMap(Json { { "frequency", "monthly" } });
        QCOMPARE(monthly.frequencyLabel(), QStringLiteral("Monthly on day ? at 8:00 AM"));
        // An unknown frequency is shown raw and without a time, since nothing says how the time
        // would apply.
        const ReportSchedule odd = ReportSchedule::fromMap(Json { { "frequency", "hourly" } });
        QCOMPARE(odd.frequencyLabel(), QStringLiteral("hourly"));
        // An empty report_type must give no reports at all, not a list holding one empty key.
        const ReportSchedule none = ReportSchedule::fromMap(Json { { "report_type", "" } });
        QVERIFY(none.reportTypes.isEmpty());
    }

    // Two numbers are written out and the rest are counted: five recipients give the first two and
    // 5 - 2 = 3 more. With exactly two there is no tail, so "+0 more" never shows.
    void recipientLines_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << QStringList { "0100" } << "To: 0100";
        QTest::newRow("two") << QStringList { "0100", "0111" } << "To: 0100, 0111";
        QTest::newRow("three") << QStringList { "1", "2", "3" } << "To: 1, 2 +1 more";
        QTest::newRow("five") << QStringList { "1", "2", "3", "4", "5" } << "To: 1, 2 +3 more";
    }
    void recipientLines()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, line);
        Json list = Json::array();
        for (const QString& n : numbers)
            list.push_back(n.toStdString());
        QCOMPARE(ReportSchedule::fromMap(Json { { "recipients", list } }).recipientsLine(), line);
    }

    // One problem is reported at a time, in the order name, reports, AI text, recipients. Each
    // step mends the current problem so that the next one can surface. The arrow needs a problem
    // to be present; a draft that passes yields an empty result.
    void draftChecksInTheDialogsOrder()
    {
        ScheduleDraft d;
        d.recipientsText = QStringLiteral("01001234567");
        d.reportTypes.clear();
        // Both the name and the reports are missing at this point, and the name comes first.
        QCOMPARE(app::scheduleProblem(d, ScheduleCheck::Save)->field, ScheduleProblem::Name);
        d.name = QStringLiteral("  Owners  ");
        QCOMPARE(app::scheduleProblem(d, ScheduleCheck::Save)->message,
            QStringLiteral("Pick at least one report."));
        d.reportTypes = { QStringLiteral("ai_custom") };
        // Blanks alone do not count as a prompt once the AI report is chosen.
        d.aiPrompt = QStringLiteral("   ");
        QCOMPARE(app::scheduleProblem(d, ScheduleCheck::Save)->message,
            QStringLiteral("Write what the AI report should say."));
        d.aiPrompt = QStringLiteral("Flag slow branches");
        QVERIFY(!app::scheduleProblem(d, ScheduleCheck::Save));

        // Recipients: none, a piece that is no phone number, then good ones.
        d.recipientsText = QStringLiteral(" , ,");
        // Splitting at the commas leaves blank pieces only. These are dropped, so the draft has no
        // recipients.
        QCOMPARE(app::scheduleProblem(d, ScheduleCheck::Save)->field, ScheduleProblem::Recipients);
        // A valid number beside it does not rescue the list: one bad piece fails the whole field.
        d.recipientsText = QStringLiteral("01001234567, =cmd|' /C calc'!A0");
        QCOMPARE(app::scheduleProblem(d, ScheduleCheck::Save)->field, ScheduleProblem::Recipients);
        // Spaces, a leading plus and hyphens are accepted as ways of writing a number.
        d.recipientsText = QStringLiteral("+20 100 123 4567, 0111-234-5678");
        QVERIFY(!app::scheduleProblem(d, ScheduleCheck::Save));

        // A preview needs neither name nor recipients.
        ScheduleDraft p;
        // An untouched draft passes because it starts with a report already chosen; clearing the
        // list below is what makes it fail.
        QVERIFY(!app::scheduleProblem(p, ScheduleCheck::Preview));
        p.reportTypes.clear();
        QCOMPARE(app::scheduleProblem(p, ScheduleCheck::Preview)->field, ScheduleProblem::Reports);
    }

    // Both day fields are set on the draft on purpose. The row keeps the one that matches the
    // frequency and writes null for the other, so a day left over from an earlier choice is not
    // stored.
    void insertRowAsTheTableWantsIt()
    {
        ScheduleDraft d;
        d.name = QStringLiteral("  Owners ");
        d.recipientsText = QStringLiteral("  01001234567 ,, 01112345678  ");
        d.reportTypes = { QStringLiteral("headcount"), QStringLiteral("petty_cash") };
        d.sendTime = QTime(7, 5);
        d.frequency = QStringLiteral("monthly");
        d.dayOfWeek = 5;
        d.dayOfMonth = 12;
        const Json row = app::scheduleInsertRow(d);
        // The keys are compared in order as well as by name. The expected order is not
        // alphabetical, so this also relies on Json keeping the order of insertion.
        QStringList keys;
        for (auto it = row.begin(); it != row.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys,
            (QStringList { "name", "report_type", "report_types", "ai_prompt", "frequency", "send_time",
                "channel", "recipients", "day_of_week", "day_of_month" }));
        QCOMPARE(row["name"], Json("Owners"));
        // The single column repeats the first entry of the list, here headcount.
        QCOMPARE(row["report_type"], Json("headcount"));
        QCOMPARE(row["report_types"], Json::array({ "headcount", "petty_cash" }));
        // An unused prompt goes in as null, not as an empty string.
        QVERIFY(row["ai_prompt"].is_null());
        QCOMPARE(row["send_time"], Json("07:05"));
        // New rows name their channel as sms, while a stored row with no channel is read as
        // whatsapp. The two defaults differ and should not be merged.
        QCOMPARE(row["channel"], Json("sms"));
        QCOMPARE(row["recipients"], Json::array({ "01001234567", "01112345678" }));
        QVERIFY(row["day_of_week"].is_null());
        QCOMPARE(row["day_of_month"], Json(12));

        // The same draft turned weekly now keeps day 5 and drops day 12. With the AI report
        // chosen, its prompt is stored trimmed.
        d.frequency = QStringLiteral("weekly");
        d.reportTypes << QStringLiteral("ai_custom");
        d.aiPrompt = QStringLiteral("  Flag slow branches ");
        const Json weekly = app::scheduleInsertRow(d);
        QCOMPARE(weekly["day_of_week"], Json(5));
        QVERIFY(weekly["day_of_month"].is_null());
        QCOMPARE(weekly["ai_prompt"], Json("Flag slow branches"));
        // The preview takes the reports and the prompt but no name, recipients or timing, which is
        // why a draft lacking a name can still be previewed.
        const Json body = app::schedulePreviewBody(d);
        QCOMPARE(body,
            (Json { { "preview", true }, { "report_types", { "headcount", "petty_cash", "ai_custom" } },
                { "report_type", "headcount" }, { "ai_prompt", "Flag slow branches" } }));
    }

    void previewTextAndLength()
    {
        QCOMPARE(app::schedulePreviewText(Json { { "text", "  hello \n" } }), QStringLiteral("hello"));
        // A reply of the wrong shape, whether the key is missing, the body is a list or the text
        // is null, gives an empty string rather than an exception.
        QVERIFY(app::schedulePreviewText(Json { { "message", "x" } }).isEmpty());
        QVERIFY(app::schedulePreviewText(Json::array({ "x" })).isEmpty());
        QVERIFY(app::schedulePreviewText(Json { { "text", nullptr } }).isEmpty());

        // The limit is inclusive: 480 characters still fit, and 481 is the first length to carry
        // the warning.
        const auto at = app::schedulePreviewLength(QString(480, QLatin1Char('a')));
        QCOMPARE(at.text, QStringLiteral("480 chars"));
        QVERIFY(!at.tooLong);
        const auto over = app::schedulePreviewLength(QString(481, QLatin1Char('a')));
        QCOMPARE(over.text, QStringLiteral("481 chars · over 480 — may split into multiple SMS"));
        QVERIFY(over.tooLong);
    }

    // --- the screen over the demo backend

    void listShowsTheSeededSchedules()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        ScheduledReportsScreen screen;
        waitScheduleLoad(screen);
        QCOMPARE(screen.schedules().size(), 3);
        QCOMPARE(screen.cards().size(), 3);
        // Newest first.
        QCOMPARE(screen.schedules().first().name, QStringLiteral("Month-end maintenance digest"));
        QVERIFY(!screen.schedules().first().active);
        QVERIFY(scheduleTexts(&screen, "scheduleFrequency").contains(QStringLiteral("Every Sun at 9:30 PM")));
        QVERIFY(scheduleTexts(&screen, "scheduleRecipients")
                    .contains(QStringLiteral("To: 01001234567, 01112345678 +1 more")));
        QVERIFY(scheduleTexts(&screen, "scheduleReports")
                    .contains(QStringLiteral("Labour & Attendance + Purchase Orders + Petty Cash")));
        // One seeded schedule has been sent. The other two cards create no such block, rather than
        // an empty one.
        QCOMPARE(scheduleTexts(&screen, "scheduleLastSent").size(), 1);
        QVERIFY(!scheduleTexts(&screen, "bannerText").isEmpty());
    }

    void emptyListStillOffersTheButton()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Has to come after entering demo, which supplies the seeded rows, and before the screen
        // is built, which reads them.
        storedSchedules().clear();
        ScheduledReportsScreen screen;
        waitScheduleLoad(screen);
        QCOMPARE(
            scheduleTexts(&screen, "emptyText"), QStringList { "No scheduled reports\nTap + to create one" });
        QVERIFY(screen.findChild<QPushButton*>(QStringLiteral("addScheduleButton")));
        QVERIFY(!scheduleTexts(&screen, "bannerText").isEmpty());
    }

    void switchAndDeleteWriteThenReload()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        ScheduledReportsScreen screen;
        screen.resize(900, 700);
        screen.show();
        waitScheduleLoad(screen);
        // Kept for the end of the test, when the row is gone and its id is used once more.
        const QString id = screen.schedules().first().id;
        QVERIFY(!screen.schedules().first().active);

        // Fires after the write and the reload that follows it, so the list can be checked as soon
        // as the count rises, with no further wait.
        QSignalSpy done(&screen, &ScheduledReportsScreen::actionDone);
        // Takes the first switch found and relies on it belonging to the first card, the inactive
        // schedule read above.
        auto* sw = screen.findChild<QAbstractButton*>(QStringLiteral("scheduleSwitch"));
        QVERIFY(sw);
        QVERIFY(!sw->isChecked());
        sw->click();
        QVERIFY(!sw->isChecked()); // the old value until the reload
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 8000);
        QVERIFY(screen.schedules().first().active);
        // The same schedule is first on screen but last in the table.
        QCOMPARE(rowField(storedSchedules().back(), "is_active"), Json(true));

        // Returns the open dialog without blocking, so the test can press its buttons itself.
        QDialog* ask = screen.confirmDelete(screen.schedules().first());
        auto* text = ask->findChild<QLabel*>(QStringLiteral("confirmText"));
        QCOMPARE(text->text(), QStringLiteral("Delete \"Month-end maintenance digest\"?"));
        ask->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
        // A cancel should start nothing, so there is no signal to wait for. The pause gives a
        // mistaken delete time to reach the table before the count is taken.
        QTest::qWait(50);
        QCOMPARE(storedSchedules().size(), std::size_t(3));

        ask = screen.confirmDelete(screen.schedules().first());
        ask->findChild<QPushButton*>(QStringLiteral("confirmAccept"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 8000);
        QCOMPARE(screen.schedules().size(), 2);
        QCOMPARE(storedSchedules().size(), std::size_t(2));

        // A row gone meanwhile is reported, not shown as done.
        testsupport::waitTask(screen._delete(id));
        QVERIFY(snackText(&screen).startsWith(QStringLiteral("Action failed: ")));
    }

    void dialogSavesTheChosenSchedule()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        ScheduledReportsScreen screen;
        screen.resize(900, 700);
        screen.show();
        waitScheduleLoad(screen);
        AddScheduleDialog* d = screen.openAddDialog();
        // The dialog may be destroyed once it has saved. The guard then turns null, whereas the
        // plain pointer would dangle.
        QPointer<AddScheduleDialog> guard(d);
        d->nameField()->setText(QStringLiteral("  Owners weekly "));
        // This report is chosen when the dialog opens, so the click removes it. The stored list
        // therefore starts with headcount.
        d->chip(QStringLiteral("sales_daily"))->click();
        d->chip(QStringLiteral("headcount"))->click();
        d->chip(QStringLiteral("petty_cash"))->click();
        d->frequencyBox()->setCurrentIndex(1); // weekly
        QVERIFY(d->weekdayBox()->isVisibleTo(d));
        // Left set while the frequency moves on to monthly: the stored day_of_week must still be
        // null.
        d->weekdayBox()->setCurrentIndex(5); // Friday
        d->frequencyBox()->setCurrentIndex(2); // monthly
        QVERIFY(!d->weekdayBox()->isVisibleTo(d));
        // Indexes start at 0 and days at 1, so index 14 is day 15.
        d->monthDayBox()->setCurrentIndex(14); // 15
        d->setSendTime(QTime(19, 45));
        d->recipientsField()->setPlainText(QStringLiteral("  01001234567 , , 01112345678 "));

        QSignalSpy saved(d, &AddScheduleDialog::saveFinished);
        // Two taps while the first is in flight store one row.
        d->saveButton()->click();
        // Checked before the event loop runs again, so the button must be disabled within the
        // click itself.
        QVERIFY(!d->saveButton()->isEnabled());
        // A disabled button would swallow a second click. Calling the slot directly tests that
        // saving guards itself.
        d->_save();
        // A finished save either hides the dialog or deletes it, and both count. The guard is
        // tested first so that a deleted dialog is not touched.
        QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->isHidden(), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(screen.schedules().size(), 4, 8000);
        // Three seeded rows plus one. Five would mean the second call was stored too.
        QCOMPARE(storedSchedules().size(), std::size_t(4));
        const Json& row = storedSchedules().front();
        QCOMPARE(rowField(row, "name"), Json("Owners weekly"));
        QCOMPARE(rowField(row, "report_type"), Json("headcount"));
        QCOMPARE(rowField(row, "report_types"), Json::array({ "headcount", "petty_cash" }));
        QCOMPARE(rowField(row, "frequency"), Json("monthly"));
        QCOMPARE(rowField(row, "day_of_month"), Json(15));
        QVERIFY(rowField(row, "day_of_week").is_null());
        QCOMPARE(rowField(row, "send_time"), Json("19:45"));
        QCOMPARE(rowField(row, "recipients"), Json::array({ "01001234567", "01112345678" }));
        QCOMPARE(screen.schedules().first().name, QStringLiteral("Owners weekly"));
    }

    void missingInputIsShownInRed()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        ScheduledReportsScreen screen;
        screen.resize(900, 700);
        screen.show();
        waitScheduleLoad(screen);
        AddScheduleDialog* d = screen.openAddDialog();
        d->recipientsField()->setPlainText(QStringLiteral("01001234567"));
        testsupport::waitTask(d->_save());
        QCOMPARE(d->fieldError(ScheduleProblem::Name), QStringLiteral("Enter a name for the schedule."));
        // The error line is looked up by its words, so its colour is read from the very block that
        // shows the message.
        const auto lines = d->findChildren<platform::ui::TextBlock*>();
        const auto line = std::find_if(lines.begin(), lines.end(), [](const platform::ui::TextBlock* t) {
            return t->text() == QLatin1String("Enter a name for the schedule.");
        });
        QVERIFY(line != lines.end());
        QCOMPARE((*line)->color(), QColor(0xF4, 0x43, 0x36));

        d->nameField()->setText(QStringLiteral("Owners"));
        // The first piece passes and the second does not; the message quotes the piece at fault.
        d->recipientsField()->setPlainText(QStringLiteral("0100123456, call me"));
        testsupport::waitTask(d->_save());
        QCOMPARE(d->fieldError(ScheduleProblem::Recipients), QStringLiteral("Not a phone number: call me"));
        // Each save checks afresh, so the error of a field mended since then is gone.
        QVERIFY(d->fieldError(ScheduleProblem::Name).isEmpty());
        d->recipientsField()->setPlainText(QStringLiteral("01001234567"));

        d->chip(QStringLiteral("sales_daily"))->click(); // none chosen now
        testsupport::waitTask(d->_save());
        // A missing report is told twice, in the snack bar and as the error of the reports field.
        QCOMPARE(snackText(d), QStringLiteral("Pick at least one report."));
        QCOMPARE(snackColour(d), QColor(0xF4, 0x43, 0x36));
        QCOMPARE(d->fieldError(ScheduleProblem::Reports), QStringLiteral("Pick at least one report."));

        d->chip(QStringLiteral("ai_custom"))->click();
        QVERIFY(d->aiField()->isVisibleTo(d));
        testsupport::waitTask(d->_save());
        QCOMPARE(snackText(d), QStringLiteral("Write what the AI report should say."));
        QVERIFY(d->isVisible());
        // Four saves were refused above and none of them reached the table.
        QCOMPARE(storedSchedules().size(), std::size_t(3));
    }

    void previewShowsTheMessage()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        ScheduledReportsScreen screen;
        screen.resize(900, 700);
        screen.show();
        waitScheduleLoad(screen);
        AddScheduleDialog* d = screen.openAddDialog();
        // Added to the sales report that is already chosen, so the message has to hold text from
        // both.
        d->chip(QStringLiteral("covers_avg"))->click();
        testsupport::waitTask(d->_preview());
        QDialog* shown = d->previewDialog();
        QVERIFY(shown);
        // The awaited task ends while the message is still open. The dialog counts as previewing
        // until that window is closed, which keeps a second preview from being started.
        QVERIFY(d->previewing());
        QVERIFY(!d->previewButton()->isEnabled());
        const QString message = shown->findChild<QLabel*>(QStringLiteral("previewMessage"))->text();
        QVERIFY(message.contains(QStringLiteral("Sales ")));
        QVERIFY(message.contains(QStringLiteral("Avg check")));
        const auto* length = shown->findChild<platform::ui::TextBlock*>(QStringLiteral("previewLength"));
        // Also shows that the message stays within the limit: a longer one would have the warning
        // after its count.
        QCOMPARE(length->text(), QString::number(message.size()) + QStringLiteral(" chars"));
        shown->findChild<QPushButton*>(QStringLiteral("previewClose"))->click();
        QTRY_VERIFY(!d->previewing());
        QVERIFY(d->previewButton()->isEnabled());
    }

    void failedWritesAreNotShownAsDone()
    {
        // Declared before the screen so that it is destroyed after it, and the server outlasts the
        // widgets that use it.
        FailingWrites backend;
        ScheduledReportsScreen screen;
        screen.resize(900, 700);
        screen.show();
        waitScheduleLoad(screen);
        AddScheduleDialog* d = screen.openAddDialog();
        d->nameField()->setText(QStringLiteral("Owners"));
        d->recipientsField()->setPlainText(QStringLiteral("01001234567"));
        QSignalSpy saved(d, &AddScheduleDialog::saveFinished);
        d->saveButton()->click();
        // The reply is held back for 150 ms, which leaves room to look at the dialog while the
        // save is in flight.
        QVERIFY(d->saving());
        QVERIFY(!d->saveButton()->isEnabled());
        QVERIFY(!d->previewButton()->isEnabled());
        d->_save(); // a second tap in flight
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 8000);
        // Twice the server's delay: had the second call sent a request of its own, its answer
        // would have arrived by now and raised the count.
        QTest::qWait(300);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toBool(), false);
        // After a failure the dialog stays open with the typed values and an enabled button, so
        // the user can try again without entering everything anew.
        QVERIFY(d->isVisible());
        QCOMPARE(d->nameField()->text(), QStringLiteral("Owners"));
        QVERIFY(d->saveButton()->isEnabled());
        QVERIFY(snackText(d).startsWith(QStringLiteral("Could not save schedule: ")));
        QCOMPARE(snackColour(d), QColor(0xF4, 0x43, 0x36));
        // Read before the preview below, which may add requests of its own.
        QCOMPARE(backend.writes(), 1);

        testsupport::waitTask(d->_preview());
        QVERIFY(snackText(d).startsWith(QStringLiteral("Could not generate preview: ")));
        QVERIFY(!d->previewing());
        d->reject();

        // The id need not exist, because this backend refuses the write whatever row it names.
        testsupport::waitTask(screen._toggle(QStringLiteral("x"), true));
        QVERIFY(snackText(&screen).startsWith(QStringLiteral("Action failed: ")));
        // The screen's failures use a darker red than the dialog's, so the two colours are not
        // interchangeable.
        QCOMPARE(snackColour(&screen), QColor(0xB9, 0x1C, 0x1C));
    }
};

// The moc output is included below because a Q_OBJECT class defined in a source file needs its
// generated code in the same unit.
QUILLORA_TEST(TestScheduledReportsScreen)
#include "test_scheduled_reports_screen.moc"
