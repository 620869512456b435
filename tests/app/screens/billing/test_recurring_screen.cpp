/*
 * Tests the recurring billing screen from three sides: the sums over schedule rows, the building
 * of a row from typed text, and the screen with its create sheet over the demo backend. The demo
 * tests select the backend, enter the demo and only then build the screen, so that its first load
 * reads demo tables. They wait for loading() to end before counting, fill the sheet through
 * widgets found by object name, and read the result from the screen or from DemoStore. AppState is
 * shared by the whole process, so what a test changes in it has to be put back.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/billing/recurring_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "platform/ui/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestRecurringScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // The tests of plain functions never enter the demo, so there is nothing to leave after
        // them. Qt Test also runs cleanup after a failed check, which is why the exit is here and
        // not at the end of each demo test.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void mrrOfActiveSchedules()
    {
        const app::Rows rows { Json {
                                   { "amount", 3000 }, { "cadence", "quarterly" }, { "status", "active" } },
            Json { { "amount", 3000 }, { "cadence", "monthly" }, { "status", "ACTIVE" } },
            Json { { "amount", 3000 }, { "cadence", "Quarterly" } },
            Json { { "amount", "500" }, { "cadence", "monthly" }, { "status", "paused" } } };
        // 3000 / 3 + 3000 + 3000 = 7000. The third row counts in full because "Quarterly" with a
        // capital is not taken as the quarterly cadence, while the paused row adds nothing.
        QCOMPARE(app::recurringMrr(rows), 7000.0);
        // Status is read without regard to case, and a row with no status counts as active, which
        // makes three.
        QCOMPARE(app::recurringActiveCount(rows), 3);
        QCOMPARE(app::recurringMrr({}), 0.0);
        QCOMPARE(app::recurringMoney(12500), QStringLiteral("12,500"));
    }

    void newScheduleRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Lunches"
                               << "1500.50"
                               << "2026-04-01" << true;
        QTest::newRow("zero") << "Lunches"
                              << "0"
                              << "2026-04-01" << true;
        QTest::newRow("negative") << "Credit"
                                  << "-20"
                                  << "2026-04-01" << true;
        // A thousands separator is not read as part of a number, so the draft has no row, whereas
        // zero and negative amounts above are accepted.
        QTest::newRow("grouped") << "Lunches"
                                 << "1,500"
                                 << "2026-04-01" << false;
        // A name made only of spaces counts as empty.
        QTest::newRow("blank name") << "   "
                                    << "10"
                                    << "2026-04-01" << false;
        QTest::newRow("no date") << "Lunches"
                                 << "10"
                                 << "" << false;
    }
    void newScheduleRow()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, date);
        QFETCH(bool, accepted);
        const app::RecurringDraft d
            = app::recurringRowOf(name, amount, date, QStringLiteral("monthly"), std::nullopt);
        QCOMPARE(d.row.has_value(), accepted);
        if (accepted) {
            QCOMPARE(app::rowText(*d.row, "status"), QStringLiteral("active"));
            // Without a branch the key is left out altogether rather than sent as null.
            QVERIFY(!d.row->contains("branch_id"));
        }
        const app::RecurringDraft b = app::recurringRowOf(QStringLiteral("A"), QStringLiteral("1"),
            QStringLiteral("2026-01-01"), QStringLiteral("quarterly"), QStringLiteral("br-1"));
        QCOMPARE(app::rowText(*b.row, "branch_id"), QStringLiteral("br-1"));
        // The range follows the year of the given day, not the day itself: 2026 gives 1 January of
        // the year before up to 1 January five years later.
        const auto limits = app::recurringDateLimits(QDate(2026, 3, 10));
        QCOMPARE(limits.first, QDate(2025, 1, 1));
        QCOMPARE(limits.second, QDate(2031, 1, 1));
    }

    void demoScreenShowsAndAddsSchedules()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::RecurringScreen s;
        // The load runs through the event loop, so the rows cannot be counted until it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(s.schedules().size(), std::size_t(5));
        // 42,000 + 96,000 / 3 + 18,000 / 3 + 12,500; the paused one adds nothing.
        QCOMPARE(s.findChild<QLabel*>(QStringLiteral("mrr"))->text(), QStringLiteral("EGP 92,500"));
        QCOMPARE(s.findChild<QLabel*>(QStringLiteral("counts"))->text(),
            QStringLiteral("4 active schedules · 5 total"));

        QWidget* sheet = s._openCreateSheet();
        sheet->findChild<QLineEdit*>(QStringLiteral("scheduleName"))->setText(QStringLiteral("Catering"));
        sheet->findChild<QLineEdit*>(QStringLiteral("scheduleDate"))->setText(QStringLiteral("2026-04-01"));
        // An amount that does not read says why under the field; nothing is written.
        auto* amount = sheet->findChild<app::NumberField*>();
        QVERIFY(amount);
        // The same sheet is used for all three texts, so a failed save must leave it open. Each
        // text has its own reason, and the absent snack bar shows that the reason is given at the
        // field alone.
        for (const auto& [typed, reason] :
            { std::pair { "3,000", "Use a point for decimals and no thousands separators" },
                std::pair { "", "Enter a number" },
                std::pair { "3000-", "The sign goes before the digits" } }) {
            amount->setText(QString::fromLatin1(typed));
            sheet->findChild<QPushButton*>(QStringLiteral("saveSchedule"))->click();
            QCOMPARE(amount->error(), QString::fromLatin1(reason));
            QVERIFY(!platform::ui::SnackBar::current(sheet));
            QCOMPARE(s.schedules().size(), std::size_t(5));
        }
        sheet->findChild<QLineEdit*>(QStringLiteral("scheduleAmount"))->setText(QStringLiteral("3000"));
        sheet->findChild<QLineEdit*>(QStringLiteral("scheduleDate"))->setText(QStringLiteral("2026-04-01"));
        // The cadence is saved in lower case, the spelling that recurringMrr divides by three.
        sheet->findChild<QPushButton*>(QStringLiteral("cadence_quarterly"))->click();
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveSchedule"));
        save->click();
        // No event loop turn comes between the two clicks, so the second arrives before the first
        // save can be seen in the list.
        save->click(); // a second tap while the first is in flight writes nothing more
        QTRY_COMPARE_WITH_TIMEOUT(s.schedules().size(), std::size_t(6), 8000);
        int catering = 0;
        for (const Json& r : s.schedules())
            if (app::rowText(r, "name") == QLatin1String("Catering")) {
                // Counting by name catches a double write that the list size alone could miss if
                // the wait ended between two inserts.
                ++catering;
                QCOMPARE(app::rowText(r, "cadence"), QStringLiteral("quarterly"));
            }
        QCOMPARE(catering, 1);
    }

    // With a branch selected the schedule carries it, and the demo (which keeps the
    // backend's columns) stores it rather than refusing an unknown column.
    void demoSavesScheduleOfSelectedBranch()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        const QString branch = QString::fromLatin1(app::demoOutletId(0));
        // The branch is chosen before the screen and its sheet exist, so both start with it
        // already selected.
        app::AppState::instance().selectBranch(branch, QStringLiteral("Downtown"));
        app::RecurringScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // The size is measured rather than fixed, so the test relies only on the list growing by
        // one.
        const std::size_t before = s.schedules().size();
        QWidget* sheet = s._openCreateSheet();
        sheet->findChild<QLineEdit*>(QStringLiteral("scheduleName"))->setText(QStringLiteral("Branch rent"));
        sheet->findChild<QLineEdit*>(QStringLiteral("scheduleAmount"))->setText(QStringLiteral("4500"));
        sheet->findChild<QLineEdit*>(QStringLiteral("scheduleDate"))->setText(QStringLiteral("2026-05-01"));
        sheet->findChild<QPushButton*>(QStringLiteral("saveSchedule"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.schedules().size(), before + 1, 8000);
        int stored = 0;
        // Reads the stored table and not the screen's list, which proves that the branch column
        // reached the store.
        for (const Json& r : app::DemoStore::tables().rows("recurring_invoices"))
            if (app::rowText(r, "name") == QLatin1String("Branch rent")) {
                ++stored;
                QCOMPARE(app::rowText(r, "branch_id"), branch);
            }
        QCOMPARE(stored, 1);
        // AppState outlives this test, so the selection is cleared for the tests that run after
        // it.
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
    }
};

// The .moc file is included at the end because a class with Q_OBJECT is declared in this .cpp and
// not in a header.
QUILLORA_TEST(TestRecurringScreen)
#include "test_recurring_screen.moc"
