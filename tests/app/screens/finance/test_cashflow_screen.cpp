/*
 * Checks the cash flow list: the span of business dates it covers, how sales rows are grouped into
 * days and summed, and the cards the screen builds from demo data. Qt Test runs the private slots
 * as tests and calls init and cleanup around each of them, and around each data row. The clock is
 * pinned before a test starts, so the dates do not depend on the real day. The screen test also
 * enters demo mode, which cleanup leaves again.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/finance/cashflow_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"

#include <QLabel>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestCashFlowScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // The tests that just call functions do not enter demo mode, so the exit is conditional.
        // It is waited for before the demo backend goes away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void windowHoldsEightBusinessDates_data()
    {
        // The window is the current business day and the seven before it. In March Cairo is at
        // UTC+2, so 02:30 UTC is 04:30 local and still belongs to the 10th; at 03:00 UTC it is
        // 05:00 and the 11th begins.
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("02:30 UTC is still the day before") << "2025-03-11T02:30:00Z"
                                                           << "2025-03-03"
                                                           << "2025-03-10";
        QTest::newRow("03:00 UTC turns the day") << "2025-03-11T03:00:00Z"
                                                 << "2025-03-04"
                                                 << "2025-03-11";
        // With summer time 21:30 UTC is 00:30 on the 15th in Cairo, yet the business day is still
        // the 14th.
        QTest::newRow("00:30 Cairo in summer") << "2026-07-14T21:30:00Z"
                                               << "2026-07-07"
                                               << "2026-07-14";
        QTest::newRow("23:30 Cairo in winter") << "2026-01-14T21:30:00Z"
                                               << "2026-01-07"
                                               << "2026-01-14";
        QTest::newRow("across the spring clock change") << "2026-05-01T12:00:00Z"
                                                        << "2026-04-24"
                                                        << "2026-05-01";
    }
    void windowHoldsEightBusinessDates()
    {
        QFETCH(QString, utc);
        QFETCH(QString, first);
        QFETCH(QString, last);
        testsupport::pinClock(utc);
        const auto w = app::cashFlowWindow(QDate::fromString(app::cairoBusinessToday(), Qt::ISODate));
        QCOMPARE(w.first, first);
        QCOMPARE(w.second, last);
    }

    void daysAndTotals()
    {
        const app::Rows rows { Json { { "date", "2026-03-09" }, { "amount", 1000 },
                                   { "discount_amount", 200 }, { "covers", 40 } },
            Json { { "date", "2026-03-10" }, { "amount", "300.5" }, { "discount_amount", nullptr },
                { "covers", nullptr } },
            Json { { "date", "2026-03-09" }, { "amount", 5000 }, { "discount_amount", 0 }, { "covers", 12 } },
            Json { { "date", "" }, { "amount", 7 } } };
        const auto days = app::cashFlowDays(rows);
        // Days come newest first, and the row with an empty date belongs to neither of them.
        QCOMPARE(days.size(), 2);
        QCOMPARE(days.at(0).first, QStringLiteral("2026-03-10"));
        // The discount is added back to the amount: (1000 + 200) + (5000 + 0) = 6200.
        QCOMPARE(app::cashFlowTotal(days.at(1).second), 6200.0);
        QCOMPARE(app::rowNumber(days.at(1).second.front(), "amount"), 5000.0); // largest first
        QCOMPARE(app::cashFlowCovers(days.at(1).second), qint64(52));
        // The undated row still counts in the overall total, the text "300.5" is read as a number
        // and a null discount as zero: 6200 + 300.5 + 7 = 6507.5.
        QCOMPARE(app::cashFlowTotal(rows), 6507.5);
        QCOMPARE(app::cashFlowMoney(1234567.4), QStringLiteral("1,234,567"));
    }

    void demoScreenShowsDayCards()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::CashFlowScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(!s.rows().empty());
        int cards = 0;
        for (QWidget* w : s.findChildren<QWidget*>())
            cards += w->objectName().startsWith(QStringLiteral("day_"));
        QVERIFY(cards >= 1 && cards <= 8);
        const auto w = app::cashFlowWindow(QDate(2026, 3, 10));
        // ISO dates sort the same as text and as dates, so plain string comparison is enough for
        // both ends of the window.
        for (const Json& r : s.rows()) {
            QVERIFY(app::rowText(r, "date") >= w.first);
            QVERIFY(app::rowText(r, "date") <= w.second);
        }
    }
};

QUILLORA_TEST(TestCashFlowScreen)
#include "test_cashflow_screen.moc"
