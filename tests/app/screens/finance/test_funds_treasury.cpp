/*
 * Checks two views of the same money: funds, which is petty cash plus cheques in less cheques out,
 * and treasury, which adds unpaid invoices to that. Fixed rows go through the plain functions
 * first, with sums small enough to follow by hand. Then both screens load from the demo backend
 * and have to agree with each other, and the last test makes two reloads of one screen overlap to
 * see which result is kept.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/finance/funds_screen.h"
#include "app/screens/finance/treasury_screen.h"
#include "app/utils/values.h"

#include <QTest>

#include "platform/backend/backend_client.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

namespace {

// The order matters, because the tests pick these rows by position: the third is the cleared one
// that gets erased, and after that the "out" row is the third.
Rows fundsTestCheques()
{
    return { Json { { "direction", "Received" }, { "status", "pending" }, { "amount", 500 },
                 { "due_date", "2026-03-10" } },
        Json { { "direction", "Issued" }, { "status", "bounced" }, { "amount", 2000 },
            { "due_date", "2026-04-09" } },
        Json { { "direction", "Issued" }, { "status", "cleared" }, { "amount", 999 },
            { "due_date", "2026-03-12" } },
        Json { { "direction", "out" }, { "status", "pending" }, { "amount", 700 },
            { "due_date", "2026-04-10" } } };
}

} // namespace

class TestFundsTreasury : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Runs after a failed check as well, so a test that stops early still leaves demo mode. The
    // tests on fixed rows do not enter it, hence the condition.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void approvedAmountCountsWhereThereIsOne()
    {
        const Rows petty { Json { { "amount", 600 }, { "approved_amount", 400 },
                               { "branches", Json { { "name", "Marina" } } } },
            Json { { "amount", "350" }, { "approved_amount", nullptr },
                { "branches", Json { { "name", "Marina" } } } },
            Json { { "amount", 250 }, { "branches", nullptr } } };
        // A null or absent approved amount falls back to the requested one, which may be text: 400
        // + 350 + 250. The last row has no branch, so its 250 goes under "Unknown" and Marina
        // keeps 750.
        QCOMPARE(app::fundsPettyTotal(petty), 1000.0);
        const QList<app::FundsBranchCash> by = app::fundsPettyByBranch(petty);
        QCOMPARE(by.size(), 2);
        QCOMPARE(by.at(0).name, QStringLiteral("Marina"));
        QCOMPARE(by.at(0).amount, 750.0);
        QCOMPARE(by.at(1).name, QStringLiteral("Unknown"));
    }

    void fundsLeaveReceivablesOutTreasuryAddsThemIn()
    {
        const Rows petty { Json { { "amount", 1000 } } };
        const Rows invoices { Json { { "amount", 800 }, { "due_date", "2026-03-10" }, { "status", "sent" } },
            Json { { "amount", 0 }, { "due_date", "2026-03-09" }, { "status", "draft" } },
            Json { { "amount", 0 }, { "due_date", nullptr }, { "status", "overdue" } } };
        // Funds: every cheque read, cleared ones skipped; an "out" direction counts nowhere.
        const app::FundsChequeTotals f = app::fundsChequeTotals(fundsTestCheques(), true);
        QCOMPARE(f.in, 500.0);
        // The bounced cheque still counts as money out. The cleared 999 would make this 2,999 if
        // it were not skipped.
        QCOMPARE(f.out, 2000.0);
        QCOMPARE(app::fundsPettyTotal(petty) + f.in - f.out, -500.0);
        // Treasury: the backend left cleared ones out already.
        Rows open = fundsTestCheques();
        open.erase(open.begin() + 2);
        const app::TreasuryFigures t = app::treasuryFiguresOf(petty, open, invoices, QDate(2026, 3, 10));
        // The funds result of -500 plus the 800 of receivables.
        QCOMPARE(t.position(), 300.0);
        QCOMPARE(t.receivables, 800.0);
        // Due today and on the horizon (30 calendar days on) are both in; the day after is not.
        QCOMPARE(t.due.size(), std::size_t(2));
        // Due today is not overdue; no due date is never overdue.
        QCOMPARE(t.overdue.size(), std::size_t(1));
        // The "out" direction is in neither total above, yet its row is still shown with a minus.
        QCOMPARE(app::fundsChequeValue(open.at(2)), QStringLiteral("- EGP 700.00"));
        QCOMPARE(app::fundsChequeValue(open.at(0)), QStringLiteral("+ EGP 500.00"));
    }

    void horizonCountsCalendarDaysAcrossSummerTime()
    {
        // Cairo moves its clocks in late April: the window still ends 30 dates on.
        const Rows cheques { Json {
                                 { "direction", "Received" }, { "amount", 1 }, { "due_date", "2026-05-20" } },
            Json { { "direction", "Received" }, { "amount", 1 }, { "due_date", "2026-05-21" } } };
        // 20 April plus 30 dates is 20 May, so the first cheque is the last one inside the window
        // and the one due on 21 May falls outside.
        const app::TreasuryFigures t = app::treasuryFiguresOf({}, cheques, {}, QDate(2026, 4, 20));
        QCOMPARE(t.due.size(), std::size_t(1));
        QCOMPARE(app::rowText(t.due.front(), "due_date"), QStringLiteral("2026-05-20"));
    }

    void screensLoadTheDemoGroup()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::FundsScreen funds;
        QTRY_VERIFY_WITH_TIMEOUT(!funds.loading(), 8000);
        QVERIFY(funds.pettyTotal() > 0);
        QVERIFY(funds.receivables() > 0);
        QVERIFY(funds.chequesIn() > 0);
        QVERIFY(!funds.byBranch().isEmpty());
        app::TreasuryScreen treasury;
        QTRY_VERIFY_WITH_TIMEOUT(!treasury.loading(), 8000);
        // Both screens read the same demo rows, so their cash and receivables must match exactly.
        QCOMPARE(treasury.figures().cash, funds.pettyTotal());
        QCOMPARE(treasury.figures().receivables, funds.receivables());
        QVERIFY(!treasury.figures().due.empty());
        QVERIFY(!treasury.figures().overdue.empty());
    }
    // Two reloads out at once, the older one answering last: what it read is not shown,
    // the newer one's figures stay.
    void anOlderReloadAnsweringLastIsDropped()
    {
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::TreasuryScreen treasury;
        QTRY_VERIFY_WITH_TIMEOUT(!treasury.loading(), 8000);
        const double cash = treasury.figures().cash;
        // The delay is set up after the first load, so it cannot slow that one down, and before
        // the two reloads, so that the older one meets it.
        faults->add({ "GET", "/rest/v1/petty_cash", testsupport::DemoFaults::Fault::Delay, 300, 1 });
        auto older = treasury._load();
        auto newer = treasury._load();
        testsupport::waitTask(std::move(newer));
        // The older reload is still out here, and it must not keep the screen marked as loading.
        QVERIFY(!treasury.loading());
        QCOMPARE(treasury.figures().cash, cash);
        // The held read reaches the store after this approval: it would show 1,234 more.
        testsupport::waitTask(platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("petty_cash"))
                                  .insert(Json { { "amount", 1234 }, { "approved_amount", 1234 },
                                      { "status", "approved" }, { "description", "late approval" } })
                                  .execute());
        testsupport::waitTask(std::move(older));
        // Proves that the delay was really met once. Without it the cash check below could pass
        // with no late answer at all.
        QCOMPARE(faults->spoiled(), 1);
        QCOMPARE(treasury.figures().cash, cash);
        QVERIFY(!treasury.loading());
    }
};

QUILLORA_TEST(TestFundsTreasury)
#include "test_funds_treasury.moc"
