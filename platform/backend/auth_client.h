#pragma once

#include "platform/backend/session_store.h"
#include "platform/core/json.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace platform::backend {

class BackendClient;

// A signed-in session: the tokens, their expiry (seconds since the epoch) and the user.
struct Session {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    // 0 (or any moment past) means due for refresh now.
    qint64 expiresAt = 0;
    Json user = nullptr;

    bool isValid() const { return !accessToken.isEmpty(); }
    QString userId() const;
    QString email() const;

    // Reads an auth answer ({"access_token", "refresh_token", "expires_at" or
    // "expires_in", "user", ...}); an invalid Session when it holds no access token.
    // The expiry may be a number or numeric text; one that is not a finite number the
    // refresh arithmetic can hold (1e300, NaN, INT64_MAX) gives 0: refresh now.
    static Session fromJson(const Json& answer);
    Json toJson() const;
};

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, PasswordRecovery, UserUpdated };

// The auth service under /auth/v1/. The session is restored from and saved to the
// session store (keychain, else a private file). Every change of it is announced by
// authStateChanged. Failures throw AuthError (or NetworkError without an answer).
class AuthClient : public QObject {
    Q_OBJECT
public:
    AuthClient(BackendClient* client, std::unique_ptr<SessionStore> store, QObject* parent = nullptr);
    ~AuthClient() override;

    // Brings back the saved session (refreshing it when it is about to expire) and
    // announces InitialSession. Never fails; a session that can no longer be refreshed
    // is dropped.
    QCoro::Task<> restoreSession();

    const Session& currentSession() const { return _session; }
    bool hasSession() const { return _session.isValid(); }
    Json currentUser() const { return _session.user; }

    // Calls handler at once with InitialSession and the current session, then for every
    // later event while context lives.
    QMetaObject::Connection subscribe(
        QObject* context, std::function<void(AuthEvent, const Session&)> handler);

    QCoro::Task<Session> signInWithPassword(const QString& email, const QString& password);
    // Registers an account; the answer (a session when the service signs in at once,
    // else the new user). data goes into the user's metadata. Runs in the PKCE flow:
    // the confirmation link comes back with a code that handleCallbackUrl trades.
    QCoro::Task<Json> signUp(const QString& email, const QString& password, Json data = Json::object(),
        const QString& redirectTo = {});
    // Asks for a password-reset e-mail, in the PKCE flow like signUp; the link's code
    // ends in a PasswordRecovery event.
    QCoro::Task<> resetPasswordForEmail(const QString& email, const QString& redirectTo = {});
    // Changes the signed-in user's attributes ({"password": ...}, {"data": {...}}).
    QCoro::Task<Json> updateUser(Json attributes);
    QCoro::Task<Json> updatePassword(const QString& password);
    // Ends the session here and at the service; the local session is dropped even when
    // the service cannot be reached.
    QCoro::Task<> signOut();
    QCoro::Task<Session> refreshSession();
    // Refreshes when the session has expired or expires within 60 s; never fails.
    // Concurrent callers share one refresh.
    QCoro::Task<> ensureFreshSession();

    // Starts a sign-in with an outside provider ("google") in the external browser,
    // with a PKCE code challenge; redirectTo goes out as it stands (the address the
    // service's allow-list names). Returns the address opened, once the flow is stored.
    QCoro::Task<QUrl> signInWithOAuth(
        const QString& provider, const QString& redirectTo, const QString& scopes = {});
    // Finishes a sign-in from the callback address the browser came back with: a
    // PKCE code, traded with the verifier of the flow started here (kept beside the
    // session, so it survives a restart; a callback naming another state is refused),
    // or the tokens of an e-mail link mailed before (recovery, invite), which are
    // checked with the service before use.
    QCoro::Task<Session> handleCallbackUrl(const QUrl& url);
    // How addresses are opened in the browser (tests replace it).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { _openUrl = std::move(opener); }

signals:
    void authStateChanged(platform::backend::AuthEvent event, const platform::backend::Session& session);
    // Internal: a refresh in flight has ended (its waiters resume).
    void refreshFinished();

private:
    // bearer: a user's access token; empty sends the public key.
    QCoro::Task<Json> call(const QByteArray& method, const QByteArray& path, const QByteArray& query,
        const Json& body, const QString& bearer);
    QCoro::Task<> setSession(Session session, AuthEvent event);
    QCoro::Task<Session> takeSession(Json answer, AuthEvent event);
    QCoro::Task<> dropSession();
    QCoro::Task<> autoRefresh();
    QCoro::Task<Session> finishCallback(Json fields);
    void scheduleRefresh();

    // A PKCE flow waiting for its callback: the verifier, the state kept with it and
    // what started it (a recovery ends in PasswordRecovery).
    enum class FlowKind { OAuth, SignUp, Recovery };
    struct PendingFlow {
        QString verifier;
        QString state;
        FlowKind kind = FlowKind::OAuth;
    };
    // Starts a flow (replacing any earlier one), stores it and gives its code challenge.
    QCoro::Task<QByteArray> beginFlow(FlowKind kind);
    // The flow waiting for a callback, from memory or else from the store.
    QCoro::Task<std::optional<PendingFlow>> pendingFlow();
    // Forgets the waiting flow here and in the store.
    QCoro::Task<> endFlow();

    BackendClient* _client;
    std::unique_ptr<SessionStore> _store;
    std::unique_ptr<SessionStore> _flowStore; // beside the session; null: memory only
    Session _session;
    std::function<bool(const QUrl&)> _openUrl;
    std::optional<PendingFlow> _flow;
    bool _refreshing = false;
    QTimer _refreshTimer;
};

} // namespace platform::backend

Q_DECLARE_METATYPE(platform::backend::AuthEvent)
Q_DECLARE_METATYPE(platform::backend::Session)
