/*
 * Sends a realtime stream one malformed frame over a loopback socket, then a valid one, and checks
 * that the first does no harm and the second still causes a new list. Each data row holds the raw
 * frame and the failure text it should raise, if any. The signal counts, the number of joins and
 * the number of connected clients together show that the stream survived on its original
 * connection.
 */
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_ws_server.h"
#include "tests/support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using platform::Json;
using platform::backend::RealtimeStream;
using testsupport::ScriptedResponse;

namespace {

// Topic of the stream opened on the tasks table below; frames built with it get past the topic
// check and reach the code that reads event and payload.
const char* kChannel = "realtime:public:tasks";

QString frameText(const Json& frame)
{
    return QString::fromStdString(frame.dump());
}

// Counts the quoted event name in the messages received so far, so heartbeats and other messages
// are left out. A reconnect would show up as a second join.
int joinsIn(const testsupport::LoopbackWsServer& ws)
{
    int n = 0;
    for (const QString& m : ws.received())
        n += m.contains(QLatin1String("\"phx_join\"")) ? 1 : 0;
    return n;
}

} // namespace

// Frames the realtime service could send that are not the shape the stream reads.
// Each is dropped inside the socket's slot; the connection stays and the next good
// frame is read.
class TestRealtimeFrames : public QObject {
    Q_OBJECT
private slots:
    void malformedFramesAreDropped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("failure"); // what `failed` reports; empty: nothing
        const QString topic = QString::fromLatin1(kChannel);
        // Lays the given fields over a frame that already has the right topic. In the rows below,
        // nested braces decide the JSON type: { 1, 2 } becomes a list, while { { "a", 1 } }
        // becomes an object.
        auto on = [&](Json extra) {
            Json f = { { "topic", kChannel } };
            for (auto it = extra.begin(); it != extra.end(); ++it)
                f[it.key()] = it.value();
            return frameText(f);
        };
        QTest::newRow("topic a number") << R"({"topic":1773044000,"event":"postgres_changes"})"
                                        << "";
        QTest::newRow("topic only, a number") << R"({"topic":1773044000})"
                                              << "";
        QTest::newRow("event null") << R"({"event":null})"
                                    << "";
        QTest::newRow("our topic, event null") << on({ { "event", nullptr } }) << "";
        QTest::newRow("our topic, event a number") << on({ { "event", 17 } }) << "";
        QTest::newRow("our topic, event an object") << on({ { "event", { { "a", 1 } } } }) << "";
        QTest::newRow("change with a number ref")
            << on({ { "event", "postgres_changes" }, { "ref", 5 } }) << "";
        QTest::newRow("change with a list payload")
            << on({ { "event", "postgres_changes" }, { "payload", { 1, 2 } } }) << "";
        QTest::newRow("change with a text payload")
            << on({ { "event", "INSERT" }, { "payload", "x" } }) << "";
        QTest::newRow("reply, status a number")
            << on({ { "event", "phx_reply" }, { "payload", { { "status", 1 } } } }) << "";
        QTest::newRow("reply, status null")
            << on({ { "event", "phx_reply" }, { "payload", { { "status", nullptr } } } }) << "";
        // The status is readable, so the refusal must still be reported; only the unusable reason
        // is replaced by a general text.
        QTest::newRow("reply, error with a number reason") << on({ { "event", "phx_reply" },
            { "payload", { { "status", "error" }, { "response", { { "reason", 7 } } } } } })
                                                           << "The realtime channel refused the subscription";
        QTest::newRow("reply, error with a list response") << on(
            { { "event", "phx_reply" }, { "payload", { { "status", "error" }, { "response", { 1 } } } } })
                                                           << "The realtime channel refused the subscription";
        QTest::newRow("heartbeat reply, object ref")
            << R"({"topic":"phoenix","event":"phx_reply","ref":{"a":1},"payload":{"status":"ok"}})"
            << "";
        QTest::newRow("a list") << "[1,2]"
                                << "";
        QTest::newRow("a string") << R"("phx_reply")"
                                  << "";
        // Cut off after the colon, so the parser itself has to fail without the error leaving the
        // slot.
        QTest::newRow("not JSON") << "{\"topic\":"
                                  << "";
        // Well-formed JSON with a valid topic and event, but 20,000 nested lists. Code that
        // recursed once per level could exhaust the stack.
        QTest::newRow("nested 20,000 deep") << "{\"topic\":\"" + topic
                + "\",\"event\":\"postgres_changes\",\"payload\":{\"data\":" + QString(20000, u'[')
                + QString(20000, u']') + "}}"
                                            << "";
    }
    void malformedFramesAreDropped()
    {
        QFETCH(QString, frame);
        QFETCH(QString, failure);
        testsupport::LoopbackHttpServer http;
        http.setHandler(
            [](const testsupport::RecordedRequest&) { return ScriptedResponse::json(200, "[]"); });
        testsupport::LoopbackWsServer ws;
        auto backend
            = testsupport::makeBackend(http, std::make_shared<std::optional<QByteArray>>(), ws.baseUrl());
        QObject owner;
        RealtimeStream* stream = backend->stream({ "tasks", "id", {}, {}, {}, false, 0 }, &owner);
        // One minute is far longer than the test runs, so no heartbeat traffic mixes with the
        // frames under test.
        stream->setHeartbeatInterval(60000);
        QSignalSpy lists(stream, &RealtimeStream::rowsChanged);
        QSignalSpy failures(stream, &RealtimeStream::failed);
        // The first list comes from the initial read. Waiting for it and for the join gives a
        // known starting point: one list, one join.
        QVERIFY(lists.wait(5000));
        QVERIFY(ws.waitForMessages(1)); // joined

        ws.sendToAll(frame);
        // A dropped frame gives no signal to wait for, so a fixed pause leaves time for a wrong
        // reaction to appear.
        QTest::qWait(150);
        QCOMPARE(lists.size(), 1); // a dropped frame reads nothing
        QCOMPARE(failures.size(), failure.isEmpty() ? 0 : 1);
        if (!failure.isEmpty())
            QCOMPARE(failures.first().at(0).toString(), failure);

        // A null ref is normal in a change frame and must not be treated as malformed, unlike the
        // numeric ref in the rows above.
        const Json good = { { "topic", kChannel }, { "event", "postgres_changes" }, { "ref", nullptr },
            { "payload", { { "data", { { "type", "INSERT" } } } } } };
        ws.sendToAll(frameText(good));
        // The HTTP server answers with an empty list again, so the signal marks a completed read,
        // not different rows.
        QVERIFY(lists.wait(5000));
        QCOMPARE(lists.size(), 2);
        QCOMPARE(joinsIn(ws), 1); // the same connection throughout
        QCOMPARE(ws.clientCount(), 1);
    }
};

QUILLORA_TEST(TestRealtimeFrames)
#include "test_realtime_frames.moc"
