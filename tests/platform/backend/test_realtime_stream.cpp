/*
 * Drives a RealtimeStream against loopback servers: an HTTP one answers list reads, a websocket
 * one answers joins and heartbeats and can drop its connections. A test changes what a server
 * answers or pushes a frame, lets the event loop run in a bounded wait, then judges the stream by
 * its signals and by the frames and requests the servers recorded. Those records add up over a
 * test, so the counts compared are totals since its start.
 */
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_ws_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

using platform::Json;
using platform::backend::RealtimeQuery;
using platform::backend::RealtimeStream;
using testsupport::ScriptedResponse;

namespace {

Json frameAt(const testsupport::LoopbackWsServer& ws, int i)
{
    return Json::parse(ws.received().at(i).toStdString());
}

// Goes through everything received so far, so a test either knows the total to expect or takes a
// count first and adds to it.
int countFrames(const testsupport::LoopbackWsServer& ws, const char* event)
{
    int n = 0;
    for (const QString& m : ws.received())
        n += Json::parse(m.toStdString()).value("event", std::string()) == event ? 1 : 0;
    return n;
}

// A server side that answers every join with a reply of this payload, and every
// heartbeat while `heartbeats` holds.
testsupport::LoopbackWsServer::Handler answerJoins(Json replyPayload, std::shared_ptr<bool> heartbeats = std::make_shared<bool>(true))
{
    // The flag is shared by pointer, so a test can stop and restart heartbeat replies after the
    // handler is installed.
    return [replyPayload, heartbeats](const QString& m) {
        const Json frame = Json::parse(m.toStdString());
        Json payload = replyPayload;
        // A heartbeat gets ok even where joins are refused. With the flag down it falls to the
        // next branch, since its event is not phx_join, and gets an empty list, which is silence.
        if (frame["event"] == "heartbeat" && *heartbeats)
            payload = {{"status", "ok"}, {"response", Json::object()}};
        else if (frame["event"] != "phx_join")
            return QStringList();
        const Json reply = {{"topic", frame["topic"]}, {"event", "phx_reply"}, {"ref", frame["ref"]}, {"payload", payload}};
        return QStringList{QString::fromStdString(reply.dump())};
    };
}

const char* kTopic = "realtime:public:broadcast_messages:tenant_id=eq.t 1";

} // namespace

