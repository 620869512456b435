/*
 * Sends whole HTTP requests through a SwitchingHttpClient and checks who answers them: an inner
 * transport that stands for the network, or the in-process demo store. A test sets the global app
 * mode and preview flag, sends through the shared helper, then compares the response and the list
 * of requests the inner transport recorded. That list tells a locally made answer from a forwarded
 * one. Mode, preview flag, clock and DemoStore outlive a single test, so they are reset before
 * each one, and a demo test has to choose its mode before it sends.
 */
#include "app/config/app_config.h"
#include "app/demo/demo_sms.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/state/preview_write_lock.h"
#include "app/utils/values.h"
#include "tests/app/demo/demo_requests.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <qcorotask.h>

using app::DemoStore;
using app::Json;
using app::SwitchingHttpClient;
using platform::http::HttpRequest;
using platform::http::HttpResponse;

namespace {

// The inner transport: records what reaches it and answers 200 "inner".
class RecordingTransport final : public platform::http::HttpTransport {
public:
    // Kept in order of arrival. An empty list is the proof that a request was answered or refused
    // without the network.
    QList<HttpRequest> requests;
    bool closed = false;

    // There is no co_await here, so the task finishes without waiting for anything. The body is
    // not valid JSON, which keeps it distinct from the JSON answers made locally.
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        requests << request;
        HttpResponse r;
        r.status = 200;
        r.reasonPhrase = "OK";
        r.body = "inner";
        co_return r;
    }
    void close() override { closed = true; }
};

using demotest::request;

// The three raw strings join into one body without line breaks. It is compared byte for byte, so
// key order and spacing count, and so does "statusCode" being a string while the HTTP status is a
// number.
const QByteArray kRefusal = R"({"code":"42501","message":"Preview mode is read-only. Exit View-As to make changes.",)"
                            R"("error":"Preview mode is read-only. Exit View-As to make changes.","statusCode":"403",)"
                            R"("details":null,"hint":null})";

} // namespace

