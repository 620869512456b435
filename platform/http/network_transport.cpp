#include "platform/http/network_transport.h"

#include "platform/http/write_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <qcorosignal.h>
#include <qcorotimer.h>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

namespace platform::http {

namespace {

constexpr int kMaxRedirects = 10;
// See toNetworkRequest: above a page of rows; the buffer stays until the reply goes, beside
// the body taken from it, so it is kept small.
constexpr qint64 kWholeBufferBytes = 2 * 1024 * 1024;

QNetworkRequest toNetworkRequest(const HttpRequest& request)
{
    QNetworkRequest nr(request.url);
    // Fields of one name are joined, as HTTP allows.
    for (const auto& [name, value] : request.headers.joinedFields())
        nr.setRawHeader(name, value);
#if QT_CONFIG(ssl)
    QSslConfiguration tls = nr.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    nr.setSslConfiguration(tls);
#endif
    // Every redirect is judged in send(): only one to the same origin is followed, so
    // the credentials in the headers never reach another host.
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    nr.setMaximumRedirectsAllowed(kMaxRedirects);
    // A whole answer of announced length up to this size is read by Qt's network thread
    // into one buffer of that length, instead of chunk after chunk each handed over on
    // its own (Qt does so by itself up to 128 KiB; a page of 1,000 rows is larger).
    nr.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, kWholeBufferBytes);
    return nr;
}

// A multipart/form-data body for the parts, and its Content-Type value.
QPair<QByteArray, QByteArray> encodeMultipart(const QList<MultipartPart>& parts)
{
    const QByteArray boundary = "quillora-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    for (const auto& p : parts) {
        QByteArray disposition = "form-data; name=\"" + p.name + "\"";
        if (!p.fileName.isEmpty()) {
            QByteArray file = p.fileName.toUtf8();
            file.replace('"', "%22").replace('\r', "").replace('\n', "");
            disposition += "; filename=\"" + file + "\"";
        }
        body += "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
        if (!p.contentType.isEmpty())
            body += "Content-Type: " + p.contentType + "\r\n";
        body += "\r\n" + p.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return qMakePair(body, "multipart/form-data; boundary=" + boundary);
}

constexpr const char* kTimedOutProperty = "quilloraTimedOut";
constexpr const char* kRefusedProperty = "quilloraRefused";
constexpr const char* kTooLargeProperty = "quilloraTooLarge";

int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// An answer without an announced length grows by doubling up to this size, then takes
// room for the rest at once.
constexpr qint64 kPlainGrowthBytes = 1024 * 1024;
// Room left behind an announced body, so a reader that reads past the end in blocks
// (the JSON reader) can read the body where it lies instead of copying it first.
constexpr qint64 kRoomBehindBody = 64;

// Ends the reply as an answer past maxAnswerBytes(): nothing more is read.
void refuseTooLarge(QNetworkReply* reply, QByteArray& body)
{
    reply->setProperty(kTooLargeProperty, maxAnswerBytes());
    body.clear();
    body.squeeze();
    if (reply->isRunning())
        reply->abort();
}

// The most bytes of an answer moved in one turn of the event loop: a body that piled
// up while the thread was busy is taken in slices, with the interface served between.
constexpr qint64 kReadSliceBytes = 1024 * 1024;

// Moves what has arrived into `body`, at most kReadSliceBytes of a success answer at a
// time (moreToTake() tells whether bytes are left). A success answer is kept to
// maxAnswerBytes(); an error answer to kMaxErrorBodyBytes and one byte more. Past
// either the reply is ended, nothing more is read.
void takeBody(QNetworkReply* reply, QByteArray& body)
{
    if (reply->property(kTooLargeProperty).isValid())
        return;
    if (statusOf(reply) < 400) {
        const qint64 cap = maxAnswerBytes();
        bool ok = false;
        const qlonglong announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if ((ok && announced > cap) || body.size() + reply->bytesAvailable() > cap) {
            refuseTooLarge(reply, body);
            return;
        }
        // Room for the announced length, or once an unannounced body passes a megabyte
        // room up to the cap, so a large answer is never copied again as it grows (a
        // copy of tens of megabytes at each doubling stalls the interface). The pages
        // of the room are only taken as the bytes arrive.
        const qint64 needed = body.size() + reply->bytesAvailable();
        if (needed > body.capacity()) {
            const qint64 room = ok && announced > 0 ? announced + kRoomBehindBody
                : needed > kPlainGrowthBytes        ? cap
                                                    : needed * 2;
            body.reserve(static_cast<qsizetype>(std::min(room, cap)));
        }
        // Read straight into the body: one copy of each byte.
        const qint64 slice = std::min(reply->bytesAvailable(), kReadSliceBytes);
        const qsizetype at = body.size();
        body.resize(at + static_cast<qsizetype>(slice));
        const qint64 got = reply->read(body.data() + at, slice);
        body.resize(at + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        return;
    }
    const qsizetype room = kMaxErrorBodyBytes + 1 - body.size();
    if (room > 0)
        body += reply->read(room);
    if (body.size() > kMaxErrorBodyBytes && reply->isRunning())
        reply->abort();
}

// True while bytes of a success answer wait to be taken (an error answer is taken whole,
// to its cap, at once).
bool moreToTake(const QNetworkReply* reply)
{
    return statusOf(reply) < 400 && !reply->property(kTooLargeProperty).isValid() && reply->bytesAvailable() > 0;
}

// Takes what has arrived, a slice now and the next ones in later turns of the event
// loop.
void drainBody(QNetworkReply* reply, const std::shared_ptr<QByteArray>& body)
{
    takeBody(reply, *body);
    if (moreToTake(reply))
        QMetaObject::invokeMethod(
            reply, [reply, body] { drainBody(reply, body); }, Qt::QueuedConnection);
}

QString redirectRefusal(const QUrl& target)
{
    return QStringLiteral("The server redirected the request to another address (%1); "
                          "the redirect was not followed")
        .arg(target.toDisplayString(
            QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Follows a redirect only within the origin of the request; any other ends the
// reply with the reason kept for send().
void judgeRedirects(QNetworkReply* reply, const QUrl& origin)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl& target) {
        if (sameOrigin(origin, target) && !hasDotSegments(target)) {
            emit reply->redirectAllowed();
            return;
        }
        reply->setProperty(kRefusedProperty, redirectRefusal(target));
        reply->abort();
    });
}

} // namespace

NetworkTransport::NetworkTransport()
    : _manager(new QNetworkAccessManager)
{
}

NetworkTransport::~NetworkTransport()
{
    close();
    delete _manager;
}

QCoro::Task<HttpResponse> NetworkTransport::send(HttpRequest request)
{
    if (_closed)
        throw NetworkError(QStringLiteral("Connection closed"));
    checkRequestUrl(request.url);
    if (request.multipart) {
        const auto [body, contentType] = encodeMultipart(*request.multipart);
        request.body = body;
        request.headers.set("Content-Type", contentType);
        request.multipart.reset();
    }
    // Qt's HTTP channel sends a request again when the connection closes before the
    // answer is complete; a write must reach the server at most once.
    if (isWriteMethod(request.method))
        co_return co_await sendWrite(std::move(request));

    const QNetworkRequest nr = toNetworkRequest(request);
    const QByteArray method = request.method.toUpper();
    QNetworkReply* reply = nullptr;
    if (method == "HEAD") {
        reply = _manager->head(nr);
    } else if (method == "GET" && request.body.isEmpty()) {
        reply = _manager->get(nr);
    } else {
        reply = _manager->sendCustomRequest(nr, method, request.body);
    }
    _inFlight.insert(reply);
    // Qt's network thread hands the interface thread no more than this at a time:
    // without a bound, a fast answer piles up while the thread is busy and arrives in one
    // batch of deliveries, each taken before the interface is served again.
    reply->setReadBufferSize(2 * kReadSliceBytes);
    judgeRedirects(reply, request.url);
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] { drainBody(reply, body); });

    if (request.timeoutMs > 0) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply] {
            reply->setProperty(kTimedOutProperty, true);
            reply->abort();
        });
        timer->start(request.timeoutMs);
    }

    QPointer<QNetworkReply> guard(reply);
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    if (!guard)
        throw NetworkError(QStringLiteral("Operation canceled"));
    _inFlight.remove(reply);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->property(kTimedOutProperty).toBool())
        throw NetworkError(QStringLiteral("Operation timed out"), NetworkError::Stage::TimedOut, method);
    if (const QVariant refused = reply->property(kRefusedProperty); refused.isValid())
        throw RequestRefused(refused.toString());
    if (const QVariant tooLarge = reply->property(kTooLargeProperty); tooLarge.isValid())
        throw AnswerTooLarge(tooLarge.toLongLong(), method);
    if (!status.isValid()) {
        const QString wording = reply->errorString();
        throw NetworkError(
            wording.isEmpty() ? QStringLiteral("Network error") : wording, NetworkError::Stage::NotSent, method);
    }

    HttpResponse response;
    response.status = status.toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.add(pair.first, pair.second);
    bool ok = false;
    const qint64 length = response.headers.value("content-length").toLongLong(&ok);
    response.contentLength = ok ? length : -1;
    // The rest of the body, a slice per turn of the event loop.
    takeBody(reply, *body);
    while (moreToTake(reply)) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        takeBody(reply, *body);
    }
    if (const QVariant tooLarge = reply->property(kTooLargeProperty); tooLarge.isValid())
        throw AnswerTooLarge(tooLarge.toLongLong(), method);
    response.body = std::move(*body);
    co_return response;
}

