/*
 * Checks the ledger rules first as plain functions on hand-made rows, then through a real
 * GeneralLedgerScreen. The screen tests build it over the demo backend, or over none, wait for
 * loading to end, and read the result from its accessors, its named text blocks and the demo
 * store. The clock is pinned before each test, and demo mode is left after it, because backend,
 * app state and store are shared by the whole process.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/accounting/general_ledger_screen.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/ui/text_block.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestGeneralLedger : public QObject {
    Q_OBJECT

    static QString balanceText(QWidget& s)
    {
        // A missing text block gives a null string, so the comparison in the calling test fails
        // with a readable message instead of crashing.
        auto* t = s.findChild<platform::ui::TextBlock*>(QStringLiteral("balanceText"));
        return t ? t->text() : QString();
    }

private slots:
    // The save test derives "last month" from the clock, so a fixed date keeps its expected period
    // id stable.
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // The rule tests stay outside demo mode, so the exit is conditional. It runs before the
        // backend it may still need is taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void balanceCheck_data()
    {
        QTest::addColumn<double>("debit");
        QTest::addColumn<double>("credit");
        QTest::addColumn<bool>("readOk");
        QTest::addColumn<bool>("balanced");
        QTest::addColumn<QString>("wording");
        // The difference is 0.004, inside the tolerance, so floating-point noise does not raise a
        // warning.
        QTest::newRow("within 0.005")
            << 100.004 << 100.0 << true << true << "Balanced — debits equal credits";
        // 0.01 is over the tolerance, but the wording rounds to whole pounds: out of balance can
        // therefore show an amount of 0.
        QTest::newRow("a cent rounds to 0") << 100.01 << 100.0 << true << false << "Out of balance by EGP 0";
        // 1000 - 1250 is -250; the text shows the size of the gap without its sign.
        QTest::newRow("credit larger") << 1000.0 << 1250.0 << true << false << "Out of balance by EGP 250";
        // Two zeros are equal, so the amounts alone would read as balanced. The readOk flag has to
        // win over them.
        QTest::newRow("failed read is never balanced")
            << 0.0 << 0.0 << false << false << "Trial balance unavailable — pull down to retry";
    }
    void balanceCheck()
    {
        QFETCH(double, debit);
        QFETCH(double, credit);
        QFETCH(bool, readOk);
        QFETCH(bool, balanced);
        QFETCH(QString, wording);
        const app::LedgerBalance b = app::ledgerBalance(debit, credit, readOk);
        QCOMPARE(b.balanced, balanced);
        QCOMPARE(b.text, wording);
    }

    void entryTotalsAndTitles()
    {
        // The second id is a number while its line refers to it as the text "7"; the match has to
        // work across both types.
        const app::Rows entries { Json { { "id", "e1" } }, Json { { "id", 7 } }, Json { { "id", "e3" } } };
        // Only debits are added, whether number or text: e1 gets 100.5 + 49.5 = 150 and its credit
        // of 99 is left out. The 1000 without an entry id belongs to no entry.
        const app::Rows lines { Json { { "entry_id", "e1" }, { "debit", 100.5 }, { "credit", 99 } },
            Json { { "entry_id", "e1" }, { "debit", "49.5" } }, Json { { "entry_id", "7" }, { "debit", 10 } },
            Json { { "entry_id", nullptr }, { "debit", 1000 } } };
        const app::Rows out = app::ledgerEntryTotals(entries, lines);
        QCOMPARE(app::rowNumber(out[0], "_total"), 150.0);
        QCOMPARE(app::rowNumber(out[1], "_total"), 10.0);
        QCOMPARE(app::rowNumber(out[2], "_total"), 0.0);

        QCOMPARE(app::ledgerPeriodTitle(std::nullopt), QStringLiteral("No open period"));
        QCOMPARE(
            app::ledgerPeriodTitle(Json { { "year", 2025 }, { "month", "6" } }), QStringLiteral("June 2025"));
        // Month 13 has no name, which leaves the separating space in front of the year. The year
        // 2025.0 prints without decimals.
        QCOMPARE(
            app::ledgerPeriodTitle(Json { { "year", 2025.0 }, { "month", 13 } }), QStringLiteral(" 2025"));
        QCOMPARE(app::ledgerTypeLabel(QStringLiteral("Asset")), QStringLiteral("Asset"));
    }

    // A new entry goes to the period its own date falls in, whatever the header shows.
    void entryPeriodFollowsItsDate()
    {
        // The June year is text and the May year a number, so both forms must match a date.
        const app::Rows periods { Json { { "id", "p-may" }, { "year", 2025 }, { "month", 5 } },
            Json { { "id", "p-jun" }, { "year", "2025" }, { "month", 6 } } };
        QCOMPARE(app::ledgerPeriodIdFor(periods, QDate(2025, 6, 30)), std::optional<QString>("p-jun"));
        QCOMPARE(app::ledgerPeriodIdFor(periods, QDate(2025, 5, 1)), std::optional<QString>("p-may"));
        // June exists in the list, but for 2025: month and year must both match.
        QVERIFY(!app::ledgerPeriodIdFor(periods, QDate(2024, 6, 1)));
        // The comparison is on the exact dump, so it also shows that the two empty optionals add
        // no key at all, not even a null one.
        const Json row
            = app::ledgerEntryRow(QDate(2025, 6, 3), QStringLiteral("  rent  "), std::nullopt, std::nullopt);
        QCOMPARE(QString::fromStdString(row.dump()),
            QStringLiteral(R"({"entry_date":"2025-06-03","memo":"rent","posted":false})"));
    }

    void demoLedgerLoadsBalancedAndSavesToItsPeriod()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::GeneralLedgerScreen s;
        // Loading starts without a further call; this wait runs the event loop until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(!s.accounts().empty());
        QVERIFY(!s.entries().empty());
        QVERIFY(s.period().has_value());
        QVERIFY(s.totalDebit() > 0);
        QCOMPARE(balanceText(s), QStringLiteral("✓  Balanced — debits equal credits"));

        // Dated in an earlier month that has a period: the entry carries that month's id.
        const QDate lastMonth = platform::clock().nowLocal().date().addMonths(-1);
        const bool saved = testsupport::waitTask(s._saveEntry(lastMonth, QStringLiteral("Accrual")));
        QVERIFY(saved);
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        bool found = false;
        // Reads the store and not the screen, to see what was really written.
        for (const Json& e : app::DemoStore::tables().rows("journal_entries"))
            if (app::rowText(e, "memo") == QLatin1String("Accrual")) {
                found = true;
                // With the clock pinned to 10 March 2026, lastMonth is 10 February and the
                // expected id is gl-2026-02.
                QCOMPARE(app::rowText(e, "period_id"),
                    QStringLiteral("gl-") + lastMonth.toString(QStringLiteral("yyyy-MM")));
                QCOMPARE(app::rowText(e, "posted"), QStringLiteral("false"));
            }
        // Without this flag the loop would pass even if no entry with that memo had been stored.
        QVERIFY(found);
        // A date without a period row carries no period.
        QVERIFY(testsupport::waitTask(s._saveEntry(QDate(2021, 3, 4), QString())));
        for (const Json& e : app::DemoStore::tables().rows("journal_entries"))
            if (app::rowText(e, "entry_date") == QLatin1String("2021-03-04"))
                QVERIFY(app::rowField(e, "period_id").is_null());
    }

    // When the ledger cannot be read, the header says the trial balance is unavailable
    // and shows no totals, never "Balanced" over zeros.
    void failedLedgerReadIsNeverBalanced()
    {
        testsupport::useDemoBackend();
        testsupport::leaveDemoBackend(); // every request now meets the unreachable network
        // Built only after the backend is gone, because loading begins with the screen itself.
        app::GeneralLedgerScreen s;
        // A failed load must clear the loading flag too, or this wait runs out.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QVERIFY(s.entries().empty());
        QVERIFY(!s.dataStatus().ok(QStringLiteral("trial balance")));
        QCOMPARE(balanceText(s), QStringLiteral("⚠  Trial balance unavailable — pull down to retry"));
        auto* debit = s.findChild<platform::ui::TextBlock*>(QStringLiteral("totalDebit"));
        QVERIFY(debit);
        // A dash, since a 0 here would look like a real total.
        QCOMPARE(debit->text(), QStringLiteral("—"));
    }
};

// The moc output is included below because a Q_OBJECT class declared in a .cpp has no header
// through which it could be compiled.
QUILLORA_TEST(TestGeneralLedger)
#include "test_general_ledger.moc"
