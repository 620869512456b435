#pragma once

// The network transport's path for writes: one HTTP/1.1 request on a connection of its
// own ("Connection: close"), sent once. Qt's HTTP channel sends a request again when
// its connection closes before the answer is complete, whatever the method, so a POST
// whose answer was cut off could be stored two or three times; a write goes this way
// instead and a cut answer ends as NetworkError(AnswerCut). TLS verifies the peer as
// the rest of the transport does. The answer is read by Content-Length, chunked, or to
// the end of the connection; an error answer (400 and above) only up to
// kMaxErrorBodyBytes and one byte more.

#include "platform/http/http_transport.h"

#include <QObject>
#include <QTimer>
#include <exception>

class QTcpSocket;

namespace platform::http {

class WriteExchange : public QObject {
    Q_OBJECT
public:
    // One hop: the method, address, header fields and body as they are sent.
    WriteExchange(QByteArray method, QUrl url, const Headers& headers, QByteArray body, QObject* parent = nullptr);
    ~WriteExchange() override;

    // Connects and sends; finished() follows, never from within start().
    void start(int timeLimitMs);
    // Ends the exchange now with a failure of this wording (the transport closing).
    void cancel(const QString& wording);
    bool isFinished() const { return _finished; }
    // After finished(): the answer, or the failure to throw.
    const HttpResponse& response() const { return _response; }
    std::exception_ptr failure() const { return _failure; }

    // The request head and body as written to the connection (tests read it through
    // the loopback server; this is its one source).
    static QByteArray encodeRequest(
        const QByteArray& method, const QUrl& url, const Headers& headers, const QByteArray& body);

signals:
    void finished();

private:
    enum class Phase { Status, Fields, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    enum class Framing { None, Length, Chunked, UntilClose };

    void onReady();
    void onReadyRead();
    void onClosed();
    void onSocketError();
    // Reads what has arrived; false when the answer cannot be read.
    bool parse();
    bool takeBody(QByteArrayView bytes);
    void startBody();
    void succeed();
    void failWith(std::exception_ptr failure);
    void failCut(const QString& wording);

    QByteArray _method;
    QUrl _url;
    QByteArray _request;
    QTcpSocket* _socket = nullptr;
    QTimer _limit;
    bool _sent = false; // the request went out (or began to)
    bool _tooLarge = false; // a success answer passed maxAnswerBytes()
    bool _finished = false;
    Phase _phase = Phase::Status;
    Framing _framing = Framing::None;
    qint64 _remaining = 0; // bytes of the body or of the current chunk
    qsizetype _headBytes = 0;
    QByteArray _in;
    HttpResponse _response;
    std::exception_ptr _failure;
};

} // namespace platform::http
