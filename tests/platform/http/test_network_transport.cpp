#include "platform/http/network_transport.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/wait_task.h"
#include "tests/support/test_registry.h"

#include <QTcpServer>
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
        r.url = QUrl::fromEncoded(server.baseUrl().toEncoded() + "/rest/v1/sales?id=eq.a%2Cb");
        r.headers.set("X-Thing", "one");
        r.headers.set("Content-Type", "application/json");
        r.body = R"({"x":1})";
        const HttpResponse response = testsupport::waitTask(transport.send(r));

        QCOMPARE(response.status, 201);
        QCOMPARE(response.reasonPhrase, QByteArray("OK"));
        QCOMPARE(response.headers.value("content-range"), QByteArray("0-0/1"));
        QCOMPARE(response.contentLength, 8);
        QCOMPARE(response.body, QByteArray(R"({"id":7})"));
        const auto seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("PATCH"));
        QCOMPARE(seen.rawTarget, QByteArray("/rest/v1/sales?id=eq.a%2Cb"));
        QCOMPARE(seen.header("x-thing"), QByteArray("one"));
        QCOMPARE(seen.body, QByteArray(R"({"x":1})"));
    }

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
        r.multipart = QList<platform::http::MultipartPart>{
            {"note", {}, {}, "hello"},
            {"file", QStringLiteral("photo.jpg"), "image/jpeg", QByteArray("\xff\xd8\xff", 3)},
        };
        testsupport::waitTask(transport.send(r));
        const auto seen = server.lastRequest();
        QVERIFY(seen.header("content-type").startsWith("multipart/form-data; boundary="));
        QVERIFY(seen.body.contains("Content-Disposition: form-data; name=\"note\"\r\n\r\nhello"));
        QVERIFY(seen.body.contains("form-data; name=\"file\"; filename=\"photo.jpg\""));
        QVERIFY(seen.body.contains("Content-Type: image/jpeg"));
        QVERIFY(seen.body.contains(QByteArray("\xff\xd8\xff", 3)));
    }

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
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            r.url.setPort(probe.serverPort());
            probe.close();
        } else if (kind == "timeout") {
            auto slow = ScriptedResponse::json(200, "{}");
            slow.delayMs = 3000;
            server.enqueue(slow);
            r.timeoutMs = 200;
        } else {
            server.setHandler([](const testsupport::RecordedRequest&) {
                ScriptedResponse drop;
                drop.dropConnection = true;
                return drop;
            });
        }
        NetworkTransport transport;
        try {
            testsupport::waitTask(transport.send(r));
            QFAIL("expected a network error");
        } catch (const NetworkError& e) {
            QVERIFY2(e.message().contains(wording, Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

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
