/*
 * Plays the server side of a websocket for a test. Each accepted client joins a list that serves
 * pushes, drops and counting, and leaves it on disconnecting. Incoming texts from all clients go
 * into one shared record, and the waiting methods run the event loop until the record or the
 * client list is long enough.
 */
#include "tests/support/loopback_ws_server.h"

#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace testsupport {

LoopbackWsServer::LoopbackWsServer(QObject* parent)
    : QObject(parent)
    , _server(new QWebSocketServer(QStringLiteral("loopback"), QWebSocketServer::NonSecureMode, this))
{
    _server->listen(QHostAddress::LocalHost, 0);
    connect(_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* ws = _server->nextPendingConnection()) {
            _clients.append(ws);
            _lastPath = ws->requestUrl().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& m) {
                // Recorded before the handler runs, so the handler already finds the message in
                // received().
                _received.append(m);
                if (_handler)
                    for (const QString& reply : _handler(m))
                        ws->sendTextMessage(reply);
            });
            connect(ws, &QWebSocket::disconnected, this, [this, ws] {
                _clients.removeAll(ws);
                ws->deleteLater();
            });
        }
    });
}

LoopbackWsServer::~LoopbackWsServer() = default;

quint16 LoopbackWsServer::port() const
{
    return _server->serverPort();
}

QUrl LoopbackWsServer::baseUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()));
}

void LoopbackWsServer::sendToAll(const QString& message)
{
    for (QWebSocket* ws : std::as_const(_clients))
        ws->sendTextMessage(message);
}

void LoopbackWsServer::dropAll()
{
    for (QWebSocket* ws : std::as_const(_clients))
        ws->abort();
}

bool LoopbackWsServer::waitForMessages(int count, int timeoutMs)
{
    // The record is never emptied here, so count is the total since the server was made.
    return QTest::qWaitFor([&] { return _received.size() >= count; }, timeoutMs);
}

bool LoopbackWsServer::waitForClients(int count, int timeoutMs)
{
    // Counts clients connected at the moment; one that has left no longer counts.
    return QTest::qWaitFor([&] { return _clients.size() >= count; }, timeoutMs);
}

} // namespace testsupport
