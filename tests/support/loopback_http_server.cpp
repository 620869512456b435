/*
 * Plays the server side of HTTP for a test, on the thread that runs its event loop. Bytes gather
 * in one buffer per socket until a request is whole; it is then recorded, announced by signal and
 * matched with a scripted response, which answer writes at once or after a delay. A connection's
 * buffer exists only while it is connected, and its absence tells the reading loop to stop. Queue,
 * handler and recorded requests are shared by all connections.
 */
#include "tests/support/loopback_http_server.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace testsupport {

ScriptedResponse ScriptedResponse::json(int status, const QByteArray& body)
{
    ScriptedResponse r;
    r.status = status;
    r.reason = status < 300 ? "OK" : "Error";
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
    , _server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, which port() reports afterwards.
    _server->listen(QHostAddress::LocalHost, 0);
    connect(_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = _server->nextPendingConnection()) {
            _buffers.insert(s, {});
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                _buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

quint16 LoopbackHttpServer::port() const
{
    return _server->serverPort();
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs)
{
    // Counts what has been recorded since the last clear(), not since this call; gives false when
    // the time runs out first.
    return QTest::qWaitFor([&] { return _requests.size() >= count; }, timeoutMs);
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    if (!_buffers.contains(socket))
        return; // already disconnected
    _buffers[socket] += socket->readAll();
    // One read may bring part of a request or several at once, so the loop goes on until the
    // buffer holds no complete one.
    for (;;) {
        // Answering (or a listener of requestReceived) may close the connection, whose
        // disconnect handler removes its buffer: look it up again on every round.
        const auto it = _buffers.find(socket);
        if (it == _buffers.end())
            return;
        QByteArray& buf = it.value();
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        RecordedRequest req;
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        req.method = start.value(0);
        req.rawTarget = start.value(1);
        const int q = req.rawTarget.indexOf('?');
        // The query is split off before decoding, so an encoded question mark stays in the path:
        // "/a%3Fb?x=1" gives path "/a?b" and raw query "x=1".
        const QByteArray rawPath = q < 0 ? req.rawTarget : req.rawTarget.left(q);
        req.rawQuery = q < 0 ? QByteArray() : req.rawTarget.mid(q + 1);
        req.path = QUrl::fromPercentEncoding(rawPath);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing Content-Length reads as 0, so the request ends with its blank line.
        const qsizetype length = req.header("content-length").toLongLong();
        const qsizetype total = headerEnd + 4 + length;
        // Nothing has been taken from the buffer yet, so the head is simply parsed again when more
        // bytes arrive. With the head ending at 60 and a length of 10, 74 bytes are needed.
        if (buf.size() < total)
            return;
        req.body = buf.mid(headerEnd + 4, length);
        // Taken out before the signal and the answer, since either may remove the buffer that buf
        // refers to; what remains is the start of the next request.
        buf.remove(0, total);

        _requests.append(req);
        emit requestReceived(req);

        ScriptedResponse r;
        if (!_queue.empty()) {
            r = std::move(_queue.front());
            _queue.pop_front();
        } else if (_handler) {
            r = _handler(req);
        } else {
            r = ScriptedResponse::json(404, R"({"message":"no scripted response"})");
            r.reason = "Not Found";
        }
        if (r.delayMs > 0) {
            // The client may disconnect during the delay and its socket be deleted; the guard then
            // turns null and the answer is dropped.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(r.delayMs, this, [this, guard, r] {
                if (guard)
                    answer(guard, r);
            });
        } else {
            answer(socket, r);
        }
    }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const ScriptedResponse& r)
{
    if (r.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : r.headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
    }
    if (r.piece) {
        if (r.announceLength)
            out += "Content-Length: " + QByteArray::number(r.streamedBytes) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        // Keeps about a megabyte queued: the next pieces are made as the last go out.
        auto sent = std::make_shared<qint64>(0);
        QPointer<QTcpSocket> guard(socket);
        auto pump = [guard, sent, piece = r.piece, total = r.streamedBytes] {
            if (!guard)
                return;
            // A body of 600 KiB goes out as pieces of 256, 256 and 88 KiB. Each bytesWritten
            // signal runs the pump again to top up the queue.
            while (*sent < total && guard->bytesToWrite() < 1024 * 1024) {
                const QByteArray bytes = piece(*sent, std::min<qint64>(256 * 1024, total - *sent));
                if (bytes.isEmpty())
                    break;
                *sent += bytes.size();
                guard->write(bytes);
            }
            // Closes only once the whole body has been produced and the socket's own queue is
            // empty.
            if (*sent >= total && guard->bytesToWrite() == 0)
                guard->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
        return;
    }
    // A Content-Length given in the script is kept as it is, so a test can announce a length that
    // differs from the body.
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    if (r.cutAfterBodyBytes >= 0) {
        socket->write(out + r.body.left(r.cutAfterBodyBytes));
        socket->disconnectFromHost(); // after what was written has gone out
        return;
    }
    out += r.body;
    socket->write(out);
    socket->flush();
}

} // namespace testsupport
