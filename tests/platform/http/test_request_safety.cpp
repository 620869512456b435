/*
 * Checks which requests the transport agrees to send, which redirects it follows, how much of an
 * error answer it keeps and which backend addresses are accepted. The sending tests use loopback
 * servers that record what arrives, so a refusal is proven twice: by the RequestRefused exception
 * and by the requests that never came. Where a late request could still arrive, the test waits a
 * moment before counting. The address tests need no server and compare the normalised URL as text.
 */
#include "platform/http/network_transport.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using platform::http::HttpRequest;
using platform::http::HttpResponse;
using platform::http::NetworkTransport;
using platform::http::RequestRefused;
using testsupport::LoopbackHttpServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// A POST with both credential headers and a body, so that a test can see whether they travel with
// a request.
HttpRequest credentialedPost(const QUrl& url)
{
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers.set("apikey", "public-key");
    r.headers.set("Authorization", "Bearer secret-token");
    r.headers.set("Content-Type", "application/json");
    r.body = R"({"x":1})";
    return r;
}

// Either header alone is enough to count.
bool carriesCredentials(const RecordedRequest& r)
{
    return !r.header("authorization").isEmpty() || !r.header("apikey").isEmpty();
}

} // namespace

// What the transport sends and follows: redirects stay within the request's origin,
// paths with dot segments are never sent, error answers are read to a limit, and the
// backend address from the settings is normalised.
class TestRequestSafety : public QObject {
    Q_OBJECT
private slots:
    // An origin is scheme, host and port together, so a change of port or of host name alone makes
    // it another one. The status makes no difference: 302, 307 and 308 to another port are all
    // refused.
    void redirectsStayWithinTheOrigin_data()
    {
        QTest::addColumn<QString>("target"); // "other-port", "other-host" or "same-origin"
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("followed");
        QTest::newRow("307 to another port") << "other-port" << 307 << false;
        QTest::newRow("308 to another port") << "other-port" << 308 << false;
        QTest::newRow("302 to another port") << "other-port" << 302 << false;
        QTest::newRow("307 to another host name, same port") << "other-host" << 307 << false;
        QTest::newRow("307 within the origin") << "same-origin" << 307 << true;
    }
    void redirectsStayWithinTheOrigin()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(bool, followed);
        LoopbackHttpServer origin;
        // This server would answer with a 200, so a wrongly followed redirect would succeed and
        // leave its request on record.
        LoopbackHttpServer elsewhere;
        elsewhere.setHandler(
            [](const RecordedRequest&) { return ScriptedResponse::json(200, R"({"taken":true})"); });
        QByteArray location;
        if (target == "other-port")
            location = elsewhere.baseUrl().toEncoded() + "/rest/v1/tasks";
        else if (target == "other-host")
            location = "http://localhost:" + QByteArray::number(origin.port()) + "/rest/v1/tasks";
        else
            location = "/rest/v1/moved";
        // The moved path gives the final answer and every other path the redirect. Without that
        // first case a followed redirect would be redirected again without end.
        origin.setHandler([&](const RecordedRequest& r) {
            if (r.path == "/rest/v1/moved")
                return ScriptedResponse::json(200, R"({"ok":true})");
            ScriptedResponse redirect = ScriptedResponse::json(status, R"({"see":"elsewhere"})");
            redirect.reason = "Redirect";
            return redirect.withHeader("Location", location);
        });

