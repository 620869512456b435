/*
 * Checks what the backend client puts on the wire for function, table, storage and sign-in calls,
 * and how it turns answers back into values or typed errors. Most tests script a loopback HTTP
 * server, build a client against it, run a call to its end with waitTask, then compare the result
 * and the request the server recorded. Scripted answers are taken in the order they were queued,
 * so the enqueue lines and the calls below them must stay in step. The error tests compare exact
 * texts and codes, because those are what callers of the client get to see.
 */
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/test_registry.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using platform::Json;
using platform::backend::AuthError;
using platform::backend::BackendClient;
using platform::backend::DatabaseError;
using platform::backend::FunctionError;
using platform::backend::StorageError;
using platform::backend::UploadOptions;
using platform::http::NetworkError;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

// QTest runs the private slots in declaration order and pairs a slot with the one of the same name
// plus _data, running it once for each row added there. Servers and clients are locals of each
// slot, so queued answers and recorded requests do not carry over; only the last slot touches the
// process-wide client.
class TestBackendCalls : public QObject {
    Q_OBJECT
private slots:
    void rpcAndFunctionRequests()
    {
        // The three answers serve, in order, the rpc call, the invoke with arguments and the bare
        // invoke of "echo".
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, "{\"tenant_id\":\"t1\"}"));
        server.enqueue(ScriptedResponse::json(200, "{\"ok\":true}"));
        server.enqueue(ScriptedResponse::json(200, "plain words"));
        auto backend = testsupport::makeBackend(server);

        const Json boot = waitTask(backend->rpc("bootstrap_session"));
        QCOMPARE(boot["tenant_id"].get<std::string>(), std::string("t1"));
        auto seen = server.lastRequest();
        // The method, raw target and body are compared byte for byte, so a change in escaping,
        // spacing or path shows up here. The call passed no arguments, yet the body must still be
        // an empty JSON object and not an empty string.
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.rawTarget, QByteArray("/rest/v1/rpc/bootstrap_session"));
        QCOMPARE(seen.body, QByteArray("{}"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/json"));

        const Json answer
            = waitTask(backend->invoke("staff-portal", Json { { "action", "send" }, { "phone", "+20 1" } }));
        QCOMPARE(answer["ok"].get<bool>(), true);
        seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/functions/v1/staff-portal"));
        // The plus sign and the space in "+20 1" must arrive untouched, as this is a JSON body and
        // no URL escaping applies.
        QCOMPARE(seen.body, QByteArray("{\"action\":\"send\",\"phone\":\"+20 1\"}"));
        // Nobody has signed in on this client, so the public key stands in as the bearer token.
        QCOMPARE(seen.header("authorization"), "Bearer " + QByteArray(testsupport::kPublicKey));

        // A function answering plain text gives that text as a JSON string.
        const Json text = waitTask(backend->invoke("echo"));
        QCOMPARE(text.get<std::string>(), std::string("plain words"));
    }

    // A call given its own time limit fails as a network failure once it runs past it.
    void callTimeLimits()
    {
        testsupport::LoopbackHttpServer server;
        ScriptedResponse slow = ScriptedResponse::json(200, "{}");
        slow.delayMs = 1500;
        // One slow answer for each of the two calls; both take 1500 ms, ten times the 150 given to
        // the calls as their limit.
        server.enqueue(slow);
        server.enqueue(slow);
        auto backend = testsupport::makeBackend(server);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(NetworkError, waitTask(backend->rpc("home_dashboard", Json::object(), 150)));
        QVERIFY_THROWS_EXCEPTION(
            NetworkError, waitTask(backend->invoke("apex-shift-delivery", Json::object(), 150)));
        // Two calls stopped at 150 ms each take about 300 ms together. The bound of 1400 lies
        // below a single 1500 ms delay, so the check fails if even one call sat waiting for its
        // answer.
        QVERIFY(timer.elapsed() < 1400);
    }

    void storageRequests()
    {
        // Five answers for five requests: upload, sign, sign again with the stub, list, remove.
        // Building the public URL in between sends nothing and so has no answer queued.
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, "{\"Key\":\"photos/a b/x.jpg\",\"Id\":\"1\"}"));
        server.enqueue(ScriptedResponse::json(200, "{\"signedURL\":\"/object/sign/docs/c.pdf?token=abc\"}"));
        server.enqueue(ScriptedResponse::json(200, "{\"Key\":\"demo/stub\",\"Id\":\"demo\"}"));
        server.enqueue(ScriptedResponse::json(200, "[{\"name\":\"x.jpg\"}]"));
        server.enqueue(ScriptedResponse::json(200, "[{\"name\":\"x.jpg\"}]"));
        auto backend = testsupport::makeBackend(server);

        UploadOptions options;
        options.contentType = "image/jpeg";
        options.upsert = true;
        waitTask(backend->storage("photos").upload("a b/x.jpg", "JPEG", options));
        auto seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("POST"));
        // The space in the path becomes %20 while the slash stays a separator, so "a b/x.jpg" is
        // still a folder and a file.
        QCOMPARE(seen.rawTarget, QByteArray("/storage/v1/object/photos/a%20b/x.jpg"));
        QCOMPARE(seen.header("content-type"), QByteArray("image/jpeg"));
        // The options set no cache time, so this pins the default of 3600 seconds.
        QCOMPARE(seen.header("cache-control"), QByteArray("max-age=3600"));
        QCOMPARE(seen.header("x-upsert"), QByteArray("true"));
        QCOMPARE(seen.body, QByteArray("JPEG"));

        const QString link = waitTask(backend->storage("docs").createSignedUrl("c.pdf", 600));
        // The server's link is relative to the storage root. The client puts the base URL and
        // "/storage/v1" before "/object/sign/docs/c.pdf?token=abc" and must keep the token query
        // as it came.
        QCOMPARE(link, server.baseUrl().toString() + "/storage/v1/object/sign/docs/c.pdf?token=abc");
        seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/storage/v1/object/sign/docs/c.pdf"));
        QCOMPARE(seen.body, QByteArray("{\"expiresIn\":600}"));

        // An answer without a link (the demo's stub) gives an empty link.
        QCOMPARE(waitTask(backend->storage("docs").createSignedUrl("c.pdf", 600)), QString());

        // The result is compared directly, without waitTask, since the address is put together
        // locally.
        QCOMPARE(backend->storage("logos").getPublicUrl("t1/logo.png"),
            server.baseUrl().toString() + "/storage/v1/object/public/logos/t1/logo.png");

        waitTask(backend->storage("photos").list("t1"));
        seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/storage/v1/object/list/photos"));
        // Only the prefix was given, so the limit, offset and sort order here are the client's
        // defaults. The comparison is on text, so the keys must also keep this order, which is not
        // alphabetical.
        QCOMPARE(seen.body,
            QByteArray("{\"prefix\":\"t1\",\"limit\":100,\"offset\":0,\"sortBy\":{\"column\":\"name\","
                       "\"order\":\"asc\"}}"));

        // Removal names the bucket in the target and the files in the body, so several paths can
        // go in one request.
        waitTask(backend->storage("photos").remove({ "t1/x.jpg" }));
        seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("DELETE"));
        QCOMPARE(seen.rawTarget, QByteArray("/storage/v1/object/photos"));
        QCOMPARE(seen.body, QByteArray("{\"prefixes\":[\"t1/x.jpg\"]}"));
    }

    // Each row gives the HTTP status, the body, and the status the error should report. A usable
    // statusCode in the body wins over the HTTP one: HTTP 400 with "404" inside is reported as
    // 404.
    void storageErrorsTakeTheStatusTheBodyNames_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("as text")
            << 400 << QByteArray(R"({"statusCode":"404","error":"not_found","message":"Object not found"})")
            << 404;
        // The same field may come as a JSON number instead of text; 403 must be read just as "404"
        // is above.
        QTest::newRow("as a number")
            << 400
            << QByteArray(
                   R"({"statusCode":403,"error":"Unauthorized","message":"new row violates row-level security policy"})")
            << 403;
        QTest::newRow("none named")
            << 413
            << QByteArray(
                   R"({"error":"Payload too large","message":"The object exceeded the maximum allowed size"})")
            << 413;
        // The last three rows cover the fallback to the HTTP status: "oops" is not a number,
        // "99999" is a number but no possible status, and "Bad gateway" is not JSON at all.
        // Parsing must not throw an error of its own in any of them.
        QTest::newRow("not a status") << 400 << QByteArray(R"({"statusCode":"oops","message":"m"})") << 400;
        QTest::newRow("out of range") << 500 << QByteArray(R"({"statusCode":"99999","message":"m"})") << 500;
        QTest::newRow("not json") << 502 << QByteArray("Bad gateway") << 502;
    }

    void storageErrorsTakeTheStatusTheBodyNames()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(httpStatus, body));
        auto backend = testsupport::makeBackend(server);
        try {
            waitTask(backend->storage("docs").createSignedUrl("a/b.pdf", 60));
            // Reached only if the call succeeds. QFAIL records the failure and leaves the slot, so
            // a missing exception cannot pass unnoticed.
            QFAIL("expected a storage error");
        } catch (const StorageError& e) {
            QCOMPARE(e.status(), status);
        }
    }

    // Dot segments would turn a storage call into a request on another service.
    void storagePathsWithDotSegmentsAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("path");
        QTest::newRow("climbing to the tables") << "photos"
                                                << "x/auth/v1/../../../../rest/v1/tasks";
        // A single dot is refused too, although it would only resolve to "a/b.jpg"; the rule goes
        // by the segment, not by where the path ends up.
        QTest::newRow("a lone dot") << "photos"
                                    << "a/./b.jpg";
        QTest::newRow("leading dots") << "photos"
                                      << "../b.jpg";
        QTest::newRow("trailing dots") << "photos"
                                       << "a/..";
        // Here the path is harmless and the bucket name is the dot segment, so checking the path
        // alone would let this row through.
        QTest::newRow("the bucket itself") << ".."
                                           << "rest/v1/tasks";
    }

    void storagePathsWithDotSegmentsAreRefusedBeforeSending()
    {
        QFETCH(QString, bucket);
        QFETCH(QString, path);
        testsupport::LoopbackHttpServer server;
        // The handler would answer a request with success, so a call that did go out would not
        // throw and its check would fail. It also serves the permitted upload at the end.
        server.setHandler(
            [](const testsupport::RecordedRequest&) { return ScriptedResponse::json(201, "[]"); });
        auto backend = testsupport::makeBackend(server);
        // Making the bucket inside a lambda keeps storage() within the expression each check
        // guards, so an exception counts whether it comes from naming the bucket or from using it.
        const auto bucketOf = [&] { return backend->storage(bucket); };
        QVERIFY_THROWS_EXCEPTION(StorageError, waitTask(bucketOf().upload(path, "FILE", "image/jpeg")));
        QVERIFY_THROWS_EXCEPTION(StorageError, waitTask(bucketOf().createSignedUrl(path, 60)));
        // This call returns no task, so the refusal has to be thrown at once rather than while
        // waiting.
        QVERIFY_THROWS_EXCEPTION(StorageError, bucketOf().getPublicUrl(path));
        // Gives a request that was sent by mistake time to reach the server; counting straight
        // away could miss it.
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 0);
        // Dots inside a name are only a name.
        waitTask(backend->storage("photos").upload("a/..b/c..jpg", "FILE", "image/jpeg"));
        QCOMPARE(server.lastRequest().rawTarget, QByteArray("/storage/v1/object/photos/a/..b/c..jpg"));
    }

    void databaseErrorsCarryTheirFields_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("hint");
        // JSON null in details and hint must come out as empty text, not as the word "null" or as
        // a parsing failure.
        QTest::newRow("row-level security")
            << 403
            << QByteArray("{\"code\":\"42501\",\"message\":\"new row violates row-level security "
                          "policy\",\"details\":null,\"hint\":null}")
            << "42501"
            << "new row violates row-level security policy"
            << ""
            << "";
        QTest::newRow("duplicate")
            << 409
            << QByteArray("{\"code\":\"23505\",\"message\":\"duplicate key value\",\"details\":\"Key "
                          "(code)=(x) already exists.\",\"hint\":\"Use another code\"}")
            << "23505"
            << "duplicate key value"
            << "Key (code)=(x) already exists."
            << "Use another code";
        // This body has extra error and statusCode fields; the code must still be "42501" from the
        // code field, not "403".
        QTest::newRow("read-only preview")
            << 403
            << QByteArray("{\"code\":\"42501\",\"message\":\"Preview mode is read-only. Exit View-As to make "
                          "changes.\",\"error\":\"Preview mode is read-only. Exit View-As to make "
                          "changes.\",\"statusCode\":\"403\",\"details\":null,\"hint\":null}")
            << "42501"
            << "Preview mode is read-only. Exit View-As to make changes."
            << ""
            << "";
        // With no JSON to read, the HTTP status written as text becomes the code and the raw body
        // becomes the message.
        QTest::newRow("not json") << 502 << QByteArray("Bad gateway") << "502"
                                  << "Bad gateway"
                                  << ""
                                  << "";
    }

    void databaseErrorsCarryTheirFields()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, details);
        QFETCH(QString, hint);
        testsupport::LoopbackHttpServer server;
        // The same answer is queued twice, since the loop below makes two calls.
        server.enqueue(ScriptedResponse::json(status, body));
        server.enqueue(ScriptedResponse::json(status, body));
        auto backend = testsupport::makeBackend(server);
        // The first pass inserts into a table and the second calls a database function; both must
        // give a DatabaseError with the same fields.
        for (int call = 0; call < 2; ++call) {
            try {
                if (call == 0)
                    waitTask(backend->from("t").insert(Json { { "a", 1 } }).execute());
                else
                    waitTask(backend->rpc("do_thing", Json { { "p_id", 1 } }));
                QFAIL("expected a database error");
            } catch (const DatabaseError& e) {
                QCOMPARE(e.code(), code);
                QCOMPARE(e.message(), message);
                QCOMPARE(e.details(), details);
                QCOMPARE(e.hint(), hint);
                QCOMPARE(e.status(), status);
                // Code that catches only std::exception gets the same sentence, encoded as UTF-8.
                QCOMPARE(QString::fromUtf8(e.what()), message);
            }
        }
    }

    void storageAndFunctionAndAuthErrors()
    {
        // Six answers in call order: one for the upload, three for branch-report, one for the
        // sign-in and one for the sign-up.
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(400,
            "{\"statusCode\":\"409\",\"error\":\"Duplicate\",\"message\":\"The resource already exists\"}"));
        server.enqueue(ScriptedResponse::json(400, "{\"error\":\"No such branch\",\"code\":7}"));
        server.enqueue(ScriptedResponse::json(500, "Internal failure"));
        server.enqueue(ScriptedResponse::json(400, "{\"error\":null}"));
        server.enqueue(ScriptedResponse::json(400,
            "{\"code\":400,\"error_code\":\"invalid_credentials\",\"msg\":\"Invalid login credentials\"}"));
        server.enqueue(ScriptedResponse::json(
            400, "{\"error\":\"invalid_grant\",\"error_description\":\"Invalid Refresh Token\"}"));
        auto backend = testsupport::makeBackend(server);

        try {
            waitTask(backend->storage("photos").upload("x.jpg", "J", "image/jpeg"));
            QFAIL("expected a storage error");
        } catch (const StorageError& e) {
            QCOMPARE(e.message(), QStringLiteral("The resource already exists"));
            QCOMPARE(e.error(), QStringLiteral("Duplicate"));
            // The answer came with HTTP 400, but its body says "409", and the body's value is
            // reported.
            QCOMPARE(e.status(), 409);
        }

        try {
            waitTask(backend->invoke("branch-report"));
            QFAIL("expected a function error");
        } catch (const FunctionError& e) {
            QVERIFY(e.details().is_object());
            // The whole parsed body stays available through details(), so a caller can read fields
            // such as this 7 that have no accessor used here.
            QCOMPARE(e.details()["code"].get<int>(), 7);
            QCOMPARE(e.errorText(), QStringLiteral("No such branch"));
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("No such branch"));
        }
        // The first pass gets plain text and the second an error field that is null. Neither holds
        // a usable sentence, so errorText() is empty and what() falls back to a general one.
        for (int i = 0; i < 2; ++i) {
            try {
                waitTask(backend->invoke("branch-report"));
                QFAIL("expected a function error");
            } catch (const FunctionError& e) {
                QCOMPARE(e.errorText(), QString());
                QCOMPARE(QString::fromUtf8(e.what()),
                    QStringLiteral("The server could not complete that request."));
                // Only the first answer is plain text; its wording is kept as a JSON string in
                // details() even though what() does not show it.
                if (i == 0)
                    QCOMPARE(e.details().get<std::string>(), std::string("Internal failure"));
            }
        }

        try {
            waitTask(backend->auth().signInWithPassword("a@b.c", "wrong"));
            QFAIL("expected an auth error");
        } catch (const AuthError& e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid login credentials"));
            // The body also has a numeric code of 400; the textual error_code is the one that must
            // be reported.
            QCOMPARE(e.code(), QStringLiteral("invalid_credentials"));
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid login credentials"));
        }
        // A refused sign-in must leave the client without a session.
        QVERIFY(!backend->auth().hasSession());
        try {
            waitTask(backend->auth().signUp("a@b.c", "pw"));
            QFAIL("expected an auth error");
        } catch (const AuthError& e) {
            // This answer has the other shape, error with error_description: the description
            // becomes the message and the short error becomes the code.
            QCOMPARE(e.message(), QStringLiteral("Invalid Refresh Token"));
            QCOMPARE(e.code(), QStringLiteral("invalid_grant"));
        }
    }

    void aReadOnlyRefusalKeepsItsSentenceInEveryKind()
    {
        // The switching client's answer to a write during a View-As preview.
        const QByteArray refusal
            = "{\"code\":\"42501\",\"message\":\"Preview mode is read-only. Exit View-As to make changes.\","
              "\"error\":\"Preview mode is read-only. Exit View-As to make changes.\",\"statusCode\":\"403\","
              "\"details\":null,\"hint\":null}";
        testsupport::LoopbackHttpServer server;
        server.setHandler(
            [refusal](const testsupport::RecordedRequest&) { return ScriptedResponse::json(403, refusal); });
        auto backend = testsupport::makeBackend(server);
        // The lambda is generic because the calls return tasks of different types. It catches the
        // common base class, so one helper covers table, function and storage errors, and a call
        // that succeeds yields "no failure", which cannot equal the expected sentence.
        auto expectSentence = [](auto task) {
            try {
                waitTask(std::move(task));
                return QStringLiteral("no failure");
            } catch (const platform::backend::BackendError& e) {
                return e.text();
            }
        };
        const QString sentence = QStringLiteral("Preview mode is read-only. Exit View-As to make changes.");
        QCOMPARE(expectSentence(
                     backend->from("alerts").update(Json { { "is_read", true } }).eq("id", 1).execute()),
            sentence);
        QCOMPARE(expectSentence(backend->rpc("approve_edit")), sentence);
        QCOMPARE(expectSentence(backend->storage("photos").upload("x.jpg", "J", "image/jpeg")), sentence);
        QCOMPARE(expectSentence(backend->invoke("apex-shift-delivery")), sentence);
    }

    void noAnswerIsANetworkErrorForEveryKind()
    {
        // Listening on port 0 lets the system pick a free port, and closing the server leaves a
        // port that nothing should be listening on. The number has to be read before close(),
        // because a closed QTcpServer reports port 0.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        probe.close();
        BackendClient backend(config, std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        // With no HTTP answer there is no status or body to build a backend error from, so all
        // five kinds of call must give NetworkError instead of their own error type.
        QVERIFY_THROWS_EXCEPTION(NetworkError, waitTask(backend.from("t").execute()));
        QVERIFY_THROWS_EXCEPTION(NetworkError, waitTask(backend.rpc("x")));
        QVERIFY_THROWS_EXCEPTION(NetworkError, waitTask(backend.invoke("x")));
        QVERIFY_THROWS_EXCEPTION(NetworkError, waitTask(backend.storage("b").list()));
        QVERIFY_THROWS_EXCEPTION(NetworkError, waitTask(backend.auth().signInWithPassword("a", "b")));
    }

    void theProcessWideClientTakesTheGivenTransport()
    {
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, "[]"));
        auto transport = std::make_shared<platform::http::NetworkTransport>();
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QStringLiteral("k");
        BackendClient& client = BackendClient::initialize(config, transport,
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        // Addresses are compared, here and for the transport below, to show that the very same
        // objects are in use and not equal copies.
        QCOMPARE(&BackendClient::instance(), &client);
        QCOMPARE(&client.transport(), transport.get());
        waitTask(BackendClient::instance().from("t").execute());
        // The configured public key arrives as the apikey header, which shows that a request made
        // through instance() uses the configuration given to initialize().
        QCOMPARE(server.lastRequest().header("apikey"), QByteArray("k"));
    }
};

QUILLORA_TEST(TestBackendCalls)
#include "test_backend_calls.moc"
