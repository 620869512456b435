/*
 * Runs the contracts and misconduct screens, and the helpers behind them, against the demo
 * backend. Each test sits between init(), which installs that backend and enters demo mode, and
 * cleanup(), which undoes the two in reverse order. Screens load asynchronously, so a test waits
 * for loading() to drop after showing one and again after a decision or a saved contract. What a
 * screen holds is read through rows(), while DemoStore::tables() shows what was really stored;
 * comparing the two views is how refused writes are told from accepted ones.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/contracts_screen.h"
#include "app/screens/hr/misconduct_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using testsupport::waitTask;

class TestContractsScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Demo mode is left while the demo backend is still installed, and only if the test is
        // still in it.
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Days left truncate toward zero; the warning and the colour follow the end date.
    void expiryLine_data()
    {
        QTest::addColumn<int>("endIn");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QColor>("color");
        // The end date counts from its midnight, which at 11:00 is already 11 hours past: -11/24
        // of a day truncates to 0, so a contract ending today still says "Expires in" and not
        // "Expired".
        QTest::newRow("ends today") << 0 << QStringLiteral("active") << QStringLiteral("⚠ Expires in 0 days")
                                    << app::colmera::warning;
        // Here -45 days and 11 hours truncate to -45, and the sign picks the "Expired" wording.
        QTest::newRow("ended 45 days ago")
            << -45 << QStringLiteral("active") << QStringLiteral("⚠ Expired 45 days ago")
            << app::colmera::warning;
        // Ten calendar days ahead is only 9 days and 13 hours from 11:00, hence 9 and not 10.
        QTest::newRow("in 10 days") << 10 << QStringLiteral("active") << QStringLiteral("⚠ Expires in 9 days")
                                    << app::colmera::warning;
        // Far from its end a contract has no warning, and its colour then comes from the status:
        // success for active, muted for the on-hold row below.
        QTest::newRow("far, active") << 60 << QStringLiteral("active") << QString() << app::colmera::success;
        QTest::newRow("far, on hold")
            << 60 << QStringLiteral("on hold") << QString() << app::colmera::mutedText;
    }
    void expiryLine()
    {
        QFETCH(int, endIn);
        QFETCH(QString, status);
        QFETCH(QString, warning);
        QFETCH(QColor, color);
        const QDateTime now = platform::clock().nowLocal(); // 11:00 in Cairo
        const std::optional<QDate> end = now.date().addDays(endIn);
        QCOMPARE(app::contractWarning(end, now), warning);
        QCOMPARE(app::contractStatusColor(status, end, now), color);
        // An open-ended contract has no date to count towards, so its warning is empty.
        QCOMPARE(app::contractWarning(std::nullopt, now), QString());
    }

    // The same calendar day is refused with a message and nothing is written; a day later is saved.
    void saveRefusesEndNotAfterStart()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::ContractsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // Counted before the refused save, so that the same count afterwards proves no row was
        // added.
        const std::size_t before = app::DemoStore::tables().rows("contracts").size();
        app::ContractDraft d;
        d.employeeId = QString::fromStdString(app::demoStaffId(3));
        d.start = QDate(2026, 3, 10);
        // Equal dates are the boundary: the end must be strictly later than the start.
        d.end = d.start;
        QVERIFY(!waitTask(screen->_save(d, nullptr)));
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(),
            QStringLiteral("End date must be after start date"));
        QCOMPARE(app::DemoStore::tables().rows("contracts").size(), before);
        d.end = d.start.addDays(1);
        // The spaces around the text are deliberate; the check at the end expects them to be
        // stored untouched.
        d.notes = QStringLiteral(" as typed ");
        QVERIFY(waitTask(screen->_save(d, nullptr)));
        QTRY_VERIFY(!screen->loading());
        // The new row is found by its pair of dates, not by its position in the table. If none
        // matches, added never becomes an object and the check after the loop fails.
        Json added;
        for (const Json& r : app::DemoStore::tables().rows("contracts"))
            if (app::rowText(r, "start_date") == QLatin1String("2026-03-10")
                && app::rowText(r, "end_date") == QLatin1String("2026-03-11"))
                added = r;
        QVERIFY(added.is_object());
        QCOMPARE(app::rowText(added, "status"), QStringLiteral("active"));
        QCOMPARE(app::rowText(added, "notes"), QStringLiteral(" as typed "));
    }

    // Latest end date first, open-ended contracts last.
    void orderedByEndDateNullsLast()
    {
        QWidget window;
        auto* screen = new app::ContractsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const app::Rows& rows = screen->rows();
        QVERIFY(rows.size() >= 3);
        // The demo data must hold at least one open-ended contract, or this check on the last row
        // cannot pass.
        QVERIFY(app::rowField(rows.back(), "end_date").is_null());
        // Dates are compared as text, which works because year-month-day strings sort in calendar
        // order: "2026-03-11" is greater than "2026-03-10". Rows without an end date are skipped.
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (!app::rowField(rows[i], "end_date").is_null())
                QVERIFY(app::rowText(rows[i - 1], "end_date") >= app::rowText(rows[i], "end_date"));
    }

    // A misconduct decision lands only on a case still pending, CCTV cases included.
    void misconductDecisionOnlyOnPending()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::MisconductScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const int pending = app::misconductPendingCount(screen->rows());
        QVERIFY(pending > 0);
        // The loop does not stop at the first match, so target ends up as a copy of the last
        // pending row. Being a copy, it still says "pending" after the case is resolved, which is
        // what makes it stale for the second decision.
        Json target;
        for (const Json& r : screen->rows())
            if (app::rowText(r, "status") == QLatin1String("pending"))
                target = r;
        QVERIFY(waitTask(screen->_updateStatus(target, QStringLiteral("resolved"))));
        QTRY_VERIFY(!screen->loading());
        // Read from the reloaded rows, so the count drops by exactly the one case decided.
        QCOMPARE(app::misconductPendingCount(screen->rows()), pending - 1);
        // The stale row cannot be escalated after it was resolved.
        QVERIFY(!waitTask(screen->_updateStatus(target, QStringLiteral("escalated"))));
        QTRY_VERIFY(!screen->loading());
        // The store is checked as well as the return value: the refused escalation must leave the
        // earlier "resolved" in place.
        for (const Json& r : app::DemoStore::tables().rows("misconducts"))
            if (app::rowText(r, "id") == app::rowText(target, "id"))
                QCOMPARE(app::rowText(r, "status"), QStringLiteral("resolved"));
        // The filter takes the capitalised label, while the rows it lets through carry the
        // lower-case stored status.
        screen->setFilter(QStringLiteral("Escalated"));
        for (const Json& r : app::misconductFiltered(screen->rows(), screen->filter()))
            QCOMPARE(app::rowText(r, "status"), QStringLiteral("escalated"));
    }
};

// The moc output is included at the end because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
QUILLORA_TEST(TestContractsScreen)
#include "test_contracts_screen.moc"
