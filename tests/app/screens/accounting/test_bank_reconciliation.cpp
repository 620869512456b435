/*
 * Checks bank reconciliation at three levels: the helpers that mask numbers, add up balances and
 * turn typed text into rows; the accounts screen and its new-account sheet on the demo store; and
 * ReconcileView, which toggles the matched mark of statement lines. The demo tests compare what
 * the view shows with what the store holds. Two tests put a loopback HTTP server in place of the
 * demo backend, to script the amounts or to delay, fail and count the writes. A toggle changes the
 * mark, sends a conditional write and takes the mark back if that write fails or finds no line.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/accounting/bank_reconciliation_screen.h"
#include "app/utils/format.h"
#include "app/utils/format_accounting.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/theme/palette.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

namespace {

// Searches the demo store afresh on each call, so a test sees the line as the last write left it.
// Gives null for an unknown id; the callers dereference the result unchecked, so they must pass
// ids the demo data holds.
const Json* bankStoredLine(const QString& id)
{
    for (const Json& l : app::DemoStore::tables().rows("bank_statement_lines"))
        if (app::rowText(l, "id") == id)
            return &l;
    return nullptr;
}

} // namespace

class TestBankReconciliation : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // The language source outlives a test, so it is reset here and the English texts expected
        // by the next test hold.
        app::setAppLanguageSource({});
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The mask keeps the last four characters after the bullets. A shorter number is shown whole
    // behind them, and an empty one gives empty text without bullets.
    void maskedNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("long") << "100200300418"
                              << "•••• 0418";
        QTest::newRow("iban") << "EG380003000100004417"
                              << "•••• 4417";
        QTest::newRow("short") << "12"
                               << "•••• 12";
        QTest::newRow("empty") << ""
                               << "";
    }
    void maskedNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QCOMPARE(app::bankMaskedNumber(number), shown);
        // A number of up to four characters is exempt, because its mask already contains all of
        // it.
        QVERIFY(number.size() <= 4 || !app::bankAccountLine("CIB", number).contains(number));
    }

    // One account for each way a book balance comes about: a has matched lines, b has a statement
    // but no matched line, c has matched lines that cancel out, and d has neither a statement nor
    // an opening balance.
    void bookBalances()
    {
        const Rows accounts { Json { { "id", "a" }, { "opening_balance", 1000 } },
            Json { { "id", "b" }, { "opening_balance", 700 } },
            Json { { "id", "c" }, { "opening_balance", 400 } }, Json { { "id", "d" } } };
        // Newest first, as read.
        const Rows statements { Json { { "id", "s2" }, { "account_id", "a" },
                                    { "statement_date", "2025-03-31" }, { "closing_balance", 9999 } },
            Json { { "id", "s1" }, { "account_id", "a" }, { "statement_date", "2025-02-28" } },
            Json { { "id", "s3" }, { "account_id", "b" }, { "statement_date", "2025-03-31" },
                { "closing_balance", 5000 } },
            Json { { "id", "s4" }, { "account_id", "c" }, { "closing_balance", 1 } } };
        // For account a, the matched 300 and −100 count across both of its statements, giving 1000
        // + 200 = 1200, while the unmatched 5000 is left out. The line of statement "gone" belongs
        // to no account, so its 7 must not show up in the total.
        const Rows lines { Json { { "statement_id", "s1" }, { "amount", 300 }, { "matched", true } },
            Json { { "statement_id", "s2" }, { "amount", -100 }, { "matched", true } },
            Json { { "statement_id", "s2" }, { "amount", 5000 }, { "matched", false } },
            Json { { "statement_id", "s4" }, { "amount", 50 }, { "matched", true } },
            Json { { "statement_id", "s4" }, { "amount", -50 }, { "matched", true } },
            Json { { "statement_id", "gone" }, { "amount", 7 }, { "matched", true } } };
        const app::BankBooks books = app::bankBooks(accounts, statements, lines);
        QCOMPARE(books.bookBalance.value("a"), 1200.0); // opening + matched, closing ignored
        QCOMPARE(books.bookBalance.value("b"), 5000.0); // the latest closing balance
        // Having matched lines is what decides, not their sum: with 50 − 50 = 0 the balance is
        // still the opening 400, not the closing balance of 1.
        QCOMPARE(books.bookBalance.value("c"), 400.0); // matched lines adding up to 0
        QCOMPARE(books.bookBalance.value("d"), 0.0);
        // 1200 + 5000 + 400 + 0.
        QCOMPARE(books.total(), 6600.0);
        QCOMPARE(app::rowText(books.latestStatement.value("a"), "id"), QStringLiteral("s2"));
        // A figure that is not a number fails the load instead of counting 0.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            app::bankBooks({ Json { { "id", "a" }, { "opening_balance", "1,000" } } }, {}, {}));
    }

    void linesAndInputs()
    {
        // The first line has no matched key and counts as unmatched, so the unmatched total is 100
        // − 100 = 0. The matched 40 enters only the count.
        const Rows lines { Json { { "amount", 100 } }, Json { { "amount", -100 }, { "matched", false } },
            Json { { "amount", 40 }, { "matched", true } } };
        QCOMPARE(app::bankUnmatchedTotal(lines), 0.0);
        QCOMPARE(app::bankMatchedCount(lines), 1);
        // Line amounts are rounded to whole pounds and carry the minus before the currency, unlike
        // the unmatched total further down, which reads "EGP -600".
        QCOMPARE(app::fmtBankLineAmount(-250.4), QStringLiteral("-EGP 250"));
        QCOMPARE(app::fmtBankLineAmount(1250), QStringLiteral("EGP 1,250"));
        QCOMPARE(app::bankMatchedRef(1735689600123), QStringLiteral("manual-1735689600123"));

        // A blank name gives neither a row nor a refusal text, so a caller cannot take an empty
        // refusal to mean that a row exists.
        const app::BankAccountDraft blank = app::bankAccountDraft("  ", "CIB", "1", "5", std::nullopt);
        QVERIFY(!blank.row);
        QVERIFY(blank.refusal.isEmpty()); // nothing happens, no message
        QVERIFY(!app::bankAccountDraft("Ops", "", "", "1,000", std::nullopt).row);
        // Name, bank and account number are typed with spaces around them; the number must be
        // stored without them.
        const app::BankAccountDraft ok
            = app::bankAccountDraft(" Ops ", " CIB ", " 42 ", "12.5", QStringLiteral("br"));
        QCOMPARE(app::rowNumber(*ok.row, "opening_balance"), 12.5);
        QCOMPARE(app::rowText(*ok.row, "account_no"), QStringLiteral("42"));
        QCOMPARE(app::rowText(*ok.row, "branch_id"), QStringLiteral("br"));
        // An opening balance left empty is stored as 0, whereas the grouped "1,000" above gives no
        // row.
        QCOMPARE(
            app::rowNumber(*app::bankAccountDraft("Ops", "", "", "", std::nullopt).row, "opening_balance"), 0.0);
    }

    // Goes through the accounts screen in one run: the loaded balances, a refused save, a
    // corrected save tapped twice, and a reload that fails. The steps build on each other, since
    // the later counts include the account saved here.
    void demoAccountsAndSave()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::BankReconciliationScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(int(s.accounts().size()), 3);
        QCOMPARE(s.books().bookBalance.value("ba-1"), 253350.0);
        QCOMPARE(s.books().bookBalance.value("ba-2"), 64000.0);
        QCOMPARE(s.books().bookBalance.value("ba-3"), 120000.0);
        // 253,350 + 64,000 + 120,000.
        QCOMPARE(s._totalBalance(), 437350.0);
        QVERIFY(!s._openAccount(Json { { "id", "ba-3" } }));

        // Two taps on "Save Account" insert one account.
        s.show();
        s._addAccount();
        // The sheet is looked up from the window, since it need not be a child of the screen.
        auto* sheet = s.window()->findChild<platform::ui::BottomSheet*>("newAccountSheet");
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>("accountName")->setText("Petty bank");
        sheet->findChild<QLineEdit*>("openingBalance")->setText("1,000");
        auto* save = sheet->findChild<QPushButton*>("saveAccount");
        emit save->clicked();
        // A refused save must leave the button enabled, or the user could not correct the figure
        // and try again.
        QVERIFY(save->isEnabled());
        // A grouped balance is refused under the field, not in a snack bar.
        auto* opening = sheet->findChild<app::NumberField*>();
        QVERIFY(opening);
        QCOMPARE(opening->error(), QStringLiteral("Use a point for decimals and no thousands separators"));
        // (A snack left by the refused open above may still show; it is not this refusal.)
        const auto* snack = platform::ui::SnackBar::current(sheet);
        QVERIFY(!snack || !snack->text().startsWith(QStringLiteral("Enter the opening balance")));
        // Typing a new value clears the error at once, before the next save.
        sheet->findChild<QLineEdit*>("openingBalance")->setText("1000");
        QCOMPARE(opening->error(), QString());
        // Emitting the signal reaches the handler even if the button has been disabled, which
        // click() would not do. The second tap therefore tests that the save itself refuses to run
        // twice.
        emit save->clicked();
        emit save->clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && int(s.accounts().size()) == 4, 8000);
        // Gives a second insert time to arrive; without this pause the count could be read too
        // early and miss it.
        QTest::qWait(50);
        QCOMPARE(int(app::DemoStore::tables().rows("bank_accounts").size()), 4);

        // A value that is not a number fails the load; the accounts shown stay.
        app::DemoStore::tables()
            .ensure("bank_accounts")
            .push_back(Json { { "id", "ba-bad" }, { "name", "Broken" }, { "opening_balance", "1,000" } });
        // The store now holds five accounts, but the failed load must end the loading state and
        // keep the four read before.
        testsupport::waitTask(s._load());
        QVERIFY(!s.loading());
        QCOMPARE(int(s.accounts().size()), 4);
    }

    void demoMatching()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::BankReconciliationScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        const Json account = s.accounts().back();
        QCOMPARE(app::rowText(account, "id"), QStringLiteral("ba-1"));
        // The view gets the account, the statement to reconcile and the function that formats its
        // money.
        app::ReconcileView view(
            account, s.books().latestStatement.value("ba-1"), &app::BankReconciliationScreen::_egp);
        QTRY_VERIFY_WITH_TIMEOUT(!view.loading(), 8000);
        QCOMPARE(int(view.lines().size()), 6);
        QCOMPARE(view._matchedCount(), 2);
        // The four unmatched of the six lines, summed with their signs: 25,879.60.
        QCOMPARE(view._unmatchedTotal(), 41380 - 250.4 + 3150 - 18400);

        const QString id = QStringLiteral("bl-5");
        // Matching writes both the flag and a reference starting with "manual-", and the view's
        // count goes from 2 to 3 without a reload being asked for here.
        testsupport::waitTask(view._toggle(id));
        QVERIFY(app::rowFlag(*bankStoredLine(id), "matched"));
        QVERIFY(app::rowText(*bankStoredLine(id), "matched_ref").startsWith("manual-"));
        QCOMPARE(view._matchedCount(), 3);

        // Unmatching must also clear the reference to null, so that no unmatched line keeps the
        // reference of an earlier match.
        testsupport::waitTask(view._toggle(id));
        QVERIFY(!app::rowFlag(*bankStoredLine(id), "matched"));
        QVERIFY(app::rowField(*bankStoredLine(id), "matched_ref").is_null());

        // Matched meanwhile elsewhere: the write finds no line in the state seen and the mark
        // goes back.
        for (Json& l : app::DemoStore::tables().ensure("bank_statement_lines"))
            if (app::rowText(l, "id") == "bl-6")
                l["matched"] = true;
        // The view has not been reloaded and still holds bl-6 as unmatched, so this toggle tries
        // to match a line the store already has as matched.
        testsupport::waitTask(view._toggle(QStringLiteral("bl-6")));
        for (const Json& l : view.lines())
            if (app::rowText(l, "id") == "bl-6")
                QVERIFY(!app::rowFlag(l, "matched"));
    }

    // The unmatched total is a signed sum in piastres: lines that offset exactly read
    // "EGP 0" in green, one piastre left over reads red.
    void unmatchedTotalInPiastres_data()
    {
        // In piastres the first case is 125,035 − 60,010 − 65,025 = 0. Summed as doubles, such
        // amounts can leave a tiny remainder, which would turn an exact offset red.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("green");
        QTest::newRow("+1,250.35 −600.10 −650.25")
            << QByteArray(R"([{"id":"l1","statement_id":"s1","amount":1250.35,"matched":false},
                             {"id":"l2","statement_id":"s1","amount":-600.10,"matched":false},
                             {"id":"l3","statement_id":"s1","amount":-650.25,"matched":false}])")
            << "EGP 0" << true;
        // One piastre is left, which the whole-pound text rounds to "EGP 0". The colour alone
        // tells this case from the one before.
        QTest::newRow("a piastre left")
            << QByteArray(R"([{"id":"l1","statement_id":"s1","amount":1250.36,"matched":false},
                             {"id":"l2","statement_id":"s1","amount":-600.10,"matched":false},
                             {"id":"l3","statement_id":"s1","amount":-650.25,"matched":false}])")
            << "EGP 0" << false;
        // The matched 1,250.35 drops out, leaving −600.10.
        QTest::newRow("the unmatched line matched")
            << QByteArray(R"([{"id":"l1","statement_id":"s1","amount":1250.35,"matched":true},
                             {"id":"l2","statement_id":"s1","amount":-600.10,"matched":false}])")
            << "EGP -600" << false;
    }
    void unmatchedTotalInPiastres()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, shown);
        QFETCH(bool, green);
        testsupport::LoopbackHttpServer server;
        // Every request gets the same lines. The handler holds them by reference, so they are
        // declared before the server and outlive it.
        server.setHandler([&](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(200, lines);
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // Points the shared backend client at the loopback server. The session store is in memory
        // and starts empty, so no saved session is picked up.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        app::ReconcileView view(Json { { "id", "a1" }, { "name", "Ops" } }, Json { { "id", "s1" } },
            &app::BankReconciliationScreen::_egp);
        QTRY_VERIFY_WITH_TIMEOUT(!view.loading(), 8000);
        auto* total = view.findChild<platform::ui::TextBlock*>(QStringLiteral("unmatchedTotal"));
        QVERIFY(total);
        QCOMPARE(total->text(), shown);
        QCOMPARE(total->color(), green ? app::colmera::success : app::colmera::danger);
    }

    // Covers taps that overlap a running save, the content of the write, and a write the server
    // rejects.
    void tapsWhileSaving()
    {
        testsupport::LoopbackHttpServer server;
        int patches = 0;
        bool failWrites = false;
        // Writes are counted and answered 150 ms late, which keeps the first save open while the
        // other taps arrive. Other requests return the single unmatched line. The flag is captured
        // by reference, so the test can switch to failing writes midway.
        server.setHandler([&](const testsupport::RecordedRequest& r) {
            if (r.method == "PATCH") {
                ++patches;
                testsupport::ScriptedResponse answer = failWrites
                    ? testsupport::ScriptedResponse::json(500, R"({"message":"boom"})")
                    : testsupport::ScriptedResponse::json(200, R"([{"id":"l1"}])");
                answer.delayMs = 150;
                return answer;
            }
            return testsupport::ScriptedResponse::json(
                200, R"([{"id":"l1","statement_id":"s1","amount":-1250,"matched":false}])");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        app::ReconcileView view(Json { { "id", "a1" }, { "name", "Ops" } }, Json { { "id", "s1" } },
            &app::BankReconciliationScreen::_egp);
        QTRY_VERIFY_WITH_TIMEOUT(!view.loading(), 8000);
        QCOMPARE(int(view.lines().size()), 1);

        // The second and third taps come while the first save runs: one write is sent.
        auto first = view._toggle(QStringLiteral("l1"));
        // The first task is kept but not waited for, so its write is still open. The line must
        // count as in flight, and the two taps that follow end without sending anything.
        QVERIFY(view.inFlight(QStringLiteral("l1")));
        testsupport::waitTask(view._toggle(QStringLiteral("l1")));
        testsupport::waitTask(view._toggle(QStringLiteral("l1")));
        testsupport::waitTask(std::move(first));
        QCOMPARE(patches, 1);
        // The extra taps are dropped, not queued: three taps leave the mark on, as one does.
        QVERIFY(app::rowFlag(view.lines().front(), "matched"));
        // Reading the last request relies on the view sending nothing after the write, such as a
        // reload.
        const QByteArray sent = server.requests().last().body;
        QVERIFY(sent.contains(R"("matched":true)"));
        // The clock is pinned, so the time read here is the one the view put into the reference.
        const qint64 ms = platform::clock().nowUtc().toMSecsSinceEpoch();
        QVERIFY(sent.contains("\"manual-" + QByteArray::number(ms) + "\""));
        // Only while the line still has the mark the user saw.
        QVERIFY(QByteArray::fromPercentEncoding(server.requests().last().rawQuery)
                    .contains("matched=not.is.true"));

        // A failed write puts the mark back.
        failWrites = true;
        // This tap tries to unmatch the line. The second write goes out, the server answers 500,
        // and the mark returns to matched.
        testsupport::waitTask(view._toggle(QStringLiteral("l1")));
        QCOMPARE(patches, 2);
        QVERIFY(app::rowFlag(view.lines().front(), "matched"));
    }
};

QUILLORA_TEST(TestBankReconciliation)
#include "test_bank_reconciliation.moc"
