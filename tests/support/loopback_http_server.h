#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (any free port) for client tests. It records
// every request and answers from a script: queued responses first, then the handler,
// then 404.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <deque>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct RecordedRequest {
    QByteArray method;
    QString path;          // decoded path
    QByteArray rawTarget;  // the request target as sent (path and query, still encoded)
    QByteArray rawQuery;   // the query as sent, without "?"
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QUrlQuery query() const { return QUrlQuery(QString::fromUtf8(rawQuery)); }
};

struct ScriptedResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;          // answer after this long (timeouts)
    bool dropConnection = false; // close the socket without answering
    // When 0 or more: the answer's head (with the whole body's Content-Length) and only
    // this many bytes of its body, then the connection is closed (a cut answer).
    int cutAfterBodyBytes = -1;
    // When set: a body of `streamedBytes` made piece by piece as the connection takes
    // it (`piece(offset, most)` gives up to `most` bytes from `offset`), so a test can
    // answer hundreds of megabytes without holding them. With `announceLength` the
    // head carries Content-Length; without, the body ends when the connection closes.
    std::function<QByteArray(qint64 offset, qint64 most)> piece;
    qint64 streamedBytes = 0;
    bool announceLength = true;

    static ScriptedResponse json(int status, const QByteArray& body);
    ScriptedResponse& withHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append(qMakePair(name, value));
        return *this;
    }
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:<port>

    void enqueue(ScriptedResponse r) { _queue.push_back(std::move(r)); }
    void setHandler(Handler h) { _handler = std::move(h); }

    const QList<RecordedRequest>& requests() const { return _requests; }
    RecordedRequest lastRequest() const { return _requests.isEmpty() ? RecordedRequest{} : _requests.last(); }
    void clear() { _requests.clear(); _queue.clear(); }
    // Waits (running the event loop) until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const testsupport::RecordedRequest& request);

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const ScriptedResponse& r);

    QTcpServer* _server;
    QMap<QTcpSocket*, QByteArray> _buffers;
    QList<RecordedRequest> _requests;
    std::deque<ScriptedResponse> _queue;
    Handler _handler;
};

} // namespace testsupport
