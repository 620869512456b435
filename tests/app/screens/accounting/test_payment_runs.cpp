/*
 * Checks which bills a payment run may take and what is stored when one is saved. The first tests
 * call the pure rules for open balances, taken bills and drafts. The later ones drive
 * PaymentsScreen and its NewRunSheet over the demo backend: open the sheet, wait for its bills,
 * toggle some, save, then compare the rows in the demo store. Each of those tests must enter demo
 * mode before building the screen, since screen, sheet and direct table access share the same
 * store.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/accounting/payments_screen.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;

class TestPaymentRuns : public QObject {
    Q_OBJECT

    static qsizetype rowsOf(const char* table)
    {
        // The cast gives a signed size, so a count and a count plus one have the same type in
        // QCOMPARE.
        return qsizetype(app::DemoStore::tables().rows(table).size());
    }

private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Cleanup also runs when a check fails and returns early, so the next test does not
        // inherit demo mode.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void openBalanceAndRelease()
    {
        QCOMPARE(app::paymentOpenBalance(Json { { "total", 1000 } }), 1000.0);
        // A text total is read as a number, and "partial" does not lower it: the full 12750 stays
        // open.
        QCOMPARE(app::paymentOpenBalance(Json { { "total", "12750" }, { "status", "partial" } }), 12750.0);
        // A negative total is held at zero, so it cannot reduce the sum of a run.
        QCOMPARE(app::paymentOpenBalance(Json { { "total", -100 } }), 0.0);
        const app::Rows runs { Json { { "id", "r1" }, { "status", "draft" } },
            Json { { "id", "r2" }, { "status", "Cancelled" } },
            Json { { "id", "r3" }, { "status", "FAILED" } }, Json { { "id", "r4" }, { "status", "paid" } } };
        // Draft r1 and paid r4 hold bills a and d. Cancelled r2 and failed r3 release b and c,
        // whatever the case of the status, and the line with a null bill id takes nothing.
        const app::Rows lines { Json { { "run_id", "r1" }, { "bill_id", "a" } },
            Json { { "run_id", "r2" }, { "bill_id", "b" } }, Json { { "run_id", "r3" }, { "bill_id", "c" } },
            Json { { "run_id", "r4" }, { "bill_id", "d" } },
            Json { { "run_id", "r1" }, { "bill_id", nullptr } } };
        QCOMPARE(app::paymentTakenBills(lines, runs), QSet<QString>({ "a", "d" }));
        // Pending here means not yet paid: a cancelled run and an empty status both count, and
        // PAID is recognised in capitals.
        QVERIFY(app::paymentRunPending(QStringLiteral("Cancelled")));
        QVERIFY(app::paymentRunPending(QString()));
        QVERIFY(!app::paymentRunPending(QStringLiteral("PAID")));
        const app::Rows counted = app::paymentRunsWithCounts(runs, lines);
        // Lines are counted, not bills, so r1 has 2 although one of its lines has no bill id.
        QCOMPARE(app::rowNumber(counted[0], "_count"), 2.0);
        QCOMPARE(app::rowNumber(counted[3], "_count"), 1.0);
    }

    // A bill goes into the run with its total (the bill row holds no paid amount).
    void draftSnapshotsOpenBalances()
    {
        const app::Rows bills { Json { { "id", "x" }, { "supplier_id", "s1" }, { "total", 1000 } },
            Json { { "id", "y" }, { "supplier_id", "s2" }, { "total", 500 }, { "status", "partial" } },
            Json { { "id", "z" }, { "supplier_id", "s3" }, { "total", 50 } } };
        // x and y give 1000 + 500 = 1500; z is not chosen and stays out. The status "partial" on y
        // changes nothing.
        const app::PaymentRunDraft d
            = app::paymentDraftOf(bills, { "x", "y" }, QStringLiteral("cash"), QStringLiteral("2025-06-01"));
        QCOMPARE(d.total, 1500.0);
        QCOMPARE(d.method, QStringLiteral("cash"));
        QCOMPARE(int(d.lines.size()), 2);
        // Index 1 is y because the lines follow the order of the bill rows.
        QCOMPARE(app::rowNumber(d.lines[1], "amount"), 500.0);
        QCOMPARE(app::rowText(d.lines[1], "bill_id"), QStringLiteral("y"));
    }

    void demoSheetOffersFreeBillsAndSavesOnce()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::PaymentsScreen screen;
        screen.resize(800, 900);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QCOMPARE(int(screen.runs().size()), 2);
        // Taken before the save, so the check afterwards measures only what the save added.
        const qsizetype runsBefore = rowsOf("payment_runs");

        app::NewRunSheet* sheet = screen._openNewRunSheet();
        // The sheet is destroyed after a good save; the guarded pointer then turns null, while the
        // raw one would dangle.
        QPointer<app::NewRunSheet> guard(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 8000);
        QStringList offered;
        for (const Json& b : sheet->bills())
            offered << app::rowText(b, "id");
        // bill-4 sits in a draft run and bill-6 is paid; bill-5's run was cancelled.
        QVERIFY(!offered.contains("bill-4"));
        QVERIFY(!offered.contains("bill-6"));
        QVERIFY(offered.contains("bill-5"));
        QVERIFY(offered.contains("bill-3"));

        sheet->toggle(QStringLiteral("bill-3")); // part-paid: the bill row holds only its total
        sheet->toggle(QStringLiteral("bill-5"));
        // 12750 + 7300 = 20050, the same figure expected as the stored run's total below.
        QCOMPARE(sheet->_selectedTotal(), 12750.0 + 7300.0);
        sheet->setMethod(QStringLiteral("cheque"));
        testsupport::waitTask(sheet->_save());
        // From here on the raw sheet pointer must not be used.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 4000);
        QCOMPARE(rowsOf("payment_runs"), runsBefore + 1);
        Json run;
        // The new run's id is not known in advance, so it is found as the one that is neither of
        // the two seeded runs.
        for (const Json& r : app::DemoStore::tables().rows("payment_runs"))
            if (app::rowText(r, "id") != QLatin1String("run-1") && app::rowText(r, "id") != QLatin1String("run-2"))
                run = r;
        QCOMPARE(app::rowNumber(run, "total"), 20050.0);
        QCOMPARE(app::rowText(run, "status"), QStringLiteral("draft"));
        QCOMPARE(app::rowText(run, "method"), QStringLiteral("cheque"));
        int lines = 0;
        for (const Json& l : app::DemoStore::tables().rows("payment_run_lines"))
            if (app::rowText(l, "run_id") == app::rowText(run, "id")) {
                ++lines;
                if (app::rowText(l, "bill_id") == QLatin1String("bill-3"))
                    QCOMPARE(app::rowNumber(l, "amount"), 12750.0);
            }
        QCOMPARE(lines, 2);
        // The screen has to reload by itself after the save: 2 seeded runs and the new one make 3.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && screen.runs().size() == 3, 8000);
    }

    // A bill taken by another run after the sheet opened is refused before anything is
    // written, and the store itself refuses a second open line for a bill.
    void doublePayIsRefused()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::PaymentsScreen screen;
        screen.resize(800, 900);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        app::NewRunSheet* sheet = screen._openNewRunSheet();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 8000);
        sheet->toggle(QStringLiteral("bill-1"));
        // Pushed straight into the table after the sheet has read its bills, so the sheet's own
        // list is now out of date and only a fresh look at the store can reveal the clash.
        app::DemoStore::tables()
            .ensure("payment_run_lines")
            .push_back(Json {
                { "id", "rl-other" }, { "run_id", "run-1" }, { "bill_id", "bill-1" }, { "amount", 18500 } });
        // Counted after the planted line, so that line is not mistaken for something the save
        // wrote.
        const qsizetype runsBefore = rowsOf("payment_runs");
        const qsizetype linesBefore = rowsOf("payment_run_lines");
        bool failed = false;
        // Connected before saving. The flag starts false and turns true only on a
        // saveFinished(false), so a missing signal also fails the test.
        connect(sheet, &app::NewRunSheet::saveFinished, this, [&failed](bool ok) { failed = !ok; });
        testsupport::waitTask(sheet->_save());
        QVERIFY(failed);
        QVERIFY(!sheet->saving());
        // The selection survives the refusal, and the sheet is ready for another attempt.
        QCOMPARE(sheet->selected().size(), 1);
        QCOMPARE(rowsOf("payment_runs"), runsBefore);
        QCOMPARE(rowsOf("payment_run_lines"), linesBefore);

        bool refused = false;
        try {
            auto q = platform::backend::BackendClient::instance().from(QStringLiteral("payment_run_lines"));
            // The amount differs from the planted 18500: the refusal depends on the bill, not on
            // two equal rows.
            q.insert(Json { { "run_id", "run-1" }, { "bill_id", "bill-1" }, { "amount", 1 } });
            testsupport::waitTask(q.execute());
        } catch (const std::exception& e) {
            // Only a duplicate-key error counts; another exception, such as a lost connection,
            // leaves the flag false.
            refused = QString::fromUtf8(e.what()).contains(QStringLiteral("duplicate key"));
        }
        QVERIFY(refused);
        // A refused save leaves the sheet open, so the test closes it itself.
        sheet->close();
    }
};

QUILLORA_TEST(TestPaymentRuns)
#include "test_payment_runs.moc"
