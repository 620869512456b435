/*
 * Signs users in and out against the auth service and keeps the current session in memory, in a
 * store and fresh by a timer. Requests go out through call; a new session ends in setSession,
 * which replaces the old one, re-arms the timer, saves and then announces, with dropSession as its
 * counterpart. Browser and e-mail flows begin in beginFlow, which keeps a verifier, and finish in
 * handleCallbackUrl, which trades the returned code with it. Members can change, or the object can
 * be destroyed, while a coroutine is suspended, so a QPointer taken beforehand tells whether
 * members may still be touched.
 */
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
#include <QtNumeric>
#include <qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::backend {

namespace {

// Builds the exception for a failed answer, whose body may be a JSON object, a bare JSON string or
// plain text. For {"error": "invalid_grant", "error_description": "Bad code"} the message is "Bad
// code" and the code "invalid_grant".
AuthError authErrorFrom(const http::HttpResponse& response)
{
    // The first non-empty field wins, so the order matters: "error" comes last because it may hold
    // a short code rather than a sentence.
    const Json body = errorBodyJson(response.body);
    QString message;
    for (const char* key : { "msg", "message", "error_description", "error" }) {
        message = jsonFieldText(body, key);
        if (!message.isEmpty())
            break;
    }
    // A JSON string is the message itself. A body that is neither string nor object is shown as
    // raw text, while an object without a known field falls through to the reason phrase.
    if (message.isEmpty() && body.is_string())
        message = fromUtf8(body.get_ref<const std::string&>()).trimmed();
    else if (message.isEmpty() && !body.is_object())
        message = QString::fromUtf8(response.body).trimmed();
    if (message.isEmpty())
        message = response.reasonPhrase.isEmpty()
            ? QStringLiteral("Auth request failed with status %1").arg(response.status)
            : QString::fromUtf8(response.reasonPhrase);
    // "error" stands in for the code only when it is a string; a number or an object there leaves
    // the code empty.
    QString code = jsonFieldText(body, "error_code");
    if (code.isEmpty() && body.is_object() && body.contains("error") && body["error"].is_string())
        code = jsonFieldText(body, "error");
    return AuthError(message, response.status, code);
}

// Gives random text that can go into an address unescaped. bytes must be a multiple of 4, since
// the buffer starts uninitialized and is filled in whole 32-bit words. 48 bytes give 64
// characters, 24 give 32.
QString randomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The parameters of an auth callback address, from its query and then its fragment.
class CallbackParams {
public:
    // The fragment is handed over still encoded, so that it is split at & and = before decoding;
    // an escaped %26 inside a value then doesn't cut it in two.
    explicit CallbackParams(const QUrl& url)
        : _query(url)
        , _fragment(url.fragment(QUrl::FullyEncoded))
    {
    }
    QString value(const QString& name) const
    {
        // An empty value in the query counts as absent and lets the fragment answer.
        const QString q = _query.queryItemValue(name, QUrl::FullyDecoded);
        return q.isEmpty() ? _fragment.queryItemValue(name, QUrl::FullyDecoded) : q;
    }

private:
    QUrlQuery _query;
    QUrlQuery _fragment;
};

// Goes through the platform clock, so the expiry calculations here share one source of time.
qint64 nowSeconds()
{
    return platform::clock().nowUtc().toSecsSinceEpoch();
}

// The largest expiry, in seconds, whose milliseconds still fit 64 bits.
constexpr qint64 kMaxExpirySeconds = std::numeric_limits<qint64>::max() / 1000;

// A count of seconds read from an answer: an integer, a finite real (truncated) or
// numeric text, within +-kMaxExpirySeconds; nothing otherwise.
std::optional<qint64> answerSeconds(const Json& value)
{
    // Signed integers are compared exactly. Unsigned ones take the path through double below,
    // because a value above the signed range would wrap if read as qint64; as a double it stays
    // large and is refused.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const qint64 whole = value.get<qint64>();
        if (whole > kMaxExpirySeconds || whole < -kMaxExpirySeconds)
            return std::nullopt;
        return whole;
    }
    // Numeric text is needed for callback addresses, whose expiry arrives as a string such as
    // "3600".
    double real = 0;
    if (value.is_number())
        real = value.get<double>();
    else if (value.is_string()) {
        bool ok = false;
        real = fromUtf8(value.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else
        return std::nullopt;
    // The range is tested before the cast, because converting a double that doesn't fit qint64 is
    // undefined behaviour.
    if (!std::isfinite(real) || real > double(kMaxExpirySeconds) || real < -double(kMaxExpirySeconds))
        return std::nullopt;
    return static_cast<qint64>(real);
}

// The moment a session expires from the fields of an answer; 0 (refresh now) when it
// names none that can be held.
qint64 answerExpiry(const Json& answer)
{
    // A field set to null counts as missing, so a null expires_at still lets expires_in be used.
    const auto field = [&answer](const char* key) -> const Json* {
        const auto it = answer.find(key);
        return it == answer.end() || it->is_null() ? nullptr : &*it;
    };
    // The absolute expires_at takes precedence over the relative expires_in. One that is present
    // but unreadable gives 0 and expires_in isn't tried. With the clock at 1000, an expires_in of
    // 3600 gives 4600.
    qint64 at = 0;
    if (const Json* expiresAt = field("expires_at")) {
        at = answerSeconds(*expiresAt).value_or(0);
    } else if (const Json* expiresIn = field("expires_in")) {
        const std::optional<qint64> in = answerSeconds(*expiresIn);
        if (!in || qAddOverflow(nowSeconds(), *in, &at))
            at = 0;
    }
    // Catches negative moments and sums of now and expires_in beyond the limit. It also catches a
    // real one second too large: as a double the limit rounds up to 9223372036854776, so
    // answerSeconds can let that value through.
    return at < 0 || at > kMaxExpirySeconds ? 0 : at;
}

// Seconds until a session expiring at expiresAt is due for refresh (60 s before its
// end); 0 when it is due, also when the arithmetic would overflow.
qint64 secondsUntilRefresh(qint64 expiresAt)
{
    // With 100 s left the result is 40; with 50 s left the difference is -10 and the result 0.
    qint64 left = 0;
    if (qSubOverflow(expiresAt, nowSeconds(), &left) || qSubOverflow(left, qint64(60), &left))
        return 0;
    return std::max<qint64>(left, 0);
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

// Reads both service answers and what toJson saved. Without an access token the other fields are
// dropped too, so an invalid Session is a wholly default one.
Session Session::fromJson(const Json& answer)
{
    Session s;
    s.accessToken = jsonFieldText(answer, "access_token");
    if (s.accessToken.isEmpty())
        return {};
    s.refreshToken = jsonFieldText(answer, "refresh_token");
    // An empty type keeps the default "bearer"; token links may leave it out.
    const QString type = jsonFieldText(answer, "token_type");
    if (!type.isEmpty())
        s.tokenType = type;
    s.expiresAt = answerExpiry(answer);
    if (answer.contains("user"))
        s.user = answer["user"];
    return s;
}

Json Session::toJson() const
{
    // The keys must stay those fromJson reads, or saved sessions no longer restore. The expiry is
    // written as an absolute moment, so time spent with the program closed counts against it.
    return Json { { "access_token", toUtf8(accessToken) }, { "refresh_token", toUtf8(refreshToken) },
        { "token_type", toUtf8(tokenType) }, { "expires_at", expiresAt }, { "user", user } };
}

// The flow store is derived from the _store member, because the store parameter has already been
// moved from. This relies on _store being declared before _flowStore in the class. A null store
// leaves both the session and the flow in memory only.
AuthClient::AuthClient(BackendClient* client, std::unique_ptr<SessionStore> store, QObject* parent)
    : QObject(parent)
    , _client(client)
    , _store(std::move(store))
    , _flowStore(_store ? _store->companion(QStringLiteral("pkce")) : nullptr)
    , _openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    // Registered so that the signal's arguments can also travel through queued connections.
    qRegisterMetaType<platform::backend::AuthEvent>();
    qRegisterMetaType<platform::backend::Session>();
    // Single shot, because scheduleRefresh arms the timer anew for each session it is given.
    _refreshTimer.setSingleShot(true);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] { autoRefresh(); });
}