        NetworkTransport transport;
        const HttpRequest request
            = credentialedPost(QUrl::fromEncoded(origin.baseUrl().toEncoded() + "/rest/v1/tasks"));
        if (followed) {
            const HttpResponse response = testsupport::waitTask(transport.send(request));
            QCOMPARE(response.status, 200);
            QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
            QCOMPARE(origin.requests().size(), 2);
            // Within the origin the second request has to carry the credentials and the body
            // again, or the redirected write would arrive without them.
            QCOMPARE(origin.requests().at(1).header("authorization"), QByteArray("Bearer secret-token"));
            QCOMPARE(origin.requests().at(1).body, QByteArray(R"({"x":1})"));
            return;
        }
        try {
            testsupport::waitTask(transport.send(request));
            QFAIL("a redirect to another origin was followed");
        } catch (const RequestRefused& e) {
            QVERIFY2(e.message().contains(QLatin1String("redirected the request to another address")),
                qPrintable(e.message()));
            // Both the asked address and those redirected to elsewhere end in this path, so the
            // message must name neither in full.
            QVERIFY2(!e.message().contains(QLatin1String("/rest/v1/tasks")), qPrintable(e.message()));
        }
        QTest::qWait(100); // a follow-up request, if any, would have arrived by now
        // For the other host name a followed redirect would come back to this server as a second
        // request, so this count is what catches it; the server elsewhere would see nothing.
        QCOMPARE(origin.requests().size(), 1);
        for (const RecordedRequest& r : elsewhere.requests())
            QVERIFY(!carriesCredentials(r));
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // A path is refused when a whole segment is one dot or two once %2e is read as a dot and %2f,
    // %5c and the backslash they stand for as separators. For example, /a/x%2f..%2frest holds the
    // segments x, .. and rest. Dots that are only part of a name, as in photo..jpg or .hidden, are
    // allowed, and so is a segment of three dots.
    void pathsWithDotSegmentsAreNeverSent_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain ..") << QByteArray("/storage/v1/object/b/x/../../../rest/v1/tasks") << true;
        QTest::newRow("plain .") << QByteArray("/rest/v1/./tasks") << true;
        QTest::newRow("trailing ..") << QByteArray("/auth/v1/logout/..") << true;
        QTest::newRow("encoded %2e%2e")
            << QByteArray("/storage/v1/object/b/%2e%2e/%2E%2E/rest/v1/tasks") << true;
        QTest::newRow("mixed .%2e") << QByteArray("/a/.%2e/rest/v1/tasks") << true;
        QTest::newRow("encoded slash around ..") << QByteArray("/a/x%2f..%2frest/v1/tasks") << true;
        QTest::newRow("backslash separator") << QByteArray("/a/x%5c..%5crest/v1/tasks") << true;
        QTest::newRow("dots inside a name") << QByteArray("/storage/v1/object/b/photo..jpg") << false;
        QTest::newRow("three dots") << QByteArray("/storage/v1/object/b/.../x") << false;
        QTest::newRow("dotted file name") << QByteArray("/storage/v1/object/b/.hidden") << false;
    }
    void pathsWithDotSegmentsAreNeverSent()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, refused);
        LoopbackHttpServer server;
        server.setHandler([](const RecordedRequest&) { return ScriptedResponse::json(200, "{}"); });
        NetworkTransport transport;
        HttpRequest r = credentialedPost(QUrl::fromEncoded(server.baseUrl().toEncoded() + path));
        // The check is asked directly first and the transport after it, so the two have to agree
        // on every row.
        QCOMPARE(platform::http::hasDotSegments(r.url), refused);
        if (!refused) {
            QCOMPARE(testsupport::waitTask(transport.send(r)).status, 200);
            QCOMPARE(server.requests().size(), 1);
            return;
        }
        // The path must be refused as it stands, not tidied and sent: resolving the dots could
        // turn a storage address into one for a table.
        QVERIFY_THROWS_EXCEPTION(RequestRefused, testsupport::waitTask(transport.send(r)));
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 0);
    }

    // No server is needed, as the scheme alone decides and the file must not be opened.
    void otherSchemesAreRefused()
    {
        NetworkTransport transport;
        HttpRequest r;
        r.url = QUrl(QStringLiteral("file:///etc/passwd"));
        QVERIFY_THROWS_EXCEPTION(RequestRefused, testsupport::waitTask(transport.send(r)));
    }

    // The limit depends on the status. A 400 of exactly the limit comes back whole and a 500 of 4
    // MiB is cut to the limit plus one byte, while a 200 of the same 4 MiB is kept in full.
    void anErrorBodyIsReadToALimit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        const int limit = static_cast<int>(platform::http::kMaxErrorBodyBytes);
        QTest::newRow("error within the limit") << 400 << limit << limit;
        QTest::newRow("error past the limit") << 500 << 4 * 1024 * 1024 << limit + 1;
        QTest::newRow("success is read whole") << 200 << 4 * 1024 * 1024 << 4 * 1024 * 1024;
    }
    void anErrorBodyIsReadToALimit()
    {
        QFETCH(int, status);
        QFETCH(int, size);
        QFETCH(int, expected);
        LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(status, QByteArray(size, 'x')));
        NetworkTransport transport;
        HttpRequest r;
        r.url = server.baseUrl();
        const HttpResponse response = testsupport::waitTask(transport.send(r));
        QCOMPARE(response.status, status);
        QCOMPARE(response.body.size(), expected);
    }

    void theBackendAddressIsNormalised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("bare") << "https://xyz.example.co"
                              << "https://xyz.example.co";
        QTest::newRow("trailing slash") << "https://xyz.example.co/"
                                        << "https://xyz.example.co";
        // Four steps meet in this row: outer spaces go, the host turns to lower case, doubled
        // slashes become one and the trailing ones are dropped.
        QTest::newRow("spaces and slashes") << "  https://XYZ.example.co//proj//  "
                                            << "https://xyz.example.co/proj";
        QTest::newRow("port kept") << "http://127.0.0.1:54321/"
                                   << "http://127.0.0.1:54321";
        QTest::newRow("query and fragment dropped") << "https://xyz.example.co/?a=1#f"
                                                    << "https://xyz.example.co";
        // Dot segments make the address invalid; they are not resolved to /b. The encoded form in
        // the next row is treated alike.
        QTest::newRow("dot segment") << "https://xyz.example.co/a/../b"
                                     << "";
        QTest::newRow("encoded dot segment") << "https://xyz.example.co/%2e%2e/rest"
                                             << "";
        QTest::newRow("user info") << "https://user:pw@xyz.example.co"
                                   << "";
        // Plain http is accepted for loopback hosts only, so the same name that passes with https
        // is refused here. A private network address, as in the next row, does not count as
        // loopback.
        QTest::newRow("plain http elsewhere") << "http://xyz.example.co"
                                              << "";
        QTest::newRow("plain http to a private address") << "http://192.168.1.10:8000"
                                                         << "";
        QTest::newRow("plain http, loopback name") << "http://LOCALHOST:54321"
                                                   << "http://localhost:54321";
        QTest::newRow("plain http, loopback range") << "http://127.8.9.10"
                                                    << "http://127.8.9.10";
        QTest::newRow("plain http, loopback v6") << "http://[::1]:8080/"
                                                 << "http://[::1]:8080";
        // The host is a name that merely begins like the loopback address, so comparing the start
        // of the text would not be enough.
        QTest::newRow("loopback look-alike") << "http://127.0.0.1.example.com"
                                             << "";
        QTest::newRow("other scheme") << "ftp://xyz.example.co"
                                      << "";
        QTest::newRow("no host") << "https:///rest"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void theBackendAddressIsNormalised()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QUrl normalised = platform::http::normalizedBaseUrl(text);
        // The encoded form is compared so that the port, the brackets of an IPv6 host and a
        // missing trailing slash all count.
        QCOMPARE(QString::fromUtf8(normalised.toEncoded()), expected);
    }
};

QUILLORA_TEST(TestRequestSafety)
#include "test_request_safety.moc"
