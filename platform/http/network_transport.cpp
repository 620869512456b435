#include "platform/http/network_transport.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <qcorosignal.h>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

namespace platform::http {

namespace {

constexpr int kMaxRedirects = 10;

QNetworkRequest toNetworkRequest(const HttpRequest& request)
{
    QNetworkRequest nr(request.url);
    // Fields of one name are joined, as HTTP allows.
    QList<QByteArray> names;
    for (const auto& f : request.headers.fields()) {
        bool seen = false;
        for (const auto& n : names)
            seen = seen || n.compare(f.first, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(f.first);
    }
    for (const auto& name : names) {
        QByteArray joined;
        for (const auto& f : request.headers.fields()) {
            if (f.first.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (!joined.isEmpty())
                joined += ", ";
            joined += f.second;
        }
        nr.setRawHeader(name, joined);
    }
#if QT_CONFIG(ssl)
    QSslConfiguration tls = nr.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    nr.setSslConfiguration(tls);
#endif
    // Every redirect is judged in send(): only one to the same origin is followed, so
    // the credentials in the headers never reach another host.
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    nr.setMaximumRedirectsAllowed(kMaxRedirects);
    return nr;
}

QHttpMultiPart* toMultipart(const QList<MultipartPart>& parts)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& p : parts) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=\"" + p.name + "\"";
        if (!p.fileName.isEmpty()) {
            QByteArray file = p.fileName.toUtf8();
            file.replace('"', "%22").replace('\r', "").replace('\n', "");
            disposition += "; filename=\"" + file + "\"";
        }
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        if (!p.contentType.isEmpty())
            part.setHeader(QNetworkRequest::ContentTypeHeader, p.contentType);
        part.setBody(p.data);
        multi->append(part);
    }
    return multi;
}

constexpr const char* kTimedOutProperty = "quilloraTimedOut";
constexpr const char* kRefusedProperty = "quilloraRefused";

int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The most a body reserves ahead of its bytes from the length the server announces; a
// longer body still arrives whole, it only grows as it comes.
constexpr qsizetype kMaxBodyReserve = 64 * 1024 * 1024;

// Moves what has arrived into `body`. An error answer is kept to kMaxErrorBodyBytes
// and one byte more; once it is longer the reply is ended, nothing more is read.
void takeBody(QNetworkReply* reply, QByteArray& body)
{
    if (statusOf(reply) < 400) {
        // Room for the announced length at the first bytes, so a large answer is not
        // copied again each time the body outgrows its buffer.
        if (body.isEmpty()) {
            bool ok = false;
            const qlonglong announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok && announced > 0)
                body.reserve(static_cast<qsizetype>(std::min<qlonglong>(announced, kMaxBodyReserve)));
        }
        body += reply->readAll();
        return;
    }
    const qsizetype room = kMaxErrorBodyBytes + 1 - body.size();
    if (room > 0)
        body += reply->read(room);
    if (body.size() > kMaxErrorBodyBytes && reply->isRunning())
        reply->abort();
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
        reply->setProperty(kRefusedProperty,
            QStringLiteral("The server redirected the request to another address (%1); "
                           "the redirect was not followed")
                .arg(target.toDisplayString(
                    QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)));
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

    const QNetworkRequest nr = toNetworkRequest(request);
    const QByteArray method = request.method.toUpper();
    QNetworkReply* reply = nullptr;
    if (request.multipart) {
        QHttpMultiPart* multi = toMultipart(*request.multipart);
        reply = _manager->sendCustomRequest(nr, method, multi);
        multi->setParent(reply);
    } else if (method == "HEAD") {
        reply = _manager->head(nr);
    } else if (method == "GET" && request.body.isEmpty()) {
        reply = _manager->get(nr);
    } else {
        reply = _manager->sendCustomRequest(nr, method, request.body);
    }
    _inFlight.insert(reply);
    judgeRedirects(reply, request.url);
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] { takeBody(reply, *body); });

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
        throw NetworkError(QStringLiteral("Operation timed out"));
    if (const QVariant refused = reply->property(kRefusedProperty); refused.isValid())
        throw RequestRefused(refused.toString());
    if (!status.isValid()) {
        const QString wording = reply->errorString();
        throw NetworkError(wording.isEmpty() ? QStringLiteral("Network error") : wording);
    }

    HttpResponse response;
    response.status = status.toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.add(pair.first, pair.second);
    bool ok = false;
    const qint64 length = response.headers.value("content-length").toLongLong(&ok);
    response.contentLength = ok ? length : -1;
    takeBody(reply, *body);
    response.body = std::move(*body);
    co_return response;
}

void NetworkTransport::close()
{
    _closed = true;
    const QSet<QNetworkReply*> inFlight = std::exchange(_inFlight, {});
    for (QNetworkReply* reply : inFlight)
        reply->abort();
}

} // namespace platform::http
