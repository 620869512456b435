/*
 * Checks the finance hub from its sums up to the finished screen. Hand-made rows go through the
 * plain functions first: one day gives the date limits, the limits and the rows give the figures,
 * and the figures give the attention cards. The last test looks at the same kind of figures on a
 * real screen fed by the demo backend. Tests that depend on today's date read it from the pinned
 * clock.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/finance/finance_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/widgets/app_card.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/week_bar_chart.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::FinanceScreen;
using app::Json;

namespace {

app::Rows financeSalesOn(const QStringList& days, double amount)
{
    app::Rows rows;
    for (const QString& d : days)
        rows.push_back(Json { { "date", d.toStdString() }, { "amount", amount }, { "discount_amount", 0 } });
    return rows;
}

} // namespace

class TestFinanceHub : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a time pinned by one row does not carry over to
    // the next.
    void init() { testsupport::pinDefaultClock(); }

    // Today's sales sit in today's bar at any hour of the Cairo day, in summer and in
    // winter, because buckets count calendar dates of the business day.
    void dayBuckets_data()
    {
        QTest::addColumn<QString>("utc");
        // Cairo is two hours ahead of UTC in winter and three in summer, so 22:30 UTC on 14
        // January and 21:30 UTC on 14 July are both 00:30 on the 15th there. A bucket taken from
        // the UTC date would be a day behind.
        QTest::newRow("winter 00:30 Cairo") << "2026-01-14T22:30:00Z";
        QTest::newRow("winter 23:30 Cairo") << "2026-01-15T21:30:00Z";
        QTest::newRow("summer 00:30 Cairo") << "2026-07-14T21:30:00Z";
        QTest::newRow("summer 23:30 Cairo") << "2026-07-15T20:30:00Z";
        QTest::newRow("month's first day") << "2026-03-01T12:00:00Z";
    }
    void dayBuckets()
    {
        QFETCH(QString, utc);
        testsupport::pinClock(utc);
        const QDate today = QDate::fromString(app::cairoBusinessToday(), Qt::ISODate);
        app::Rows rows = financeSalesOn({ app::cairoBusinessToday() }, 100);
        // Today's sale is 100 and each of these is 1, so the totals show which rows were counted.
        // The dates sit on the edges: 6 and 7 days ago part the two weeks, 13 is the oldest day
        // kept, 14 is one too old and -1 is tomorrow.
        const app::Rows older = financeSalesOn(
            { app::cairoBusinessDaysAgo(1), app::cairoBusinessDaysAgo(6), app::cairoBusinessDaysAgo(7),
                app::cairoBusinessDaysAgo(13), app::cairoBusinessDaysAgo(14), app::cairoBusinessDaysAgo(-1),
                QStringLiteral("not a date") },
            1);
        rows.insert(rows.end(), older.begin(), older.end());
        const std::array<double, 14> b = app::financeDayBuckets(rows, today);
        // The index is 13 less the days ago: today is 13, yesterday 12, six days ago 7, seven 6
        // and thirteen 0.
        QCOMPARE(b[13], 100.0);
        QCOMPARE(b[12], 1.0);
        QCOMPARE(b[7], 1.0);
        QCOMPARE(b[6], 1.0);
        QCOMPARE(b[0], 1.0);
        double sum = 0;
        for (double v : b)
            sum += v;
        QCOMPARE(sum, 104.0); // fourteen days back, tomorrow and the bad date go nowhere

        const app::FinanceDates d = app::financeDatesFor(today);
        const app::FinanceFigures f = app::financeFiguresOf(rows, {}, {}, {}, {}, {}, d);
        QCOMPARE(f.week[6], 100.0);
        // This week is the seven days ending today, 100 + 1 + 1, and last week the seven before
        // them, 1 + 1 from 7 and 13 days ago. Neither follows the calendar week.
        QCOMPARE(f.thisWeek, 102.0);
        QCOMPARE(f.lastWeek, 2.0);
        static const QStringList kDays { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
        QCOMPARE(f.weekLabels[6], kDays[today.dayOfWeek() - 1]);
    }

    void windowAndHorizon()
    {
        const app::FinanceDates fifth = app::financeDatesFor(QDate(2026, 3, 5));
        // The window starts at the earlier of the month's first day and 13 days before today. 5
        // March less 13 days is 20 February, which wins; 25 March gives 12 March, so there the
        // first of the month is used.
        QCOMPARE(fifth.windowStart, QStringLiteral("2026-02-20"));
        QCOMPARE(fifth.monthStart, QStringLiteral("2026-03-01"));
        QCOMPARE(fifth.chequeHorizon, QStringLiteral("2026-04-04"));
        QCOMPARE(app::financeDatesFor(QDate(2026, 3, 25)).windowStart, QStringLiteral("2026-03-01"));
        QCOMPARE(app::financeDatesFor(QDate(2026, 3, 1)).windowStart, QStringLiteral("2026-02-16"));
    }

    void figures()
    {
        const app::FinanceDates d = app::financeDatesFor(QDate(2026, 3, 5));
        const app::Rows sales { Json { { "date", "2026-03-02" }, { "amount", 1000 }, { "service", "" } },
            Json {
                { "date", "2026-03-03" }, { "amount", 500 }, { "service", 80 }, { "discount_amount", 20 } },
            Json { { "date", "2026-02-25" }, { "amount", 700 }, { "service", 0 } } };
        const app::Rows cheques { Json { { "amount", 100 }, { "status", "pending" } },
            Json { { "amount", 200 }, { "status", "CLEARED" } },
            Json { { "amount", 300 }, { "status", "void" } },
            Json { { "amount", 400 }, { "status", "bounced" } }, Json { { "amount", 50 } } };
        const app::Rows petty { Json { { "amount", 100 } }, Json { { "amount", 100 } },
            Json { { "amount", 100 } } };
        const app::Rows claims { Json { { "amount", 50 } }, Json { { "amount", 50 } } };
        const app::Rows alerts { Json { { "type", "signature_fraud" } } };
        const app::Rows targets { Json { { "target_amount", 1000 } }, Json { { "target_amount", "500" } } };
        const app::FinanceFigures f
            = app::financeFiguresOf(sales, targets, cheques, petty, claims, alerts, d);
        // The discount is added back: 1,000 + 500 + 20. The sale of 25 February is inside the
        // window but before the month, so it stays out.
        QCOMPARE(f.revenueMtd, 1520.0);
        QCOMPARE(f.serviceMtd, 200.0); // 12 % of 1,000 where no service, 80 as given
        QCOMPARE(f.monthTarget, 1500.0);
        // The cheques of 100, 300 and 50 count, which makes 450. The cleared one is left out
        // although its status is in capitals, the bounced one is left out too, and a cheque with
        // no status counts.
        QCOMPARE(f.chequesDue, 3);
        QCOMPARE(f.chequesDueAmount, 450.0);
        QCOMPARE(f.approvals(), 5);
        // Petty cash and claims are added together: three of 100 and two of 50.
        QCOMPARE(f.pendingApprovalsAmount, 400.0);
        QCOMPARE(f.controlFlags(), 1);
        const QList<app::FinanceAttention> cards = app::financeAttentionOf(f);
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].title, QStringLiteral("1 signature-fraud flag(s)"));
        QCOMPARE(cards[0].screen, QStringLiteral("SignedReceiptScreen"));
        QCOMPARE(cards[2].severity, QStringLiteral("LOW"));
        QCOMPARE(cards[2].title, QStringLiteral("5 expense/petty-cash item(s) to approve"));
        QCOMPARE(cards[2].subtitle, QStringLiteral("Total EGP 400"));
        QCOMPARE(cards[2].screen, QStringLiteral("PettyCashScreen"));
    }

    void compactMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << 999.0 << "EGP 999";
        QTest::newRow("1,000") << 1000.0 << "EGP 1k";
        QTest::newRow("1,499") << 1499.0 << "EGP 1k";
        QTest::newRow("1,600") << 1600.0 << "EGP 2k";
        // The unit is chosen before rounding, so this value stays in thousands and comes out as
        // 1000k, not as 1M.
        QTest::newRow("999,999") << 999999.0 << "EGP 1000k";
        QTest::newRow("1,260,000") << 1260000.0 << "EGP 1.3M";
        QTest::newRow("-2,000") << -2000.0 << "EGP -2k";
    }
    void compactMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // A no-break space looks like a plain one but compares unequal, so it is replaced before
        // the comparison.
        QCOMPARE(app::financeFmt(value).replace(QChar(0x00A0), QLatin1Char(' ')), text);
    }

    void hubLoadsTheDemoGroup()
    {
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        {
            // The inner scope destroys the screen before demo mode is left and the backend is
            // switched back.
            FinanceScreen s;
            s.resize(1000, 900);
            s.show();
            QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
            const app::FinanceFigures& f = s.figures();
            QVERIFY(f.revenueMtd > 0);
            QVERIFY(f.week[6] > 0); // today's sales are seeded
            QVERIFY(f.chequesDue > 0);
            QVERIFY(f.approvals() > 0);
            QVERIFY(s.findChild<app::WeekBarChart*>(QStringLiteral("weekChart")));
            QVERIFY(s.findChild<app::StatTile*>(QStringLiteral("tile_Approvals")));
            QVERIFY(s.findChild<app::AppCard*>(QStringLiteral("module_ChequesScreen")));
            QVERIFY(s.findChild<app::AppCard*>(QStringLiteral("attention_LOW")));
        }
        testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included after it.
QUILLORA_TEST(TestFinanceHub)
#include "test_finance_hub.moc"