AuthClient::~AuthClient() = default;

QMetaObject::Connection AuthClient::subscribe(
    QObject* context, std::function<void(AuthEvent, const Session&)> handler)
{
    // The handler runs before the connection is made. A subscriber that registers before
    // restoreSession has ended therefore gets InitialSession twice: here with the session so far,
    // and again with the restored one.
    handler(AuthEvent::InitialSession, _session);
    return connect(this, &AuthClient::authStateChanged, context, handler);
}

namespace {

// A free function holding only the client and its own copy of the request, so a suspended call
// doesn't depend on the AuthClient still being alive.
QCoro::Task<Json> authCall(BackendClient* client, http::HttpRequest request)
{
    const http::HttpResponse response = co_await client->send(std::move(request));
    if (response.status >= 400)
        throw authErrorFrom(response);
    // A status below 400 is not enough: callers go on to read fields, so a body that doesn't parse
    // is an error too.
    std::optional<Json> parsed = parseJsonBody(response.body);
    if (!parsed)
        throw AuthError(QStringLiteral("The auth service gave an unreadable answer"), response.status);
    co_return std::move(*parsed);
}

} // namespace

// Not a coroutine itself: the request is built from the reference parameters before authCall
// starts, so they need not outlive this call.
QCoro::Task<Json> AuthClient::call(const QByteArray& method, const QByteArray& path, const QByteArray& query,
    const Json& body, const QString& bearer)
{
    http::HttpRequest r = _client->jsonRequest(method, "/auth/v1/" + path, body, 0, query);
    r.headers.set(
        "Authorization", "Bearer " + (bearer.isEmpty() ? _client->config().publicKey : bearer).toUtf8());
    return authCall(_client, std::move(r));
}

