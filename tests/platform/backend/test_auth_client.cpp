/*
 * Drives sign-in, refresh, restore, sign-out and the mailed or browser callbacks of the account
 * client against scripted HTTP answers. A test queues the answers in the order the client will ask
 * for them, runs a call to its end with waitTask, then compares the request the server saw, the
 * events announced and what the store holds. Expiry times are counted from the same clock the
 * client reads, and some tests pin that clock to stand exactly on a limit. The last two tests use
 * the session stores alone, without a client.
 */
#include "platform/backend/backend_client.h"
#include "platform/backend/session_store.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <limits>

using platform::Json;
using platform::backend::AuthError;
using platform::backend::AuthEvent;
using platform::backend::Session;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

// The tokens are pasted in unescaped, so they must hold no quotes or backslashes. The answer says
// expires_in 3600 whatever the caller passes as expiresAt, and the tests that pass now + 10 or now
// + 30 rely on the client going by expires_at when both are there.
QByteArray sessionAnswer(const QByteArray& access, const QByteArray& refresh, qint64 expiresAt)
{
    return "{\"access_token\":\"" + access
        + "\",\"token_type\":\"bearer\",\"expires_in\":3600,\"expires_at\":" + QByteArray::number(expiresAt)
        + ",\"refresh_token\":\"" + refresh
        + "\",\"user\":{\"id\":\"u-1\",\"email\":\"jd.smith@example.com\"}}";
}

// The two lists grow together, so tokens[i] is the access token that came with events[i].
struct EventLog {
    QList<AuthEvent> events;
    QStringList tokens;
};

// Works out the PKCE challenge the way the client must: SHA-256 of the verifier, then URL-safe
// base64. The 32-byte digest gives 44 characters ending in one '=', and with that dropped 43
// remain, the length the tests look for.
QByteArray challengeOf(const QByteArray& verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The challenge a request body carries; empty (and a failed check) when it has none
// or names another method.
QByteArray bodyChallenge(const testsupport::RecordedRequest& seen)
{
    const Json body = Json::parse(seen.body.toStdString());
    // Returning empty makes the caller's comparison fail, since a real challenge has 43
    // characters.
    if (body.value("code_challenge_method", std::string()) != "s256")
        return {};
    return QByteArray::fromStdString(body.value("code_challenge", std::string()));
}

// The verifier a code exchange sent, after checking it is one.
QByteArray exchangedVerifier(const testsupport::RecordedRequest& seen, const char* code)
{
    // An empty return does not stay empty for long: callers pass it to challengeOf, which gives 43
    // characters for no input as well. The failure therefore shows as a challenge that differs
    // from the one sent earlier.
    if (seen.rawTarget != "/auth/v1/token?grant_type=pkce")
        return {};
    const Json body = Json::parse(seen.body.toStdString());
    if (body.value("auth_code", std::string()) != code)
        return {};
    return QByteArray::fromStdString(body.value("code_verifier", std::string()));
}

// Like makeBackend, but the session goes to a file. Two clients built one after the other on the
// same path stand for a program that was closed and started again.
std::unique_ptr<platform::backend::BackendClient> backendWithFile(
    const testsupport::LoopbackHttpServer& server, const QString& sessionPath)
{
    platform::backend::BackendConfig config;
    config.baseUrl = server.baseUrl();
    config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
    return std::make_unique<platform::backend::BackendClient>(config,
        std::make_shared<platform::http::NetworkTransport>(),
        std::make_unique<platform::backend::FileSessionStore>(sessionPath));
}

} // namespace

