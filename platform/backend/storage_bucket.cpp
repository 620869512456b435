/*
 * Turns bucket operations into HTTP requests under /storage/v1/ and their answers into JSON or
 * links. The public methods are plain functions: they encode paths and build the request during
 * the call, then hand it by value to a coroutine. A refused segment therefore throws straight from
 * the call, and the caller's strings and the bucket object need not outlive the task. The client
 * is held as a raw pointer and must outlive it. Requests all pass through storageCall(), which
 * turns error statuses and unreadable bodies into StorageError.
 */
#include "platform/backend/storage_bucket.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/json_body.h"
#include "platform/core/utf8.h"

#include <QUrl>

namespace platform::backend {

namespace {

// One path segment, encoded; "." and ".." would move the request to another address
// and are refused.
QByteArray encodeSegment(const QString& segment)
{
    // Percent-encoding leaves dots unchanged, so these two segments have to be refused explicitly.
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        throw StorageError(QStringLiteral("The storage path \"%1\" is not allowed").arg(segment));
    return QUrl::toPercentEncoding(segment);
}

QByteArray encodeSegments(const QString& path)
{
    QList<QByteArray> segments;
    // Empty parts are dropped and the slashes between segments stay unencoded: "/a//b c/" becomes
    // "a/b%20c".
    for (const QString& s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(encodeSegment(s));
    return segments.join('/');
}

QCoro::Task<Json> storageCall(BackendClient* client, http::HttpRequest request)
{
    const http::HttpResponse response = co_await client->send(std::move(request));
    if (response.status >= 400)
        throw StorageError::fromResponse(response.status, response.reasonPhrase, response.body);
    // An empty optional means the body did not parse; the error keeps the HTTP status, which is
    // below 400 here.
    std::optional<Json> parsed = parseJsonBody(response.body);
    if (!parsed)
        throw StorageError(QStringLiteral("The storage answer is not valid JSON"), response.status);
    co_return std::move(*parsed);
}

} // namespace

StorageBucket::StorageBucket(BackendClient* client, QString bucket)
    : _client(client)
    , _bucket(std::move(bucket))
{
}

QByteArray StorageBucket::objectPath(const QString& path) const
{
    // The bucket is encoded as a single segment, so a slash in its name becomes %2F and cannot add
    // a path level.
    return encodeSegment(_bucket) + '/' + encodeSegments(path);
}

QCoro::Task<Json> StorageBucket::upload(
    const QString& path, const QByteArray& data, UploadOptions options) const
{
    http::HttpRequest r;
    r.method = "POST";
    r.url = _client->endpoint("/storage/v1/object/" + objectPath(path));
    r.timeoutMs = _client->config().uploadTimeoutMs;
    r.headers.set("Content-Type", options.contentType);
    r.headers.set("Cache-Control", "max-age=" + options.cacheControl.toUtf8());
    r.headers.set("x-upsert", options.upsert ? "true" : "false");
    r.body = data;
    return storageCall(_client, std::move(r));
}

QCoro::Task<Json> StorageBucket::upload(
    const QString& path, const QByteArray& data, const QByteArray& contentType) const
{
    UploadOptions options;
    options.contentType = contentType;
    return upload(path, data, options);
}

namespace {

QCoro::Task<QString> signedLink(BackendClient* client, http::HttpRequest request)
{
    // Failed requests still throw from here; only a successful answer without a string "signedURL"
    // gives an empty link.
    const Json answer = co_await storageCall(client, std::move(request));
    if (!answer.is_object())
        co_return QString();
    const auto it = answer.find("signedURL");
    if (it == answer.end() || !it->is_string())
        co_return QString();
    QString link = fromUtf8(it->get_ref<const std::string&>());
    if (link.startsWith(QLatin1String("http://")) || link.startsWith(QLatin1String("https://")))
        co_return link;
    // A relative link lacks the service prefix: "object/sign/b/a.txt" first gains a slash, then
    // becomes "/storage/v1/object/sign/b/a.txt" on the client's endpoint.
    if (!link.startsWith(QLatin1Char('/')))
        link.prepend(QLatin1Char('/'));
    co_return client->endpoint("/storage/v1" + link.toUtf8()).toString(QUrl::FullyEncoded);
}

} // namespace

QCoro::Task<QString> StorageBucket::createSignedUrl(const QString& path, int expiresInSeconds) const
{
    return signedLink(_client,
        _client->jsonRequest("POST", "/storage/v1/object/sign/" + objectPath(path),
            Json { { "expiresIn", expiresInSeconds } }));
}

QString StorageBucket::getPublicUrl(const QString& path) const
{
    // Built locally, so a link comes back whether or not the object exists.
    return _client->endpoint("/storage/v1/object/public/" + objectPath(path)).toString(QUrl::FullyEncoded);
}

QCoro::Task<Json> StorageBucket::list(const QString& prefix, ListOptions options) const
{
    // The prefix travels in the JSON body and so stays plain UTF-8; percent-encoding it would
    // change the text being matched.
    Json body = { { "prefix", toUtf8(prefix) }, { "limit", options.limit }, { "offset", options.offset },
        { "sortBy",
            { { "column", toUtf8(options.sortColumn) }, { "order", options.ascending ? "asc" : "desc" } } } };
    if (!options.search.isEmpty())
        body["search"] = toUtf8(options.search);
    return storageCall(
        _client, _client->jsonRequest("POST", "/storage/v1/object/list/" + encodeSegment(_bucket), body));
}

QCoro::Task<Json> StorageBucket::remove(const QStringList& paths) const
{
    Json prefixes = Json::array();
    // Full object paths within the bucket, sent unencoded in one request for the whole list.
    for (const auto& p : paths)
        prefixes.push_back(toUtf8(p));
    return storageCall(_client,
        _client->jsonRequest(
            "DELETE", "/storage/v1/object/" + encodeSegment(_bucket), Json { { "prefixes", prefixes } }));
}

} // namespace platform::backend
