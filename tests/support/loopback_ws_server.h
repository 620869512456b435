#pragma once

// A websocket server on 127.0.0.1 (any free port) for realtime tests: records every
// text frame it receives, can answer through a handler and push frames to clients.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QWebSocket;
class QWebSocketServer;

namespace testsupport {

class LoopbackWsServer : public QObject {
    Q_OBJECT
public:
    // Called for every received text frame; whatever it returns (when not empty) is
    // sent back to that client.
    using Handler = std::function<QStringList(const QString& message)>;

    explicit LoopbackWsServer(QObject* parent = nullptr);
    ~LoopbackWsServer() override;

    quint16 port() const;
    QUrl baseUrl() const; // ws://127.0.0.1:<port>
    QString lastRequestPath() const { return _lastPath; } // path and query of the last upgrade

    void setHandler(Handler h) { _handler = std::move(h); }
    void sendToAll(const QString& message);
    void dropAll(); // closes every client connection (reconnect tests)

    const QStringList& received() const { return _received; }
    int clientCount() const { return static_cast<int>(_clients.size()); }
    bool waitForMessages(int count, int timeoutMs = 5000);
    bool waitForClients(int count, int timeoutMs = 5000);

private:
    QWebSocketServer* _server;
    QList<QWebSocket*> _clients;
    QStringList _received;
    QString _lastPath;
    Handler _handler;
};

} // namespace testsupport
