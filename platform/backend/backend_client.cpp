/*
 * Builds the HTTP requests for tables, functions, storage and streams and sends them through one
 * shared transport. jsonRequest() makes a request with an address from endpoint(), send() adds the
 * key and bearer token, and the functionCall or rpcCall coroutine turns the answer into JSON or a
 * typed error. Query builders keep a bare pointer back to the client, so it must outlive them and
 * their running calls. The client also remembers the inserts whose outcome is unknown, which lets
 * a repeated insert take the ids it used before.
 */
#include "platform/backend/backend_client.h"

#include "platform/backend/json_body.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/http/network_transport.h"

#include <QCoreApplication>
#include <QUuid>

namespace platform::backend {

namespace {

// Lives to the end of the process (it is not torn down after the application object).
BackendClient*& installed()
{
    // Handed out by reference, so instance() and initialize() can fill or replace the one slot.
    static BackendClient* client = nullptr;
    return client;
}

QCoro::Task<Json> functionCall(BackendClient* client, http::HttpRequest request)
{
    const http::HttpResponse response = co_await client->send(std::move(request));
    // Only a 2xx status is a success here, while rpcCall fails from 400 up: a 302 that gets this
    // far is a FunctionError.
    if (response.status < 200 || response.status >= 300) {
        bool refused = false;
        Json details = errorBodyJson(response.body, &refused);
        // A body too long or too deep to read: its reason is the function's error.
        throw FunctionError(response.status, response.reasonPhrase,
            refused ? Json { { "error", std::move(details) } } : std::move(details));
    }
    // The body is not moved, because the text fallback at the end still reads it.
    ParsedBody answer = co_await parseJsonBodyOffThread(response.body);
    // These two faults are failures even under a 2xx status. Other text that does not parse is
    // taken as a plain answer below: a body of done gives the JSON string "done".
    if (answer.fault == JsonFault::TooDeep || answer.fault == JsonFault::NumberTooLarge)
        throw FunctionError(response.status, response.reasonPhrase,
            Json { { "error", toUtf8(unreadableAnswerWording(answer.fault)) } });
    // A text answer is the function's result as a JSON string.
    co_return answer.value ? std::move(*answer.value) : Json(toUtf8(QString::fromUtf8(response.body)));
}

QCoro::Task<Json> rpcCall(
    BackendClient* client, http::HttpRequest request, std::size_t maxRows = kAllJsonRows)
{
    http::HttpResponse response = co_await client->send(std::move(request));
    if (response.status >= 400)
        throw DatabaseError::fromResponse(response.status, response.reasonPhrase, response.body);
    ParsedBody answer = co_await parseJsonBodyOffThread(std::move(response.body), maxRows);
    // An empty body does not end here, since it parses to a JSON null. Plain text does, unlike in
    // functionCall.
    if (!answer.value)
        throw DatabaseError(
            QStringLiteral("PGRST102"), unreadableAnswerWording(answer.fault), {}, {}, response.status);
    co_return std::move(*answer.value);
}

} // namespace

// A null transport or session store is replaced by the default one. _config and _transport are
// declared before _auth, so both are ready when AuthClient receives this half-built client;
// _unsettled is not.
BackendClient::BackendClient(BackendConfig config, std::shared_ptr<http::HttpTransport> transport,
    std::unique_ptr<SessionStore> sessionStore, QObject* parent)
    : QObject(parent)
    , _config(std::move(config))
    , _transport(transport ? std::move(transport) : std::make_shared<http::NetworkTransport>())
    , _auth(new AuthClient(
          this, sessionStore ? std::move(sessionStore) : std::make_unique<KeychainSessionStore>(), this))
{
}

BackendClient::~BackendClient() = default;

BackendClient& BackendClient::instance()
{
    BackendClient*& client = installed();
    if (!client)
        client = new BackendClient(BackendConfig {}, nullptr);
    return *client;
}

BackendClient& BackendClient::initialize(BackendConfig config, std::shared_ptr<http::HttpTransport> transport,
    std::unique_ptr<SessionStore> sessionStore)
{
    BackendClient*& client = installed();
    // References and pointers to the former client dangle from here on, those in query builders
    // and running calls included, and its remembered inserts are lost. Replace the client only
    // while nothing uses it.
    delete client;
    client = new BackendClient(std::move(config), std::move(transport), std::move(sessionStore));
    return *client;
}

QUrl BackendClient::endpoint(const QByteArray& encodedPath, const QByteArray& encodedQuery) const
{
    QByteArray base
        = _config.baseUrl.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    QByteArray full = base + encodedPath;
    if (!encodedQuery.isEmpty())
        full += '?' + encodedQuery;
    return QUrl::fromEncoded(full, QUrl::StrictMode);
}

QCoro::Task<http::HttpResponse> BackendClient::send(http::HttpRequest request)
{
    request.headers.set("apikey", _config.publicKey.toUtf8());
    // An Authorization header set by the caller is kept. Otherwise the token is chosen at sending,
    // not when the request was built, so a session renewed in between is used.
    if (!request.headers.contains("Authorization")) {
        const QString token = _auth->hasSession() ? _auth->currentSession().accessToken : _config.publicKey;
        request.headers.set("Authorization", "Bearer " + token.toUtf8());
    }
    return _transport->send(std::move(request));
}

QueryBuilder BackendClient::from(const QString& table)
{
    return QueryBuilder(this, table);
}

http::HttpRequest BackendClient::jsonRequest(const QByteArray& method, const QByteArray& encodedPath,
    const Json& body, int timeoutMs, const QByteArray& encodedQuery) const
{
    http::HttpRequest r;
    r.method = method;
    r.url = endpoint(encodedPath, encodedQuery);
    // Zero and negative values both mean the configured limit.
    r.timeoutMs = timeoutMs > 0 ? timeoutMs : _config.requestTimeoutMs;
    r.headers.set("Accept", "application/json");
    // A JSON null means no body at all, so a caller that needs an empty object must pass one, as
    // rpc() and invoke() do.
    if (!body.is_null()) {
        r.headers.set("Content-Type", "application/json");
        r.body = QByteArray::fromStdString(body.dump());
    }
    return r;
}

QCoro::Task<Json> BackendClient::rpc(const QString& name, Json params, int timeoutMs)
{
    return rpcCall(this,
        jsonRequest("POST", "/rest/v1/rpc/" + QUrl::toPercentEncoding(name),
            params.is_null() ? Json::object() : params, timeoutMs));
}

QCoro::Task<Json> BackendClient::rpcRows(const QString& name, Json params, std::size_t maxRows, int timeoutMs)
{
    return rpcCall(this,
        jsonRequest("POST", "/rest/v1/rpc/" + QUrl::toPercentEncoding(name),
            params.is_null() ? Json::object() : params, timeoutMs,
            "limit=" + QByteArray::number(qulonglong(maxRows))),
        maxRows);
}

QCoro::Task<Json> BackendClient::invoke(const QString& name, Json body, int timeoutMs)
{
    // The function limit is put in here because jsonRequest() would fall back on the request
    // limit: with the default configuration a call without a limit gets 60000 ms, not 30000.
    return functionCall(this,
        jsonRequest("POST", "/functions/v1/" + QUrl::toPercentEncoding(name),
            body.is_null() ? Json::object() : body, timeoutMs > 0 ? timeoutMs : _config.functionTimeoutMs));
}

namespace {

// 86,400,000 ms. An entry of exactly this age is still used, as insertIds() drops only older ones.
constexpr qint64 kUnsettledKeptMs = 24LL * 3600 * 1000;
constexpr qsizetype kUnsettledKept = 200;

} // namespace

// Clears out stale entries, then looks for a remembered insert. New ids are not recorded here:
// they are remembered only if the caller reports the outcome as unknown through insertUnsettled().
QStringList BackendClient::insertIds(const QByteArray& fingerprint, int count)
{
    const qint64 now = platform::clock().nowUtc().toMSecsSinceEpoch();
    _unsettled.removeIf([now](const auto& it) { return now - it.value().sinceMs > kUnsettledKeptMs; });
    const auto found = _unsettled.constFind(fingerprint);
    // The caller hands the ids out by position, one for each row without an id, so a list of
    // another length cannot be used.
    if (found != _unsettled.cend() && found->ids.size() == count)
        return found->ids;
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return ids;
}

// An unknown fingerprint is no error: an insert that succeeds at the first sending was never
// remembered.
void BackendClient::insertSettled(const QByteArray& fingerprint)
{
    _unsettled.remove(fingerprint);
}

void BackendClient::insertUnsettled(const QByteArray& fingerprint, const QStringList& ids)
{
    const qint64 now = platform::clock().nowUtc().toMSecsSinceEpoch();
    // Only a new fingerprint needs room, as a known one replaces its own entry. With 200 entries
    // kept, the next new one pushes one out and the size stays 200.
    if (!_unsettled.contains(fingerprint) && _unsettled.size() >= kUnsettledKept) {
        // The oldest goes: it is the least likely to be retried.
        auto oldest = _unsettled.begin();
        for (auto it = _unsettled.begin(); it != _unsettled.end(); ++it)
            if (it->sinceMs < oldest->sinceMs)
                oldest = it;
        _unsettled.erase(oldest);
    }
    // The time is taken anew at each failure, so a retry that fails again keeps its ids for
    // another full day.
    _unsettled.insert(fingerprint, UnsettledInsert { ids, now });
}

StorageBucket BackendClient::storage(const QString& bucket)
{
    return StorageBucket(this, bucket);
}

RealtimeStream* BackendClient::stream(RealtimeQuery query, QObject* parent)
{
    return new RealtimeStream(this, std::move(query), parent);
}

} // namespace platform::backend
