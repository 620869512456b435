#include "tests/support/loopback_http_server.h"
#include "tests/support/loopback_ws_server.h"
#include "tests/support/test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using testsupport::LoopbackHttpServer;
using testsupport::LoopbackWsServer;
using testsupport::ScriptedResponse;

class TestLoopbackServers : public QObject {
    Q_OBJECT
private slots:
    void httpRoundTrip()
    {
        LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(201, R"([{"id":1}])").withHeader("Content-Range", "0-0/1"));
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(server.baseUrl().toString() + "/rest/v1/sales?branch_id=eq.a%2Cb&select=*"));
        req.setRawHeader("apikey", "public-key");
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(req, QByteArray(R"({"x":1})"));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));

        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->rawHeader("Content-Range"), QByteArray("0-0/1"));
        QCOMPARE(reply->readAll(), QByteArray(R"([{"id":1}])"));

        QCOMPARE(server.requests().size(), 1);
        const auto r = server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/rest/v1/sales"));
        QCOMPARE(r.rawQuery, QByteArray("branch_id=eq.a%2Cb&select=*"));
        QCOMPARE(r.header("APIKEY"), QByteArray("public-key"));
        QCOMPARE(r.body, QByteArray(R"({"x":1})"));
        reply->deleteLater();
    }

    void handlerAnswersAfterTheQueue()
    {
        LoopbackHttpServer server;
        server.setHandler([](const testsupport::RecordedRequest& r) {
            return ScriptedResponse::json(200, "\"" + r.method + "\"");
        });
        QNetworkAccessManager nam;
        for (const QByteArray verb : {"GET", "DELETE"}) {
            QNetworkReply* reply = nam.sendCustomRequest(QNetworkRequest(server.baseUrl()), verb);
            QSignalSpy done(reply, &QNetworkReply::finished);
            QVERIFY(done.wait(5000));
            QCOMPARE(reply->readAll(), "\"" + verb + "\"");
            reply->deleteLater();
        }
        QCOMPARE(server.requests().size(), 2);
    }

    void websocketRoundTrip()
    {
        LoopbackWsServer server;
        server.setHandler([](const QString& m) { return QStringList{QStringLiteral("echo:") + m}; });
        QWebSocket client;
        QSignalSpy got(&client, &QWebSocket::textMessageReceived);
        QSignalSpy connected(&client, &QWebSocket::connected);
        client.open(QUrl(server.baseUrl().toString() + "/realtime/v1/websocket?vsn=1.0.0"));
        QVERIFY(connected.wait(5000));
        QVERIFY(server.waitForClients(1));
        QCOMPARE(server.lastRequestPath(), QStringLiteral("/realtime/v1/websocket?vsn=1.0.0"));
        client.sendTextMessage(QStringLiteral("hello"));
        QVERIFY(got.wait(5000));
        QCOMPARE(got.first().first().toString(), QStringLiteral("echo:hello"));
        server.sendToAll(QStringLiteral("push"));
        QVERIFY(got.wait(5000));
        QCOMPARE(got.last().first().toString(), QStringLiteral("push"));
        QCOMPARE(server.received(), QStringList{QStringLiteral("hello")});
    }
};

QUILLORA_TEST(TestLoopbackServers)
#include "test_loopback_servers.moc"
