/*
 * Checks the month-close screen and its date and warning helpers, the latter by plain calls and
 * the screen against the demo backend. The screen tests install that backend, enter demo mode,
 * build the screen and wait for loading() to turn false before they act. They then look at both
 * ends: what the screen reports, and which rows reach the period_closings table of the shared
 * DemoStore.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/month_close_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QSignalSpy>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestMonthClose : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Demo mode is left while its backend is still installed, and only then is the backend
    // removed. The check lets this also serve rules(), which never enters demo mode.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void rules()
    {
        // December is the month whose end crosses a year: last is still a day of 2024, while next
        // is the first instant of 2025.
        const app::MonthCloseRange dec = app::monthCloseRange(2024, 12);
        QCOMPARE(dec.first, QStringLiteral("2024-12-01"));
        QCOMPARE(dec.last, QStringLiteral("2024-12-31"));
        QCOMPARE(dec.next, QStringLiteral("2025-01-01T00:00:00.000"));
        QCOMPARE(app::monthCloseStep(2024, 12, 1), std::make_pair(2025, 1));
        QCOMPARE(app::monthCloseStep(2025, 1, -1), std::make_pair(2024, 12));
        QCOMPARE(
            app::monthCloseWarning(3, 1), QStringLiteral("3 open expense claims · 1 open purchase orders"));
        // A count of zero drops its part together with the separator, and two zeros give an empty
        // text.
        QCOMPARE(app::monthCloseWarning(0, 1), QStringLiteral("1 open purchase orders"));
        QCOMPARE(app::monthCloseWarning(0, 0), QString());
    }

    // A load that fails unticks the automatic items, shows no figures and refuses the close,
    // even with every item ticked by hand.
    void failedLoadRefusesTheClose()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::MonthCloseScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(s.figuresCurrent());
        for (const QString& item : app::monthCloseItems())
            s.setChecked(item, true);
        // Proves that ticks alone are enough while the figures are good, so the refusal further
        // down can only come from the failed load.
        QVERIFY(s.canClose());

        const app::MonthCloseRange r = app::monthCloseRange(s.year(), s.month());
        // The amount is text that is no number, and the row is dated the first day of the shown
        // month so that the next load meets it.
        app::DemoStore::tables()
            .ensure("petty_cash")
            .push_back(Json { { "id", "pc-bad" }, { "amount", "abc" }, { "status", "approved" },
                { "created_at", (r.first + QStringLiteral("T10:00:00")).toStdString() } });
        testsupport::waitTask(s._load());
        QVERIFY(!s.figuresCurrent());
        QVERIFY(!s.checked(app::monthCloseItems().at(0)));
        QVERIFY(!s.checked(app::monthCloseItems().at(1)));
        QVERIFY(!s.checked(app::monthCloseItems().at(2)));
        QVERIFY(s.checked(app::monthCloseItems().at(3))); // manual ticks stay
        for (const QString& item : app::monthCloseItems())
            s.setChecked(item, true);
        QVERIFY(!s.canClose());
        // Widgets handed to deleteLater() go away only when this event is handled. Without it
        // findChild() could return a label from before the failed load.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* revenue = s.findChild<platform::ui::TextBlock*>(QStringLiteral("summary_Revenue"));
        QVERIFY(revenue);
        QCOMPARE(revenue->text(), QStringLiteral("—"));
        // The failure stays above the summary with a retry; no snack bar lies over the
        // close button.
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("loadError")));
        QVERIFY(!platform::ui::SnackBar::current(&s));
        // Called directly, not through the button, so the refusal has to come from the close
        // itself.
        testsupport::waitTask(s._close());
        QVERIFY(app::DemoStore::tables().rows("period_closings").empty());
    }

    // Two quick loads: the older one finishing last must not stamp its month on the screen.
    void staleLoadDoesNotApply()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::MonthCloseScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        const int shownMonth = s.month();
        auto older = s._load();
        s.previousMonth(); // a newer load, for the month before
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // The older load must have finished before the checks, or they could pass before its late
        // result arrives.
        testsupport::waitTask(std::move(older));
        QVERIFY(s.month() != shownMonth);
        QVERIFY(s.figuresCurrent());
    }

    void closeWritesOneRowPerMonth()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::MonthCloseScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        for (const QString& item : app::monthCloseItems())
            s.setChecked(item, true);
        testsupport::waitTask(s._close());
        // Closing the same month again must leave the single row in place, not add a second.
        testsupport::waitTask(s._close());
        const app::Rows& rows = app::DemoStore::tables().rows("period_closings");
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(app::rowNumber(rows.front(), "year"), double(s.year()));
        QCOMPARE(app::rowNumber(rows.front(), "month"), double(s.month()));
    }
};

QUILLORA_TEST(TestMonthClose)
#include "test_month_close.moc"
