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

using platform::Json;
using platform::backend::AuthError;
using platform::backend::AuthEvent;
using platform::backend::Session;
using testsupport::waitTask;
using testsupport::ScriptedResponse;

namespace {

QByteArray sessionAnswer(const QByteArray& access, const QByteArray& refresh, qint64 expiresAt)
{
    return "{\"access_token\":\"" + access + "\",\"token_type\":\"bearer\",\"expires_in\":3600,\"expires_at\":"
        + QByteArray::number(expiresAt) + ",\"refresh_token\":\"" + refresh
        + "\",\"user\":{\"id\":\"u-1\",\"email\":\"jd.smith@example.com\"}}";
}

struct EventLog {
    QList<AuthEvent> events;
    QStringList tokens;
};

} // namespace

class TestAuthClient : public QObject {
    Q_OBJECT
private slots:
    void passwordSignInSetsUsesAndKeepsTheSession()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 3600)));
        server.enqueue(ScriptedResponse::json(200, "[]"));
        auto slot = std::make_shared<std::optional<QByteArray>>();
        auto backend = testsupport::makeBackend(server, slot);
        EventLog log;
        backend->auth().subscribe(this, [&log](AuthEvent e, const Session& s) {
            log.events.append(e);
            log.tokens.append(s.accessToken);
        });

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

        QCOMPARE(log.events, (QList<AuthEvent>{AuthEvent::InitialSession, AuthEvent::SignedIn}));
        QCOMPARE(log.tokens, (QStringList{QString(), QStringLiteral("access-A")}));
        QVERIFY(slot->has_value());
        QVERIFY(slot->value().contains("refresh-A"));

        waitTask(backend->from("t").execute());
        QCOMPARE(server.lastRequest().header("authorization"), QByteArray("Bearer access-A"));
    }

    void refreshesOnlyWithinSixtySecondsOfExpiry()
    {
        auto clock = testsupport::pinDefaultClock();
        testsupport::LoopbackHttpServer server;
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 3600)));
        auto refreshed = ScriptedResponse::json(200, sessionAnswer("access-B", "refresh-B", now + 7200));
        refreshed.delayMs = 50;
        server.enqueue(refreshed);
        auto backend = testsupport::makeBackend(server);
        waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
                [&events](AuthEvent e, const Session&) { events.append(e); });

        clock->advance((3600 - 61) * 1000LL);
        waitTask(backend->auth().ensureFreshSession());
        QCOMPARE(server.requests().size(), 1);

        clock->advance(1000);
        // Two callers at once share one refresh.
        auto first = backend->auth().ensureFreshSession();
        waitTask(backend->auth().ensureFreshSession());
        waitTask(std::move(first));
        QCOMPARE(server.requests().size(), 2);
        const auto seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/token?grant_type=refresh_token"));
        QCOMPARE(seen.body, QByteArray("{\"refresh_token\":\"refresh-A\"}"));
        QCOMPARE(backend->auth().currentSession().accessToken, QStringLiteral("access-B"));
        QCOMPARE(events, QList<AuthEvent>{AuthEvent::TokenRefreshed});

        waitTask(backend->auth().ensureFreshSession());
        QCOMPARE(server.requests().size(), 2);
    }

    void aRefusedRefreshSignsOutQuietly()
    {
        auto clock = testsupport::pinDefaultClock();
        testsupport::LoopbackHttpServer server;
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 30)));
        server.enqueue(ScriptedResponse::json(400, "{\"error_code\":\"refresh_token_not_found\",\"msg\":\"Invalid Refresh Token: Refresh Token Not Found\"}"));
        auto slot = std::make_shared<std::optional<QByteArray>>();
        auto backend = testsupport::makeBackend(server, slot);
        // The session is due for refresh at once, so the client's own refresh timer may
        // win the race with the explicit call; listen from the start.
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
                [&events](AuthEvent e, const Session&) { events.append(e); });
        waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
        waitTask(backend->auth().ensureFreshSession());
        QVERIFY(!backend->auth().hasSession());
        QVERIFY(!slot->has_value());
        QCOMPARE(events, (QList<AuthEvent>{AuthEvent::SignedIn, AuthEvent::SignedOut}));
    }

    void restoresTheSavedSession()
    {
        auto clock = testsupport::pinDefaultClock();
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-B", "refresh-B", now + 3600)));
        auto slot = std::make_shared<std::optional<QByteArray>>();
        *slot = Session::fromJson(Json::parse(sessionAnswer("access-A", "refresh-A", now + 10).toStdString())).toJson().dump().c_str();
        auto backend = testsupport::makeBackend(server, slot);
        QList<AuthEvent> events;
        QStringList tokens;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
                [&](AuthEvent e, const Session& s) { events.append(e); tokens.append(s.accessToken); });
        waitTask(backend->auth().restoreSession());
        // About to expire: refreshed before it is announced.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(events, (QList<AuthEvent>{AuthEvent::TokenRefreshed, AuthEvent::InitialSession}));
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
        server.setHandler([drop](const testsupport::RecordedRequest&) { return drop; });
        auto slot = std::make_shared<std::optional<QByteArray>>();
        auto backend = testsupport::makeBackend(server, slot);
        waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
                [&events](AuthEvent e, const Session&) { events.append(e); });
        waitTask(backend->auth().signOut());
        QCOMPARE(server.requests()[1].rawTarget, QByteArray("/auth/v1/logout"));
        QCOMPARE(server.requests()[1].header("authorization"), QByteArray("Bearer access-A"));
        QVERIFY(!backend->auth().hasSession());
        QVERIFY(!slot->has_value());
        QCOMPARE(events, QList<AuthEvent>{AuthEvent::SignedOut});
    }

    void accountRequests()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, "{}"));
        server.enqueue(ScriptedResponse::json(200, "{\"id\":\"u-9\",\"email\":\"n@x.y\"}"));
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-A", "refresh-A", now + 3600)));
        server.enqueue(ScriptedResponse::json(200, "{\"id\":\"u-1\",\"email\":\"jd.smith@example.com\",\"updated\":true}"));
        auto backend = testsupport::makeBackend(server);
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
                [&events](AuthEvent e, const Session&) { events.append(e); });

        waitTask(backend->auth().resetPasswordForEmail("a+b@x.y", "app.quillora.erp://login-callback"));
        auto seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/recover?redirect_to=app.quillora.erp%3A%2F%2Flogin-callback"));
        QCOMPARE(seen.body, QByteArray("{\"email\":\"a+b@x.y\"}"));

        // Sign-up that waits for e-mail confirmation: no session, no event.
        const Json user = waitTask(backend->auth().signUp("n@x.y", "pw", Json{{"name", "N"}}));
        QCOMPARE(user["id"].get<std::string>(), std::string("u-9"));
        seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/signup"));
        QCOMPARE(seen.body, QByteArray("{\"email\":\"n@x.y\",\"password\":\"pw\",\"data\":{\"name\":\"N\"}}"));
        QVERIFY(!backend->auth().hasSession());

        waitTask(backend->auth().signInWithPassword("jd.smith@example.com", "pw"));
        waitTask(backend->auth().updatePassword("new secret"));
        seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("PUT"));
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/user"));
        QCOMPARE(seen.body, QByteArray("{\"password\":\"new secret\"}"));
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer access-A"));
        QCOMPARE(events, (QList<AuthEvent>{AuthEvent::SignedIn, AuthEvent::UserUpdated}));
        QCOMPARE(backend->auth().currentUser()["updated"].get<bool>(), true);
    }

    void oauthWithPkceAndStateCheck()
    {
        testsupport::LoopbackHttpServer server;
        const qint64 now = platform::clock().nowUtc().toSecsSinceEpoch();
        server.enqueue(ScriptedResponse::json(200, sessionAnswer("access-G", "refresh-G", now + 3600)));
        auto backend = testsupport::makeBackend(server);
        QUrl opened;
        backend->auth().setUrlOpener([&opened](const QUrl& u) {
            opened = u;
            return true;
        });
        const QUrl url = backend->auth().signInWithOAuth("google", "app.quillora.erp://login-callback");
        QCOMPARE(opened, url);
        QCOMPARE(url.path(), QStringLiteral("/auth/v1/authorize"));
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue("provider"), QStringLiteral("google"));
        QCOMPARE(q.queryItemValue("code_challenge_method"), QStringLiteral("s256"));
        const QByteArray challenge = q.queryItemValue("code_challenge").toLatin1();
        const QUrl redirect(q.queryItemValue("redirect_to", QUrl::FullyDecoded));
        QCOMPARE(redirect.scheme(), QStringLiteral("app.quillora.erp"));
        const QString state = QUrlQuery(redirect).queryItemValue("state");
        QVERIFY(state.size() >= 20);

        // An answer with another state is refused without a request.
        QVERIFY_THROWS_EXCEPTION(AuthError, waitTask(backend->auth().handleCallbackUrl(
                                                QUrl("app.quillora.erp://login-callback?state=forged&code=c1"))));
        QCOMPARE(server.requests().size(), 0);

        const Session s = waitTask(backend->auth().handleCallbackUrl(
            QUrl("app.quillora.erp://login-callback?state=" + state + "&code=c1")));
        QCOMPARE(s.accessToken, QStringLiteral("access-G"));
        const auto seen = server.lastRequest();
        QCOMPARE(seen.rawTarget, QByteArray("/auth/v1/token?grant_type=pkce"));
        const Json body = Json::parse(seen.body.toStdString());
        QCOMPARE(body["auth_code"].get<std::string>(), std::string("c1"));
        const QByteArray verifier = QByteArray::fromStdString(body["code_verifier"].get<std::string>());
        QCOMPARE(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                 challenge);

        // The code works once: a replayed callback has no sign-in to finish.
        QVERIFY_THROWS_EXCEPTION(AuthError, waitTask(backend->auth().handleCallbackUrl(
                                                QUrl("app.quillora.erp://login-callback?state=" + state + "&code=c1"))));
        QCOMPARE(server.requests().size(), 1);
    }

    void aRecoveryLinkIsCheckedThenAnnounced()
    {
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(200, "{\"id\":\"u-1\",\"email\":\"jd.smith@example.com\"}"));
        server.enqueue(ScriptedResponse::json(401, "{\"msg\":\"invalid JWT\"}"));
        auto backend = testsupport::makeBackend(server);
        QList<AuthEvent> events;
        connect(&backend->auth(), &platform::backend::AuthClient::authStateChanged, this,
                [&events](AuthEvent e, const Session&) { events.append(e); });
        const Session s = waitTask(backend->auth().handleCallbackUrl(QUrl(
            "app.quillora.erp://login-callback#access_token=link-AT&refresh_token=link-RT&expires_in=3600&type=recovery")));
        QCOMPARE(server.lastRequest().rawTarget, QByteArray("/auth/v1/user"));
        QCOMPARE(server.lastRequest().header("authorization"), QByteArray("Bearer link-AT"));
        QCOMPARE(s.userId(), QStringLiteral("u-1"));
        QCOMPARE(events, QList<AuthEvent>{AuthEvent::PasswordRecovery});

        // Tokens the service does not confirm are not taken.
        QVERIFY_THROWS_EXCEPTION(AuthError, waitTask(backend->auth().handleCallbackUrl(
                                                QUrl("app.quillora.erp://login-callback#access_token=bad&type=invite"))));
        QCOMPARE(backend->auth().currentSession().accessToken, QStringLiteral("link-AT"));
    }

    void theSessionFileIsPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nested/auth-session.json");
        platform::backend::FileSessionStore store(path);
        waitTask(store.save("{\"access_token\":\"x\"}"));
        const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        const QFileDevice::Permissions file = QFileInfo(path).permissions();
        QVERIFY(file.testFlag(QFile::ReadOwner) && file.testFlag(QFile::WriteOwner));
        QCOMPARE(file & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(dir.filePath("nested")).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(waitTask(store.load()).value_or(QByteArray()), QByteArray("{\"access_token\":\"x\"}"));
        waitTask(store.clear());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!waitTask(store.load()).has_value());
    }

    void theKeychainStoreKeepsTheSessionOutOfThePreferences()
    {
        // Whichever answers here, the keychain or the private file, the session comes back
        // and the file, if used, is private.
        QTemporaryDir dir;
        const QString path = dir.filePath("auth-session.json");
        {
            platform::backend::KeychainSessionStore store(QStringLiteral("Quillora-tests"), path);
            waitTask(store.save("{\"access_token\":\"k\"}"), 30000);
        }
        platform::backend::KeychainSessionStore again(QStringLiteral("Quillora-tests"), path);
        QCOMPARE(waitTask(again.load(), 30000).value_or(QByteArray()), QByteArray("{\"access_token\":\"k\"}"));
        if (QFileInfo::exists(path))
            QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        waitTask(again.clear(), 30000);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!waitTask(again.load(), 30000).has_value());
    }
};

QUILLORA_TEST(TestAuthClient)
#include "test_auth_client.moc"
