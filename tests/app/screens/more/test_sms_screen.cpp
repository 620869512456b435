/*
 * Runs the SMS screen and its tabs as real widgets, mostly on the in-memory demo store and twice
 * against a loopback server. init() enters demo mode and registers smsScriptedSend as the gateway,
 * which records the body and then throws, gives the scripted answer or runs the demo's own sender.
 * A sending test opens the screen, waits for its loads, fills the compose tab and waits on
 * _send(), then compares the stored row, the request body, the snack bar and the form. The script
 * variables and registered functions are global, so init() and cleanup() reset them around each
 * test.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/data/ref_data.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_sms.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/sms_screen.h"
#include "app/screens/more/sms_tabs.h"
#include "app/services/sms_wallet.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using app::Json;
using app::Rows;
using app::SmsScreen;

namespace {

// The answer `sms-broadcast` gives while a test scripts it; none runs the demo's own.
std::optional<Json> smsScripted;
// Takes precedence over a scripted answer. It plays a gateway call that fails outright, as opposed
// to one that answers with an error.
bool smsThrows = false;
QList<Json> smsBodies;

Json smsScriptedSend(const Json& body)
{
    // Recorded before the throw, so an attempt that fails is counted as well. An empty list
    // therefore proves that the gateway was never called.
    smsBodies << body;
    if (smsThrows)
        throw std::runtime_error("gateway down");
    return smsScripted ? *smsScripted : app::demoSmsSend(body);
}

// Hands out the live rows by reference. Tests note the size before a send and ask again
// afterwards, so the comparison uses current rows.
Rows& smsRecords()
{
    return app::DemoStore::tables().ensure("sms_broadcasts");
}

// The stored row of a table with that name (inserts need not land at the end).
Json smsRowNamed(const char* table, const QString& name)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, "name") == name)
            return r;
    // No match gives a null value in place of a row, which is why several tests compare the name
    // before the other columns.
    return nullptr;
}

QString smsSnackText(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    // Without a snack bar the text is empty, so a test expecting a message fails on the comparison
    // and not on a null pointer.
    return bar ? bar->text() : QString();
}

QColor smsSnackColour(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->background() : QColor();
}

QStringList smsTexts(const QWidget* w, const char* name)
{
    // Widgets dropped with deleteLater() stay in the tree until this event is handled. Without the
    // flush, texts of replaced cards would be counted beside the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        if (t->isVisibleTo(w))
            out << t->text();
    return out;
}

// Works out the expected counts from the demo rows, so the tests hold no fixed staff numbers. An
// empty branch means the whole active staff. Without the phone condition it matches the screen's
// estimate, with it the number of people a message can reach.
qint64 smsStaffCount(const QString& branchId, bool withPhone)
{
    qint64 n = 0;
    for (const Json& e : app::DemoStore::tables().rows("employees")) {
        if (!app::rowFlag(e, "is_active"))
            continue;
        if (!branchId.isEmpty() && app::rowText(e, "branch_id") != branchId)
            continue;
        if (withPhone && app::rowField(e, "phone").is_null())
            continue;
        ++n;
    }
    return n;
}

// A screen shown with its wallet read and the compose tab's branches and estimate loaded.
void smsOpened(SmsScreen& s)
{
    s.resize(900, 800);
    s.show();
    // The wallet, the branches and the estimate arrive from asynchronous loads. Tests take
    // branches().front() and the balance straight afterwards, so returning earlier could give them
    // an empty list or no wallet.
    QTRY_VERIFY_WITH_TIMEOUT(s.wallet().has_value(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!s.composeTab()->branches().empty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(s.composeTab()->estimate() > 0, 5000);
}

void smsType(app::SmsComposeTab* c, const QString& name, const QString& message)
{
    c->nameField()->setText(name);
    c->messageField()->setPlainText(message);
}

} // namespace

class TestSmsScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Reference lists are cached across tests, so they are dropped here and again in
        // cleanup(), where the backend changes back.
        app::RefData::invalidate();
        smsScripted.reset();
        smsThrows = false;
        smsBodies.clear();
        app::DemoExtensions::addFunction(QStringLiteral("sms-broadcast"), smsScriptedSend);
        // A minute is far longer than a test needs, so the message is still up when its text and
        // colour are read after the waits.
        platform::ui::snackTimings().duration = 60000;
    }
    void cleanup()
    {
        // Registering under the same name replaces the test's function, which puts the demo's own
        // sender back. The checkout function is restored too, since one test swaps it.
        app::DemoExtensions::addFunction(QStringLiteral("sms-broadcast"), app::demoSmsSend);
        app::DemoExtensions::addFunction(QStringLiteral("create-checkout-session"), app::demoSmsCheckout);
        platform::launcher::setLauncher(nullptr);
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        app::RefData::invalidate();
    }

    void walletShownInTheBandAndCredits()
    {
        SmsScreen s;
        smsOpened(s);
        // The expected figures come from the demo's own wallet function, parsed the same way, so a
        // change in the demo data does not break the comparison.
        const app::SmsWallet w = app::SmsWallet::fromJson(app::demoSmsWallet());
        QVERIFY(w.balance > 0);
        QCOMPARE(s.balance(), w.balance);
        QCOMPARE(s.balanceLine(), QStringLiteral("Balance: ") + app::fmtNum(double(w.balance)) + " SMS");
        app::SmsCreditsTab* credits = s.creditsTab();
        QCOMPARE(smsTexts(credits, "walletBalance"), QStringList { app::fmtNum(double(w.balance)) });
        QCOMPARE(smsTexts(credits, "walletAllowance"), QStringList { app::fmtNum(double(w.allowance)) });
        const QStringList labels = smsTexts(credits, "activityLabel");
        // One line per ledger entry: nothing is merged or left out.
        QCOMPARE(qsizetype(labels.size()), qsizetype(w.history.size()));
        QVERIFY(labels.contains(QStringLiteral("Credits added")));
        QVERIFY(labels.contains(QStringLiteral("SMS pack bought")));
        QVERIFY(smsTexts(credits, "activityDelta").contains(QStringLiteral("+250")));
        QCOMPARE(smsTexts(credits, "packTitle"), (QStringList { "1,000 SMS", "5,000 SMS", "20,000 SMS" }));
    }

    void branchAndDeptWaitForTheirChoice()
    {
        SmsScreen s;
        smsOpened(s);
        app::SmsComposeTab* c = s.composeTab();
        // The estimate counts active staff with or without a phone, so it can be higher than the
        // number of messages that go out.
        QCOMPARE(c->estimate(), smsStaffCount({}, false));
        const std::size_t before = smsRecords().size();

        c->setTargetType(QStringLiteral("branch"));
        // With no branch chosen the estimate drops to 0. Showing the whole staff here would
        // suggest that the message goes to everyone.
        QCOMPARE(c->estimate(), 0);
        QVERIFY(!c->ready());
        QVERIFY(!c->sendButton()->isEnabled());
        smsType(c, QStringLiteral("Meeting"), QStringLiteral("Team meeting at 8"));
        QVERIFY(!c->sendButton()->isEnabled());
        // Calling _send() directly goes past the disabled button, so this tests the guard inside
        // the method. Nothing may be stored or sent, and the snack bar names the missing choice.
        testsupport::waitTask(c->_send());
        QCOMPARE(smsRecords().size(), before);
        QVERIFY(smsBodies.isEmpty());
        QCOMPARE(smsSnackText(c), QStringLiteral("Choose a branch first."));
        QCOMPARE(smsSnackColour(c), platform::ui::snackColor(platform::ui::SnackTone::Warning));

        const QString branch = app::rowText(c->branches().front(), "id");
        c->setTargetBranch(branch);
        // The new estimate is loaded asynchronously after the choice, so the comparison is retried
        // until it arrives.
        QTRY_COMPARE(c->estimate(), smsStaffCount(branch, false));
        QVERIFY(c->estimate() > 0);
        QVERIFY(c->sendButton()->isEnabled());

        // A change of target clears the branch and waits again.
        c->setTargetType(QStringLiteral("department"));
        QVERIFY(c->targetBranch().isEmpty());
        QCOMPARE(c->estimate(), 0);
        QVERIFY(!c->sendButton()->isEnabled());
        c->setTargetDept(QStringLiteral("Kitchen"));
        // Choosing the department is enough to be ready again; no branch is needed for this
        // target.
        QTRY_VERIFY(c->estimate() > 0);
        QVERIFY(c->ready());
    }

    void sendToABranch()
    {
        SmsScreen s;
        smsOpened(s);
        app::SmsComposeTab* c = s.composeTab();
        const qint64 balanceBefore = s.balance();
        const QString branch = app::rowText(c->branches().front(), "id");
        c->setTargetType(QStringLiteral("branch"));
        c->setTargetBranch(branch);
        QTRY_COMPARE(c->estimate(), smsStaffCount(branch, false));
        c->setLanguage(QStringLiteral("ar"));
        // The outer blanks are typed on purpose: the stored name and message below must come out
        // trimmed.
        smsType(c, QStringLiteral("  Branch meeting "), QStringLiteral(" Meeting at 8 before opening. "));
        const std::size_t before = smsRecords().size();
        testsupport::waitTask(c->_send());

        QCOMPARE(smsRecords().size(), before + 1);
        const Json row = smsRowNamed("sms_broadcasts", QStringLiteral("Branch meeting"));
        const qint64 phones = smsStaffCount(branch, true);
        QCOMPARE(app::rowText(row, "name"), QStringLiteral("Branch meeting"));
        QCOMPARE(app::rowText(row, "message"), QStringLiteral("Meeting at 8 before opening."));
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("sent"));
        QCOMPARE(app::rowText(row, "target_type"), QStringLiteral("branch"));
        QCOMPARE(app::rowText(row, "target_branch_id"), branch);
        QVERIFY(app::rowField(row, "target_dept").is_null());
        // Recipients and sent messages are counted differently. This column keeps the estimate,
        // which includes staff without a phone, while sent_count holds only the phones texted, and
        // the difference is not booked as failed.
        QCOMPARE(qint64(app::rowNumber(row, "recipient_count")), c->estimate());
        QCOMPARE(qint64(app::rowNumber(row, "sent_count")), phones);
        QCOMPARE(qint64(app::rowNumber(row, "failed_count")), 0);
        QCOMPARE(app::rowText(row, "lang"), QStringLiteral("ar"));
        // Exact equality works because the clock is pinned; with a running clock the two stamps
        // could differ by milliseconds.
        QCOMPARE(app::rowText(row, "sent_at"), app::smsLocalStamp());

        QCOMPARE(smsBodies.size(), 1);
        QCOMPARE(qint64(smsBodies.front()["phones"].size()), phones);
        // The body carries the id of the stored row, so the record has to exist before the gateway
        // is called and gets its outcome afterwards.
        QCOMPARE(app::rowText(smsBodies.front(), "broadcast_id"), app::rowText(row, "id"));
        QCOMPARE(smsSnackText(c), QStringLiteral("Sent to %1 recipients").arg(phones));
        QCOMPARE(smsSnackColour(c), platform::ui::snackColor(platform::ui::SnackTone::Success));
        QVERIFY(c->nameField()->text().isEmpty());
        QVERIFY(c->messageField()->toPlainText().isEmpty());
        // The wallet is read again after the send: one SMS per phone is gone.
        QTRY_COMPARE(s.balance(), balanceBefore - phones);
    }

    void sendOutcomes_data()
    {
        QTest::addColumn<QString>("answer"); // empty: the gateway call fails
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<int>("failed"); // -1: every phone
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("success");
        // The gateway's own counts are stored as given, 2 and 1, even when they do not add up to
        // the number of phones in the request.
        QTest::newRow("partial") << R"({"sent":2,"failed":1})"
                                 << "sent" << qint64(2) << 1 << "Sent to 2 recipients (1 failed)" << true;
        QTest::newRow("none went out")
            << R"({"sent":0,"failed":3})"
            << "failed" << qint64(0) << 3 << "Sent to 0 recipients (3 failed)" << false;
        // An answer without a numeric sent count proves no delivery, so each phone counts as
        // failed. The -1 stands for that number, which is known only once the demo staff are
        // loaded.
        QTest::newRow("empty answer")
            << "{}"
            << "failed" << qint64(0) << -1 << "Sent to 0 recipients (%1 failed)" << false;
        QTest::newRow("wrong shape") << R"(["ok"])"
                                     << "failed" << qint64(0) << -1 << "Sent to 0 recipients (%1 failed)"
                                     << false;
        QTest::newRow("gateway down")
            << QString() << "failed" << qint64(0) << -1 << "Sent to 0 recipients (%1 failed)" << false;
    }
    void sendOutcomes()
    {
        QFETCH(QString, answer);
        QFETCH(QString, status);
        QFETCH(qint64, sent);
        QFETCH(int, failed);
        QFETCH(QString, snack);
        QFETCH(bool, success);
        // JSON text is never empty, so an empty column is free to mean that the call throws.
        if (answer.isEmpty())
            smsThrows = true;
        else
            smsScripted = Json::parse(answer.toStdString());
        SmsScreen s;
        smsOpened(s);
        app::SmsComposeTab* c = s.composeTab();
        smsType(c, QStringLiteral("All hands"), QStringLiteral("Staff meeting at 9"));
        testsupport::waitTask(c->_send());

        const qint64 phones = smsStaffCount({}, true);
        // Turns the -1 marker into the real number of phones; other values are taken as written in
        // the row.
        const qint64 failedCount = failed < 0 ? phones : failed;
        const Json row = smsRowNamed("sms_broadcasts", QStringLiteral("All hands"));
        QCOMPARE(app::rowText(row, "name"), QStringLiteral("All hands"));
        QCOMPARE(app::rowText(row, "status"), status);
        QCOMPARE(qint64(app::rowNumber(row, "sent_count")), sent);
        QCOMPARE(qint64(app::rowNumber(row, "failed_count")), failedCount);
        // Only the start is compared, which leaves room for further text after the counts. arg()
        // is used only where the row contains %1, since QString::arg logs a warning on a text
        // without a marker.
        QVERIFY(smsSnackText(c).startsWith(snack.contains(QLatin1String("%1")) ? snack.arg(phones) : snack));
        QCOMPARE(smsSnackColour(c),
            platform::ui::snackColor(
                success ? platform::ui::SnackTone::Success : platform::ui::SnackTone::Error));
        // Only a send that reached someone clears the form.
        QCOMPARE(c->messageField()->toPlainText().isEmpty(), success);
        QVERIFY(!c->sending());
    }

    void aSendToNobodyStoresNothing()
    {
        SmsScreen s;
        smsOpened(s);
        app::SmsComposeTab* c = s.composeTab();
        c->setTargetType(QStringLiteral("department"));
        c->setTargetDept(QStringLiteral("HR")); // no demo staff work in HR
        // Ready says only that a department was chosen. Whether anyone works there is a separate
        // question, answered by the estimate and checked again when sending.
        QVERIFY(c->ready());
        QTRY_COMPARE(c->estimate(), 0);
        smsType(c, QStringLiteral("HR note"), QStringLiteral("Forms due Friday"));
        const std::size_t before = smsRecords().size();
        testsupport::waitTask(c->_send());
        QCOMPARE(smsRecords().size(), before);
        // The send ends before the gateway is called and before a record is stored, so the history
        // gets no entry for a message to nobody. The typed text stays for another try.
        QVERIFY(smsBodies.isEmpty());
        QCOMPARE(smsSnackText(c), QStringLiteral("No staff with a phone number to text: nothing was sent."));
        QCOMPARE(smsSnackColour(c), platform::ui::snackColor(platform::ui::SnackTone::Warning));
        QCOMPARE(c->messageField()->toPlainText(), QStringLiteral("Forms due Friday"));
    }

    void blanksAndASecondTapSendNothingMore()
    {
        SmsScreen s;
        smsOpened(s);
        app::SmsComposeTab* c = s.composeTab();
        const std::size_t before = smsRecords().size();
        // The name and the message are blanked in turn, so a check on only one of the two fields
        // would let one of these sends through.
        smsType(c, QStringLiteral("   "), QStringLiteral("Hello"));
        testsupport::waitTask(c->_send());
        smsType(c, QStringLiteral("Name"), QStringLiteral(" \n "));
        testsupport::waitTask(c->_send());
        QCOMPARE(smsRecords().size(), before);

        smsType(c, QStringLiteral("Name"), QStringLiteral("Hello"));
        auto first = c->_send();
        // Started while the first send is still unfinished, like a quick double tap. It has to end
        // by itself, without a second record or a second request.
        auto second = c->_send();
        testsupport::waitTask(std::move(first));
        testsupport::waitTask(std::move(second));
        QCOMPARE(smsRecords().size(), before + 1);
        QCOMPARE(smsBodies.size(), 1);
    }

    void theDemoWalletRefusesASendItCannotCover()
    {
        SmsScreen s;
        smsOpened(s);
        app::SmsComposeTab* c = s.composeTab();
        // Spend the wallet down to less than the 24 SMS a one-part message to all staff takes.
        app::DemoStore::tables()
            .ensure("demo_sms_ledger")
            .push_back(Json { { "id", "spent" }, { "reason", "broadcast" }, { "delta", -(s.balance() - 5) },
                { "created_at", "2026-03-10T08:00:00Z" } });
        smsType(c, QStringLiteral("All hands"), QStringLiteral("Staff meeting at 9"));
        testsupport::waitTask(c->_send());
        const Json row = smsRowNamed("sms_broadcasts", QStringLiteral("All hands"));
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("failed"));
        QCOMPARE(qint64(app::rowNumber(row, "failed_count")), smsStaffCount({}, true));
        // The key is absent and not null: a refused send never gets a sending time, though its
        // record is kept as failed.
        QVERIFY(!row.contains("sent_at"));
        QCOMPARE(smsSnackText(c),
            QStringLiteral("Not enough SMS credits: needs %1, you have 5. Top up in the Credits tab.")
                .arg(smsStaffCount({}, true)));
        QCOMPARE(c->messageField()->toPlainText(), QStringLiteral("Staff meeting at 9"));
        // The wallet is read again after a refusal too, which brings the screen to the balance the
        // gateway saw.
        QTRY_COMPARE(s.balance(), 5);
    }

    void insufficientCreditsKeepTheForm()
    {
        // The demo backend set up by init() is swapped for a real HTTP exchange, because this case
        // depends on a status code and on the exact request that updates the record.
        testsupport::leaveDemoBackend();
        testsupport::LoopbackHttpServer server;
        int walletReads = 0;
        QList<testsupport::RecordedRequest> patches;
        server.setHandler([&](const testsupport::RecordedRequest& r) {
            if (r.path.endsWith("/rpc/sms_wallet")) {
                ++walletReads;
                return testsupport::ScriptedResponse::json(
                    200, R"({"balance":4,"allowance":0,"used_month":0})");
            }
            if (r.path.endsWith("/employees"))
                return testsupport::ScriptedResponse::json(
                    200, R"([{"id":"e1","phone":"0100"},{"id":"e2","phone":"0111"}])");
            if (r.path.endsWith("/sms_broadcasts") && r.method == "POST")
                return testsupport::ScriptedResponse::json(201, R"({"id":"b-9"})");
            // The update is kept for the checks below. The insert above it has the same path, so
            // the method is what tells the two apart.
            if (r.path.endsWith("/sms_broadcasts") && r.method == "PATCH") {
                patches << r;
                return testsupport::ScriptedResponse::json(204, "");
            }
            // The refusal comes as an HTTP error and not as a normal answer, so the needed and
            // balance figures have to be taken from the error's body.
            if (r.path.endsWith("/functions/v1/sms-broadcast"))
                return testsupport::ScriptedResponse::json(
                    402, R"({"error":"insufficient_credits","needed":30,"balance":4})");
            return testsupport::ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));

        SmsScreen s;
        // smsOpened() would not work here: it waits for branches, and this server answers an empty
        // list for them.
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(s.wallet().has_value(), 5000);
        app::SmsComposeTab* c = s.composeTab();
        QTRY_COMPARE_WITH_TIMEOUT(c->estimate(), 2, 5000);
        smsType(c, QStringLiteral("Pay"), QStringLiteral("Salaries are out"));
        testsupport::waitTask(c->_send());

        QCOMPARE(patches.size(), 1);
        const Json written = Json::parse(patches.front().body.toStdString());
        // The whole object is compared, so the update may hold nothing else, such as a sending
        // time or a sent count. The two failures are the two employees' phones.
        QCOMPARE(written, (Json { { "status", "failed" }, { "failed_count", 2 } }));
        // The figures come from the server's answer. Worked out locally, one part to two phones
        // would need 2 and not 30.
        QCOMPARE(smsSnackText(c),
            QStringLiteral("Not enough SMS credits: needs 30, you have 4. Top up in the Credits tab."));
        QCOMPARE(smsSnackColour(c), platform::ui::snackColor(platform::ui::SnackTone::Error));
        QCOMPARE(c->nameField()->text(), QStringLiteral("Pay"));
        QCOMPARE(c->messageField()->toPlainText(), QStringLiteral("Salaries are out"));
        // One read when the screen opens and one after the refused send; a third would mean a
        // needless reload.
        QCOMPARE(walletReads, 2);
        QVERIFY(!c->sending());
    }

    void templatesListedAndAdded()
    {
        app::SmsTemplatesTab t;
        t.resize(700, 700);
        t.show();
        QTRY_VERIFY(!t.loading());
        // Comparing the categories with a sorted copy checks the grouping without fixing the whole
        // list of demo templates.
        QStringList categories;
        for (const app::SmsTemplate& x : t.templates())
            categories << x.category;
        QStringList sorted = categories;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(categories, sorted);
        QCOMPARE(categories.first(), QStringLiteral("events"));
        // The Arabic-only template has its AR line and no EN line.
        QString uniform;
        for (const app::SmsTemplate& x : t.templates())
            if (x.name == QLatin1String("Uniform check"))
                uniform = x.id;
        QVERIFY(!uniform.isEmpty());
        // Cards are named after the template's id, so the id has to be looked up by the template's
        // name first.
        auto* card = t.findChild<QWidget*>(QStringLiteral("template_") + uniform);
        QVERIFY(card);
        QCOMPARE(smsTexts(card, "englishLine"), QStringList());
        QCOMPARE(smsTexts(card, "arabicLine").size(), 1);

        app::SmsAddTemplateDialog* d = t.openAddDialog();
        // Counts closings. Saving with a name of blanks must leave the dialog open, so the count
        // stays 0 until the valid save.
        QSignalSpy closed(d, &QDialog::finished);
        d->nameField()->setText(QStringLiteral("   "));
        testsupport::waitTask(d->_save_());
        QCOMPARE(closed.count(), 0);
        d->nameField()->setText(QStringLiteral("  Payday reminder "));
        // Index 3 selects "finance", as the stored row shows. The box is set by position, so a
        // change in the order of categories changes what this line picks.
        d->categoryBox()->setCurrentIndex(3);
        const std::size_t before = app::DemoStore::tables().rows("sms_templates").size();
        testsupport::waitTask(d->_save_());
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(app::DemoStore::tables().rows("sms_templates").size(), before + 1);
        const Json row = smsRowNamed("sms_templates", QStringLiteral("Payday reminder"));
        QCOMPARE(app::rowText(row, "category"), QStringLiteral("finance"));
        // contains() comes first to tell a missing key from a stored null: both texts were left
        // empty and must be written explicitly as null.
        QVERIFY(row.contains("message_en") && row["message_en"].is_null());
        QVERIFY(row.contains("message_ar") && row["message_ar"].is_null());
        // The tab reloads its list after the dialog has saved, so the new entry shows up a little
        // later than the row in the store.
        QTRY_COMPARE(qsizetype(t.templates().size()), qsizetype(before + 1));
    }

    void historyListsEverySend()
    {
        app::SmsHistoryTab h;
        h.resize(700, 900);
        h.show();
        QTRY_VERIFY(!h.loading());
        const auto& list = h.broadcasts();
        QCOMPARE(list.size(), 5);
        // Newest first. Equal times are allowed, since their order among themselves is not fixed
        // here.
        for (int i = 1; i < list.size(); ++i)
            QVERIFY(list.at(i - 1).createdAt >= list.at(i).createdAt);
        for (const app::SmsBroadcastRecord& b : list) {
            auto* card = h.findChild<QWidget*>(QStringLiteral("broadcast_") + b.id);
            QVERIFY(card);
            const QStringList chip = smsTexts(card, "pillText");
            // The label is the raw status in capitals, so the comparison needs no table of
            // wordings.
            QCOMPARE(chip, QStringList { b.status.toUpper() });
            if (b.name == QLatin1String("Kitchen deep clean")) {
                // Sent over recipients: nobody out of five was reached, and the five failures get
                // a line of their own.
                QCOMPARE(smsTexts(card, "countsLine"), QStringList { "0/5" });
                QCOMPARE(smsTexts(card, "failedLine"), QStringList { "5 failed" });
            }
            if (b.name == QLatin1String("Ramadan hours"))
                QCOMPARE(chip, QStringList { "SENDING" });
        }
    }

    // A list tab whose read fails stops loading, says which list failed and why, and
    // still reports the load as done.
    void aFailedListReadIsReported_data()
    {
        QTest::addColumn<bool>("templates");
        QTest::addColumn<QString>("wording");
        QTest::newRow("templates") << true << QStringLiteral("Could not load SMS templates: ");
        QTest::newRow("history") << false << QStringLiteral("Could not load SMS broadcasts: ");
    }
    void aFailedListReadIsReported()
    {
        QFETCH(bool, templates);
        QFETCH(QString, wording);
        testsupport::LoopbackHttpServer server;
        server.setHandler([](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(500, R"({"message":"the list is unavailable"})");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // Takes the place of the demo client set up by init(), so the tab's reads go to the
        // failing server.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        std::unique_ptr<QWidget> tab;
        if (templates)
            tab = std::make_unique<app::SmsTemplatesTab>();
        else
            tab = std::make_unique<app::SmsHistoryTab>();
        // Both tabs share this base class, so one body can test either of them; the unique_ptr
        // still owns the widget.
        auto* list = static_cast<app::SmsListTab*>(tab.get());
        // Attached before the tab is shown and before any event is handled, so a load that fails
        // quickly is still counted.
        QSignalSpy loaded(list, &app::SmsListTab::loaded);
        tab->resize(700, 700);
        tab->show();
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 8000);
        QCOMPARE(loaded.count(), 1);
        const QString shown = smsSnackText(tab.get());
        QVERIFY2(shown.startsWith(wording), qPrintable(shown));
        // Something must follow the fixed wording, namely the reason for the failure; the exact
        // text is left open.
        QVERIFY(shown.size() > wording.size());
        // After a failed read the tab shows its empty state and does not stay blank or keep
        // loading.
        QVERIFY(tab->findChild<QWidget*>(QStringLiteral("emptyState")));
    }

    void creditPackOpensTheHttpsPage()
    {
        // Keeps the addresses it is asked to open, so no browser starts and the test can compare
        // them.
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        SmsScreen s;
        smsOpened(s);
        app::SmsCreditsTab* credits = s.creditsTab();
        QCOMPARE(credits->buyButtons().size(), 3);
        testsupport::waitTask(credits->_buy(5000));
        QCOMPARE(launcher->opened.size(), 1);
        // The pack size passed to _buy() comes back in the query, which shows that it went through
        // the checkout request and was not replaced by a fixed link.
        QCOMPARE(launcher->opened.front(),
            QUrl(QStringLiteral("https://pay.quillora.app/demo/checkout?pack=5000")));
        QCOMPARE(smsSnackColour(credits), platform::ui::snackColor(platform::ui::SnackTone::Neutral));
        QVERIFY(!credits->buying());
        QTRY_VERIFY(!smsTexts(credits, "checkoutLink").isEmpty());

        // A page that is not https is never opened.
        app::DemoExtensions::addFunction(QStringLiteral("create-checkout-session"), [](const Json&) {
            return Json { { "url", "http://pay.example.com/x" } };
        });
        testsupport::waitTask(credits->_buy(1000));
        // Still 1, from the first purchase: the plain http page never reached the launcher, and
        // the user gets an error in its place.
        QCOMPARE(launcher->opened.size(), 1);
        QCOMPARE(smsSnackText(credits), QStringLiteral("Could not open the payment page. Try again."));
        QCOMPARE(smsSnackColour(credits), platform::ui::snackColor(platform::ui::SnackTone::Error));
        // An answer with no address at all must end the same way and release the buying state.
        app::DemoExtensions::addFunction(
            QStringLiteral("create-checkout-session"), [](const Json&) { return Json::object(); });
        testsupport::waitTask(credits->_buy(1000));
        QCOMPARE(launcher->opened.size(), 1);
        QVERIFY(!credits->buying());
        // Pending deletions run first, so the check that follows meets only buttons that still
        // exist. They must be enabled again, or a failed purchase would block the next try.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QPushButton* b : credits->buyButtons())
            QVERIFY(b->isEnabled());
    }
};

QUILLORA_TEST(TestSmsScreen)
#include "test_sms_screen.moc"
