/*
 * Sends real HTTP requests through NetworkTransport to servers on the loopback interface and
 * checks both what arrived there and what came back. Most tests script a LoopbackHttpServer, run
 * the send with waitTask and then read the recorded requests; one uses a bare QTcpServer to
 * control the answer's exact bytes. An answer with any tested status up to 500 comes back as an
 * HttpResponse, while a missing or cut answer, a refused redirect and an answer past the cap end
 * in exceptions. The cap on success answers is a setting outside the transport, so the test that
 * lowers it puts it back.
 */
#include "platform/http/network_transport.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/wait_task.h"
#include "tests/support/test_registry.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <qcorotask.h>

using platform::http::HttpRequest;
using platform::http::HttpResponse;
using platform::http::NetworkError;
using platform::http::NetworkTransport;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

class TestNetworkTransport : public QObject {
    Q_OBJECT
private slots:
    void sendsTheRequestAndReadsTheAnswer()
    {
        LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(201, R"({"id":7})").withHeader("Content-Range", "0-0/1"));
        NetworkTransport transport;
        HttpRequest r;
        r.method = "PATCH";
        // The URL is built from encoded bytes so that %2C stays as written. The raw target checked
        // below shows that the transport does not turn it into a comma, which would change the
        // meaning of a filter value.
        r.url = QUrl::fromEncoded(server.baseUrl().toEncoded() + "/rest/v1/sales?id=eq.a%2Cb");
        r.headers.set("X-Thing", "one");
        r.headers.set("Content-Type", "application/json");
        r.body = R"({"x":1})";
        const HttpResponse response = testsupport::waitTask(transport.send(r));

