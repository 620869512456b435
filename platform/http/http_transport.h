#pragma once

// The program's HTTP seam. Every request of the application goes through one object
// of this interface: the network transport below it, the switching client (demo
// answers, the preview write lock) around it, and test doubles in place of both.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcorotask.h>

namespace platform::http {

// Header fields in the order they were set; names compare case-insensitively.
class Headers {
public:
    Headers() = default;
    Headers(std::initializer_list<QPair<QByteArray, QByteArray>> fields);

    QByteArray value(const QByteArray& name, const QByteArray& fallback = {}) const;
    bool contains(const QByteArray& name) const;
    // Replaces every field of that name with one field.
    void set(const QByteArray& name, const QByteArray& value);
    // Adds a field, keeping any of the same name.
    void add(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);

    const QList<QPair<QByteArray, QByteArray>>& fields() const { return _fields; }
    // One field per name, in the order first set: the values of a name joined by ", "
    // as HTTP allows.
    QList<QPair<QByteArray, QByteArray>> joinedFields() const;
    bool isEmpty() const { return _fields.isEmpty(); }

private:
    QList<QPair<QByteArray, QByteArray>> _fields;
};

struct MultipartPart {
    QByteArray name; // form field name
    QString fileName; // empty for a plain field
    QByteArray contentType; // empty for a plain field
    QByteArray data;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    Headers headers;
    QByteArray body; // used when multipart is empty
    std::optional<QList<MultipartPart>> multipart; // a multipart/form-data body
    int timeoutMs = 30000; // 0: no timeout
};

struct HttpResponse {
    int status = 0;
    QByteArray reasonPhrase;
    Headers headers;
    qint64 contentLength = -1; // -1 when the server gave none
    QByteArray body;
};

// A failure of the transport itself, carrying its wording as what().
class TransportFailure : public std::exception {
public:
    explicit TransportFailure(QString message)
        : _message(std::move(message))
        , _utf8(_message.toUtf8())
    {
    }
    const char* what() const noexcept override { return _utf8.constData(); }
    const QString& message() const { return _message; }

private:
    QString _message;
    QByteArray _utf8;
};

// True for a method that may change something on the server: anything but GET, HEAD
// and OPTIONS (in any case).
bool isWriteMethod(const QByteArray& method);

// A connection-level failure: no whole answer arrived. what() keeps the platform's own
// wording ("Connection refused", "Host ... not found", "Operation timed out"). stage()
// says how far the exchange got, so the error wording can tell "no connection" from
// "no answer in time" and from an answer cut off after the request went out.
class NetworkError : public TransportFailure {
public:
    enum class Stage {
        NotSent, // no connection: the request did not reach the server
        TimedOut, // no whole answer within the time limit
        AnswerCut, // the connection closed or failed after the request went out
    };
    explicit NetworkError(QString message, Stage stage = Stage::NotSent, QByteArray method = {})
        : TransportFailure(std::move(message))
        , _stage(stage)
        , _method(std::move(method))
    {
    }
    Stage stage() const { return _stage; }
    // The method of the request that failed (empty when not known).
    const QByteArray& method() const { return _method; }
    // A write that may have reached the server: whether it took effect is not known.
    bool outcomeUnknown() const { return _stage != Stage::NotSent && isWriteMethod(_method); }

private:
    Stage _stage;
    QByteArray _method;
};

// A request the transport would not send or follow: a path with dot segments, or a
// redirect to another origin (scheme, host or port). what() says which; it is not a
// "no internet" failure.
class RequestRefused : public TransportFailure {
public:
    using TransportFailure::TransportFailure;
};

// A success answer is read up to this many bytes unless the settings raise it
// (setMaxAnswerBytes): well above the largest page the backend answers with.
inline constexpr qint64 kDefaultMaxAnswerBytes = 64LL * 1024 * 1024;
// The most bytes a success answer may hold before the transport stops reading it and
// throws AnswerTooLarge. Process-wide; a value of 0 or less restores the default.
qint64 maxAnswerBytes();
void setMaxAnswerBytes(qint64 bytes);

// A success answer longer than maxAnswerBytes(): the rest was not read. The request
// reached the server; for a write it is an answer that could not be read.
class AnswerTooLarge : public TransportFailure {
public:
    explicit AnswerTooLarge(qint64 limit, QByteArray method = {})
        : TransportFailure(QStringLiteral("The server's answer is larger than %1 MiB and was not read")
                               .arg(limit / (1024 * 1024)))
        , _limit(limit)
        , _method(std::move(method))
    {
    }
    qint64 limit() const { return _limit; }
    const QByteArray& method() const { return _method; }

private:
    qint64 _limit;
    QByteArray _method;
};

// An error answer (status 400 or above) is read up to this many bytes and one more;
// the rest is not read, so a reader can tell a longer body from one that fits.
inline constexpr qsizetype kMaxErrorBodyBytes = 64 * 1024;

// True when the URL's path, once percent-decoded, holds a "." or ".." segment
// between slashes or backslashes ("/a/../b", "/a/%2e%2e/b", "/a/..%2fb").
bool hasDotSegments(const QUrl& url);
// Throws RequestRefused when the URL's path has dot segments.
void refuseDotSegments(const QUrl& url);
// Throws RequestRefused when the URL must not be sent: a scheme other than
// http(s)/ws(s), or a path with dot segments.
void checkRequestUrl(const QUrl& url);
// True when the two addresses share scheme, host (in any case) and port (the
// scheme's default port when none is written).
bool sameOrigin(const QUrl& a, const QUrl& b);
// True for "localhost" and an address of 127.0.0.0/8 or ::1.
bool isLoopbackHost(const QString& host);
// The backend address from the settings as the client uses it: scheme, host, port
// and a path without dot segments, empty segments or a trailing slash; no user
// info, query or fragment. The scheme is https, or http for a loopback host only
// (a backend on this computer, for development). An empty URL when the text is no
// such address.
QUrl normalizedBaseUrl(const QString& text);

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Sends the request and gives its response; an HTTP error status is a response,
    // not a failure. Throws NetworkError when no response arrives. A write (see
    // isWriteMethod) is sent at most once: never again on a dropped connection.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Cancels what is in flight and refuses further requests.
    virtual void close() = 0;
};

} // namespace platform::http
