/*
 * Carries one HTTP/1.1 request over a socket of its own and turns the incoming bytes into a
 * response. The constructor encodes the request, start() opens the connection, and onReady()
 * writes the request once connected. Arriving bytes collect in _in, from which parse() takes whole
 * lines or body bytes according to _phase; startBody() picks the framing once the header section
 * ends. Success, timeout, cancellation and socket errors all end in failWith(), which emits
 * finished() once. Handlers check _finished first, as events can still arrive around the end.
 */
#include "platform/http/write_exchange.h"

#include <QTcpSocket>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace platform::http {

namespace {

// A status line or header section longer than this is no answer we read.
constexpr qsizetype kMaxHeadBytes = 256 * 1024;

// Matches, ignoring case, the fields encodeRequest() leaves out of the caller's headers: it writes
// Host, Content-Length and Connection itself, and a second, differing value would contradict the
// bytes sent.
bool isFramingField(const QByteArray& name)
{
    static const char* const names[] = { "host", "content-length", "connection", "transfer-encoding",
        "keep-alive", "te", "upgrade", "expect" };
    for (const char* n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int defaultPort(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

// An answer to HEAD may announce a Content-Length although no body comes, so this is decided from
// method and status, not from the header fields.
bool noBodyFollows(const QByteArray& method, int status)
{
    return method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200);
}

} // namespace

// _request is built from _method and _url, so those two must stay declared before it in the class:
// members are initialised in declaration order.
WriteExchange::WriteExchange(QByteArray method, QUrl url, const Headers& headers, QByteArray body, QObject* parent)
    : QObject(parent)
    , _method(method.toUpper())
    , _url(std::move(url))
    , _request(encodeRequest(_method, _url, headers, body))
{
    _limit.setSingleShot(true);
    connect(&_limit, &QTimer::timeout, this, [this] {
        failWith(std::make_exception_ptr(
            NetworkError(QStringLiteral("Operation timed out"), NetworkError::Stage::TimedOut, _method)));
    });
}

WriteExchange::~WriteExchange()
{
    // The socket is a child object, deleted by the QObject base after this class's own members are
    // gone. Disconnecting before abort() keeps its signals from reaching the handlers by then.
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

QByteArray WriteExchange::encodeRequest(
    const QByteArray& method, const QUrl& url, const Headers& headers, const QByteArray& body)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty() || target.startsWith('?'))
        target.prepend('/');
    // QUrl returns an IPv6 host without brackets, so "::1" is written as "[::1]" to keep its
    // colons apart from the port's. A port equal to the scheme's default is left out.
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != defaultPort(url))
        host += ':' + QByteArray::number(url.port());

    QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers.joinedFields()) {
        if (isFramingField(name))
            continue;
        // A field value never carries a line break into the request.
        QByteArray clean = value;
        clean.replace('\r', ' ').replace('\n', ' ');
        out += name + ": " + clean + "\r\n";
    }
    // A write with an empty body still announces "Content-Length: 0", so the server does not wait
    // for one. A GET that follows a redirect has no body and gets no such field.
    if (!body.isEmpty() || isWriteMethod(method))
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

void WriteExchange::start(int timeLimitMs)
{
    const bool tls = _url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // The limit covers the whole exchange, from connecting to the last byte of the answer. Zero or
    // less means no limit.
    if (timeLimitMs > 0)
        _limit.start(timeLimitMs);
#if QT_CONFIG(ssl)
    if (tls) {
        auto* socket = new QSslSocket(this);
        socket->setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->setPeerVerifyName(_url.host());
        connect(socket, &QSslSocket::encrypted, this, &WriteExchange::onReady);
        _socket = socket;
    }
#endif
    if (!_socket) {
        if (tls) {
            // Reported from a later turn of the event loop, because finished() must not be emitted
            // from within start().
            QTimer::singleShot(0, this, [this] {
                failWith(std::make_exception_ptr(NetworkError(QStringLiteral("TLS is not available"))));
            });
            return;
        }
        _socket = new QTcpSocket(this);
        connect(_socket, &QTcpSocket::connected, this, &WriteExchange::onReady);
    }
    connect(_socket, &QTcpSocket::readyRead, this, &WriteExchange::onReadyRead);
    connect(_socket, &QTcpSocket::disconnected, this, &WriteExchange::onClosed);
    connect(_socket, &QTcpSocket::errorOccurred, this, &WriteExchange::onSocketError);
    const quint16 port = quint16(_url.port(defaultPort(_url)));
#if QT_CONFIG(ssl)
    if (tls) {
        // The cast holds because _socket was created as a QSslSocket above whenever tls is true in
        // this build.
        static_cast<QSslSocket*>(_socket)->connectToHostEncrypted(_url.host(), port);
        return;
    }
#endif
    _socket->connectToHost(_url.host(), port);
}