        QCOMPARE(response.status, 201);
        // The phrase is the one the server sent, not one derived from the status: a 201 would
        // otherwise read Created.
        QCOMPARE(response.reasonPhrase, QByteArray("OK"));
        // The header was sent as Content-Range and is looked up in lower case, so names compare
        // without regard to case.
        QCOMPARE(response.headers.value("content-range"), QByteArray("0-0/1"));
        // The eight bytes of {"id":7}.
        QCOMPARE(response.contentLength, 8);
        QCOMPARE(response.body, QByteArray(R"({"id":7})"));
        const auto seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("PATCH"));
        QCOMPARE(seen.rawTarget, QByteArray("/rest/v1/sales?id=eq.a%2Cb"));
        QCOMPARE(seen.header("x-thing"), QByteArray("one"));
        QCOMPARE(seen.body, QByteArray(R"({"x":1})"));
    }

    // A 404 must not throw. Callers get the status, the phrase and the body, and NetworkError
    // stays for exchanges without a complete answer.
    void anErrorStatusIsAResponse()
    {
        LoopbackHttpServer server;
        auto r404 = ScriptedResponse::json(404, R"({"message":"gone"})");
        r404.reason = "Not Found";
        server.enqueue(r404);
        NetworkTransport transport;
        HttpRequest r;
        r.url = server.baseUrl();
        const HttpResponse response = testsupport::waitTask(transport.send(r));
        QCOMPARE(response.status, 404);
        QCOMPARE(response.reasonPhrase, QByteArray("Not Found"));
        QCOMPARE(response.body, QByteArray(R"({"message":"gone"})"));
    }

    void sendsAMultipartForm()
    {
        LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, "{}"));
        NetworkTransport transport;
        HttpRequest r;
        r.method = "POST";
        r.url = server.baseUrl();
        // The first part is a plain field with neither file name nor type. The second carries
        // bytes that are not valid UTF-8, given with their length, to show that the content passes
        // through unchanged.
        r.multipart = QList<platform::http::MultipartPart>{
            {"note", {}, {}, "hello"},
            {"file", QStringLiteral("photo.jpg"), "image/jpeg", QByteArray("\xff\xd8\xff", 3)},
        };
        testsupport::waitTask(transport.send(r));
        const auto seen = server.lastRequest();
        // The request sets no Content-Type, so the transport has to supply it along with the
        // boundary it chose.
        QVERIFY(seen.header("content-type").startsWith("multipart/form-data; boundary="));
        // The blank line follows the disposition at once: a part without a type gets no
        // Content-Type line of its own.
        QVERIFY(seen.body.contains("Content-Disposition: form-data; name=\"note\"\r\n\r\nhello"));
        QVERIFY(seen.body.contains("form-data; name=\"file\"; filename=\"photo.jpg\""));
        QVERIFY(seen.body.contains("Content-Type: image/jpeg"));
        QVERIFY(seen.body.contains(QByteArray("\xff\xd8\xff", 3)));
    }

    // Each wording is a piece of the message to look for, not the whole text, since the test
    // searches for it without regard to case.
    void noAnswerKeepsThePlatformWording_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("wording");
        QTest::newRow("refused") << "refused" << "Connection refused";
        QTest::newRow("timeout") << "timeout" << "Operation timed out";
        QTest::newRow("dropped") << "dropped" << "closed";
    }

    void noAnswerKeepsThePlatformWording()
    {
        QFETCH(QString, kind);
        QFETCH(QString, wording);
        LoopbackHttpServer server;
        HttpRequest r;
        r.url = server.baseUrl();
        if (kind == "refused") {
            // Listening on port 0 lets the system pick a free port. Once the probe is closed
            // nothing listens there, so the connection is refused.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            r.url.setPort(probe.serverPort());
            probe.close();
        } else if (kind == "timeout") {
            auto slow = ScriptedResponse::json(200, "{}");
            // The answer comes after 3000 ms and the request gives up after 200, so the timeout is
            // what ends the exchange.
            slow.delayMs = 3000;
            server.enqueue(slow);
            r.timeoutMs = 200;
        } else {
            // A handler answers every request the same way, so the connection is dropped however
            // often the request arrives.
            server.setHandler([](const testsupport::RecordedRequest&) {
                ScriptedResponse drop;
                drop.dropConnection = true;
                return drop;
            });
        }
        NetworkTransport transport;
        try {
            testsupport::waitTask(transport.send(r));
            // QFAIL returns from the test function, so a send that succeeds here cannot pass
            // unnoticed.
            QFAIL("expected a network error");
        } catch (const NetworkError& e) {
            QVERIFY2(e.message().contains(wording, Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    // A write reaches the server once, however its answer ends: cut off mid-body,
    // closed before any answer, or late. (Qt's HTTP channel sent a POST whose answer
    // was cut up to three times.) Each ends in a NetworkError that says how far the
    // exchange got, so the wording can say that the outcome is unknown.
    void aWriteIsSentOnceWhateverBecomesOfItsAnswer_data()
    {
        // Four methods with four endings each make 16 rows. The three endings where the connection
        // closes count as AnswerCut, even when not one byte of the answer came; only the late
        // answer counts as TimedOut.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("stage");
        const int cut = int(NetworkError::Stage::AnswerCut);
        const int late = int(NetworkError::Stage::TimedOut);
        for (const char* method : {"POST", "PATCH", "DELETE", "PUT"}) {
            QTest::addRow("%s cut mid-body", method) << QByteArray(method) << "cut" << cut;
            QTest::addRow("%s closed before answering", method) << QByteArray(method) << "drop" << cut;
            QTest::addRow("%s head without body", method) << QByteArray(method) << "head" << cut;
            QTest::addRow("%s timed out", method) << QByteArray(method) << "late" << late;
        }
    }

    void aWriteIsSentOnceWhateverBecomesOfItsAnswer()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, how);
        QFETCH(int, stage);
        LoopbackHttpServer server;
        // A handler, not a queued answer, treats each arriving request alike. A repeated send
        // would meet the same failure and be recorded as a second request, which the count at the
        // end would show.
        server.setHandler([how](const testsupport::RecordedRequest&) {
            ScriptedResponse r = ScriptedResponse::json(201, R"([{"id":"a1","amount":50}])");
            if (how == "cut")
                r.cutAfterBodyBytes = 7;
            else if (how == "drop")
                r.dropConnection = true;
            else if (how == "head")
                r.cutAfterBodyBytes = 0;
            else
                r.delayMs = 2000;
            return r;
        });
        NetworkTransport transport;
        HttpRequest r;
        r.method = method;
        r.url = QUrl::fromEncoded(server.baseUrl().toEncoded() + "/rest/v1/petty_cash");
        r.headers.set("Content-Type", "application/json");
        r.body = R"({"amount":50})";
        // The late answer needs 2000 ms against a timeout of 300. The other endings get 5000 ms so
        // that the closed connection ends them and not the clock, which would give the wrong
        // stage.
        r.timeoutMs = how == "late" ? 300 : 5000;
        try {
            testsupport::waitTask(transport.send(r));
            QFAIL("expected a network error");
        } catch (const NetworkError& e) {
            QCOMPARE(int(e.stage()), stage);
            QCOMPARE(e.method(), method);
            // The request had reached the server in all of these cases, so the write may have
            // taken effect although no full answer came.
            QVERIFY(e.outcomeUnknown());
        }
        // Time for any second attempt to arrive.
        QTest::qWait(300);
        // The recorded requests are counted only after the wait, as a repeat could arrive after
        // the error was reported.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].body, QByteArray(R"({"amount":50})"));
    }

    // The write path reads every framing of an answer as the read path does.
    void aWriteReadsEveryFramingOfTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body is complete once the announced 8 bytes are read.
        QTest::newRow("content-length") << QByteArray("HTTP/1.1 201 Created\r\nContent-Length: 8\r\n\r\n{\"id\":7}")
                                        << 201 << QByteArray(R"({"id":7})");
        // The first chunk has 3 bytes and an extension, x=y, to be ignored; the second has 5.
        // Joined they make the 8 bytes {"id":7}. The X-T line after the last chunk is a trailer
        // and must not end up in the body.
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "3;x=y\r\n{\"i\r\n5\r\nd\":7}\r\n0\r\nX-T: 1\r\n\r\n")
                                 << 200 << QByteArray(R"({"id":7})");
        // With neither a length nor chunks, the end of the connection marks the end of the body.
        QTest::newRow("to the close") << QByteArray("HTTP/1.1 200 OK\r\n\r\n[1,2]") << 200 << QByteArray("[1,2]");
        // The 100 is an interim answer to be passed over; the 204 after it is the real one and has
        // no body.
        QTest::newRow("continue first") << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n")
                                        << 204 << QByteArray();
    }

    void aWriteReadsEveryFramingOfTheAnswer()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A bare socket server sends the raw bytes of the row untouched and keeps the request
        // exactly as it came over the wire.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QByteArray received;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &received, raw] {
                received += s->readAll();
                // The request may arrive in several reads, so they are collected until the body {}
                // is there. Answering sooner would close the connection on a request still being
                // sent.
                if (received.endsWith("{}")) {
                    s->write(raw);
                    // This closes the connection only after the written bytes have gone out. The
                    // row without a length depends on the close to end its body.
                    s->disconnectFromHost();
                }
            });
        });
        NetworkTransport transport;
        HttpRequest r;
        r.method = "POST";
        r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/rest/v1/x?a=b%2Cc").arg(server.serverPort()));
        // add keeps both values of the same name, and the transport has to send them as one line
        // joined by a comma and a space, in the order added.
        r.headers.add("Prefer", "return=representation");
        r.headers.add("Prefer", "missing=default");
        r.body = "{}";
        const HttpResponse response = testsupport::waitTask(transport.send(r));
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
        QVERIFY(received.startsWith("POST /rest/v1/x?a=b%2Cc HTTP/1.1\r\nHost: 127.0.0.1:"));
        QVERIFY(received.contains("\r\nPrefer: return=representation, missing=default\r\n"));
        QVERIFY(received.contains("\r\nContent-Length: 2\r\n"));
        // The two line ends after Connection: close finish the head, so this also shows that the
        // body follows directly and is not chunked.
        QVERIFY(received.contains("\r\nConnection: close\r\n\r\n{}"));
    }

    // An error answer to a write is kept to the cap and one byte more, as for a read,
    // and a redirect to another origin is refused.
    void aWriteKeepsTheErrorCapAndTheRedirectRule()
    {
        LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(500, QByteArray(platform::http::kMaxErrorBodyBytes * 2, 'x')));
        NetworkTransport transport;
        HttpRequest r;
        r.method = "POST";
        r.url = server.baseUrl();
        r.body = "{}";
        const HttpResponse big = testsupport::waitTask(transport.send(r));
        QCOMPARE(big.status, 500);
        // The one byte beyond the cap tells a cut body from one that just fits: a body of exactly
        // the cap has that size, a longer one has the cap plus one.
        QCOMPARE(big.body.size(), platform::http::kMaxErrorBodyBytes + 1);

        ScriptedResponse same;
        same.status = 307;
        same.reason = "Temporary Redirect";
        // A relative address resolves against the request's own URL and so stays within the
        // origin. A 307 also requires the same method and body to be sent again, which the checks
        // below confirm.
        same.withHeader("Location", "/rest/v1/moved");
        server.enqueue(same);
        server.enqueue(ScriptedResponse::json(201, "{}"));
        QCOMPARE(testsupport::waitTask(transport.send(r)).status, 201);
        QCOMPARE(server.lastRequest().path, QStringLiteral("/rest/v1/moved"));
        QCOMPARE(server.lastRequest().method, QByteArray("POST"));
        QCOMPARE(server.lastRequest().body, QByteArray("{}"));

        ScriptedResponse away = same;
        // The copy still holds the relative Location. It has to go first, or the answer would
        // carry two.
        away.headers.clear();
        away.withHeader("Location", "http://elsewhere.invalid/x");
        server.enqueue(away);
        QVERIFY_THROWS_EXCEPTION(platform::http::RequestRefused, testsupport::waitTask(transport.send(r)));
    }

    // A success answer past the cap is refused as too large, announced or not, for a
    // read and for a write; one at the cap is read whole.
    void aSuccessAnswerPastTheCapIsRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("refused");
        // The cap is 262144 bytes and the answers past it have eight times that, 2 MiB. An
        // announced length shows the excess before the body is read; without one it shows only by
        // counting the bytes as they come.
        const qint64 cap = 256 * 1024;
        QTest::newRow("read, announced, past") << QByteArray("GET") << true << cap * 8 << true;
        QTest::newRow("read, unannounced, past") << QByteArray("GET") << false << cap * 8 << true;
        QTest::newRow("read, at the cap") << QByteArray("GET") << true << cap << false;
        QTest::newRow("write, announced, past") << QByteArray("POST") << true << cap * 8 << true;
        QTest::newRow("write, unannounced, past") << QByteArray("POST") << false << cap * 8 << true;
        QTest::newRow("write, at the cap") << QByteArray("POST") << true << cap << false;
    }
    void aSuccessAnswerPastTheCapIsRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, announced);
        QFETCH(qint64, bytes);
        QFETCH(bool, refused);
        // The cap applies beyond this transport, so it is lowered only for this test and reset at
        // the end.
        platform::http::setMaxAnswerBytes(256 * 1024);
        LoopbackHttpServer server;
        ScriptedResponse answer;
        // The body is made piece by piece as the server sends it, up to the number of bytes asked
        // for, so it need not be held in memory at once.
        answer.piece = [](qint64, qint64 most) { return QByteArray(int(most), ' '); };
        answer.streamedBytes = bytes;
        answer.announceLength = announced;
        server.enqueue(answer);
        NetworkTransport transport;
        HttpRequest r;
        r.method = method;
        r.url = QUrl::fromEncoded(server.baseUrl().toEncoded() + "/rest/v1/sales");
        try {
            const HttpResponse response = testsupport::waitTask(transport.send(r));
            // Either outcome is checked against the row: a response where a refusal was due fails
            // here, and a refusal where a response was due fails in the handler below.
            QVERIFY(!refused);
            QCOMPARE(response.body.size(), bytes);
        } catch (const platform::http::AnswerTooLarge& e) {
            QVERIFY2(refused, e.what());
            QCOMPARE(e.limit(), 256 * 1024);
        }
        // Zero brings back the default cap, as the next line confirms.
        platform::http::setMaxAnswerBytes(0);
        QCOMPARE(platform::http::maxAnswerBytes(), platform::http::kDefaultMaxAnswerBytes);
    }

    // The server is up and reachable, so the error can only come from the closed transport, and
    // the count of zero shows that nothing was sent.
    void refusesRequestsOnceClosed()
    {
        LoopbackHttpServer server;
        NetworkTransport transport;
        transport.close();
        HttpRequest r;
        r.url = server.baseUrl();
        QVERIFY_THROWS_EXCEPTION(NetworkError, testsupport::waitTask(transport.send(r)));
        QCOMPARE(server.requests().size(), 0);
    }
};

QUILLORA_TEST(TestNetworkTransport)
#include "test_network_transport.moc"
