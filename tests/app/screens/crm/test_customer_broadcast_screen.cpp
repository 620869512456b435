/*
 * Checks the customer broadcast screen from choosing guests to the finished record, on the demo
 * data and against a loopback server. A send asks the wallet, adds a record to sms_broadcasts,
 * calls the gateway function and then updates the record, and the tests follow the stored row, the
 * bodies sent, the snack bar and the message box. In the demo the gateway is a scripted function
 * steered by file-level variables, which init resets before each test. The tests that need a
 * server drop the demo backend and install their own client before they build the screen.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_sms.h"
#include "app/demo/demo_store.h"
#include "app/screens/crm/customer_broadcast_screen.h"
#include "app/services/sms_wallet.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using app::CustomerBroadcastScreen;
using app::Json;
using app::Rows;

namespace {

// The gateway's answer. While it is empty, the send goes on to the demo's own sender.
std::optional<Json> cbScripted;
// Wins over cbScripted: when it is set, the send throws whatever answer is scripted.
bool cbThrows = false;
// The bodies received, in order. A send that throws is recorded too.
QList<Json> cbBodies;

// Registered as the sms-broadcast function of the demo. The body is stored before the outcome is
// decided, so an empty cbBodies proves that the screen did not call the gateway at all.
Json cbScriptedSend(const Json& body)
{
    cbBodies << body;
    if (cbThrows)
        throw std::runtime_error("gateway down");
    return cbScripted ? *cbScripted : app::demoSmsSend(body);
}

// Returns the first record with this name. Without a match, nullptr turns into a JSON null, which
// a caller can tell apart with is_object.
Json cbRecordNamed(const QString& name)
{
    for (const Json& r : app::DemoStore::tables().rows("sms_broadcasts"))
        if (app::rowText(r, "name") == name)
            return r;
    return nullptr;
}

// Without a snack bar this gives an empty string, so a missing bar shows up as a failed comparison
// and not as a null dereference.
QString cbSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

// Without a snack bar this gives an invalid QColor, which differs from the tone colours it is
// compared with.
QColor cbSnackColour(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->background() : QColor();
}

// Sets the demo wallet's balance by adding one movement.
void cbSetBalance(qint64 balance)
{
    // ledger refers to the table itself, so the added movement changes the wallet that the screen
    // will read.
    Rows& ledger = app::DemoStore::tables().ensure("demo_sms_ledger");
    // The movement is the gap to the wanted balance: from 100 to 40, for example, it is -60.
    const qint64 now = app::SmsWallet::fromJson(app::demoSmsWallet()).balance;
    ledger.push_back(Json { { "id", "adjust" }, { "reason", "manual_grant" }, { "delta", balance - now },
        { "created_at", "2026-03-10T08:00:00Z" } });
}

// Shows the screen and waits for its first load. A timeout marks the test as failed but returns
// only from this helper, so the calling test continues.
void cbLoaded(CustomerBroadcastScreen& s)
{
    s.resize(900, 900);
    s.show();
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
}

} // namespace

class TestCustomerBroadcastScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // The scripting variables live as long as the program, so what the previous test or data
        // row set has to be cleared here.
        cbScripted.reset();
        cbThrows = false;
        cbBodies.clear();
        app::DemoExtensions::addFunction(QStringLiteral("sms-broadcast"), cbScriptedSend);
        // A long duration keeps the snack bar up until the test has read its text and colour.
        platform::ui::snackTimings().duration = 60000;
    }
    void cleanup()
    {
        // The registered functions outlive the test, so the demo's own sender is put back for the
        // tests that follow.
        app::DemoExtensions::addFunction(QStringLiteral("sms-broadcast"), app::demoSmsSend);
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void guestsFiltersAndHeader()
    {
        CustomerBroadcastScreen s;
        cbLoaded(s);
        const Rows& guests = app::DemoStore::tables().rows("crm_guests");
        QVERIFY(!s.guests().empty());
        // Each area once, trimmed, sorted.
        QCOMPARE(s.areas(), app::cbcDistinct(guests, "area"));
        QVERIFY(s.areas().contains(QStringLiteral("New Cairo")));
        // Values are trimmed before they are compared, so a spelling with blanks around it cannot
        // become a second entry.
        QVERIFY(!s.areas().contains(QStringLiteral(" New Cairo ")));
        QCOMPARE(s.brands(), (QStringList { "Azure Bistro", "Coast Café" }));
        // nullopt means no filter. The number shown counts distinct phones and not guests, so
        // guests who share a number count once.
        QCOMPARE(s.recipientCountText(),
            QString::number(app::cbcPhones(app::cbcMatched(guests, std::nullopt, std::nullopt)).size()));

        s.setArea(QStringLiteral("New Cairo"));
        const Rows matched = app::cbcMatched(guests, QStringLiteral("New Cairo"), std::nullopt);
        QVERIFY(!matched.empty());
        QCOMPARE(s.recipientCountText(), QString::number(app::cbcPhones(matched).size()));
        // The spend is summed over the matched guests, including those whose phone repeats
        // another's.
        QCOMPARE(s.spendText(), app::cbcSpendText(app::cbcSpend(matched)));
        // An unknown value selects nothing new; "All" is the way back.
        s.setArea(QStringLiteral("Atlantis"));
        QCOMPARE(s.selectedArea(), std::optional<QString>(QStringLiteral("New Cairo")));
        // nullopt is how the choice All is passed in.
        s.setArea(std::nullopt);
        QVERIFY(!s.selectedArea());

        // The button follows the message.
        QVERIFY(!s.sendButton()->isEnabled());
        // A message of blanks counts as no message.
        s.messageBox()->setPlainText(QStringLiteral("   "));
        QVERIFY(!s.sendButton()->isEnabled());
        s.messageBox()->setPlainText(QStringLiteral("Hello"));
        QVERIFY(s.sendButton()->isEnabled());
        QCOMPARE(s.sendButton()->text(), QStringLiteral("Send to %1 customers").arg(s.recipientCountText()));
        // The longer text is cut in the box itself, so what is shown is already within the limit.
        s.messageBox()->setPlainText(QString(500, QLatin1Char('x')));
        QCOMPARE(s.messageBox()->toPlainText().size(), app::kCbcMessageLimit);
    }

    void sendToAnArea()
    {
        CustomerBroadcastScreen s;
        cbLoaded(s);
        // An area and brand some seeded guest with a phone has.
        QString area, brand;
        // Takes the first guest that has a phone, an area and a brand, so filtering by this pair
        // is sure to leave someone to send to, whatever the demo holds.
        for (const Json& g : app::DemoStore::tables().rows("crm_guests"))
            if (!app::rowText(g, "phone").trimmed().isEmpty() && !app::rowText(g, "area").trimmed().isEmpty()
                && !app::rowText(g, "last_brand").trimmed().isEmpty()) {
                area = app::rowText(g, "area").trimmed();
                brand = app::rowText(g, "last_brand").trimmed();
                break;
            }
        QVERIFY(!area.isEmpty());
        s.setArea(area);
        s.setBrand(brand);
        s.setLanguage(QStringLiteral("ar"));
        s.messageBox()->setPlainText(QStringLiteral("  20% off brunch this Friday  "));
        // The expected phones are read before the send and later compared in order with those the
        // gateway received.
        const QStringList phones = app::cbcPhones(s._matched());
        QVERIFY(!phones.isEmpty());
        testsupport::waitTask(s._send());

        // The record is named after the filters: Customers, then the area and the brand. Without
        // filters it is just Customers, the name sendOutcomes looks for.
        const Json row = cbRecordNamed(QStringLiteral("Customers · %1 · %2").arg(area, brand));
        QVERIFY(row.is_object());
        QCOMPARE(app::rowText(row, "target_type"), QStringLiteral("customers"));
        // The blanks typed around the message are not stored.
        QCOMPARE(app::rowText(row, "message"), QStringLiteral("20% off brunch this Friday"));
        QCOMPARE(qint64(app::rowNumber(row, "recipient_count")), qint64(phones.size()));
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("sent"));
        QCOMPARE(qint64(app::rowNumber(row, "sent_count")), qint64(phones.size()));
        // The clock is pinned in init, so a stamp made now equals the one stored during the send.
        QCOMPARE(app::rowText(row, "sent_at"), app::smsLocalStamp());
        QCOMPARE(cbBodies.size(), 1);
        QStringList sentTo;
        for (const Json& p : cbBodies.front()["phones"])
            sentTo << QString::fromStdString(p.get<std::string>());
        QCOMPARE(sentTo, phones);
        QCOMPARE(app::rowText(cbBodies.front(), "lang"), QStringLiteral("ar"));
        QCOMPARE(cbSnack(&s), QStringLiteral("Sent to %1 customers").arg(phones.size()));
        QCOMPARE(cbSnackColour(&s), platform::ui::snackColor(platform::ui::SnackTone::Success));
        // A successful send empties the box and releases the sending state, which leaves the
        // screen ready for the next message.
        QVERIFY(s.messageBox()->toPlainText().isEmpty());
        QVERIFY(!s.sending());
    }

    void theWalletMustCoverTheSend_data()
    {
        QTest::addColumn<int>("spare"); // balance minus needed
        QTest::addColumn<bool>("sends");
        // Zero to spare still sends: the balance must reach the need, not exceed it.
        QTest::newRow("exactly enough") << 0 << true;
        QTest::newRow("one short") << -1 << false;
    }
    void theWalletMustCoverTheSend()
    {
        QFETCH(int, spare);
        QFETCH(bool, sends);
        CustomerBroadcastScreen s;
        cbLoaded(s);
        // One SMS holds 160 plain characters, so 161 is the shortest length that needs a second
        // part.
        const QString message(161, QLatin1Char('a')); // two parts each
        s.messageBox()->setPlainText(message);
        const qint64 phones = app::cbcPhones(s._matched()).size();
        // The need is parts times phones, so 50 phones would take 100 credits.
        const qint64 needed = app::cbcNeeded(message, phones);
        QCOMPARE(needed, 2 * phones);
        // The balance is changed after the screen has loaded, so the test passes only if _send
        // takes a fresh look at the wallet.
        cbSetBalance(needed + spare);
        const std::size_t before = app::DemoStore::tables().rows("sms_broadcasts").size();
        testsupport::waitTask(s._send());
        // When the credit falls short, the send stops before the record is written, so neither a
        // history row nor a gateway call is left behind.
        QCOMPARE(app::DemoStore::tables().rows("sms_broadcasts").size(), before + (sends ? 1 : 0));
        QCOMPARE(cbBodies.size(), sends ? 1 : 0);
        if (!sends) {
            // This branch runs only for the row with spare at -1, so the balance named in the text
            // is needed - 1.
            QCOMPARE(cbSnack(&s),
                QStringLiteral("Not enough SMS credits: needs %1, you have %2. Top up in SMS → Credits.")
                    .arg(needed)
                    .arg(needed - 1));
            QCOMPARE(cbSnackColour(&s), platform::ui::snackColor(platform::ui::SnackTone::Error));
            // The message stays in the box, so it need not be typed again after a top-up.
            QCOMPARE(s.messageBox()->toPlainText(), message);
        }
    }

    void sendOutcomes_data()
    {
        QTest::addColumn<QString>("answer"); // empty: the call fails
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("failed"); // -1: every phone
        QTest::addColumn<bool>("green");
        // Some failures do not make the send a failure: with 48 sent, the status is sent and the
        // bar is green.
        QTest::newRow("48 and 2") << R"({"sent":48,"failed":2})"
                                  << "sent" << 48 << 2 << true;
        QTest::newRow("all failed") << R"({"sent":0,"failed":5})"
                                    << "failed" << 0 << 5 << false;
        QTest::newRow("call fails") << QString() << "failed" << 0 << -1 << false;
        // An answer without counts is handled like a failed call: nothing sent, and the full
        // number of phones failed.
        QTest::newRow("empty answer") << "{}"
                                      << "failed" << 0 << -1 << false;
        // A count given as text is not converted, so "48" does not become 48 sent.
        QTest::newRow("wrong shape") << R"({"sent":"48"})"
                                     << "failed" << 0 << -1 << false;
    }
    void sendOutcomes()
    {
        QFETCH(QString, answer);
        QFETCH(QString, status);
        QFETCH(int, sent);
        QFETCH(int, failed);
        QFETCH(bool, green);
        // An empty answer column selects the throwing gateway; otherwise the parsed answer is what
        // the gateway returns.
        if (answer.isEmpty())
            cbThrows = true;
        else
            cbScripted = Json::parse(answer.toStdString());
        CustomerBroadcastScreen s;
        cbLoaded(s);
        s.messageBox()->setPlainText(QStringLiteral("Hello guests"));
        const qint64 phones = app::cbcPhones(s._matched()).size();
        testsupport::waitTask(s._send());
        const Json row = cbRecordNamed(QStringLiteral("Customers"));
        QCOMPARE(app::rowText(row, "status"), status);
        QCOMPARE(qint64(app::rowNumber(row, "sent_count")), qint64(sent));
        // The number of phones is known only once the guests have loaded, so the data rows use -1
        // and it is filled in here.
        const qint64 failedCount = failed < 0 ? phones : failed;
        QCOMPARE(qint64(app::rowNumber(row, "failed_count")), failedCount);
        QCOMPARE(cbSnack(&s), app::cbcResultText(sent, failedCount));
        QCOMPARE(cbSnackColour(&s),
            platform::ui::snackColor(
                green ? platform::ui::SnackTone::Success : platform::ui::SnackTone::Error));
        // The box is emptied exactly in the green cases; after a failure the text is kept.
        QCOMPARE(s.messageBox()->toPlainText().isEmpty(), green);
    }

    void aSendWhoseRecordCannotBeFinishedSaysWhatWentOut()
    {
        // init has already entered the demo, so its backend is dropped before the client for the
        // loopback server is installed.
        testsupport::leaveDemoBackend();
        testsupport::LoopbackHttpServer server;
        // The first entry is the guest read made while loading, which is why the comparison below
        // starts at index 1.
        QList<QByteArray> order;
        server.setHandler([&](const testsupport::RecordedRequest& r) {
            // Only the last part of the path is kept, so a call to rpc/sms_wallet is listed as
            // POST sms_wallet.
            order << r.method + ' ' + r.path.section(QLatin1Char('/'), -1).toUtf8();
            // A and C share a phone once the blanks are trimmed, so three guests make two
            // recipients. The spend still adds all three: 10 + 5 + 1 = 16.
            if (r.path.endsWith("/crm_guests"))
                return testsupport::ScriptedResponse::json(200,
                    R"([{"name":"A","phone":" 0100 ","area":"Maadi","last_brand":"Azure","total_spend":10},)"
                    R"({"name":"B","phone":"0111","area":"Maadi","last_brand":"Azure","total_spend":5},)"
                    R"({"name":"C","phone":"0100","area":"Maadi","last_brand":"Azure","total_spend":1}])");
            // A balance of 2 is just enough for a one-part message to two phones.
            if (r.path.endsWith("/rpc/sms_wallet"))
                return testsupport::ScriptedResponse::json(200, R"({"balance":2})");
            // The method is part of the test because the later PATCH goes to the same table and
            // has to fall through to the error below.
            if (r.path.endsWith("/sms_broadcasts") && r.method == "POST")
                return testsupport::ScriptedResponse::json(201, R"({"id":"b-1"})");
            if (r.path.endsWith("/sms-broadcast"))
                return testsupport::ScriptedResponse::json(200, R"({"sent":2,"failed":0})");
            // Answers whatever the branches above did not take; in this send that is the PATCH
            // which should finish the record.
            return testsupport::ScriptedResponse::json(
                500, R"({"code":"XX000","message":"history is read-only"})");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        CustomerBroadcastScreen s;
        cbLoaded(s);
        QCOMPARE(s.recipientCountText(), QStringLiteral("2"));
        QCOMPARE(s.spendText(), QStringLiteral("EGP 16"));
        s.messageBox()->setPlainText(QStringLiteral("Hi"));
        testsupport::waitTask(s._send());
        // Wallet, record, gateway, record: strictly in that order.
        QCOMPARE(order.mid(1),
            (QList<QByteArray> {
                "POST sms_wallet", "POST sms_broadcasts", "POST sms-broadcast", "PATCH sms_broadcasts" }));
        QCOMPARE(cbSnack(&s),
            QStringLiteral("Sent to 2 customers — the history could not be updated: history is read-only"));
        // The messages did go out, so the tone is a warning and not an error, and the box is
        // emptied as after a success.
        QCOMPARE(cbSnackColour(&s), platform::ui::snackColor(platform::ui::SnackTone::Warning));
        QVERIFY(s.messageBox()->toPlainText().isEmpty());
    }

    void aFailedLoadShowsNoData()
    {
        testsupport::leaveDemoBackend();
        testsupport::LoopbackHttpServer server;
        // Each request fails, so the screen has no guests to work with, and the server's message
        // has to reach the snack bar.
        server.setHandler([](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(
                500, R"({"code":"XX000","message":"guests unavailable"})");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        CustomerBroadcastScreen s;
        cbLoaded(s);
        QVERIFY(s.guests().empty());
        QCOMPARE(cbSnack(&s), QStringLiteral("Could not load guests: guests unavailable"));
        QCOMPARE(s.recipientCountText(), QStringLiteral("0"));
        // Deletes still pending from the load are carried out first, so that the lookups by name
        // see only the widgets that remain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("areaNoData")));
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("brandNoData")));
        s.messageBox()->setPlainText(QStringLiteral("Hi"));
        // A message alone does not enable the button; without recipients it stays off.
        QVERIFY(!s.sendButton()->isEnabled());
    }
};

QUILLORA_TEST(TestCustomerBroadcastScreen)
#include "test_customer_broadcast_screen.moc"
