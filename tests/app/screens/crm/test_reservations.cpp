/*
 * Checks the reservations screen and its booking sheet against a seeded demo store, and the plain
 * functions for day windows, clash bounds, labels and number input. The function tests need no
 * more than a pinned clock. The screen and sheet tests install the demo backend, enter demo mode,
 * then wait for loading to end or for _save() to finish before they look at the outcome. AppState,
 * the clock and ReservationSheet::clashPrompt() are shared between tests, so init pins the clock
 * again and cleanup leaves demo mode and drops the prompt.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/tappable.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/crm/reservations_screen.h"
#include "app/utils/values.h"
#include "app/widgets/branch_switcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QTest>

using app::Json;

using app::ReservationSheet;

class TestReservations : public QObject {
    Q_OBJECT
private slots:
    // The pinned day is 2026-03-10: bookAnywayWritesTheBooking sets only a time of day and expects
    // that date in the stored row.
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // tableClashRule installs a lambda that captures its locals by reference. It must be gone
        // before another test can reach it.
        ReservationSheet::clashPrompt() = nullptr;
        // The function tests never enter demo mode, so there is nothing to leave after them. After
        // the others, the exit is awaited while the demo backend is still installed, and only then
        // is the backend taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The day runs from its own midnight to the next date's midnight, also on the days
    // the clocks change (23 and 25 hours long), never "midnight plus 86,400 s".
    void dayWindowIsACalendarDay_data()
    {
        QTest::addColumn<QString>("nowUtc");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // On this date Cairo is two hours ahead of UTC, so 09:00Z is 11:00 local, well inside the
        // day.
        QTest::newRow("plain day") << "2026-03-10T09:00:00Z" << QByteArray("Africa/Cairo")
                                   << "2026-03-10T00:00:00.000"
                                   << "2026-03-11T00:00:00.000";
        // This day has 23 hours in Berlin. Midnight plus 86,400 s would give 01:00 on the 30th and
        // take in an hour of the next day.
        QTest::newRow("spring forward")
            << "2026-03-29T10:00:00Z" << QByteArray("Europe/Berlin") << "2026-03-29T00:00:00.000"
            << "2026-03-30T00:00:00.000";
        // This day has 25 hours. Midnight plus 86,400 s would stop at 23:00 on the 25th and lose
        // the last hour of bookings.
        QTest::newRow("fall back") << "2026-10-25T10:00:00Z" << QByteArray("Europe/Berlin")
                                   << "2026-10-25T00:00:00.000"
                                   << "2026-10-26T00:00:00.000";
        // 21:30Z is 23:30 in Cairo, still the 10th. It guards the end of the local day, where a
        // small error in the offset would move the window to the 11th.
        QTest::newRow("late evening local")
            << "2026-03-10T21:30:00Z" << QByteArray("Africa/Cairo") << "2026-03-10T00:00:00.000"
            << "2026-03-11T00:00:00.000";
    }
    void dayWindowIsACalendarDay()
    {
        QFETCH(QString, nowUtc);
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // Replaces the clock pinned by init, because each row brings its own zone. The window is
        // then worked out from local time, not from the UTC instant.
        testsupport::pinClock(nowUtc, zone);
        const auto [s, e] = app::reservationsDayWindow(platform::clock().nowLocal());
        QCOMPARE(s, start);
        QCOMPARE(e, end);
    }

    void clashBoundsAreNinetyMinutesEachSide()
    {
        // 20:00 less 90 minutes is 18:30, and 20:00 plus 90 minutes is 21:30. The presence check
        // comes first because the next lines dereference the optional.
        const auto b = app::reservationsClashBounds(QStringLiteral("2026-03-10T20:00:00.000"));
        QVERIFY(b);
        QCOMPARE(b->first, QStringLiteral("2026-03-10T18:30:00.000"));
        QCOMPARE(b->second, QStringLiteral("2026-03-10T21:30:00.000"));
        // The upper bound may cross midnight: 23:00 plus 90 minutes is 00:30 on the next date, so
        // the date part has to move along with the time.
        const auto late = app::reservationsClashBounds(QStringLiteral("2026-03-10T23:00:00.000"));
        QCOMPARE(late->second, QStringLiteral("2026-03-11T00:30:00.000"));
        // Text that is not a time gives an empty optional instead of bounds around some default
        // time.
        QVERIFY(!app::reservationsClashBounds(QStringLiteral("soon")));
    }

    void statusAndValueRules()
    {
        // A status with a label of its own is translated; "confirmed" comes back unchanged.
        QCOMPARE(app::reservationsStatusLabel(QStringLiteral("no_show")), QStringLiteral("No show"));
        QCOMPARE(app::reservationsStatusLabel(QStringLiteral("confirmed")), QStringLiteral("confirmed"));
        // Unreadable text and a null value both show the placeholder, so a bad row can still be
        // listed.
        QCOMPARE(app::reservationsFmtTime(Json("nonsense")), QStringLiteral("--:--"));
        QCOMPARE(app::reservationsFmtTime(Json()), QStringLiteral("--:--"));
        QCOMPARE(app::reservationsFmtTime(Json("2026-03-10T19:30:00.000")), QStringLiteral("7:30 PM"));
        // One row is booked, one has no status at all and one is confirmed.
        const app::Rows rows { Json::parse(R"({"status":"booked"})"), Json::parse(R"({})"),
            Json::parse(R"({"status":"confirmed"})") };
        QCOMPARE(app::reservationsCountBy(rows, QStringLiteral("booked")), 1);
        // An empty status matches the row that lacks the key, so rows without a status are counted
        // on their own and not added to another status.
        QCOMPARE(app::reservationsCountBy(rows, QString()), 1);
        // Surrounding spaces are ignored. Zero and negative numbers count as whole numbers, so a
        // caller that needs a positive one has to check that itself.
        QCOMPARE(app::reservationsWholeNumber(QStringLiteral(" 4 ")), std::optional<qint64>(4));
        QCOMPARE(app::reservationsWholeNumber(QStringLiteral("0")), std::optional<qint64>(0));
        QCOMPARE(app::reservationsWholeNumber(QStringLiteral("-2")), std::optional<qint64>(-2));
        // Refused input gives an empty optional: letters, a fraction, a comma between digits, and
        // a number with far more digits than the 19 a qint64 can hold. Nothing is rounded, cut
        // short or wrapped.
        QVERIFY(!app::reservationsWholeNumber(QStringLiteral("abc")));
        QVERIFY(!app::reservationsWholeNumber(QStringLiteral("2.5")));
        QVERIFY(!app::reservationsWholeNumber(QStringLiteral("1,2")));
        QVERIFY(!app::reservationsWholeNumber(QStringLiteral("55555555555555555555555555555555555555555")));
    }

    void noBranchReadsNothing()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // No branch id and an empty name stand for a user with nothing selected.
        // picksTheBranchOnTheScreen uses a null id too, but with the "all branches" name.
        app::AppState::instance().selectBranch(std::nullopt, QString());
        app::ReservationsScreen s;
        // The load ends even though there is no branch to read for. The macro runs the event loop
        // while it waits, for at most 8 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(s.bookings().empty());
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("newBooking")));
        // Without a branch the sheet is refused by the method itself, not just by the missing
        // button.
        QVERIFY(!s._openAddSheet());
    }

    // The owner on "All Branches" picks the branch on the screen itself and gets its
    // book without leaving it.
    void picksTheBranchOnTheScreen()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        app::ReservationsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        auto* chip = s.findChild<app::BranchSwitcher*>(QStringLiteral("screenBranchSwitcher"));
        QVERIFY(chip);
        // An unlocked switcher is what lets the owner choose here; the picker is opened through
        // it.
        QVERIFY(!chip->locked());
        platform::ui::BottomSheet* sheet = chip->_showBranchPicker();
        QVERIFY(sheet);
        core::Tappable* downtown = nullptr;
        // The entry is found by its branchId property, so the test does not depend on the branch
        // name or on the order of the list.
        for (auto* t : sheet->findChildren<core::Tappable*>())
            if (t->property("branchId").toString() == QLatin1String(app::demoOutletId(0)))
                downtown = t;
        QVERIFY(downtown);
        // Space activates the focusable entry from the keyboard, which takes the same path as a
        // user without a mouse.
        QTest::keyClick(downtown, Qt::Key_Space);
        // The booking count is awaited before loading(). The first load has already ended, so
        // loading() alone could be false before the new read starts and the wait would pass too
        // early.
        QTRY_COMPARE_WITH_TIMEOUT(int(s.bookings().size()), 4, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("newBooking")));
        // The switcher is looked up again, so the check does not rely on the earlier pointer
        // having survived the reload.
        QCOMPARE(s.findChild<app::BranchSwitcher*>(QStringLiteral("screenBranchSwitcher"))->chipText(),
            app::AppState::instance().selectedBranchName());
    }

    // Today's Downtown bookings (tomorrow's left out) latest first, and the waitlist
    // of every status, newest first.
    void listsTodayAndTheWaitlist()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AppState::instance().selectBranch(
            QString::fromLatin1(app::demoOutletId(0)), QStringLiteral("Downtown"));
        app::ReservationsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // Four bookings belong to today at this branch. With the latest first, front() is the last
        // guest of the evening.
        QCOMPARE(int(s.bookings().size()), 4);
        QCOMPARE(app::rowText(s.bookings().front(), "guest_name"), QStringLiteral("Youssef Kamal"));
        QCOMPARE(int(s.waitlist().size()), 3);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("newBooking")));
        // The counter covers one status, so it shows 2 although four bookings are listed.
        QCOMPARE(s.findChild<platform::ui::TextBlock*>(QStringLiteral("count_booked"))->text(),
            QStringLiteral("2"));
    }

    // The seeded T4 booking stands at 19:30 today: 21:00 is within 90 minutes (the
    // bound included) and asks; 21:01 does not; a seated T2 booking never clashes.
    void tableClashRule_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("asks");
        // The window around 21:00 runs from 19:30 to 22:30, and the stored 19:30 lies exactly on
        // its lower bound.
        QTest::newRow("90 minutes after") << "T4" << QTime(21, 0) << true;
        // One minute later the window starts at 19:31, so the 19:30 booking falls outside it.
        QTest::newRow("91 minutes after") << "T4" << QTime(21, 1) << false;
        // The mirror case: 18:00 plus 90 minutes is 19:30, which puts the stored booking on the
        // upper bound.
        QTest::newRow("90 minutes before") << "T4" << QTime(18, 0) << true;
        QTest::newRow("same time, other table") << "T9" << QTime(19, 30) << false;
        QTest::newRow("seated booking") << "T2" << QTime(13, 0) << false;
    }
    void tableClashRule()
    {
        QFETCH(QString, table);
        QFETCH(QTime, time);
        QFETCH(bool, asks);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        int asked = 0;
        QString other;
        // Stands in for the dialog. It counts the calls, keeps the name of the guest who holds the
        // table, and returns false, which means "do not book".
        ReservationSheet::clashPrompt() = [&](QWidget*, const QString&, const QString& guest) {
            ++asked;
            other = guest;
            return false;
        };
        int saved = 0;
        // The callback is the sheet's report of a finished save, so saved must stay at 0 when the
        // booking is turned down.
        ReservationSheet sheet(QString::fromLatin1(app::demoOutletId(0)), [&] { ++saved; });
        sheet.findChild<QLineEdit*>(QStringLiteral("guestNameField"))->setText(QStringLiteral("Test Guest"));
        sheet.findChild<QLineEdit*>(QStringLiteral("tableField"))->setText(table);
        sheet.setTime(time);
        // The store is already seeded, so the test compares row counts before and after instead of
        // expecting a fixed number.
        const std::size_t before = app::DemoStore::tables().rows("reservations").size();
        testsupport::waitTask(sheet._save());
        QCOMPARE(asked, asks ? 1 : 0);
        QCOMPARE(saved, asks ? 0 : 1);
        QCOMPARE(app::DemoStore::tables().rows("reservations").size(), before + (asks ? 0 : 1));
        if (asks) {
            // The prompt must name the guest of the existing booking, not the "Test Guest" being
            // entered.
            QCOMPARE(other, QStringLiteral("Omar Nabil"));
            QVERIFY(!sheet.saving()); // refused: the form is editable again
            QCOMPARE(sheet.findChild<QLineEdit*>(QStringLiteral("guestNameField"))->text(),
                QStringLiteral("Test Guest"));
        }
    }

    void bookAnywayWritesTheBooking()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Returning true is the "book anyway" answer. The 20:00 set below is 30 minutes after the
        // seeded T4 booking, so the save needs that answer to go through.
        ReservationSheet::clashPrompt() = [](QWidget*, const QString&, const QString&) { return true; };
        int saved = 0;
        ReservationSheet sheet(QString::fromLatin1(app::demoOutletId(0)), [&] { ++saved; });
        sheet.findChild<QLineEdit*>(QStringLiteral("guestNameField"))->setText(QStringLiteral(" Ali "));
        sheet.findChild<QLineEdit*>(QStringLiteral("tableField"))->setText(QStringLiteral("T4"));
        sheet.setTime(QTime(20, 0));
        testsupport::waitTask(sheet._save());
        QCOMPARE(saved, 1);
        Json row;
        // If no row matches, row stays null and the name check right after the loop fails. The
        // contains() checks further down would pass on a null row, so the name has to be checked
        // first.
        for (const Json& r : app::DemoStore::tables().rows("reservations"))
            if (app::rowText(r, "guest_name") == QLatin1String("Ali"))
                row = r;
        QCOMPARE(app::rowText(row, "guest_name"), QStringLiteral("Ali"));
        // The first 19 characters reach down to the seconds, so the check does not depend on how
        // fractions are written.
        QCOMPARE(app::rowText(row, "reserved_for").left(19), QStringLiteral("2026-03-10T20:00:00"));
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("booked"));
        // The party field is not touched in this test, so 2 is the sheet's own default.
        QCOMPARE(app::rowNumber(row, "party_size"), 2.0);
        // Fields left blank are not written as empty strings; their keys are missing from the row.
        QVERIFY(!row.contains("phone"));
        QVERIFY(!row.contains("notes"));
    }

    // Input that is refused writes nothing and says why in the sheet.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("error");
        // Each row breaks one rule and keeps the other inputs valid, so the message can only come
        // from that rule. Three spaces count as a blank name.
        QTest::newRow("blank name") << "   " << true << "2"
                                    << "Guest name is required.";
        QTest::newRow("no branch") << "Ali" << false << "2"
                                   << "Select a branch first.";
        QTest::newRow("party not a number") << "Ali" << true << "abc"
                                            << "Party size must be a whole number.";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, branch);
        QFETCH(QString, party);
        QFETCH(QString, error);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        int saved = 0;
        ReservationSheet sheet(
            branch ? std::optional<QString>(QString::fromLatin1(app::demoOutletId(0))) : std::nullopt,
            [&] { ++saved; });
        // Waitlist mode makes the waitlist table the one that must stay unchanged, so its rows are
        // counted below.
        sheet.setWaitlistMode(true);
        sheet.findChild<QLineEdit*>(QStringLiteral("guestNameField"))->setText(name);
        sheet.findChild<QLineEdit*>(QStringLiteral("partyField"))->setText(party);
        const std::size_t before = app::DemoStore::tables().rows("waitlist").size();
        sheet.show();
        testsupport::waitTask(sheet._save());
        QCOMPARE(saved, 0);
        QCOMPARE(sheet.errorText(), error);
        QCOMPARE(app::DemoStore::tables().rows("waitlist").size(), before);
    }

    void waitlistEntryKeepsOtherInputs()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        int saved = 0;
        ReservationSheet sheet(QString::fromLatin1(app::demoOutletId(0)), [&] { ++saved; });
        sheet.findChild<QLineEdit*>(QStringLiteral("tableField"))->setText(QStringLiteral("T1"));
        // Switching to the waitlist and back must not clear the table field, although a waitlist
        // entry has no use for it.
        sheet.setWaitlistMode(true);
        sheet.setWaitlistMode(false);
        QCOMPARE(sheet.findChild<QLineEdit*>(QStringLiteral("tableField"))->text(), QStringLiteral("T1"));
        sheet.setWaitlistMode(true);
        sheet.findChild<QLineEdit*>(QStringLiteral("guestNameField"))->setText(QStringLiteral("Walk In"));
        // An emptied wait field is not an error here: the entry is saved and its quoted wait reads
        // as 0.
        sheet.findChild<QLineEdit*>(QStringLiteral("waitField"))->setText(QString());
        testsupport::waitTask(sheet._save());
        QCOMPARE(saved, 1);
        Json row;
        for (const Json& r : app::DemoStore::tables().rows("waitlist"))
            if (app::rowText(r, "guest_name") == QLatin1String("Walk In"))
                row = r;
        QCOMPARE(app::rowNumber(row, "quoted_wait_min"), 0.0);
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("waiting"));
        // "T1" is still held by the sheet from before the switch, but it must not leak into the
        // waitlist row.
        QVERIFY(!row.contains("table_ref"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the class would lack its meta-object code.
QUILLORA_TEST(TestReservations)
#include "test_reservations.moc"
