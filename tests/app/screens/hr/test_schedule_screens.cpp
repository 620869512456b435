/*
 * Tests the week, shift and holiday rules as plain functions, and the shift board, schedule and
 * holidays screens against the demo store. The screen tests follow one path: wait for the load,
 * note how many rows match, act through the screen, then count again in the store. Counting before
 * and after keeps them independent of what the demo data already holds. Demo mode is entered
 * before each test and left after it.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/holidays_screen.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/screens/hr/schedule_screen.h"
#include "app/screens/hr/shift_schedule_screen.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "app/theme/palette.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QDialog>
#include <QTest>
#include <QTimeZone>

using app::Json;
using testsupport::waitTask;

namespace {

// Counts the stored rows for one employee on one date. The date is compared as text, so it must be
// in the stored form, such as 2026-03-15, with no time part.
int scheduleTestRows(std::string_view table, const QString& employee, const QString& date)
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows(table))
        n += app::rowText(r, "employee_id") == employee && app::rowText(r, "date") == date ? 1 : 0;
    return n;
}

} // namespace

class TestScheduleScreens : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // exitDemo runs only while demo mode is on, and before the fixture removes the demo
        // backend.
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void weekRules()
    {
        const QTimeZone cairo("Africa/Cairo");
        // A Sunday evening belongs to the week that began six days earlier.
        const QDateTime sunday(QDate(2026, 3, 15), QTime(20, 30), cairo);
        // Weeks begin on Monday and the time of day is kept: Sunday 15 March 20:30 goes back six
        // days to Monday 9 March 20:30.
        const QDateTime monday = app::scheduleWeekStart(sunday);
        QCOMPARE(monday.date(), QDate(2026, 3, 9));
        QCOMPARE(monday.time(), QTime(20, 30));
        QCOMPARE(app::scheduleDayLabel(monday), QStringLiteral("Mon 9"));
        // A Monday is its own week start, so applying the rule twice does not slip back another
        // week.
        QCOMPARE(app::scheduleWeekStart(monday).date(), QDate(2026, 3, 9));
        const app::Rows shifts
            = app::rowsOf(Json::parse(R"([{"date":"2026-03-15"},{"date":"2026-03-15T08:00:00"},
            {"date":"2026-03-14"}])"));
        // The two helpers match dates differently. The list takes only the exact text 2026-03-15
        // and finds one row, while the count also accepts 2026-03-15T08:00:00 and finds two.
        QCOMPARE(int(app::scheduleShiftsForDay(shifts, sunday).size()), 1);
        QCOMPARE(app::scheduleCountForDay(shifts, sunday), 2);
        // A row with no shift type reads as Morning.
        QCOMPARE(app::scheduleShiftType(Json::object()), QStringLiteral("Morning"));
        // On the schedule an unknown type shares the Afternoon colour, whereas the board shows it
        // in muted grey, so the two colour functions are not interchangeable.
        QCOMPARE(app::scheduleShiftColor(QStringLiteral("Afternoon")),
            app::scheduleShiftColor(QStringLiteral("Other")));
        QCOMPARE(app::shiftBoardColor(QStringLiteral("Other")), app::colmera::mutedText);
    }

    void boardShowsTheWeekAndAddsByDrop()
    {
        QWidget window;
        window.resize(1300, 800);
        auto* screen = new app::ShiftsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // Qt numbers the days from Monday as 1, so the board opens on a week start.
        QCOMPARE(screen->weekStart().date().dayOfWeek(), 1);
        QVERIFY(!screen->shifts().empty());
        QCOMPARE(screen->findChildren<app::ScheduleDayCell*>().size(), 7);
        // A drop on Wednesday opens the sheet with the employee chosen; Add writes there.
        const QDateTime wednesday = screen->_weekDays().at(2);
        const QString employee = QString::fromStdString(app::demoStaffId(15));
        const QString date = app::scheduleDateText(wednesday);
        // The employee may already have a shift that day, so the check after the drop is for one
        // more row, not for exactly one.
        const int before = scheduleTestRows("shifts", employee, date);
        platform::ui::BottomSheet* sheet = screen->_addShift(wednesday, employee);
        auto* submit = sheet->findChild<QPushButton*>(QStringLiteral("submit"));
        QVERIFY(submit && submit->isEnabled());
        submit->click();
        // The click only starts the write, so the row count is polled until it rises by one.
        QTRY_COMPARE(scheduleTestRows("shifts", employee, date), before + 1);
        QTRY_VERIFY(!screen->loading());
        // Without an employee the button stays disabled.
        platform::ui::BottomSheet* empty = screen->_addShift(wednesday);
        QVERIFY(!empty->findChild<QPushButton*>(QStringLiteral("submit"))->isEnabled());
        empty->close();
        // The next week shows its own rows.
        const QDate shown = screen->weekStart().date();
        screen->moveWeek(1);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->weekStart().date(), shown.addDays(7));
        // ISO dates sort as text in calendar order, so a plain string comparison is enough; a time
        // part after the date would not break it.
        for (const Json& s : screen->shifts())
            QVERIFY(app::rowText(s, "date") >= shown.addDays(7).toString(Qt::ISODate));
    }

    void scheduleAsksBeforeASecondShift()
    {
        QWidget window;
        window.resize(1000, 800);
        auto* screen = new app::ScheduleScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!screen->shifts().empty());
        const QString employee = QString::fromStdString(app::demoStaffId(1));
        const QDate today = platform::clock().nowLocal().date();
        const QString d = today.toString(Qt::ISODate);
        int asked = 0;
        bool answer = false;
        // Stands in for the duplicate question. It captures by reference, so the count can be read
        // outside and the answer switched from no to yes between calls.
        screen->askDuplicate = [&](QWidget*) {
            ++asked;
            return answer;
        };
        // A fresh date for a person off that day: no question.
        const QString other = QString::fromStdString(app::demoStaffId(22));
        // Precondition of the steps below: with a shift already stored, the first call would ask
        // and the counts would be off by one.
        QCOMPARE(scheduleTestRows("shifts", other, d), 0);
        QVERIFY(waitTask(screen->_schedule(other, today, QStringLiteral("Split"), nullptr)));
        QCOMPARE(asked, 0);
        QCOMPARE(scheduleTestRows("shifts", other, d), 1);
        // Again: asked, "Cancel" writes nothing, "Schedule Anyway" writes a second row.
        QVERIFY(!waitTask(screen->_schedule(other, today, QStringLiteral("Night"), nullptr)));
        // The question came up once and the refusal left the single Split shift in place.
        QCOMPARE(asked, 1);
        QCOMPARE(scheduleTestRows("shifts", other, d), 1);
        answer = true;
        QVERIFY(waitTask(screen->_schedule(other, today, QStringLiteral("Night"), nullptr)));
        QCOMPARE(scheduleTestRows("shifts", other, d), 2);
        Q_UNUSED(employee);
        // No employee: nothing.
        QVERIFY(!waitTask(screen->_schedule({}, today, QStringLiteral("Morning"), nullptr)));
    }

    void holidays()
    {
        const QTimeZone cairo("Africa/Cairo");
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), cairo);
        // The list mixes today, tomorrow, next year, an unreadable date and a past one, and the
        // count must cope with all of them in one pass.
        const app::Rows rows = app::rowsOf(Json::parse(R"([{"date":"2026-03-10"},{"date":"2026-03-11"},
            {"date":"2027-01-07"},{"date":"bad"},{"date":"2026-01-01"}])"));
        QCOMPARE(app::holidaysUpcoming(rows, now), 2);
        // Today's holiday is not past yet, as the comparison is strict.
        QVERIFY(!app::holidayIsPast(rows[0], QStringLiteral("2026-03-10")));
        // A row without a date counts as past.
        QVERIFY(app::holidayIsPast(Json::object(), QStringLiteral("2026-03-10")));
        QCOMPARE(app::holidayType(Json::object()), QStringLiteral("public"));
        QCOMPARE(app::holidayTypeColor(QStringLiteral("public")), QColor(0x1A, 0x4A, 0x7A));

        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::HolidaysScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(screen->rows().size() >= 18);
        // The row count to return to: the refused save must leave it alone, and adding then
        // deleting must end on it.
        const std::size_t before = app::DemoStore::tables().rows("holidays").size();
        QDialog* dialog = screen->_add();
        // A name of blanks only is refused, and the dialog stays open so the entry can be
        // corrected.
        QVERIFY(!waitTask(
            screen->_save(QStringLiteral("   "), QDate(2026, 8, 1), QStringLiteral("company"), dialog)));
        QVERIFY(dialog->isVisible());
        QCOMPARE(app::DemoStore::tables().rows("holidays").size(), before);
        // The blanks around the name are there to be trimmed; the stored row must read "Staff
        // day".
        QVERIFY(waitTask(screen->_save(
            QStringLiteral(" Staff day "), QDate(2026, 8, 1), QStringLiteral("company"), dialog)));
        Json made;
        // The save reports only success, so the new row is found by its date to get the id for the
        // delete.
        for (const Json& h : app::DemoStore::tables().rows("holidays"))
            if (app::rowText(h, "date") == QLatin1String("2026-08-01"))
                made = h;
        QCOMPARE(app::rowText(made, "name"), QStringLiteral("Staff day"));
        QCOMPARE(app::rowText(made, "tenant_id"), app::AppState::tenantId());
        QVERIFY(waitTask(screen->_delete(app::rowText(made, "id"))));
        QCOMPARE(app::DemoStore::tables().rows("holidays").size(), before);
    }
};

QUILLORA_TEST(TestScheduleScreens)
#include "test_schedule_screens.moc"