// Slots ending in _data supply rows to the slot of the same name. QTest runs that slot once per
// row, with init() and cleanup() around each run, so rows share no client and no recorded
// requests.
class TestSwitchingHttpClient : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // One test moves the clock forward to expire a link; pinning it again here keeps that from
        // reaching the next test.
        testsupport::pinDefaultClock();
        // Forgets rows and uploads written by an earlier test, so expected counts start from the
        // seed data.
        DemoStore::drop();
        // The test keeps its own shared pointer, so it can still inspect the recorder after
        // handing it to the client.
        _inner = std::make_shared<RecordingTransport>();
        _client = std::make_unique<SwitchingHttpClient>(_inner);
        app::AppConfig::mode = app::AppMode::real;
        app::setPreviewActive(false);
    }
    // A failing QCOMPARE returns from the test at once, so the globals are put back here and not
    // at the end of each test.
    void cleanup()
    {
        app::AppConfig::mode = app::AppMode::real;
        app::setPreviewActive(false);
    }

    void realModePassesEverything()
    {
        const HttpResponse r = send(request("POST", "/rest/v1/tasks", R"({"title":"x"})"));
        QCOMPARE(r.body, QByteArray("inner"));
        QCOMPARE(_inner->requests.size(), 1);
        QCOMPARE(_inner->requests[0].body, QByteArray(R"({"title":"x"})"));
        // Real mode must not even fill the store with its seed data.
        QVERIFY(!DemoStore::isSeeded());
        // Closing the outer client has to reach the inner transport; the recorder's flag shows
        // that it did.
        _client->close();
        QVERIFY(_inner->closed);
    }

    void previewRefusesBlockedWritesInBothModes_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("real") << false;
        QTest::newRow("demo") << true;
    }
    void previewRefusesBlockedWritesInBothModes()
    {
        QFETCH(bool, demo);
        app::AppConfig::mode = demo ? app::AppMode::demo : app::AppMode::real;
        app::setPreviewActive(true);
        // The store is read in demo mode only. In real mode the 0 is a filler that no check uses.
        const std::size_t before = demo ? DemoStore::tables().rows("tasks").size() : 0;

        const HttpResponse refused = send(request("POST", "/rest/v1/tasks", R"({"title":"x"})"));
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.reasonPhrase, QByteArray("Forbidden"));
        QCOMPARE(refused.body, kRefusal);
        // The length is counted in bytes and must be filled in for an answer that never came from
        // a server.
        QCOMPARE(refused.contentLength, qint64(kRefusal.size()));
        QCOMPARE(refused.headers.value("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(_inner->requests.isEmpty());
        // An unchanged row count shows that the refused insert did not reach the demo table
        // either.
        if (demo)
            QCOMPARE(DemoStore::tables().rows("tasks").size(), before);

        // A read still passes: to the network in real mode, to the store in demo mode.
        const HttpResponse read = send(request("GET", "/rest/v1/tasks"));
        QCOMPARE(read.status, 200);
        // The refused POST was not recorded, so in real mode the read is the first and only
        // request to arrive. In demo mode the list stays empty.
        QCOMPARE(_inner->requests.size(), demo ? 0 : 1);
        if (demo)
            QCOMPARE(Json::parse(read.body.toStdString()).size(), before);
    }

    // Each row is sent as a POST, so the method cannot separate reads from writes and the path has
    // to. The 404 row matters as well: the call got past the preview check and failed only because
    // the demo has no such function. The 403 rows are stopped by the preview check.
    void previewPassesReadOnlyCallsInDemoMode_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("read-only rpc") << "/rest/v1/rpc/home_dashboard" << 200;
        QTest::newRow("screen visits") << "/rest/v1/screen_visits" << 201;
        QTest::newRow("read-only edge function the demo lacks") << "/functions/v1/talabat-list" << 404;
        QTest::newRow("write rpc") << "/rest/v1/rpc/approve_cycle_count" << 403;
        QTest::newRow("upload") << "/storage/v1/object/employee-photos/a.jpg" << 403;
    }
    void previewPassesReadOnlyCallsInDemoMode()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        app::AppConfig::mode = app::AppMode::demo;
        app::setPreviewActive(true);
        QCOMPARE(send(request("POST", path, "{}")).status, status);
        QVERIFY(_inner->requests.isEmpty());
    }

    void demoAuthReachesTheNetwork()
    {
        app::AppConfig::mode = app::AppMode::demo;
        app::setPreviewActive(true); // sign-out and token refresh stay possible in a preview too
        const HttpResponse r = send(request("POST", "/auth/v1/token?grant_type=refresh_token", R"({"refresh_token":"r"})"));
        QCOMPARE(r.body, QByteArray("inner"));
        QCOMPARE(_inner->requests.size(), 1);
        QCOMPARE(_inner->requests[0].url.path(), QStringLiteral("/auth/v1/token"));
        // Auth calls are forwarded without touching the store, even though the mode is demo.
        QVERIFY(!DemoStore::isSeeded());
        // A path outside the auth, rest, functions and storage prefixes is also forwarded in demo
        // mode. It is a GET, so the active preview does not stop it.
        send(request("GET", "/something/else"));
        QCOMPARE(_inner->requests.size(), 2);
    }

    void pathsWithDotSegmentsGoNowhere_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("preview");
        QTest::newRow("demo") << true << false;
        QTest::newRow("demo in a preview") << true << true;
        QTest::newRow("real") << false << false;
    }
    void pathsWithDotSegmentsGoNowhere()
    {
        QFETCH(bool, demo);
        QFETCH(bool, preview);
        app::AppConfig::mode = demo ? app::AppMode::demo : app::AppMode::real;
        app::setPreviewActive(preview);
        // The path is left empty because the next line replaces the whole URL.
        HttpRequest upload = request("POST", {}, R"({"title":"x"})");
        // Read as "..", %2e%2e and the three plain segments after it climb four levels, dropping
        // v1, auth, x and b. That leaves /storage/v1/object/rest/v1/tasks, while the raw text also
        // contains /auth/v1/. One URL could thus be taken for different routes depending on who
        // resolves it.
        upload.url = QUrl::fromEncoded("https://backend.invalid/storage/v1/object/b/x/auth/v1/%2e%2e/../../../rest/v1/tasks");
        // The refusal is an exception and not a response with a status, so callers must be ready
        // for send to throw.
        QVERIFY_THROWS_EXCEPTION(platform::http::RequestRefused, testsupport::waitTask(_client->send(upload)));
        QVERIFY(_inner->requests.isEmpty());
        // Holds for the demo rows too: the path is rejected before the store is consulted.
        QVERIFY(!DemoStore::isSeeded());
    }

    void demoLocalAnswers_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // Shared by two rows: an array is valid JSON but carries no named arguments, and it gets
        // the same answer as text that does not parse.
        const QByteArray badJson = R"({"code":"PGRST102","details":null,"hint":null,"message":"Empty or invalid json"})";
        // The result is a JSON string, so its quotes are part of the body. An empty request body
        // is accepted here.
        QTest::newRow("rpc is not a table") << QByteArray("POST") << "/rest/v1/rpc/current_user_role" << QByteArray()
                                            << 200 << QByteArray(R"("owner")");
        QTest::newRow("rpc with an array body") << QByteArray("POST") << "/rest/v1/rpc/home_dashboard" << QByteArray("[1]")
                                                << 400 << badJson;
        QTest::newRow("rpc with bad json") << QByteArray("POST") << "/rest/v1/rpc/home_dashboard" << QByteArray("{")
                                           << 400 << badJson;
        // A function outside the backend's contract is answered as the backend answers it.
        QTest::newRow("rpc outside the contract")
            << QByteArray("POST") << "/rest/v1/rpc/rpt_not_a_report" << QByteArray("{}") << 404
            << QByteArray(
                   R"({"code":"PGRST202","details":"Searched for the function public.rpt_not_a_report without )"
                   R"(parameters or with a single unnamed json/jsonb parameter, but no matches were found in the )"
                   R"(schema cache.","hint":null,"message":"Could not find the function public.rpt_not_a_report )"
                   R"(without parameters in the schema cache"})");
        // The request body is not JSON, yet the answer is 404: the unknown name decides before the
        // body matters.
        QTest::newRow("edge function outside the contract")
            << QByteArray("POST") << "/functions/v1/no-such-function" << QByteArray("not json") << 404
            << QByteArray(R"({"code":"NOT_FOUND","message":"Requested function was not found"})");
        // Without a Prefer header asking for the row, a successful insert answers 201 and an empty
        // body.
        QTest::newRow("insert without representation")
            << QByteArray("POST") << "/rest/v1/screen_visits" << QByteArray(R"({"screen_key":"x"})") << 201
            << QByteArray();
        QTest::newRow("failing insert")
            << QByteArray("POST") << "/rest/v1/screen_visits" << QByteArray("[1]") << 400
            << QByteArray(
                   R"({"code":"PGRST102","details":null,"hint":null,"message":"All object keys must match"})");
        QTest::newRow("delete") << QByteArray("DELETE") << "/rest/v1/tasks" << QByteArray() << 204 << QByteArray();
        // The expected text is built with Json and dump(), so its key order and spacing follow the
        // same type the app uses.
        QTest::newRow("table outside the contract")
            << QByteArray("GET") << "/rest/v1/nothing" << QByteArray() << 404
            << QByteArray::fromStdString(Json { { "code", "42P01" }, { "details", nullptr },
                   { "hint", nullptr }, { "message", "relation \"public.nothing\" does not exist" } }
                                             .dump());
        // The HTTP status is 400 while the body says "404". Both are checked, so the two must not
        // be made to agree.
        QTest::newRow("missing object")
            << QByteArray("GET") << "/storage/v1/object/public/settlement-receipts/none.png" << QByteArray()
            << 400 << QByteArray(R"({"statusCode":"404","error":"not_found","message":"Object not found"})");
    }
    void demoLocalAnswers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        app::AppConfig::mode = app::AppMode::demo;
        const HttpResponse r = send(request(method, path, body));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, answer);
        // Also covers the empty answers, whose length must be 0 and not left unset.
        QCOMPARE(r.contentLength, qint64(answer.size()));
        QVERIFY(!r.reasonPhrase.isEmpty());
        QVERIFY(_inner->requests.isEmpty());
    }

    // The SMS function refuses a send the wallet cannot cover with an error status and
    // the refusal's fields, as the hosted function does, and then sends nothing.
    void smsBroadcastRefusesWhatTheWalletCannotCover_data()
    {
        // "left" is the wallet balance expected after the call, whether it was sent or refused.
        QTest::addColumn<int>("phones");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("left");
        // Each phone costs one credit for this short message. From a balance of 5, three phones
        // leave 2 and five leave 0; six need 6, so the call is refused and all 5 remain.
        QTest::newRow("covered") << 3 << 200 << QByteArray(R"({"sent":3,"failed":0})") << 2;
        QTest::newRow("just covered") << 5 << 200 << QByteArray(R"({"sent":5,"failed":0})") << 0;
        QTest::newRow("too small") << 6 << 402
                                   << QByteArray(R"({"error":"insufficient_credits","needed":6,"balance":5})") << 5;
    }
    void smsBroadcastRefusesWhatTheWalletCannotCover()
    {
        QFETCH(int, phones);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, left);
        app::AppConfig::mode = app::AppMode::demo;
        // Assigning replaces the whole ledger, so the single grant of 5 is the only entry behind
        // the opening balance.
        DemoStore::tables().ensure("demo_sms_ledger")
            = { Json { { "id", "grant" }, { "reason", "manual_grant" }, { "delta", 5 },
                { "created_at", "2026-03-01T08:00:00Z" } } };
        Json body { { "broadcast_id", "b1" }, { "message", "Staff meeting at 9" }, { "lang", "en" } };
        body["phones"] = Json::array();
        // The numbers differ in their last digit, so six phones are six different recipients.
        for (int i = 0; i < phones; ++i)
            body["phones"].push_back("0100000000" + std::to_string(i));
        const HttpResponse r = send(request("POST", "/functions/v1/sms-broadcast", QByteArray::fromStdString(body.dump())));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, answer);
        // The balance is read back from the wallet and not from the answer, which shows whether
        // the send was really charged.
        QCOMPARE(app::toNum(app::rowField(app::demoSmsWallet(), "balance")), double(left));
    }

    // A fake that cannot read the store fails the call instead of answering no rows.
    void demoFailureAnswersAnError()
    {
        app::AppConfig::mode = app::AppMode::demo;
        // The bad amount is dated on the one day the report asks for, so the report cannot skip
        // the row.
        DemoStore::tables().ensure("sales").push_back(Json{{"date", "2026-03-10"}, {"amount", "lots"}});
        const HttpResponse r = send(request("POST", "/rest/v1/rpc/rpt_sales_daily", R"({"p_from":"2026-03-10","p_to":"2026-03-10"})"));
        QCOMPARE(r.status, 500);
        QVERIFY(r.body.contains("not a number"));
        // A text that cannot be written as JSON fails the answer, not the call.
        DemoStore::tables().ensure("tasks") = { Json { { "title", std::string("\xff") } } };
        // The byte 0xff occurs in no valid UTF-8 text, so the row can be stored but not written
        // out. The client has to turn that into a 500 and not let the error escape from send.
        QCOMPARE(send(request("GET", "/rest/v1/tasks")).status, 500);
    }

    // An uploaded photo is kept for the session and comes back through its signed
    // link and its public link, through this same client.
    void uploadedPhotoComesBackThroughItsLinks()
    {
        app::AppConfig::mode = app::AppMode::demo;
        // The small, uneven size is easy to recognise when the downloaded bytes are decoded again.
        QImage photo(8, 6, QImage::Format_RGB32);
        photo.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");

        // The space is sent as %20 in the URL, but the stored key comes back decoded as "scan
        // 1.png".
        HttpRequest upload = request("POST", "/storage/v1/object/settlement-receipts/2026/scan%201.png", png);
        upload.headers.set("Content-Type", "image/png");
        const HttpResponse stored = send(upload);
        QCOMPARE(stored.status, 200);
        QCOMPARE(Json::parse(stored.body.toStdString())["Key"], Json("settlement-receipts/2026/scan 1.png"));
        QCOMPARE(send(upload).status, 400); // the same name again, without x-upsert

        const HttpResponse signedAnswer = send(request(
            "POST", "/storage/v1/object/sign/settlement-receipts/2026/scan%201.png", R"({"expiresIn":60})"));
        QCOMPARE(signedAnswer.status, 200);
        const QString link = QString::fromStdString(Json::parse(signedAnswer.body.toStdString())["signedURL"].get<std::string>());
        // The link is relative to /storage/v1 and encodes the space again. A caller has to put the
        // storage base in front before fetching it.
        QVERIFY(link.startsWith(QLatin1String("/object/sign/settlement-receipts/2026/scan%201.png?token=")));

        // No method is set, so the download relies on the default of HttpRequest.
        HttpRequest fetch;
        fetch.url = QUrl(QStringLiteral("https://backend.invalid/storage/v1") + link);
        const HttpResponse image = send(fetch);
        QCOMPARE(image.status, 200);
        QCOMPARE(image.headers.value("content-type"), QByteArray("image/png"));
        QCOMPARE(QImage::fromData(image.body).size(), QSize(8, 6));
        // The public link needs no token and must return exactly the uploaded bytes, not just an
        // equal picture.
        QCOMPARE(send(request("GET", "/storage/v1/object/public/settlement-receipts/2026/scan%201.png")).body,
            png);

        // A forged token and an expired link are refused; nothing reached the network.
        fetch.url = QUrl(QStringLiteral(
            "https://backend.invalid/storage/v1/object/sign/settlement-receipts/2026/scan%201.png?token=x"));
        QCOMPARE(send(fetch).status, 400);
        // Moves the time beyond the link's 60 seconds, so the same link that worked above is now
        // refused.
        testsupport::pinClock(QStringLiteral("2026-03-10T09:02:00Z"));
        fetch.url = QUrl(QStringLiteral("https://backend.invalid/storage/v1") + link);
        QCOMPARE(send(fetch).status, 400);
        QVERIFY(_inner->requests.isEmpty());

        const HttpResponse listed
            = send(request("POST", "/storage/v1/object/list/settlement-receipts", R"({"prefix":"2026"})"));
        // The listing gives names relative to the prefix: "scan 1.png", without "2026/".
        QCOMPARE(Json::parse(listed.body.toStdString())[0]["name"], Json("scan 1.png"));
        DemoStore::drop(); // entering demo mode again forgets the uploads
        QCOMPARE(
            send(request("GET", "/storage/v1/object/public/settlement-receipts/2026/scan%201.png")).status,
            400);
    }

    // The card-settlement variance alert opens a settlement whose slip photo is seeded:
    // the row read as one object, its signed link, and the photo behind it.
    void seededSettlementSlipShows()
    {
        app::AppConfig::mode = app::AppMode::demo;
        // The settlement is found through its alert and not by a fixed id, so the seed's ids may
        // change. Exactly one alert of this type must be seeded, and it must point at an existing
        // row.
        const Json alerts = Json::parse(
            send(request("GET", "/rest/v1/alerts?type=eq.card_settlement_variance&select=ref_table,ref_id")).body.toStdString());
        QCOMPARE(alerts.size(), std::size_t(1));
        QCOMPARE(alerts[0]["ref_table"], Json("card_settlements"));
        HttpRequest read = request("GET", "/rest/v1/card_settlements?select=*&id=eq."
                                              + QString::fromStdString(alerts[0]["ref_id"].get<std::string>()));
        // This Accept value asks for the single matching row as a bare object; otherwise the
        // answer would be an array.
        read.headers.set("Accept", "application/vnd.pgrst.object+json");
        const Json settlement = Json::parse(send(read).body.toStdString());
        QVERIFY(settlement.is_object());
        // The stored path is relative to the bucket, so the bucket name is added when the link is
        // signed.
        const std::string path = settlement["receipt_url"].get<std::string>();
        const HttpResponse signedAnswer =
            send(request("POST", "/storage/v1/object/sign/settlement-receipts/" + QString::fromStdString(path), R"({"expiresIn":3600})"));
        const std::string link = Json::parse(signedAnswer.body.toStdString())["signedURL"].get<std::string>();
        HttpRequest fetch;
        fetch.url = QUrl(QStringLiteral("https://backend.invalid/storage/v1") + QString::fromStdString(link));
        const HttpResponse photo = send(fetch);
        QCOMPARE(photo.status, 200);
        QVERIFY(!QImage::fromData(photo.body).isNull());
    }

    void demoMultipartUpload()
    {
        app::AppConfig::mode = app::AppMode::demo;
        HttpRequest r = request("POST", "/storage/v1/object/settlement-receipts/scan.png");
        // The part's content is just the text "png" and no real image: the bytes are stored as
        // they come, without decoding.
        r.multipart = QList<platform::http::MultipartPart>{{"file", QStringLiteral("scan.png"), "image/png", "png"}};
        QCOMPARE(Json::parse(send(r).body.toStdString())["Key"], Json("settlement-receipts/scan.png"));
        const HttpResponse back
            = send(request("GET", "/storage/v1/object/authenticated/settlement-receipts/scan.png"));
        // What comes back is the content of the part, without any multipart framing, under the
        // content type the part declared.
        QCOMPARE(back.body, QByteArray("png"));
        QCOMPARE(back.headers.value("content-type"), QByteArray("image/png"));
    }

    void demoTableReadCarriesContentRange()
    {
        app::AppConfig::mode = app::AppMode::demo;
        const HttpResponse r = send(request("GET", "/rest/v1/sales?select=id&order=date.desc&offset=0&limit=25"));
        // With offset 0 and limit 25 the rows run from 0 to 0 + 25 - 1 = 24. The 120 is the total
        // before the limit, so this check depends on the number of seeded sales.
        QCOMPARE(r.headers.value("content-range"), QByteArray("0-24/120"));
        QCOMPARE(Json::parse(r.body.toStdString()).size(), std::size_t(25));
        // HEAD answers with the same range as the GET but no body, which lets a caller count rows
        // without loading them.
        const HttpResponse head = send(request("HEAD", "/rest/v1/sales?limit=25"));
        QVERIFY(head.body.isEmpty());
        QCOMPARE(head.contentLength, qint64(0));
        QCOMPARE(head.headers.value("content-range"), QByteArray("0-24/120"));
    }

    void demoWritesLastUntilTheStoreIsDropped()
    {
        app::AppConfig::mode = app::AppMode::demo;
        // The select trims the returned row to its title, so the answer can be compared exactly,
        // without columns such as an id. The Prefer header below is what makes the insert return
        // the row at all.
        HttpRequest insert = request("POST", "/rest/v1/tasks?select=title", R"({"title":"Mine"})");
        insert.headers.set("Prefer", "return=representation");
        const HttpResponse created = send(insert);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.body, QByteArray(R"([{"title":"Mine"}])"));
        QCOMPARE(Json::parse(send(request("GET", "/rest/v1/tasks?title=eq.Mine")).body.toStdString()).size(), std::size_t(1));
        DemoStore::drop(); // entering demo mode again
        // Zero rows also relies on the seed data having no task with this title.
        QCOMPARE(Json::parse(send(request("GET", "/rest/v1/tasks?title=eq.Mine")).body.toStdString()).size(), std::size_t(0));
    }

private:
    // Waits for the task to finish, so the tests can be written as plain sequential code. The
    // request is taken by const reference, and a test can send the same one twice.
    HttpResponse send(const HttpRequest& r) { return QCoro::waitFor(_client->send(r)); }

    // Replaced together with the client in init(), so the recorder a test inspects is the one its
    // client sends to.
    std::shared_ptr<RecordingTransport> _inner;
    std::unique_ptr<SwitchingHttpClient> _client;
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included
// below, after the class.
QUILLORA_TEST(TestSwitchingHttpClient)
#include "test_switching_http_client.moc"
