#include "platform/backend/auth_client.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/json_body.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <qcorosignal.h>

namespace platform::backend {

namespace {

AuthError authErrorFrom(const http::HttpResponse& response)
{
    const Json body = errorBodyJson(response.body);
    QString message;
    for (const char* key : {"msg", "message", "error_description", "error"}) {
        message = jsonFieldText(body, key);
        if (!message.isEmpty())
            break;
    }
    if (message.isEmpty() && body.is_string())
        message = fromUtf8(body.get_ref<const std::string&>()).trimmed();
    else if (message.isEmpty() && !body.is_object())
        message = QString::fromUtf8(response.body).trimmed();
    if (message.isEmpty())
        message = response.reasonPhrase.isEmpty() ? QStringLiteral("Auth request failed with status %1").arg(response.status)
                                                  : QString::fromUtf8(response.reasonPhrase);
    QString code = jsonFieldText(body, "error_code");
    if (code.isEmpty() && body.is_object() && body.contains("error") && body["error"].is_string())
        code = jsonFieldText(body, "error");
    return AuthError(message, response.status, code);
}

QString randomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The parameters of an auth callback address, from its query and then its fragment.
class CallbackParams {
public:
    explicit CallbackParams(const QUrl& url) : _query(url), _fragment(url.fragment(QUrl::FullyEncoded)) { }
    QString value(const QString& name) const
    {
        const QString q = _query.queryItemValue(name, QUrl::FullyDecoded);
        return q.isEmpty() ? _fragment.queryItemValue(name, QUrl::FullyDecoded) : q;
    }

private:
    QUrlQuery _query;
    QUrlQuery _fragment;
};

qint64 nowSeconds()
{
    return platform::clock().nowUtc().toSecsSinceEpoch();
}

} // namespace

QString Session::userId() const
{
    return jsonFieldText(user, "id");
}

QString Session::email() const
{
    return jsonFieldText(user, "email");
}

Session Session::fromJson(const Json& answer)
{
    Session s;
    s.accessToken = jsonFieldText(answer, "access_token");
    if (s.accessToken.isEmpty())
        return {};
    s.refreshToken = jsonFieldText(answer, "refresh_token");
    const QString type = jsonFieldText(answer, "token_type");
    if (!type.isEmpty())
        s.tokenType = type;
    if (answer.contains("expires_at") && answer["expires_at"].is_number())
        s.expiresAt = answer["expires_at"].get<qint64>();
    else if (answer.contains("expires_in") && answer["expires_in"].is_number())
        s.expiresAt = nowSeconds() + answer["expires_in"].get<qint64>();
    else if (!jsonFieldText(answer, "expires_at").isEmpty())
        s.expiresAt = jsonFieldText(answer, "expires_at").toLongLong();
    else if (!jsonFieldText(answer, "expires_in").isEmpty())
        s.expiresAt = nowSeconds() + jsonFieldText(answer, "expires_in").toLongLong();
    if (answer.contains("user"))
        s.user = answer["user"];
    return s;
}

Json Session::toJson() const
{
    return Json{{"access_token", toUtf8(accessToken)},
                {"refresh_token", toUtf8(refreshToken)},
                {"token_type", toUtf8(tokenType)},
                {"expires_at", expiresAt},
                {"user", user}};
}

AuthClient::AuthClient(BackendClient* client, std::unique_ptr<SessionStore> store, QObject* parent)
    : QObject(parent)
    , _client(client)
    , _store(std::move(store))
    , _openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    qRegisterMetaType<platform::backend::AuthEvent>();
    qRegisterMetaType<platform::backend::Session>();
    _refreshTimer.setSingleShot(true);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] { autoRefresh(); });
}

AuthClient::~AuthClient() = default;

QMetaObject::Connection AuthClient::subscribe(QObject* context, std::function<void(AuthEvent, const Session&)> handler)
{
    handler(AuthEvent::InitialSession, _session);
    return connect(this, &AuthClient::authStateChanged, context, handler);
}

namespace {

QCoro::Task<Json> authCall(BackendClient* client, http::HttpRequest request)
{
    const http::HttpResponse response = co_await client->send(std::move(request));
    if (response.status >= 400)
        throw authErrorFrom(response);
    std::optional<Json> parsed = parseJsonBody(response.body);
    if (!parsed)
        throw AuthError(QStringLiteral("The auth service gave an unreadable answer"), response.status);
    co_return std::move(*parsed);
}

} // namespace

QCoro::Task<Json> AuthClient::call(const QByteArray& method, const QByteArray& path, const QByteArray& query,
                                   const Json& body, const QString& bearer)
{
    http::HttpRequest r = _client->jsonRequest(method, "/auth/v1/" + path, body, 0, query);
    r.headers.set("Authorization", "Bearer " + (bearer.isEmpty() ? _client->config().publicKey : bearer).toUtf8());
    return authCall(_client, std::move(r));
}