void WriteExchange::cancel(const QString& wording)
{
    failWith(std::make_exception_ptr(
        NetworkError(wording, _sent ? NetworkError::Stage::AnswerCut : NetworkError::Stage::NotSent, _method)));
}

void WriteExchange::onReady()
{
    if (_finished)
        return;
    // Set before the write: from here on the server may have received the request, so cancel() and
    // the socket handlers report AnswerCut instead of NotSent.
    _sent = true;
    _socket->write(_request);
}

void WriteExchange::onReadyRead()
{
    if (_finished)
        return;
    _in += _socket->readAll();
    if (!parse())
        failCut(QStringLiteral("The server's answer could not be read"));
}

void WriteExchange::onClosed()
{
    if (_finished)
        return;
    // Bytes may still be buffered when the connection ends, and they can complete the answer, so
    // they are parsed before the close is judged.
    _in += _socket->readAll();
    if (!parse()) {
        failCut(QStringLiteral("The server's answer could not be read"));
        return;
    }
    if (_finished)
        return;
    // With neither a length nor chunks, the close itself marks the end of the body. A body of
    // announced length 100 with 60 bytes read falls through to the cut failure instead.
    if (_phase == Phase::Body && _framing == Framing::UntilClose) {
        succeed();
        return;
    }
    if (_sent)
        failCut(QStringLiteral("The connection closed before the whole answer arrived"));
    else
        failWith(std::make_exception_ptr(NetworkError(QStringLiteral("Connection closed"))));
}