// Each case builds its own servers and backend, so no count carries over from one case to the
// next.
class TestRealtimeStream : public QObject {
    Q_OBJECT
private slots:
    void sendsTheListFirstAndAgainAfterEveryChange()
    {
        testsupport::LoopbackHttpServer http;
        QByteArray rows = "[{\"id\":\"b1\",\"tenant_id\":\"t 1\"}]";
        // Captured by reference, so a later assignment to rows changes what the next list read
        // returns.
        http.setHandler([&rows](const testsupport::RecordedRequest&) { return ScriptedResponse::json(200, rows); });
        testsupport::LoopbackWsServer ws;
        auto heartbeats = std::make_shared<bool>(true);
        ws.setHandler(answerJoins({{"status", "ok"}, {"response", Json::object()}}, heartbeats));
        auto backend = testsupport::makeBackend(http, std::make_shared<std::optional<QByteArray>>(), ws.baseUrl());

        QObject owner;
        RealtimeStream* stream = backend->stream({"broadcast_messages", "id", "tenant_id", "t 1", "created_at", false, 20}, &owner);
        stream->setHeartbeatInterval(100);
        stream->setReconnectDelays({50});
        QSignalSpy lists(stream, &RealtimeStream::rowsChanged);

        QVERIFY(lists.wait(5000));
        QCOMPARE(lists.last().at(0).value<Json>().size(), size_t(1));
        QCOMPARE(http.lastRequest().rawTarget,
                 QByteArray("/rest/v1/broadcast_messages?select=*&tenant_id=eq.t%201&order=created_at.desc.nullslast&limit=20"));

        QVERIFY(ws.waitForMessages(1));
        QVERIFY(ws.lastRequestPath().startsWith("/realtime/v1/websocket?apikey=" + QString(testsupport::kPublicKey) + "&vsn=1.0.0"));
        const Json join = frameAt(ws, 0);
        QCOMPARE(join["event"].get<std::string>(), std::string("phx_join"));
        QCOMPARE(join["topic"].get<std::string>(), std::string(kTopic));
        const Json change = join["payload"]["config"]["postgres_changes"][0];
        QCOMPARE(change["table"].get<std::string>(), std::string("broadcast_messages"));
        QCOMPARE(change["filter"].get<std::string>(), std::string("tenant_id=eq.t 1"));
        // Nobody has signed in, so the join carries the public key where a user's token would go.
        QCOMPARE(join["payload"]["access_token"].get<std::string>(), std::string(testsupport::kPublicKey));

        // An insert: the whole list again, read anew.
        rows = "[{\"id\":\"b2\",\"tenant_id\":\"t 1\"},{\"id\":\"b1\",\"tenant_id\":\"t 1\"}]";
        const int readsBefore = http.requests().size();
        // The frame names only b2, yet the list checked below has two rows, so it must come from a
        // new read and not from the record in the frame.
        const Json insert = {{"topic", kTopic}, {"event", "postgres_changes"}, {"ref", nullptr},
                             {"payload", {{"data", {{"type", "INSERT"}, {"table", "broadcast_messages"},
                                                    {"record", {{"id", "b2"}}}}}}}};
        ws.sendToAll(QString::fromStdString(insert.dump()));
        QVERIFY(lists.wait(5000));
        const Json list = lists.last().at(0).value<Json>();
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0]["id"].get<std::string>(), std::string("b2"));
        QCOMPARE(http.requests().size(), readsBefore + 1);

        // A change on another channel is not ours.
        Json other = insert;
        // Only the topic differs from the insert just accepted, so a new list here would mean the
        // topic was not compared.
        other["topic"] = "realtime:public:other";
        ws.sendToAll(QString::fromStdString(other.dump()));
        QVERIFY(!lists.wait(300));

        // Heartbeats keep the connection alive.
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "heartbeat") >= 2; }, 3000));

        // A dropped connection comes back, joins again and reads the list again.
        const int listsBefore = lists.size();
        ws.dropAll();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "phx_join") == 2; }, 5000));
        // Compares sizes instead of waiting for a signal: the list may already have come during
        // the wait for the join, and a spy's wait() sees only what comes after it starts.
        QVERIFY(QTest::qWaitFor([&] { return lists.size() > listsBefore; }, 5000));

        // Answered heartbeats keep one connection...
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "heartbeat") >= 6; }, 3000));
        QCOMPARE(countFrames(ws, "phx_join"), 2);
        // ...an unanswered one ends it, and the stream comes back.
        *heartbeats = false;
        // The server drops nothing here, so a third join means the stream gave up the connection
        // by itself.
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "phx_join") == 3; }, 5000));
        *heartbeats = true;

        // Cancelling must reach the server as one phx_leave. The drop after it would bring a live
        // stream back in about 50 ms, so 200 ms without a fourth join shows that reconnecting has
        // stopped.
        stream->cancel();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "phx_leave") == 1; }, 3000));
        ws.dropAll();
        QTest::qWait(200);
        QCOMPARE(countFrames(ws, "phx_join"), 3);
    }

    // A server that accepts every join and closes right after it: the stream backs off
    // (the delay grows), instead of reconnecting and reading the list every first delay.
    // Once a join holds, the next drop is retried after the first delay again.
    void backsOffUntilAJoinHolds()
    {
        testsupport::LoopbackHttpServer http;
        http.setHandler([](const testsupport::RecordedRequest&) { return ScriptedResponse::json(200, "[]"); });
        testsupport::LoopbackWsServer ws;
        auto dropAfterJoin = std::make_shared<bool>(true);
        const auto answer = answerJoins({{"status", "ok"}, {"response", Json::object()}});
        ws.setHandler([&ws, answer, dropAfterJoin](const QString& m) {
            // The reply is made and returned first, and the drop waits in a zero timer for a later
            // turn of the event loop. Dropping at once would close the connection before the
            // client could see its join accepted.
            const QStringList replies = answer(m);
            if (*dropAfterJoin && m.contains(QLatin1String("phx_join")))
                QTimer::singleShot(0, &ws, [&ws] { ws.dropAll(); });
            return replies;
        });
        auto backend = testsupport::makeBackend(http, std::make_shared<std::optional<QByteArray>>(), ws.baseUrl());

        QObject owner;
        RealtimeStream* stream = backend->stream({"broadcast_messages", "id", "tenant_id", "t 1", "created_at", false, 20}, &owner);
        stream->setReconnectDelays({100, 200, 400, 800, 1600});
        stream->setJoinHoldTime(300);
        // Counted from the first join, the next ones fall at about 100, 300, 700 and 1,500 ms; a
        // sixth would come at about 3,100 ms, after this wait.
        QTest::qWait(2500);
        // 100 + 200 + 400 + 800 ms of delays fit, the 1,600 ms one does not: 5 joins at
        // most (a reset on every accepted connection made it about 20).
        const int joins = countFrames(ws, "phx_join");
        const int reads = static_cast<int>(http.requests().size());
        qInfo("joins in 2.5 s of drops after each join: %d, list reads: %d", joins, reads);
        QVERIFY2(joins >= 3 && joins <= 5, qPrintable(QString::number(joins)));
        QVERIFY2(reads <= joins + 1, qPrintable(QString::number(reads)));

        // A join that holds past the hold time starts the delays over.
        *dropAfterJoin = false;
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "phx_join") == joins + 1; }, 5000));
        // 500 ms is past the hold time of 300 ms, so the join counts as held before the drop
        // below.
        QTest::qWait(500);
        const int held = countFrames(ws, "phx_join");
        QElapsedTimer since;
        since.start();
        ws.dropAll();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "phx_join") == held + 1; }, 3000));
        // Starting over means a delay of 100 ms, while after five joins the old sequence stands at
        // 1,600 ms. The limit of 1,000 ms lies between the two.
        QVERIFY2(since.elapsed() < 1000, qPrintable(QString::number(since.elapsed())));
        stream->cancel();
    }

    void aFailedHandshakeIsRetriedWithTheBackOff_data()
    {
        QTest::addColumn<bool>("answered");
        // The upgrade refused with 401 on a connection kept alive: an error, no disconnect.
        QTest::newRow("refused, kept alive") << true;
        // The upgrade never answered: the handshake time limit ends the attempt.
        QTest::newRow("never answered") << false;
    }
    void aFailedHandshakeIsRetriedWithTheBackOff()
    {
        QFETCH(bool, answered);
        testsupport::LoopbackHttpServer http;
        int upgrades = 0;
        // One HTTP server plays both parts: list reads get an empty list, and a request under
        // /realtime/ is a websocket upgrade, which is counted and then refused or left hanging.
        http.setHandler([&upgrades, answered](const testsupport::RecordedRequest& r) {
            if (!r.path.startsWith(QLatin1String("/realtime/")))
                return ScriptedResponse::json(200, "[]");
            ++upgrades;
            ScriptedResponse refused = ScriptedResponse::json(401, R"({"message":"no"})");
            refused.reason = "Unauthorized";
            if (!answered)
                refused.delayMs = 60000;
            return refused;
        });
        // The same address under the ws scheme, so the upgrade requests arrive at the HTTP handler
        // above.
        QUrl realtime = http.baseUrl();
        realtime.setScheme(QStringLiteral("ws"));
        auto backend = testsupport::makeBackend(http, std::make_shared<std::optional<QByteArray>>(), realtime);
        QObject owner;
        RealtimeStream* stream = backend->stream({ "broadcast_messages", "id", "tenant_id", "t 1", "", false, 0 }, &owner);
        stream->setReconnectDelays({ 50, 100 });
        // With the silent server the attempts start at about 0, 200 and 450 ms: 150 ms of limit
        // plus a delay of 50, then 150 plus 100.
        stream->setHandshakeTimeLimit(150);
        QVERIFY2(QTest::qWaitFor([&] { return upgrades >= 3; }, 3000), qPrintable(QString::number(upgrades)));
        stream->cancel();
    }

    void aRefusedJoinIsReportedAndANewTokenIsPassedOn()
    {
        // Pinned first, since the expiry times in the scripted answers are reckoned from this
        // clock and the test moves it later.
        auto clock = testsupport::pinDefaultClock();
        const qint64 now = clock->nowUtc().toSecsSinceEpoch();
        testsupport::LoopbackHttpServer http;
        http.setHandler([now](const testsupport::RecordedRequest& r) {
            if (r.rawTarget.contains("grant_type=password"))
                return ScriptedResponse::json(200, "{\"access_token\":\"tok-1\",\"refresh_token\":\"r-1\",\"expires_at\":"
                                                       + QByteArray::number(now + 3600) + "}");
            if (r.rawTarget.contains("grant_type=refresh_token"))
                return ScriptedResponse::json(200, "{\"access_token\":\"tok-2\",\"refresh_token\":\"r-2\",\"expires_at\":"
                                                       + QByteArray::number(now + 7200) + "}");
            return ScriptedResponse::json(200, "[]");
        });
        testsupport::LoopbackWsServer ws;
        ws.setHandler(answerJoins({{"status", "error"}, {"response", {{"reason", "Unauthorized"}}}}));
        auto backend = testsupport::makeBackend(http, std::make_shared<std::optional<QByteArray>>(), ws.baseUrl());
        // Signing in before the stream opens is what puts tok-1 into the first join instead of the
        // public key.
        testsupport::waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));

        QObject owner;
        RealtimeStream* stream = backend->stream({"broadcast_messages", "id", "tenant_id", "t 1", "created_at", false, 20}, &owner);
        QSignalSpy failures(stream, &RealtimeStream::failed);
        QVERIFY(failures.wait(5000));
        QCOMPARE(failures.first().at(0).toString(), QStringLiteral("Unauthorized"));
        QCOMPARE(frameAt(ws, 0)["payload"]["access_token"].get<std::string>(), std::string("tok-1"));

        // 3,550 of the token's 3,600 seconds pass. The 50 left are few enough for
        // ensureFreshSession to fetch tok-2, which the stream then sends in a frame of its own.
        clock->advance(3550 * 1000LL);
        testsupport::waitTask(backend->auth().ensureFreshSession());
        QVERIFY(QTest::qWaitFor([&] { return countFrames(ws, "access_token") == 1; }, 3000));
        const Json last = frameAt(ws, ws.received().size() - 1);
        QCOMPARE(last["payload"]["access_token"].get<std::string>(), std::string("tok-2"));
    }
};

QUILLORA_TEST(TestRealtimeStream)
#include "test_realtime_stream.moc"