QCoro::Task<Session> AuthClient::takeSession(Json answer, AuthEvent event)
{
    // Checked before setSession, so an answer without an access token throws and leaves the
    // current session as it was.
    Session s = Session::fromJson(answer);
    if (!s.isValid())
        throw AuthError(QStringLiteral("The auth service gave no session"));
    co_await setSession(s, event);
    co_return s;
}

QCoro::Task<> AuthClient::setSession(Session session, AuthEvent event)
{
    // Memory and timer change before the first suspension, so code that runs during the save
    // already sees the new session.
    _session = std::move(session);
    scheduleRefresh();
    QPointer<AuthClient> self(this);
    if (_store)
        co_await _store->save(QByteArray::fromStdString(_session.toJson().dump()));
    // The save may outlast this object; members, and the signal, are out of reach then.
    if (!self)
        co_return;
    emit authStateChanged(event, _session);
}

QCoro::Task<> AuthClient::dropSession()
{
    // Cleared before the store is, so hasSession is already false, and no refresh can fire from
    // the timer, while the store is still working.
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
    // Stopping first keeps an old session's deadline from applying to the new one. Without a
    // refresh token there is nothing to trade, so no timer runs.
    _refreshTimer.stop();
    if (!_session.isValid() || _session.refreshToken.isEmpty())
        return;
    // A session ending in 3600 s is due in 3540 s, which arms the timer with 3540000 ms. One
    // already due gives 0 and fires as soon as the event loop runs.
    const qint64 dueInSeconds = secondsUntilRefresh(_session.expiresAt);
    qint64 ms = 0;
    if (qMulOverflow(dueInSeconds, qint64(1000), &ms))
        ms = 0;
    // The timer takes an int, so the wait is cut to what an int can hold.
    _refreshTimer.start(static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

// The timer's slot discards the task, so nobody could receive an exception; it ends here.
QCoro::Task<> AuthClient::autoRefresh()
{
    try {
        co_await ensureFreshSession();
    } catch (...) {
    }
}

// Whether the saved session is absent, unreadable or fails to load, control reaches the signal at
// the end, so listeners waiting for InitialSession aren't left hanging.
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
                // Set directly rather than by setSession: it came from the store, so saving it
                // again is needless, and it is announced below as InitialSession.
                _session = std::move(s);
                scheduleRefresh();
                // Runs before the announcement, so InitialSession carries the refreshed tokens.
                // TokenRefreshed, or SignedOut for a refused token, may therefore reach listeners
                // first.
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
    const Json body = { { "email", toUtf8(email) }, { "password", toUtf8(password) } };
    const Json answer = co_await call("POST", "token", "grant_type=password", body, {});
    co_return co_await takeSession(answer, AuthEvent::SignedIn);
}

namespace {

// The redirect address as it stands (no query of ours added): the service compares it
// with its allow-list.
QByteArray redirectQuery(const QString& redirectTo)
{
    // Encoding turns an & or = inside the address into %26 or %3D, so it stays one parameter. An
    // empty address leaves the parameter out altogether.
    return redirectTo.isEmpty() ? QByteArray() : "redirect_to=" + QUrl::toPercentEncoding(redirectTo);
}

// Only the hash goes out now; the verifier follows when the code is traded, which shows that both
// requests come from the same client.
void addChallenge(Json& body, const QByteArray& challenge)
{
    body["code_challenge"] = challenge.toStdString();
    body["code_challenge_method"] = "s256";
}

// Indexed by FlowKind, so the order must match the enum, and kind must be 0 to 2. The names are
// also written to the store: a renamed one would no longer match a flow saved earlier.
const char* flowKindName(int kind)
{
    static const char* const names[] = { "oauth", "signup", "recovery" };
    return names[kind];
}

} // namespace

// There is a single slot, so a flow begun later takes the verifier of an earlier one away. Callers
// send the challenge only after this returns, so the verifier is stored before any code can come
// back.
QCoro::Task<QByteArray> AuthClient::beginFlow(FlowKind kind)
{
    PendingFlow flow;
    flow.verifier = randomUrlSafe(48);
    flow.state = randomUrlSafe(24);
    flow.kind = kind;
    // The hash is taken over the verifier's text, not the random bytes behind it, because the text
    // is what gets sent later. The 32-byte digest becomes 43 characters.
    const QByteArray challenge
        = QCryptographicHash::hash(flow.verifier.toLatin1(), QCryptographicHash::Sha256)
              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Built before the flow is moved into the member, which leaves the local strings emptied.
    const Json saved = { { "code_verifier", toUtf8(flow.verifier) }, { "state", toUtf8(flow.state) },
        { "flow", flowKindName(static_cast<int>(kind)) } };
    _flow = std::move(flow);
    if (_flowStore)
        co_await _flowStore->save(QByteArray::fromStdString(saved.dump()));
    co_return challenge;
}

QCoro::Task<std::optional<AuthClient::PendingFlow>> AuthClient::pendingFlow()
{
    // Memory wins over the store; the store is read only when nothing is in memory, as after a
    // restart. Without a store the memory answer is final, even when empty.
    if (_flow || !_flowStore) {
        const std::optional<PendingFlow> inMemory = _flow; // co_return would move from the member
        co_return inMemory;
    }
    const std::optional<QByteArray> saved = co_await _flowStore->load();
    if (!saved)
        co_return std::nullopt;
    const std::optional<Json> parsed = parseJsonBody(*saved);
    if (!parsed || !parsed->is_object())
        co_return std::nullopt;
    PendingFlow flow;
    flow.verifier = jsonFieldText(*parsed, "code_verifier");
    flow.state = jsonFieldText(*parsed, "state");
    // A name that matches none of the kinds leaves the default, OAuth, so such a flow ends in a
    // plain SignedIn.
    const QString kind = jsonFieldText(*parsed, "flow");
    for (int k = 0; k <= static_cast<int>(FlowKind::Recovery); ++k)
        if (kind == QLatin1String(flowKindName(k)))
            flow.kind = static_cast<FlowKind>(k);
    // Without its verifier a flow can't trade a code, so it counts as no flow.
    if (flow.verifier.isEmpty())
        co_return std::nullopt;
    co_return flow;
}

QCoro::Task<> AuthClient::endFlow()
{
    // Both copies have to go: with only the memory one reset, pendingFlow would load the flow back
    // from the store.
    _flow.reset();
    if (_flowStore)
        co_await _flowStore->clear();
}

QCoro::Task<Json> AuthClient::signUp(
    const QString& email, const QString& password, Json data, const QString& redirectTo)
{
    QPointer<AuthClient> self(this);
    const QByteArray challenge = co_await beginFlow(FlowKind::SignUp);
    if (!self)
        throw AuthError(QStringLiteral("Auth client gone"));
    Json body = { { "email", toUtf8(email) }, { "password", toUtf8(password) }, { "data", data } };
    addChallenge(body, challenge);
    const Json answer = co_await call("POST", "signup", redirectQuery(redirectTo), body, {});
    if (!self)
        throw AuthError(QStringLiteral("Auth client gone"));
    // Without a session in the answer the flow stays pending, and the code from the confirmation
    // link finishes it in finishCallback.
    Session s = Session::fromJson(answer);
    if (s.isValid()) {
        // Signed in at once: no link will come back for this flow.
        co_await endFlow();
        if (!self)
            throw AuthError(QStringLiteral("Auth client gone"));
        co_await setSession(s, AuthEvent::SignedIn);
    }
    co_return answer;
}

QCoro::Task<> AuthClient::resetPasswordForEmail(const QString& email, const QString& redirectTo)
{
    QPointer<AuthClient> self(this);
    // The kind is stored with the flow, which is how finishCallback later knows to announce
    // PasswordRecovery instead of SignedIn.
    const QByteArray challenge = co_await beginFlow(FlowKind::Recovery);
    if (!self)
        throw AuthError(QStringLiteral("Auth client gone"));
    Json body = { { "email", toUtf8(email) } };
    addChallenge(body, challenge);
    co_await call("POST", "recover", redirectQuery(redirectTo), body, {});
}

QCoro::Task<Json> AuthClient::updateUser(Json attributes)
{
    if (!hasSession())
        throw AuthError(QStringLiteral("Auth session missing!"));
    // Refreshed first, so that the request below doesn't go out with a token about to expire.
    co_await ensureFreshSession();
    const Json user = co_await call("PUT", "user", {}, std::move(attributes), _session.accessToken);
    // The session may have ended during the request; saving then would bring a signed-out user
    // back. The copy is taken from the current session, so tokens refreshed in the meantime are
    // kept and only the user changes.
    if (_session.isValid() && user.is_object()) {
        Session s = _session;
        s.user = user;
        co_await setSession(s, AuthEvent::UserUpdated);
    }
    co_return user;
}

QCoro::Task<Json> AuthClient::updatePassword(const QString& password)
{
    return updateUser(Json { { "password", toUtf8(password) } });
}

QCoro::Task<> AuthClient::signOut()
{
    // The service is told first, because the request needs the access token that dropSession
    // erases.
    if (hasSession()) {
        try {
            co_await call("POST", "logout", {}, nullptr, _session.accessToken);
        } catch (...) {
            // The session ends here whatever the service said.
        }
    }
    // Runs without a session too, so the store is cleared and SignedOut announced in either case.
    co_await dropSession();
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    QPointer<AuthClient> self(this);
    // One refresh runs at a time; later callers wait for its signal and take what it left in
    // _session. If it failed without ending the session, for instance on a 503, they get the old
    // session rather than an exception.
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
    // Set before the first suspension, so a caller arriving during the request finds it and waits.
    _refreshing = true;
    // The exception is kept rather than handled in place, because co_await is not allowed inside a
    // catch block and dropSession has to be awaited.
    std::exception_ptr failure;
    bool refused = false;
    Session s;
    try {
        const Json body = { { "refresh_token", toUtf8(_session.refreshToken) } };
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
    // A status from 400 to 499 ends the session; other failures, such as a 503 or no answer at
    // all, keep it so that a later refresh can succeed.
    if (!failure) {
        // The answer may leave out the refresh token or the user, so the old ones carry over. With
        // an empty refresh token scheduleRefresh would arm no further refresh.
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
    // Comes after the session is stored, so waiters resume to the new one, and before the signal,
    // so a waiter that starts another refresh doesn't wait for a signal already sent.
    _refreshing = false;
    emit refreshFinished();
    // Thrown last, once the waiters have been released.
    if (failure)
        std::rethrow_exception(failure);
    co_return s;
}

QCoro::Task<> AuthClient::ensureFreshSession()
{
    if (!hasSession())
        co_return;
    // A positive count means more than 60 s remain, and the caller goes on without a request.
    if (secondsUntilRefresh(_session.expiresAt) > 0)
        co_return;
    // A session without a refresh token lands here as well: refreshSession throws at once and the
    // access token stays in use.
    try {
        co_await refreshSession();
    } catch (...) {
        // The call goes on with the session as it is.
    }
}

// Sends no request itself: it stores a flow, composes the authorize address and hands it to the
// browser. The sign-in is completed by handleCallbackUrl.
QCoro::Task<QUrl> AuthClient::signInWithOAuth(
    const QString& provider, const QString& redirectTo, const QString& scopes)
{
    QPointer<AuthClient> self(this);
    const QByteArray challenge = co_await beginFlow(FlowKind::OAuth);
    if (!self)
        throw AuthError(QStringLiteral("Auth client gone"));
    QByteArray query = "provider=" + QUrl::toPercentEncoding(provider);
    const QByteArray redirect = redirectQuery(redirectTo);
    if (!redirect.isEmpty())
        query += '&' + redirect;
    // The challenge needs no escaping, since its alphabet is letters, digits, - and _.
    query += "&code_challenge=" + challenge + "&code_challenge_method=s256";
    if (!scopes.isEmpty())
        query += "&scopes=" + QUrl::toPercentEncoding(scopes);
    const QUrl url = _client->endpoint("/auth/v1/authorize", query);
    if (_openUrl)
        _openUrl(url);
    co_return url;
}

QCoro::Task<Session> AuthClient::handleCallbackUrl(const QUrl& url)
{
    // Everything is copied out of the address before the coroutine starts, so url need not outlive
    // the call. Absent parameters become empty strings, which finishCallback treats as missing.
    const CallbackParams params(url);
    Json fields = Json::object();
    for (const char* name : { "error", "error_description", "code", "state", "access_token", "refresh_token",
             "token_type", "expires_at", "expires_in", "type" })
        fields[name] = toUtf8(params.value(QString::fromLatin1(name)));
    return finishCallback(std::move(fields));
}

// Tries three kinds of callback in order: an error, a code to trade, then tokens carried in the
// address itself. An error wins even when other fields are present.
QCoro::Task<Session> AuthClient::finishCallback(Json fields)
{

    const QString error = jsonFieldText(fields, "error");
    if (!error.isEmpty()) {
        const QString description = jsonFieldText(fields, "error_description");
        throw AuthError(description.isEmpty() ? error : description, 0, error);
    }

    const QString code = jsonFieldText(fields, "code");
    if (!code.isEmpty()) {
        QPointer<AuthClient> self(this);
        // Loaded before the code is sent anywhere: with no pending flow there is no verifier, and
        // the callback is refused without a request.
        const std::optional<PendingFlow> flow = co_await pendingFlow();
        if (!self)
            throw AuthError(QStringLiteral("Auth client gone"));
        // The service gives the code alone; the verifier binds it to the flow started
        // here. A state, when the callback carries one, must be the flow's own.
        const QString state = jsonFieldText(fields, "state");
        if (!flow || (!state.isEmpty() && state != flow->state))
            throw AuthError(QStringLiteral("This sign-in answer does not belong to a sign-in started here."));
        // A code is traded once, whatever the answer.
        co_await endFlow();
        if (!self)
            throw AuthError(QStringLiteral("Auth client gone"));
        // Uses the local copy of the flow, as endFlow has already erased the stored one.
        const Json body = { { "auth_code", toUtf8(code) }, { "code_verifier", toUtf8(flow->verifier) } };
        const Json answer = co_await call("POST", "token", "grant_type=pkce", body, {});
        if (!self)
            throw AuthError(QStringLiteral("Auth client gone"));
        // Browser sign-ins and sign-up confirmations both end in SignedIn; only a flow begun by
        // resetPasswordForEmail ends in PasswordRecovery.
        co_return co_await takeSession(
            answer, flow->kind == FlowKind::Recovery ? AuthEvent::PasswordRecovery : AuthEvent::SignedIn);
    }

    const QString accessToken = jsonFieldText(fields, "access_token");
    if (accessToken.isEmpty())
        throw AuthError(QStringLiteral("The sign-in address holds no session."));
    // Tokens from a link are only taken once the service confirms them.
    Json answer = Json::object();
    answer["access_token"] = toUtf8(accessToken);
    answer["refresh_token"] = toUtf8(jsonFieldText(fields, "refresh_token"));
    answer["token_type"] = toUtf8(jsonFieldText(fields, "token_type"));
    // The expiry as text; Session reads it with the same checks as an answer's.
    for (const char* key : { "expires_at", "expires_in" })
        if (!jsonFieldText(fields, key).isEmpty())
            answer[key] = fields[key];
    // Empty expiry fields were left out above, because answerExpiry would prefer an empty
    // expires_at over a good expires_in and give 0.
    Session candidate = Session::fromJson(answer);
    // Asked with the candidate's own token, before setSession. A refusal throws here and leaves
    // the current session in place; a success also supplies the user, which the address doesn't
    // carry.
    candidate.user = co_await call("GET", "user", {}, nullptr, candidate.accessToken);
    // No stored flow is consulted on this path, so the address's own "type" decides the event.
    const bool recovery = jsonFieldText(fields, "type") == QLatin1String("recovery");
    co_await setSession(candidate, recovery ? AuthEvent::PasswordRecovery : AuthEvent::SignedIn);
    co_return candidate;
}

} // namespace platform::backend
