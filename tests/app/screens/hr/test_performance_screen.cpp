/*
 * Checks the quarter, average and colour rules of performance reviews as plain functions, then the
 * add dialog against the demo store. Each test enters demo mode first and leaves it afterwards.
 * The dialog test compares the stored rows before and after each click on Save, and the last test
 * moves the clock to see the suggested quarter change. Screen tests wait for loading to end before
 * they open the dialog.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/performance_screen.h"
#include "app/utils/values.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "app/theme/palette.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using app::Json;
using testsupport::waitTask;

class TestPerformanceScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // One test moves the clock to October; Qt Test runs this even after a failed check, so the
        // default time comes back either way.
        testsupport::pinDefaultClock();
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void quarterOfDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("quarter");
        // Three of these dates sit on quarter edges: 1 April is already Q2, while 30 September and
        // 31 December still close Q3 and Q4.
        QTest::newRow("10 March") << QDate(2026, 3, 10) << "Q1 2026";
        QTest::newRow("1 April") << QDate(2026, 4, 1) << "Q2 2026";
        QTest::newRow("30 September") << QDate(2026, 9, 30) << "Q3 2026";
        QTest::newRow("31 December") << QDate(2025, 12, 31) << "Q4 2025";
    }
    void quarterOfDate()
    {
        QFETCH(QDate, date);
        QTEST(app::performanceQuarterOf(date), "quarter");
    }

    void ratingsAndAverage()
    {
        // No rows must give 0.0, not the result of dividing by zero.
        QCOMPARE(app::performanceSubtitle({}), QStringLiteral("Avg rating: 0.0 / 5"));
        const app::Rows rows { Json { { "rating", 4.0 } }, Json { { "rating", 3.5 } },
            Json { { "rating", nullptr } } };
        // The null rating adds 0 but still counts as a row: (4.0 + 3.5 + 0) / 3 = 2.5.
        QCOMPARE(app::performanceSubtitle(rows), QStringLiteral("Avg rating: 2.5 / 5"));
        QCOMPARE(app::performanceRatingColor(4.0), app::colmera::success);
        QCOMPARE(app::performanceRatingColor(3.5), app::colmera::warning);
        QCOMPARE(app::performanceRatingColor(2.5), app::colmera::danger);
    }

    // The dialog opens on the device date's quarter with the slider at 3.0 in halves from 1
    // to 5; without an employee Save stores nothing; a review is stored as typed.
    void dialogDefaultsAndSave()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::PerformanceScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const std::size_t before = app::DemoStore::tables().rows("performance_reviews").size();
        // The screen holds at most 50 reviews, so a longer table must show exactly 50.
        QCOMPARE(screen->rows().size(), std::min<std::size_t>(before, 50));
        // The ids known before the save; the stored row whose id is not among them is the new
        // review.
        QSet<QString> earlier;
        for (const Json& r : app::DemoStore::tables().rows("performance_reviews"))
            earlier.insert(app::rowText(r, "id"));
        QDialog* dialog = waitTask(screen->_add());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("quarter"))->text(), QStringLiteral("Q1 2026"));
        auto* slider = dialog->findChild<QSlider*>(QStringLiteral("rating"));
        // The slider counts whole steps of half a point, so 3.0 is position 6 and the range 1 to 5
        // is positions 2 to 10.
        QCOMPARE(slider->value() / 2.0, 3.0);
        QCOMPARE(slider->minimum() / 2.0, 1.0);
        QCOMPARE(slider->maximum() / 2.0, 5.0);

        QPushButton* save = dialog->findChild<QPushButton*>(QStringLiteral("save"));
        save->click();
        // A row that must not appear cannot be polled for, so a wrongly started save gets 50 ms to
        // show itself.
        QTest::qWait(50);
        QCOMPARE(app::DemoStore::tables().rows("performance_reviews").size(), before);
        QVERIFY(dialog->isVisible());

        auto* employee = dialog->findChild<QComboBox*>(QStringLiteral("employee"));
        QVERIFY(employee->count() > 0);
        employee->setCurrentIndex(0);
        // Position 9 is a rating of 4.5, which the stored row must carry.
        slider->setValue(9);
        // Becomes null once the dialog is deleted, so the wait below can see it go without
        // touching a dangling pointer.
        QPointer<QDialog> guard(dialog);
        save->click();
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(!screen->loading());
        const app::Rows& stored = app::DemoStore::tables().rows("performance_reviews");
        QCOMPARE(stored.size(), before + 1);
        Json row;
        for (const Json& r : stored)
            if (!earlier.contains(app::rowText(r, "id")))
                row = r;
        QCOMPARE(app::rowText(row, "quarter"), QStringLiteral("Q1 2026"));
        QCOMPARE(app::rowNumber(row, "rating"), 4.5);
        // Notes left blank are stored as a string, not as null, so the type is checked as well as
        // the text.
        QVERIFY(row["notes"].is_string());
        QCOMPARE(app::rowText(row, "notes"), QString());
        QCOMPARE(app::rowText(row, "tenant_id"), app::AppState::tenantId());
    }

    // The quarter follows the device's calendar: on 2 October the dialog suggests Q4.
    void quarterFollowsTheClock()
    {
        // The clock moves before the screen is built, so nothing can pick up the earlier quarter.
        testsupport::pinClock(QStringLiteral("2026-10-02T09:00:00Z"));
        QWidget window;
        auto* screen = new app::PerformanceScreen(&window);
        QTRY_VERIFY(!screen->loading());
        QDialog* dialog = waitTask(screen->_add());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("quarter"))->text(), QStringLiteral("Q4 2026"));
    }
};

QUILLORA_TEST(TestPerformanceScreen)
#include "test_performance_screen.moc"