QCoro::Task<HttpResponse> NetworkTransport::sendWrite(HttpRequest request)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray method = request.method.toUpper();
    QUrl url = request.url;
    for (int hop = 0;; ++hop) {
        int left = 0;
        if (request.timeoutMs > 0) {
            left = int(request.timeoutMs - elapsed.elapsed());
            if (left <= 0)
                throw NetworkError(QStringLiteral("Operation timed out"), NetworkError::Stage::TimedOut, method);
        }
        auto* exchange = new WriteExchange(method, url, request.headers, request.body);
        const std::unique_ptr<WriteExchange, void (*)(WriteExchange*)> owner(
            exchange, [](WriteExchange* e) { e->deleteLater(); });
        _writes.insert(exchange);
        exchange->start(left);
        if (!exchange->isFinished())
            co_await qCoro(exchange, &WriteExchange::finished);
        _writes.remove(exchange);
        if (exchange->failure())
            std::rethrow_exception(exchange->failure());

        HttpResponse response = exchange->response();
        const QByteArray location = response.headers.value("location");
        if (!isRedirect(response.status) || location.isEmpty())
            co_return response;
        // The same rule as for reads: only a redirect within the origin is followed.
        const QUrl target = url.resolved(QUrl::fromEncoded(location));
        if (!sameOrigin(request.url, target) || hasDotSegments(target))
            throw RequestRefused(redirectRefusal(target));
        if (hop + 1 >= kMaxRedirects)
            throw NetworkError(QStringLiteral("Too many redirects"), NetworkError::Stage::NotSent, method);
        // 303, and 301/302 after a POST, continue as a GET without the body.
        if (response.status == 303 || ((response.status == 301 || response.status == 302) && method == "POST")) {
            method = "GET";
            request.body.clear();
            request.headers.remove("Content-Type");
        }
        url = target;
    }
}

void NetworkTransport::close()
{
    _closed = true;
    const QSet<QNetworkReply*> inFlight = std::exchange(_inFlight, {});
    for (QNetworkReply* reply : inFlight)
        reply->abort();
    const QSet<WriteExchange*> writes = std::exchange(_writes, {});
    for (WriteExchange* exchange : writes)
        exchange->cancel(QStringLiteral("Operation canceled"));
}

} // namespace platform::http
