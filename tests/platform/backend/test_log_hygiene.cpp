/*
 * Drives one backend client through sign-in, token refresh, a table read, an RPC, a failing
 * function call, an upload, a realtime join and sign-out while a message handler records what Qt
 * logs. The scripted loopback servers hand out recognisable secrets, so the recorded text can be
 * searched for them afterwards. Checks on the received socket message and HTTP header show that
 * the secrets were really in use, and a deliberately logged line shows that the recording worked.
 */
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_ws_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using platform::Json;
using platform::backend::RealtimeStream;
using testsupport::waitTask;
using testsupport::ScriptedResponse;

namespace {

// A Qt message handler is a plain function pointer and carries no state, so the lines sit in a
// function-local static that the handler and the test share.
QStringList& capturedLines()
{
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    capturedLines().append(QString::fromLatin1(context.category ? context.category : "") + ": " + message);
}

} // namespace

class TestLogHygiene : public QObject {
    Q_OBJECT
private slots:
    void noTokenHeaderOrJoinPayloadIsLogged()
    {
        auto clock = testsupport::pinDefaultClock();
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        testsupport::LoopbackHttpServer http;
        http.setHandler([now](const testsupport::RecordedRequest& r) {
            // The first token has 30 seconds left on the pinned clock, so ensureFreshSession() has
            // to trade it for secret-access-2, which lasts an hour.
            if (r.rawTarget.contains("grant_type=password"))
                return ScriptedResponse::json(200, "{\"access_token\":\"secret-access-1\",\"refresh_token\":\"secret-refresh-1\",\"expires_at\":"
                                                       + QByteArray::number(now + 30) + ",\"user\":{\"id\":\"u\"}}");
            if (r.rawTarget.contains("grant_type=refresh_token"))
                return ScriptedResponse::json(200, "{\"access_token\":\"secret-access-2\",\"refresh_token\":\"secret-refresh-2\",\"expires_at\":"
                                                       + QByteArray::number(now + 3600) + ",\"user\":{\"id\":\"u\"}}");
            if (r.path.startsWith("/functions/"))
                return ScriptedResponse::json(400, "{\"error\":\"no\"}");
            return ScriptedResponse::json(200, "[]");
        });
        testsupport::LoopbackWsServer ws;
        auto backend = testsupport::makeBackend(http, std::make_shared<std::optional<QByteArray>>(), ws.baseUrl());

        // Emptied, opened to debug level and hooked before sign-in, so the log covers the whole
        // session.
        capturedLines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

        waitTask(backend->auth().signInWithPassword("a@b.c", "hunter2-password"));
        waitTask(backend->auth().ensureFreshSession());
        waitTask(backend->from("t").eq("a", 1).execute());
        waitTask(backend->rpc("bootstrap_session"));
        try {
            waitTask(backend->invoke("f"));
        } catch (const std::exception& e) {
            qDebug() << "function failed:" << e.what();
        }
        waitTask(backend->storage("b").upload("x.jpg", "x", "image/jpeg"));
        QObject owner;
        RealtimeStream* stream = backend->stream({"broadcast_messages", "id", "tenant_id", "t1", "created_at", false, 20}, &owner);
        // The join must have arrived before the cancel, or received() could be empty when its
        // first message is read below.
        QVERIFY(ws.waitForMessages(1));
        stream->cancel();
        waitTask(backend->auth().signOut());

        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        // The secrets did travel (so the check below means something)...
        QVERIFY(ws.received().first().contains("secret-access-2"));
        // Request 0 is the sign-in, 1 the refresh and 2 the table read, the first call to carry
        // the new token.
        QCOMPARE(http.requests().at(2).header("authorization"), QByteArray("Bearer secret-access-2"));
        // ...but never into the log.
        const QString log = capturedLines().join('\n');
        // The shortened prefixes match both generations of each token, and ignoring case also
        // catches a header spelt Authorization.
        for (const char* secret : {"secret-access", "secret-refresh", "hunter2", "Bearer", "authorization", "access_token",
                                   "phx_join"})
            QVERIFY2(!log.contains(QLatin1String(secret), Qt::CaseInsensitive), secret);
        // An empty recording would pass the search above; this line rules that out.
        QVERIFY(log.contains("function failed"));
    }
};

QUILLORA_TEST(TestLogHygiene)
#include "test_log_hygiene.moc"