QCoro::Task<Session> AuthClient::takeSession(Json answer, AuthEvent event)
{
    Session s = Session::fromJson(answer);
    if (!s.isValid())
        throw AuthError(QStringLiteral("The auth service gave no session"));
    co_await setSession(s, event);
    co_return s;
}

QCoro::Task<> AuthClient::setSession(Session session, AuthEvent event)
{
    _session = std::move(session);
    scheduleRefresh();
    QPointer<AuthClient> self(this);
    if (_store)
        co_await _store->save(QByteArray::fromStdString(_session.toJson().dump()));
    if (!self)
        co_return;
    emit authStateChanged(event, _session);
}

QCoro::Task<> AuthClient::dropSession()
{
    _session = Session();
    _refreshTimer.stop();
    QPointer<AuthClient> self(this);
    if (_store)
        co_await _store->clear();
    if (!self)
        co_return;
    emit authStateChanged(AuthEvent::SignedOut, _session);
}

void AuthClient::scheduleRefresh()
{
    _refreshTimer.stop();
    if (!_session.isValid() || _session.refreshToken.isEmpty())
        return;
    const qint64 dueInSeconds = _session.expiresAt - 60 - nowSeconds();
    const qint64 ms = std::clamp<qint64>(dueInSeconds * 1000, 0, std::numeric_limits<int>::max());
    _refreshTimer.start(static_cast<int>(ms));
}

QCoro::Task<> AuthClient::autoRefresh()
{
    try {
        co_await ensureFreshSession();
    } catch (...) {
    }
}

QCoro::Task<> AuthClient::restoreSession()
{
    QPointer<AuthClient> self(this);
    try {
        std::optional<QByteArray> saved;
        if (_store)
            saved = co_await _store->load();
        if (!self)
            co_return;
        if (saved) {
            const std::optional<Json> parsed = parseJsonBody(*saved);
            Session s = parsed ? Session::fromJson(*parsed) : Session();
            if (s.isValid()) {
                _session = std::move(s);
                scheduleRefresh();
                co_await ensureFreshSession();
                if (!self)
                    co_return;
            }
        }
    } catch (...) {
    }
    emit authStateChanged(AuthEvent::InitialSession, _session);
}

QCoro::Task<Session> AuthClient::signInWithPassword(const QString& email, const QString& password)
{
    const Json body = {{"email", toUtf8(email)}, {"password", toUtf8(password)}};
    const Json answer = co_await call("POST", "token", "grant_type=password", body, {});
    co_return co_await takeSession(answer, AuthEvent::SignedIn);
}

namespace {

QByteArray redirectQuery(const QString& redirectTo)
{
    return redirectTo.isEmpty() ? QByteArray() : "redirect_to=" + QUrl::toPercentEncoding(redirectTo);
}

} // namespace

QCoro::Task<Json> AuthClient::signUp(const QString& email, const QString& password, Json data, const QString& redirectTo)
{
    const Json body = {{"email", toUtf8(email)}, {"password", toUtf8(password)}, {"data", data}};
    const Json answer = co_await call("POST", "signup", redirectQuery(redirectTo), body, {});
    Session s = Session::fromJson(answer);
    if (s.isValid())
        co_await setSession(s, AuthEvent::SignedIn);
    co_return answer;
}

QCoro::Task<> AuthClient::resetPasswordForEmail(const QString& email, const QString& redirectTo)
{
    const Json body = {{"email", toUtf8(email)}};
    co_await call("POST", "recover", redirectQuery(redirectTo), body, {});
}

QCoro::Task<Json> AuthClient::updateUser(Json attributes)
{
    if (!hasSession())
        throw AuthError(QStringLiteral("Auth session missing!"));
    co_await ensureFreshSession();
    const Json user = co_await call("PUT", "user", {}, std::move(attributes), _session.accessToken);
    if (_session.isValid() && user.is_object()) {
        Session s = _session;
        s.user = user;
        co_await setSession(s, AuthEvent::UserUpdated);
    }
    co_return user;
}

QCoro::Task<Json> AuthClient::updatePassword(const QString& password)
{
    return updateUser(Json{{"password", toUtf8(password)}});
}