void WriteExchange::onSocketError()
{
    if (_finished)
        return;
    // The server closing its side can be the regular end of an answer, so onClosed() decides. It
    // always finishes the exchange, which makes a later disconnected signal harmless.
    if (_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    const QString wording = _socket->errorString();
    if (_sent)
        failCut(wording);
    else
        failWith(std::make_exception_ptr(NetworkError(wording.isEmpty() ? QStringLiteral("Network error") : wording,
            NetworkError::Stage::NotSent, _method)));
}

void WriteExchange::startBody()
{
    const QByteArray encoding = _response.headers.value("transfer-encoding").toLower();
    // The order matters: a bodiless answer comes first whatever its fields say, and chunked wins
    // over a Content-Length sent beside it.
    if (noBodyFollows(_method, _response.status)) {
        _framing = Framing::None;
    } else if (encoding.contains("chunked")) {
        _framing = Framing::Chunked;
    } else if (_response.headers.contains("content-length")) {
        _framing = Framing::Length;
        _remaining = _response.contentLength;
    } else {
        _framing = Framing::UntilClose;
    }
    _phase = _framing == Framing::Chunked ? Phase::ChunkSize : Phase::Body;
    // Finishes at once when no body bytes are due; parse() would otherwise wait for more input
    // until the close or the time limit.
    if (_framing == Framing::None || (_framing == Framing::Length && _remaining == 0))
        succeed();
}

// False when an error answer is now as long as it is kept: the rest is not read.
bool WriteExchange::takeBody(QByteArrayView bytes)
{
    if (_response.status < 400) {
        // _tooLarge tells parse() that this false means failure. The false for a long error answer
        // below means success with a shortened body.
        if (_response.body.size() + bytes.size() > maxAnswerBytes()) {
            _tooLarge = true;
            return false;
        }
        _response.body.append(bytes);
        return true;
    }
    const qsizetype room = kMaxErrorBodyBytes + 1 - _response.body.size();
    _response.body.append(bytes.first(std::min(room, bytes.size())));
    return _response.body.size() <= kMaxErrorBodyBytes;
}

bool WriteExchange::parse()
{
    while (!_finished) {
        if (_phase == Phase::Status || _phase == Phase::Fields || _phase == Phase::ChunkSize
            || _phase == Phase::ChunkEnd || _phase == Phase::Trailers) {
            const qsizetype end = _in.indexOf("\r\n");
            // An unfinished line stays in _in until more arrives; false once the buffer outgrows
            // the limit, so a line without an end cannot grow without bound.
            if (end < 0)
                return _in.size() <= kMaxHeadBytes;
            const QByteArray line = _in.left(end);
            _in.remove(0, end + 2);
            _headBytes += end + 2;
            if (_headBytes > kMaxHeadBytes)
                return false;
            switch (_phase) {
            case Phase::Status: {
                // "HTTP/1.1 201 Created"
                if (!line.startsWith("HTTP/1."))
                    return false;
                // For "HTTP/1.1 201 Created", sp is 8 and sp2 is 12, so the three characters from
                // 9 give 201. The reason phrase may be missing; sp2 is then -1 and the rest of the
                // line is the status.
                const qsizetype sp = line.indexOf(' ');
                const qsizetype sp2 = line.indexOf(' ', sp + 1);
                bool ok = false;
                const int status = line.mid(sp + 1, sp2 < 0 ? -1 : sp2 - sp - 1).toInt(&ok);
                if (sp < 0 || !ok || status < 100 || status > 999)
                    return false;
                // Starts afresh, so fields of an interim answer do not mix with those of the final
                // one.
                _response = HttpResponse();
                _response.status = status;
                _response.reasonPhrase = sp2 < 0 ? QByteArray() : line.mid(sp2 + 1).trimmed();
                _phase = Phase::Fields;
                break;
            }
            case Phase::Fields:
                if (line.isEmpty()) {
                    // An interim answer (100 Continue) is followed by the real one.
                    if (_response.status < 200) {
                        _phase = Phase::Status;
                        break;
                    }
                    bool ok = true;
                    if (_response.headers.contains("content-length")) {
                        const qint64 length = _response.headers.value("content-length").trimmed().toLongLong(&ok);
                        if (!ok || length < 0)
                            return false;
                        _response.contentLength = length;
                    }
                    startBody();
                } else {
                    const qsizetype colon = line.indexOf(':');
                    if (colon <= 0)
                        return false;
                    _response.headers.add(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
                }
                break;
            case Phase::ChunkSize: {
                const qsizetype semicolon = line.indexOf(';');
                bool ok = false;
                // The size is hexadecimal and anything after a semicolon is ignored: "1a;x=y"
                // announces 26 bytes. Size 0 ends the body and leads to the trailers.
                const qint64 size = (semicolon < 0 ? line : line.left(semicolon)).trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return false;
                _remaining = size;
                _phase = size == 0 ? Phase::Trailers : Phase::ChunkData;
                break;
            }
            case Phase::ChunkEnd:
                if (!line.isEmpty())
                    return false;
                _phase = Phase::ChunkSize;
                break;
            case Phase::Trailers:
                // Trailer fields are dropped; the empty line after them completes the answer.
                if (line.isEmpty())
                    succeed();
                break;
            default:
                break;
            }
            continue;
        }
        // Body bytes (a fixed length, a chunk, or to the end of the connection).
        if (_in.isEmpty())
            return true;
        // Takes no more than belongs to the body or chunk. With 26 bytes due and 10 buffered, 10
        // are taken and 16 remain; if 18 arrive next, 16 are taken and the last two are the line
        // end that ChunkEnd expects.
        const qsizetype take = _framing == Framing::UntilClose ? _in.size()
                                                               : qsizetype(std::min<qint64>(_remaining, _in.size()));
        // The view points into _in, so its bytes must be copied by takeBody() before they are
        // removed.
        const bool more = takeBody(QByteArrayView(_in).first(take));
        _in.remove(0, take);
        if (_framing != Framing::UntilClose)
            _remaining -= take;
        if (!more) {
            if (_tooLarge)
                failWith(std::make_exception_ptr(AnswerTooLarge(maxAnswerBytes(), _method)));
            else
                succeed();
            return true;
        }
        if (_framing == Framing::Length && _remaining == 0)
            succeed();
        else if (_phase == Phase::ChunkData && _remaining == 0)
            _phase = Phase::ChunkEnd;
    }
    return true;
}

void WriteExchange::succeed()
{
    failWith(nullptr);
}

// Ends the exchange: with the answer read so far when `failure` is null.
void WriteExchange::failWith(std::exception_ptr failure)
{
    // The first outcome wins; later ones are ignored.
    if (_finished)
        return;
    _failure = std::move(failure);
    _phase = Phase::Done;
    _finished = true;
    _limit.stop();
    if (_socket) {
        // Disconnected first, so that abort() does not call back into onClosed().
        _socket->disconnect(this);
        _socket->abort();
    }
    // Emitted last, when the outcome is in place for the receiver. parse() still reads members
    // after this returns, so a receiver must not delete the exchange directly; sendWrite() uses
    // deleteLater().
    emit finished();
}

void WriteExchange::failCut(const QString& wording)
{
    failWith(std::make_exception_ptr(NetworkError(wording, NetworkError::Stage::AnswerCut, _method)));
}

} // namespace platform::http