// The class has no fields. Servers, clients, slots and logs are locals of the test functions, so
// no test depends on what an earlier one left in them.
class TestAuthClient : public QObject {
    Q_OBJECT
private slots:
    void passwordSignInSetsUsesAndKeepsTheSession()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        // The expiry is an hour off, far outside the refresh margin, so no refresh comes between
        // the sign-in and the table request and takes the second answer.
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 3600)));
        server.enqueue(ScriptedResponse::json(200, "[]"));
        auto slot = std::make_shared<std::optional<QByteArray>>();
        auto backend = testsupport::makeBackend(server, slot);
        EventLog log;
        // Unlike a plain connection to authStateChanged, subscribe also reports the state found at
        // the start: an InitialSession with an empty token, as nobody is signed in yet.
        backend->auth().subscribe(this, [&log](AuthEvent e, const Session& s) {
            log.events.append(e);
            log.tokens.append(s.accessToken);
        });

        // The quotes in the password check that it is escaped as JSON; the body compared below
        // must carry them as \".
        const Session s = waitTask(backend->auth().signInWithPassword("jd.smith@example.com", "pw \"1\""));
        QCOMPARE(s.accessToken, QStringLiteral("access-A"));
        QCOMPARE(s.userId(), QStringLiteral("u-1"));
        QCOMPARE(s.email(), QStringLiteral("jd.smith@example.com"));
        QCOMPARE(s.expiresAt, now + 3600);
        auto seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/token?grant_type=password"));
        QCOMPARE(seen.body, QByteArray("{\"email\":\"jd.smith@example.com\",\"password\":\"pw \\\"1\\\"\"}"));
        QCOMPARE(seen.header("apikey"), QByteArray(testsupport::kPublicKey));

        QCOMPARE(log.events, (QList<AuthEvent> { AuthEvent::InitialSession, AuthEvent::SignedIn }));
        QCOMPARE(log.tokens, (QStringList { QString(), QStringLiteral("access-A") }));
        // The session has to be in the store by the time the sign-in task ends, the refresh token
        // included, or a restart would have nothing to renew it with.
        QVERIFY(slot->has_value());
        QVERIFY(slot->value().contains("refresh-A"));

        // A request outside the account calls must carry the signed-in user's token, not just the
        // public key.
        waitTask(backend->from("t").execute());
        QCOMPARE(server.lastRequest().header("authorization"), QByteArray("Bearer access-A"));
    }

    void refreshesOnlyWithinSixtySecondsOfExpiry()
    {
        // The pinned clock moves when the test advances it, in milliseconds, so the seconds left
        // on the token are exact.
        auto clock = testsupport::pinDefaultClock();
        testsupport::LoopbackHttpServer server;
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 3600)));
        auto refreshed = ScriptedResponse::json(200, sessionAnswer("access-B", "refresh-B", now + 7200));
        // The delay keeps the first refresh under way while the second caller arrives. With an
        // immediate answer the two calls could run one after the other and the sharing would not
        // be tested.
        refreshed.delayMs = 50;
        server.enqueue(refreshed);
        auto backend = testsupport::makeBackend(server);
        waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&events](AuthEvent e, const Session&) { events.append(e); });

        // Leaves 3600 - 3539 = 61 seconds, one more than the margin, so the count stays at 1, the
        // sign-in itself.
        clock->advance((3600 - 61) * 1000LL);
        waitTask(backend->auth().ensureFreshSession());
        QCOMPARE(server.requests().size(), 1);

        // Now exactly 60 seconds are left, and the limit itself counts as due.
        clock->advance(1000);
        // Two callers at once share one refresh.
        auto first = backend->auth().ensureFreshSession();
        // The first task is already running, because a QCoro task starts when it is called and not
        // when it is awaited. This call finds that refresh under way and must wait for it instead
        // of sending refresh-A again.
        waitTask(backend->auth().ensureFreshSession());
        waitTask(std::move(first));
        // One sign-in and one refresh; a second refresh would make it 3.
        QCOMPARE(server.requests().size(), 2);
        const auto seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/token?grant_type=refresh_token"));
        QCOMPARE(seen.body, QByteArray("{\"refresh_token\":\"refresh-A\"}"));
        QCOMPARE(backend->auth().currentSession().accessToken, QStringLiteral("access-B"));
        QCOMPARE(events, QList<AuthEvent> { AuthEvent::TokenRefreshed });

        // The new token ends at now + 7200 and the clock stands at now + 3540, so 3660 seconds are
        // left and nothing is sent.
        waitTask(backend->auth().ensureFreshSession());
        QCOMPARE(server.requests().size(), 2);
    }

    void aRefusedRefreshSignsOutQuietly()
    {
        auto clock = testsupport::pinDefaultClock();
        testsupport::LoopbackHttpServer server;
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        // Thirty seconds of life is inside the 60-second margin, so the session needs a refresh as
        // soon as it exists.
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 30)));
        server.enqueue(ScriptedResponse::json(400,
            "{\"error_code\":\"refresh_token_not_found\",\"msg\":\"Invalid Refresh Token: Refresh Token Not "
            "Found\"}"));
        auto slot = std::make_shared<std::optional<QByteArray>>();
        auto backend = testsupport::makeBackend(server, slot);
        // The session is due for refresh at once, so the client's own refresh timer may
        // win the race with the explicit call; listen from the start.
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&events](AuthEvent e, const Session&) { events.append(e); });
        waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
        // Must end without an exception although the service refused: the caller learns of it from
        // the missing session and the SignedOut event.
        waitTask(backend->auth().ensureFreshSession());
        QVERIFY(!backend->auth().hasSession());
        // The stored copy goes too, otherwise the next start would restore a session whose refresh
        // token has already been refused.
        QVERIFY(!slot->has_value());
        // One SignedOut, whether the timer, the explicit call or both came upon the refusal.
        QCOMPARE(events, (QList<AuthEvent> { AuthEvent::SignedIn, AuthEvent::SignedOut }));
    }

    void restoresTheSavedSession()
    {
        auto clock = testsupport::pinDefaultClock();
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-B", "refresh-B", now + 3600)));
        // The saved text is made by passing a server answer through Session's own fromJson and
        // toJson, so the test follows the stored form if that changes. With 10 seconds left, the
        // restored session is inside the refresh margin.
        auto slot = std::make_shared<std::optional<QByteArray>>();
        *slot = Session::fromJson(Json::parse(sessionAnswer("access-A", "refresh-A", now + 10).toStdString()))
                    .toJson()
                    .dump()
                    .c_str();
        auto backend = testsupport::makeBackend(server, slot);
        QList<AuthEvent> events;
        QStringList tokens;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&](AuthEvent e, const Session& s) {
                events.append(e);
                tokens.append(s.accessToken);
            });
        waitTask(backend->auth().restoreSession());
        // About to expire: refreshed before it is announced.
        QCOMPARE(server.requests().size(), 1);
        // The order matters to listeners: one that starts its work on InitialSession gets access-B
        // and not the token that is about to run out.
        QCOMPARE(events, (QList<AuthEvent> { AuthEvent::TokenRefreshed, AuthEvent::InitialSession }));
        QCOMPARE(tokens.last(), QStringLiteral("access-B"));
        QCOMPARE(backend->auth().currentSession().userId(), QStringLiteral("u-1"));
    }

    void signOutEndsTheSessionEvenWithoutAnAnswer()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 3600)));
        ScriptedResponse drop;
        drop.dropConnection = true;
        // Queued answers are used up before the handler is asked, so the sign-in still succeeds
        // and the logout request after it is the one whose connection is dropped.
        server.setHandler([drop](const testsupport::RecordedRequest&) { return drop; });
        auto slot = std::make_shared<std::optional<QByteArray>>();
        auto backend = testsupport::makeBackend(server, slot);
        waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&events](AuthEvent e, const Session&) { events.append(e); });
        // The lost connection must not come out of signOut as an exception, and the local session
        // ends all the same.
        waitTask(backend->auth().signOut());
        QCOMPARE(server.requests()[1].rawTarget, QByteArray("/auth/v1/logout"));
        // The logout request has to name the session it ends, so the token must be read before the
        // session is dropped.
        QCOMPARE(server.requests()[1].header("authorization"), QByteArray("Bearer access-A"));
        QVERIFY(!backend->auth().hasSession());
        QVERIFY(!slot->has_value());
        QCOMPARE(events, QList<AuthEvent> { AuthEvent::SignedOut });
    }

    void accountRequests()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        // The four answers belong, in this order, to the password recovery, the sign-up, the
        // sign-in and the password change.
        server.enqueue(ScriptedResponse::json(200, "{}"));
        server.enqueue(ScriptedResponse::json(200, "{\"id\":\"u-9\",\"email\":\"n@x.y\"}"));
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 3600)));
        server.enqueue(ScriptedResponse::json(
            200, "{\"id\":\"u-1\",\"email\":\"jd.smith@example.com\",\"updated\":true}"));
        auto backend = testsupport::makeBackend(server);
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&events](AuthEvent e, const Session&) { events.append(e); });

        // The '+' in the address goes into a JSON body, where it stays as it is, while the
        // redirect goes into the query and has its \"://\" percent-encoded.
        waitTask(backend->auth().resetPasswordForEmail("a+b@x.y", "app.quillora.erp://login-callback"));
        auto seen = server.lastRequest();
        QCOMPARE(seen.rawTarget,
            QByteArray("/auth/v1/recover?redirect_to=app.quillora.erp%3A%2F%2Flogin-callback"));
        // Compared by its beginning, because the challenge that follows differs from one request
        // to the next.
        QVERIFY(seen.body.startsWith("{\"email\":\"a+b@x.y\",\"code_challenge\":\""));

        // Sign-up that waits for e-mail confirmation: no session, no event.
        const Json user = waitTask(backend->auth().signUp("n@x.y", "pw", Json { { "name", "N" } }));
        QCOMPARE(user["id"].get<std::string>(), std::string("u-9"));
        seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/signup"));
        // The members stand in the order they were added, not sorted by name: \"data\" comes after
        // \"password\".
        QVERIFY(seen.body.startsWith(
            "{\"email\":\"n@x.y\",\"password\":\"pw\",\"data\":{\"name\":\"N\"},\"code_challenge\":\""));
        QVERIFY(!backend->auth().hasSession());

        waitTask(backend->auth().signInWithPassword("jd.smith@example.com", "pw"));
        waitTask(backend->auth().updatePassword("new secret"));
        seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("PUT"));
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/user"));
        QCOMPARE(seen.body, QByteArray("{\"password\":\"new secret\"}"));
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer access-A"));
        // The recovery and sign-up requests add nothing here, though the listener was connected
        // before them.
        QCOMPARE(events, (QList<AuthEvent> { AuthEvent::SignedIn, AuthEvent::UserUpdated }));
        // The member \"updated\" occurs in the last answer alone, so finding it shows that the
        // user held by the client was taken from that answer.
        QCOMPARE(backend->auth().currentUser()["updated"].get<bool>(), true);
    }

    void oauthWithPkceAndStateCheck()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-G", "refresh-G", now + 3600)));
        auto backend = testsupport::makeBackend(server);
        QUrl opened;
        // Takes the place of the browser: it keeps the address and returns true to report it as
        // opened.
        backend->auth().setUrlOpener([&opened](const QUrl& u) {
            opened = u;
            return true;
        });
        // A code with no sign-in started here is refused without a request.
        QVERIFY_THROWS_EXCEPTION(AuthError,
            waitTask(backend->auth().handleCallbackUrl(QUrl("app.quillora.erp://login-callback?code=c0"))));

        const QUrl url
            = waitTask(backend->auth().signInWithOAuth("google", "app.quillora.erp://login-callback"));
        QCOMPARE(opened, url);
        QCOMPARE(url.path(), QStringLiteral("/auth/v1/authorize"));
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue("provider"), QStringLiteral("google"));
        QCOMPARE(q.queryItemValue("code_challenge_method"), QStringLiteral("s256"));
        // Kept to compare later with the verifier sent in the exchange; the verifier itself does
        // not appear in the address.
        const QByteArray challenge = q.queryItemValue("code_challenge").toLatin1();
        // The redirect is the bare callback, as the service's allow-list names it.
        QCOMPARE(q.queryItemValue("redirect_to", QUrl::FullyDecoded),
            QStringLiteral("app.quillora.erp://login-callback"));
        // The '&' right after the encoded callback shows that nothing was appended to the
        // redirect, such as a state of its own.
        QVERIFY(url.toEncoded().contains("&redirect_to=app.quillora.erp%3A%2F%2Flogin-callback&"));

        // An answer naming another state is refused without a request, and the flow
        // stays open for its real answer.
        QVERIFY_THROWS_EXCEPTION(AuthError,
            waitTask(backend->auth().handleCallbackUrl(
                QUrl("app.quillora.erp://login-callback?state=forged&code=c1"))));
        // Counts for both refusals above and for the start of the sign-in too, which opens an
        // address without sending a request of its own.
        QCOMPARE(server.requests().size(), 0);

        // The service comes back with the code alone.
        const Session s
            = waitTask(backend->auth().handleCallbackUrl(QUrl("app.quillora.erp://login-callback?code=c1")));
        QCOMPARE(s.accessToken, QStringLiteral("access-G"));
        // Hashing the verifier just sent must give the challenge from the opened address, which
        // proves that both come from the same flow.
        QCOMPARE(challengeOf(exchangedVerifier(server.lastRequest(), "c1")), challenge);

        // The code works once: a replayed callback has no sign-in to finish.
        QVERIFY_THROWS_EXCEPTION(AuthError,
            waitTask(backend->auth().handleCallbackUrl(QUrl("app.quillora.erp://login-callback?code=c1"))));
        // Still the one exchange: the replay was turned down before anything was sent.
        QCOMPARE(server.requests().size(), 1);
    }

    // The mailed links of sign-up and recovery come back with a code, traded with the
    // verifier of the request that asked for them.
    void signUpAndRecoveryCarryTheChallenge()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        // Requests and exchanges alternate here: sign-up, trade of s1, recovery, trade of r1.
        server.enqueue(ScriptedResponse::json(200, "{\"id\":\"u-9\",\"email\":\"n@x.y\"}"));
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-S", "refresh-S", now + 3600)));
        server.enqueue(ScriptedResponse::json(200, "{}"));
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-R", "refresh-R", now + 3600)));
        auto backend = testsupport::makeBackend(server);
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&events](AuthEvent e, const Session&) { events.append(e); });

        waitTask(backend->auth().signUp("n@x.y", "pw"));
        // Read before the callback is handled, because the exchange then becomes the last request.
        const QByteArray signUpChallenge = bodyChallenge(server.lastRequest());
        QCOMPARE(signUpChallenge.size(), 43);
        waitTask(backend->auth().handleCallbackUrl(QUrl("app.quillora.erp://login-callback?code=s1")));
        QCOMPARE(challengeOf(exchangedVerifier(server.lastRequest(), "s1")), signUpChallenge);

        waitTask(backend->auth().resetPasswordForEmail("n@x.y", "app.quillora.erp://login-callback"));
        const QByteArray recoveryChallenge = bodyChallenge(server.lastRequest());
        QCOMPARE(recoveryChallenge.size(), 43);
        // A new verifier is drawn for each request; reusing the first would give the same
        // challenge twice.
        QVERIFY(recoveryChallenge != signUpChallenge);
        // This callback differs from the sign-up one in its code alone, so the client has to
        // remember with the verifier which kind of request it belongs to.
        const Session s
            = waitTask(backend->auth().handleCallbackUrl(QUrl("app.quillora.erp://login-callback?code=r1")));
        QCOMPARE(challengeOf(exchangedVerifier(server.lastRequest(), "r1")), recoveryChallenge);
        QCOMPARE(s.accessToken, QStringLiteral("access-R"));
        // The recovery code opens a recovery session, the sign-up code a plain one.
        QCOMPARE(events, (QList<AuthEvent> { AuthEvent::SignedIn, AuthEvent::PasswordRecovery }));
    }

    // The browser or mail link may come back after the program was closed and started
    // again; the flow waits beside the session, private, until it is traded or replaced.
    void aPendingFlowSurvivesARestartOfTheClient()
    {
        QTemporaryDir dir;
        const QString sessionPath = dir.filePath("auth-session.json");
        // The flow's file name comes from the session's: \"-pkce\" is put in before the extension,
        // in the same folder.
        const QString flowPath = dir.filePath("auth-session-pkce.json");
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, "{\"id\":\"u-9\"}"));
        server.enqueue(ScriptedResponse::json(200, "{}"));
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-R", "refresh-R", now + 3600)));
        QByteArray challenge;
        {
            // The inner block destroys the first client before the second is built, so whatever
            // the second knows about the flow must have come from disk.
            auto first = backendWithFile(server, sessionPath);
            waitTask(first->auth().signUp("n@x.y", "pw"));
            // A later request replaces the earlier flow.
            waitTask(first->auth().resetPasswordForEmail("n@x.y", "app.quillora.erp://login-callback"));
            // The last request is the recovery, so this is the challenge of the flow that replaced
            // the sign-up's.
            challenge = bodyChallenge(server.lastRequest());
            QVERIFY(!challenge.isEmpty());
        }
        QVERIFY(QFileInfo::exists(flowPath));
        // Masks out the read and write bits of group and others and expects none left, since the
        // file holds the verifier.
        QCOMPARE(QFileInfo(flowPath).permissions()
                & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());

        auto again = backendWithFile(server, sessionPath);
        QList<AuthEvent> events;
        connect(&again->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&events](AuthEvent e, const Session&) { events.append(e); });
        const Session s
            = waitTask(again->auth().handleCallbackUrl(QUrl("app.quillora.erp://login-callback?code=r7")));
        QCOMPARE(challengeOf(exchangedVerifier(server.lastRequest(), "r7")), challenge);
        QCOMPARE(s.accessToken, QStringLiteral("access-R"));
        // The event shows that the kind of the flow was saved along with the verifier; without it
        // the new client could announce just a plain sign-in.
        QCOMPARE(events, QList<AuthEvent> { AuthEvent::PasswordRecovery });
        // Traded: gone from the store, and a second start has nothing to trade.
        QVERIFY(!QFileInfo::exists(flowPath));
        auto third = backendWithFile(server, sessionPath);
        QVERIFY_THROWS_EXCEPTION(AuthError,
            waitTask(third->auth().handleCallbackUrl(QUrl("app.quillora.erp://login-callback?code=r7"))));
        // Sign-up, recovery and one exchange. The third client finds no flow and sends nothing.
        QCOMPARE(server.requests().size(), 3);
    }

    // Each row puts one expiry value into one field. refreshNow says whether it must be read as
    // already run out or as an hour from now.
    void absurdExpiriesMeanRefreshNow_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("value"); // JSON text; "nan" is a NaN real
        QTest::addColumn<bool>("refreshNow");
        // A real of this size lies outside the 64-bit range, and converting it directly to an
        // integer is undefined in C++, so it has to be caught before the conversion.
        QTest::newRow("at 1e300") << QByteArray("expires_at") << QByteArray("1e300") << true;
        QTest::newRow("at -1e300") << QByteArray("expires_at") << QByteArray("-1e300") << true;
        QTest::newRow("in 1e300") << QByteArray("expires_in") << QByteArray("1e300") << true;
        QTest::newRow("in -1e300") << QByteArray("expires_in") << QByteArray("-1e300") << true;
        QTest::newRow("at NaN") << QByteArray("expires_at") << QByteArray("nan") << true;
        QTest::newRow("at NaN as text") << QByteArray("expires_at") << QByteArray("\"NaN\"") << true;
        QTest::newRow("in inf as text") << QByteArray("expires_in") << QByteArray("\"inf\"") << true;
        // This value does fit in 64 bits, yet taking it at its word would make a session that is
        // not refreshed for ages.
        QTest::newRow("at INT64_MAX")
            << QByteArray("expires_at") << QByteArray("9223372036854775807") << true;
        // Added to the current time, this would overflow a signed 64-bit integer.
        QTest::newRow("in INT64_MAX")
            << QByteArray("expires_in") << QByteArray("9223372036854775807") << true;
        QTest::newRow("in INT64_MIN")
            << QByteArray("expires_in") << QByteArray("-9223372036854775808") << true;
        // Does not fit a signed 64-bit integer; a plain conversion would turn it into -1.
        QTest::newRow("at UINT64_MAX")
            << QByteArray("expires_at") << QByteArray("18446744073709551615") << true;
        QTest::newRow("at 1e300 as text") << QByteArray("expires_at") << QByteArray("\"1e300\"") << true;
        QTest::newRow("in negative") << QByteArray("expires_in") << QByteArray("-5") << true;
        // The result must lie between 0 and now, so -5 cannot simply be kept as the expiry.
        QTest::newRow("at negative") << QByteArray("expires_at") << QByteArray("-5") << true;
        QTest::newRow("in an hour") << QByteArray("expires_in") << QByteArray("3600") << false;
        // The fraction is cut off, not rounded: the expected expiry is now + 3600, where rounding
        // would give now + 3601.
        QTest::newRow("in an hour, real") << QByteArray("expires_in") << QByteArray("3600.75") << false;
        QTest::newRow("in an hour as text") << QByteArray("expires_in") << QByteArray("\"3600\"") << false;
    }

    void absurdExpiriesMeanRefreshNow()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, value);
        QFETCH(bool, refreshNow);
        // With the clock standing still, the time added to expires_in is the same now the test
        // compares with, so the check can be exact to the second.
        auto clock = testsupport::pinDefaultClock();
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        // The base answer carries no expiry at all, so the row's field is the one thing that
        // decides the outcome.
        Json answer
            = Json::parse(R"({"access_token":"access-A","refresh_token":"refresh-A","user":{"id":"u-1"}})");
        // JSON has no way to write NaN, so this row sets the value directly instead of parsing it.
        answer[field.toStdString()] = value == "nan" ? Json(std::numeric_limits<double>::quiet_NaN())
                                                     : Json::parse(value.toStdString());
        const Session read = Session::fromJson(answer);
        if (refreshNow)
            QVERIFY2(read.expiresAt >= 0 && read.expiresAt <= now, QByteArray::number(read.expiresAt));
        else
            QCOMPARE(read.expiresAt, now + 3600);
        if (value == "nan")
            return; // JSON text cannot carry it to the client

        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, QByteArray::fromStdString(answer.dump())));
        // Answers whatever comes after the sign-in. A refresh that should not happen would get a
        // proper answer and show up in the request count instead of failing for lack of a script.
        server.setHandler([now](const testsupport::RecordedRequest&) {
            return ScriptedResponse::json(200, sessionAnswer("access-B", "refresh-B", now + 7200));
        });
        auto backend = testsupport::makeBackend(server);
        waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
        waitTask(backend->auth().ensureFreshSession());
        QTest::qWait(20); // the refresh timer, if it is due
        // Two means the sign-in and one refresh. The refreshed token lasts until now + 7200, so
        // the explicit call and the timer together must not cause a third request.
        QCOMPARE(server.requests().size(), refreshNow ? 2 : 1);
        QCOMPARE(backend->auth().currentSession().accessToken,
            refreshNow ? QStringLiteral("access-B") : QStringLiteral("access-A"));
    }

    void aRecoveryLinkIsCheckedThenAnnounced()
    {
        testsupport::LoopbackHttpServer server;
        // Answers the check of the link's token; the 401 after it is for the second link.
        server.enqueue(ScriptedResponse::json(200, "{\"id\":\"u-1\",\"email\":\"jd.smith@example.com\"}"));
        server.enqueue(ScriptedResponse::json(401, "{\"msg\":\"invalid JWT\"}"));
        auto backend = testsupport::makeBackend(server);
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
            [&events](AuthEvent e, const Session&) { events.append(e); });
        // This link brings its tokens in the fragment and has no code, so there is no exchange and
        // no earlier request from this client is needed.
        const Session s = waitTask(backend->auth().handleCallbackUrl(
            QUrl("app.quillora.erp://"
                 "login-callback#access_token=link-AT&refresh_token=link-RT&expires_in=3600&type=recovery")));
        // The link does not say whose tokens these are. The client asks the service with the
        // link's own token and takes the user from the answer.
        QCOMPARE(server.lastRequest().rawTarget, QByteArray("/auth/v1/user"));
        QCOMPARE(server.lastRequest().header("authorization"), QByteArray("Bearer link-AT"));
        QCOMPARE(s.userId(), QStringLiteral("u-1"));
        // \"type=recovery\" in the link selects this event in place of a plain SignedIn.
        QCOMPARE(events, QList<AuthEvent> { AuthEvent::PasswordRecovery });

        // Tokens the service does not confirm are not taken.
        QVERIFY_THROWS_EXCEPTION(AuthError,
            waitTask(backend->auth().handleCallbackUrl(
                QUrl("app.quillora.erp://login-callback#access_token=bad&type=invite"))));
        // The refused link leaves the session of the first one as it was.
        QCOMPARE(backend->auth().currentSession().accessToken, QStringLiteral("link-AT"));
    }

    void theSessionFileIsPrivate()
    {
        QTemporaryDir dir;
        // The folder \"nested\" does not exist yet, so save has to create it as well, with
        // permissions as narrow as the file's.
        const QString path = dir.filePath("nested/auth-session.json");
        platform::backend::FileSessionStore store(path);
        waitTask(store.save("{\"access_token\":\"x\"}"));
        const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        const QFileDevice::Permissions file = QFileInfo(path).permissions();
        // The owner needs both bits, or the program could not read its session back or write it
        // again.
        QVERIFY(file.testFlag(QFile::ReadOwner) && file.testFlag(QFile::WriteOwner));
        QCOMPARE(file & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(dir.filePath("nested")).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(waitTask(store.load()).value_or(QByteArray()), QByteArray("{\"access_token\":\"x\"}"));
        waitTask(store.clear());
        QVERIFY(!QFileInfo::exists(path));
        // Once cleared, load gives no value at all, which the client can tell from a saved empty
        // text.
        QVERIFY(!waitTask(store.load()).has_value());
    }

    void theKeychainStoreKeepsTheSessionOutOfThePreferences()
    {
        // Whichever answers here, the keychain or the private file, the session comes back
        // and the file, if used, is private.
        QTemporaryDir dir;
        const QString path = dir.filePath("auth-session.json");
        {
            // The first store is gone before the second is made, so the text read back must have
            // been kept outside the object.
            platform::backend::KeychainSessionStore store(QStringLiteral("Quillora-tests"), path);
            waitTask(store.save("{\"access_token\":\"k\"}"), 30000);
        }
        platform::backend::KeychainSessionStore again(QStringLiteral("Quillora-tests"), path);
        QCOMPARE(
            waitTask(again.load(), 30000).value_or(QByteArray()), QByteArray("{\"access_token\":\"k\"}"));
        // The file exists just when the store fell back to it, so its permissions can be checked
        // in that case alone.
        if (QFileInfo::exists(path))
            QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                QFileDevice::Permissions());
        // The pending flow is an entry of its own beside the session.
        const auto flow = again.companion(QStringLiteral("pkce"));
        QVERIFY(flow);
        // Saved while the session is still there: the reads that follow check that neither entry
        // overwrites the other.
        waitTask(flow->save("{\"code_verifier\":\"v\"}"), 30000);
        QCOMPARE(
            waitTask(again.load(), 30000).value_or(QByteArray()), QByteArray("{\"access_token\":\"k\"}"));
        QCOMPARE(
            waitTask(flow->load(), 30000).value_or(QByteArray()), QByteArray("{\"code_verifier\":\"v\"}"));
        // An entry held by a keychain is not removed with the temporary folder, so the test clears
        // both the flow and the session itself.
        waitTask(flow->clear(), 30000);
        QVERIFY(!waitTask(flow->load(), 30000).has_value());
        waitTask(again.clear(), 30000);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!waitTask(again.load(), 30000).has_value());
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in a source file, not in
// a header, so moc's output has to be compiled in here.
QUILLORA_TEST(TestAuthClient)
#include "test_auth_client.moc"
