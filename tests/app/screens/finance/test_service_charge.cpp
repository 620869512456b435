/*
 * Checks the service charge pools: how sales rows are summed per branch, how a pool is split and
 * drawn as a bar, and which dates a month covers. Unlike a plain function test, each test here
 * starts in demo mode with preferences held in memory, and cleanup undoes both. The last test
 * works out the expected pool from the demo rows by itself and compares it with the screen, then
 * moves to a month without sales.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/service_charge_screen.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QProgressBar>
#include <QTest>

using app::Json;
using app::ServiceChargeScreen;

class TestServiceCharge : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and, for monthRange, before each data row. The memory store is put in
    // place before demo mode is entered, so preferences written from then on stay out of the real
    // ones.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Takes down in reverse what init set up; the preference store goes last, after demo mode has
    // been left.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    // Each row gives a month, its first day and the first day of the next month, which is
    // exclusive. December is the case where the year changes too.
    void monthRange_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("march") << "2026-03"
                               << "2026-03-01"
                               << "2026-04-01";
        QTest::newRow("september") << "2026-09"
                                   << "2026-09-01"
                                   << "2026-10-01";
        QTest::newRow("december") << "2026-12"
                                  << "2026-12-01"
                                  << "2027-01-01";
    }
    void monthRange()
    {
        QFETCH(QString, month);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const auto [a, b] = app::serviceChargeRange(month);
        QCOMPARE(a, from);
        QCOMPARE(b, to);
    }

    void poolsSplitAndBars()
    {
        // A service figure above zero is used as it stands; zero, negative or absent falls back to
        // 12% of the amount. For branch a that is 1000, 500 and 250 times 0.12.
        const app::Rows sales { Json { { "branch_id", "a" }, { "amount", 1000 }, { "service", 0 } },
            Json { { "branch_id", "a" }, { "amount", 500 }, { "service", -3 } },
            Json { { "branch_id", "a" }, { "amount", "250" } }, // text amount, no service
            Json { { "branch_id", "b" }, { "amount", 99999 }, { "service", 40 } },
            Json { { "amount", 100 }, { "service", 10 } } };
        const QMap<QString, double> pools = app::serviceChargeByBranch(sales);
        QCOMPARE(pools.value(QStringLiteral("a")), 210.0); // 120 + 60 + 30
        QCOMPARE(pools.value(QStringLiteral("b")), 40.0); // the reported figure, whatever the amount
        QCOMPARE(pools.value(QString()), 10.0); // no branch still counts in the total
        QCOMPARE(app::serviceChargeTotal(pools), 260.0);
        // A bar is measured against the largest pool, 210 here, so 105 fills half. No pools, or a
        // largest pool of zero, gives 0 and not a division by zero.
        QCOMPARE(app::serviceChargeBarFraction(210, pools), 1.0);
        QCOMPARE(app::serviceChargeBarFraction(105, pools), 0.5);
        QCOMPARE(app::serviceChargeBarFraction(0, {}), 0.0);
        // The split is 85 to 15: a pool of 10 gives 8.5 and 1.5, which both round up, so the shown
        // parts can add up to more than the pool.
        QCOMPARE(app::serviceChargeBarFraction(5, QMap<QString, double> { { "x", 0.0 } }), 0.0);
        // Each share is rounded on its own: a pool of 10 shows 9 and 2.
        QCOMPARE(app::serviceChargeSplitLine(10), QStringLiteral("Staff: EGP 9 · Mgmt: EGP 2"));
        QCOMPARE(app::serviceChargeSplitLine(0), QStringLiteral("Staff: EGP 0 · Mgmt: EGP 0"));
        // A pool past a thousand reads grouped, as every amount does.
        QCOMPARE(app::serviceChargeSplitLine(12345), QStringLiteral("Staff: EGP 10,493 · Mgmt: EGP 1,852"));
    }

    void monthOfDemoSales()
    {
        ServiceChargeScreen s;
        s.resize(900, 900);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QCOMPARE(s.currentMonth(), QStringLiteral("2026-03"));
        double expected = 0;
        // Repeats the pool rule over the raw rows. ISO dates sort as text in calendar order, so
        // plain string comparison is enough for the range.
        for (const Json& r : app::DemoStore::tables().rows("sales")) {
            const QString d = app::rowText(r, "date");
            if (d >= QLatin1String("2026-03-01") && d < QLatin1String("2026-04-01"))
                expected
                    += app::rowNumber(r, "service") > 0 ? app::rowNumber(r, "service") : app::rowNumber(r, "amount") * 0.12;
        }
        QVERIFY(expected > 0);
        // QCOMPARE on doubles allows a tiny relative difference, which matters because the two
        // sides add the same numbers in a different order.
        QCOMPARE(app::serviceChargeTotal(s._calcByBranch()), expected);
        // One card per branch, the fullest bar for the largest pool.
        const auto bars = s.findChildren<QProgressBar*>(QStringLiteral("poolBar"));
        QCOMPARE(bars.size(), qsizetype(s.branches().size()));
        int full = 0;
        // A value of 1000 is a full bar. Exactly one is expected, so two branches tied for the
        // largest pool would fail here.
        for (QProgressBar* b : bars)
            full += b->value() == 1000 ? 1 : 0;
        QCOMPARE(full, 1);

        // A month without sales: all zero, every bar empty.
        s._setMonth(QDate(2024, 1, 15));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QCOMPARE(s.currentMonth(), QStringLiteral("2024-01"));
        QCOMPARE(app::serviceChargeTotal(s._calcByBranch()), 0.0);
        // Widgets released with deleteLater remain children until this event is delivered. Without
        // it the search below could still find bars of the previous month with their old values.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QProgressBar* b : s.findChildren<QProgressBar*>(QStringLiteral("poolBar")))
            QCOMPARE(b->value(), 0);
    }
};

QUILLORA_TEST(TestServiceCharge)
#include "test_service_charge.moc"