QCoro::Task<> AuthClient::signOut()
{
    if (hasSession()) {
        try {
            co_await call("POST", "logout", {}, nullptr, _session.accessToken);
        } catch (...) {
            // The session ends here whatever the service said.
        }
    }
    co_await dropSession();
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    QPointer<AuthClient> self(this);
    if (_refreshing) {
        co_await qCoro(this, &AuthClient::refreshFinished);
        if (!self || !_session.isValid())
            throw AuthError(QStringLiteral("Auth session missing!"));
        // A copy: co_return of an lvalue moves from it in QCoro 0.8.
        const Session current = _session;
        co_return current;
    }
    if (_session.refreshToken.isEmpty())
        throw AuthError(QStringLiteral("Auth session missing!"));
    _refreshing = true;
    std::exception_ptr failure;
    bool refused = false;
    Session s;
    try {
        const Json body = {{"refresh_token", toUtf8(_session.refreshToken)}};
        const Json answer = co_await call("POST", "token", "grant_type=refresh_token", body, {});
        s = Session::fromJson(answer);
        if (!s.isValid())
            throw AuthError(QStringLiteral("The auth service gave no session"));
    } catch (const AuthError& e) {
        failure = std::current_exception();
        // A refresh token the service refuses can never work again.
        refused = e.status() >= 400 && e.status() < 500;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw AuthError(QStringLiteral("Auth client gone"));
    if (!failure) {
        if (s.refreshToken.isEmpty())
            s.refreshToken = _session.refreshToken;
        if (s.user.is_null())
            s.user = _session.user;
        co_await setSession(s, AuthEvent::TokenRefreshed);
    } else if (refused) {
        co_await dropSession();
    }
    if (!self)
        throw AuthError(QStringLiteral("Auth client gone"));
    _refreshing = false;
    emit refreshFinished();
    if (failure)
        std::rethrow_exception(failure);
    co_return s;
}

QCoro::Task<> AuthClient::ensureFreshSession()
{
    if (!hasSession())
        co_return;
    if (_session.expiresAt > nowSeconds() + 60)
        co_return;
    try {
        co_await refreshSession();
    } catch (...) {
        // The call goes on with the session as it is.
    }
}

QUrl AuthClient::signInWithOAuth(const QString& provider, const QString& redirectTo, const QString& scopes)
{
    _pkceVerifier = randomUrlSafe(48);
    _oauthState = randomUrlSafe(24);
    const QByteArray challenge = QCryptographicHash::hash(_pkceVerifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QUrl redirect(redirectTo);
    QUrlQuery redirectParams(redirect);
    redirectParams.addQueryItem(QStringLiteral("state"), _oauthState);
    redirect.setQuery(redirectParams);

    QByteArray query = "provider=" + QUrl::toPercentEncoding(provider)
        + "&redirect_to=" + QUrl::toPercentEncoding(redirect.toString(QUrl::FullyEncoded))
        + "&code_challenge=" + challenge + "&code_challenge_method=s256";
    if (!scopes.isEmpty())
        query += "&scopes=" + QUrl::toPercentEncoding(scopes);
    const QUrl url = _client->endpoint("/auth/v1/authorize", query);
    if (_openUrl)
        _openUrl(url);
    return url;
}

QCoro::Task<Session> AuthClient::handleCallbackUrl(const QUrl& url)
{
    const CallbackParams params(url);
    Json fields = Json::object();
    for (const char* name : {"error", "error_description", "code", "state", "access_token", "refresh_token",
                             "token_type", "expires_at", "expires_in", "type"})
        fields[name] = toUtf8(params.value(QString::fromLatin1(name)));
    return finishCallback(std::move(fields));
}

QCoro::Task<Session> AuthClient::finishCallback(Json fields)
{

    const QString error = jsonFieldText(fields, "error");
    if (!error.isEmpty()) {
        const QString description = jsonFieldText(fields, "error_description");
        throw AuthError(description.isEmpty() ? error : description, 0, error);
    }

    const QString code = jsonFieldText(fields, "code");
    if (!code.isEmpty()) {
        if (_pkceVerifier.isEmpty() || _oauthState.isEmpty() || jsonFieldText(fields, "state") != _oauthState)
            throw AuthError(QStringLiteral("This sign-in answer does not belong to a sign-in started here."));
        const QString verifier = std::exchange(_pkceVerifier, {});
        _oauthState.clear();
        const Json body = {{"auth_code", toUtf8(code)}, {"code_verifier", toUtf8(verifier)}};
        const Json answer = co_await call("POST", "token", "grant_type=pkce", body, {});
        co_return co_await takeSession(answer, AuthEvent::SignedIn);
    }

    const QString accessToken = jsonFieldText(fields, "access_token");
    if (accessToken.isEmpty())
        throw AuthError(QStringLiteral("The sign-in address holds no session."));
    // Tokens from a link are only taken once the service confirms them.
    Json answer = Json::object();
    answer["access_token"] = toUtf8(accessToken);
    answer["refresh_token"] = toUtf8(jsonFieldText(fields, "refresh_token"));
    answer["token_type"] = toUtf8(jsonFieldText(fields, "token_type"));
    if (!jsonFieldText(fields, "expires_at").isEmpty())
        answer["expires_at"] = jsonFieldText(fields, "expires_at").toLongLong();
    else
        answer["expires_in"] = jsonFieldText(fields, "expires_in").toLongLong();
    Session candidate = Session::fromJson(answer);
    candidate.user = co_await call("GET", "user", {}, nullptr, candidate.accessToken);
    const bool recovery = jsonFieldText(fields, "type") == QLatin1String("recovery");
    co_await setSession(candidate, recovery ? AuthEvent::PasswordRecovery : AuthEvent::SignedIn);
    co_return candidate;
}

} // namespace platform::backend
