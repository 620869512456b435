// Inserts that leave exactly one record however their answer ends: client-made ids, a
// repeat ignored by the backend and recognised by the client, a lost answer looked up
// by the ids before anything is reported, and a retry that repeats the ids.

#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/test_registry.h"

#include <QRegularExpression>
#include <QTest>
#include <map>

using platform::Json;
using platform::backend::InsertOutcomeUnknown;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

// A table behind a loopback server, keyed by id as the hosted backend keys it: an
// insert stores the rows whose id is new and ignores the others (ignore-duplicates on
// id), answering the stored ones; a read by "id=in.(...)" answers the stored rows.
// `answer` spoils the insert's answer after the rows are stored; `lookup` the read.
struct IdTable {
    testsupport::LoopbackHttpServer server;
    std::map<std::string, Json> rows;
    QString answer = "whole"; // whole, cut, drop, unreadable, late
    QString lookup = "whole"; // whole, empty, fail

    IdTable()
    {
        server.setHandler([this](const RecordedRequest& r) { return handle(r); });
    }

    ScriptedResponse handle(const RecordedRequest& r)
    {
        if (r.method == "GET") {
            if (lookup == "fail")
                return ScriptedResponse::json(503, R"({"message":"unavailable"})");
            Json out = Json::array();
            const QString in = r.query().queryItemValue("id", QUrl::FullyDecoded);
            if (lookup == "whole" && in.startsWith("in.("))
                for (const QString& id : in.mid(4, in.size() - 5).split(','))
                    if (rows.count(id.toStdString()))
                        out.push_back(rows[id.toStdString()]);
            return ScriptedResponse::json(200, QByteArray::fromStdString(out.dump()));
        }
        const Json body = Json::parse(r.body.toStdString());
        Json stored = Json::array();
        for (const Json& row : body.is_array() ? body : Json::array({ body })) {
            const std::string id = row.value("id", std::string());
            if (id.empty() || rows.count(id))
                continue; // a repeat: ignored
            rows[id] = row;
            stored.push_back(row);
        }
        const bool representation = r.header("prefer").contains("return=representation");
        ScriptedResponse out
            = ScriptedResponse::json(201, representation ? QByteArray::fromStdString(stored.dump()) : QByteArray());
        if (answer == "cut" && !out.body.isEmpty())
            out.cutAfterBodyBytes = int(out.body.size() / 2);
        else if (answer == "drop" || answer == "cut")
            out.dropConnection = true;
        else if (answer == "unreadable")
            out.body = "[{\"id\":";
        else if (answer == "late")
            out.delayMs = 1500;
        return out;
    }

    std::unique_ptr<platform::backend::BackendClient> client()
    {
        auto c = testsupport::makeBackend(server);
        auto config = c->config();
        config.requestTimeoutMs = 400;
        return std::make_unique<platform::backend::BackendClient>(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.method == "POST")
                out << r;
        return out;
    }
};

Json bodyOf(const RecordedRequest& r)
{
    return Json::parse(r.body.toStdString());
}

bool isUuid(const Json& v)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return v.is_string() && uuid.match(QString::fromStdString(v.get<std::string>())).hasMatch();
}

} // namespace

class TestInsertOnce : public QObject {
    Q_OBJECT
private slots:
    // Every row gets an id unless it has one, and the insert asks the backend to
    // ignore a row whose id it holds; a one-row answer is read as a list.
    void rowsCarryClientIdsAndAskToIgnoreRepeats()
    {
        IdTable table;
        auto db = table.client();
        const Json back = waitTask(db->from("po_items")
                                       .insert(Json::parse(R"([{"item":"a"},{"id":"given","item":"b"},{"item":"c"}])"))
                                       .select("id, item")
                                       .execute());
        const RecordedRequest post = table.posts().at(0);
        const Json sent = bodyOf(post);
        QVERIFY(isUuid(sent[0]["id"]));
        QCOMPARE(sent[1]["id"], Json("given"));
        QVERIFY(isUuid(sent[2]["id"]));
        QVERIFY(sent[0]["id"] != sent[2]["id"]);
        QCOMPARE(post.query().queryItemValue("on_conflict"), QStringLiteral("id"));
        QVERIFY(post.query().queryItemValue("columns", QUrl::FullyDecoded).startsWith(QStringLiteral("\"item\",\"id\"")));
        QCOMPARE(post.header("prefer"), QByteArray("resolution=ignore-duplicates,return=representation"));
        QCOMPARE(back.size(), std::size_t(3));
        QCOMPARE(back[1]["item"], Json("b"));

        waitTask(db->from("leaves").insert(Json { { "name", "x" } }).select().single().execute());
        QCOMPARE(table.posts().at(1).header("accept"), QByteArray("application/json"));
        // An upsert names its own conflict columns and gets no id.
        waitTask(db->from("settings").upsert(Json { { "key", "k" } }, "key").execute());
        QVERIFY(!bodyOf(table.posts().at(2)).contains("id"));
    }

    // A repeat the backend ignored is left out of its answer; the client reads the row
    // back by its id, so the caller sees the record either way.
    void anIgnoredRepeatIsReadBack()
    {
        IdTable table;
        table.rows["r1"] = Json { { "id", "r1" }, { "name", "first" } };
        auto db = table.client();
        const Json row
            = waitTask(db->from("leaves").insert(Json { { "id", "r1" }, { "name", "again" } }).select().single().execute());
        QCOMPARE(row["name"], Json("first"));
        QCOMPARE(table.server.requests().size(), 2);
        QCOMPARE(table.server.requests().at(1).query().queryItemValue("id"), QStringLiteral("in.(r1)"));
        QCOMPARE(table.rows.size(), std::size_t(1));
    }

    // However the answer to a stored insert is lost, the client looks the rows up by
    // their ids before it reports: found, it is a save; not found or no answer, the
    // outcome is unknown (said so, with its cause). Never a second POST.
    void aLostAnswerIsLookedUpBeforeReporting_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("outcome"); // -1 saved, else the cause of the unknown outcome
        const int cut = int(InsertOutcomeUnknown::Cause::AnswerCut);
        const int late = int(InsertOutcomeUnknown::Cause::TimedOut);
        const int unreadable = int(InsertOutcomeUnknown::Cause::Unreadable);
        const std::pair<const char*, int> answers[]
            = { { "cut", cut }, { "drop", cut }, { "unreadable", unreadable }, { "late", late } };
        for (const auto& [answer, cause] : answers) {
            QTest::addRow("%s, found", answer) << answer << "whole" << -1;
            QTest::addRow("%s, not found", answer) << answer << "empty" << cause;
            QTest::addRow("%s, look-up fails", answer) << answer << "fail" << cause;
        }
    }

    void aLostAnswerIsLookedUpBeforeReporting()
    {
        QFETCH(QString, answer);
        QFETCH(QString, lookup);
        QFETCH(int, outcome);
        IdTable table;
        table.answer = answer;
        table.lookup = lookup;
        auto db = table.client();
        for (const bool asksBack : { true, false }) {
            table.server.clear();
            table.rows.clear();
            auto q = db->from("petty_cash").insert(Json { { "amount", asksBack ? 50 : 60 } });
            if (asksBack)
                q.select("id, amount").single();
            try {
                const Json result = waitTask(q.execute());
                QCOMPARE(outcome, -1);
                if (asksBack)
                    QCOMPARE(result["amount"], Json(50));
                else
                    QVERIFY(result.is_null());
            } catch (const InsertOutcomeUnknown& e) {
                QCOMPARE(int(e.cause()), outcome);
                QVERIFY(e.text().contains(QLatin1String("Trying again will not save it twice.")));
            }
            QTest::qWait(answer == "late" ? 1300 : 50);
            QCOMPARE(table.posts().size(), 1);
            QCOMPARE(table.rows.size(), std::size_t(1));
        }
    }

    // After an unknown outcome the same rows sent again take the same ids, so the
    // retry is ignored as a repeat and recognised; once an outcome is known, the same
    // rows are a new record. Other rows, or the same rows elsewhere, get ids of their own.
    void aRetryAfterAnUnknownOutcomeRepeatsTheIds()
    {
        IdTable table;
        table.answer = "cut";
        table.lookup = "fail";
        auto db = table.client();
        const Json row = { { "amount", 50 }, { "description", "gas" } };
        QVERIFY_THROWS_EXCEPTION(InsertOutcomeUnknown, waitTask(db->from("petty_cash").insert(row).execute()));
        const Json firstId = bodyOf(table.posts().at(0))["id"];

        // Something else in between: ids of its own.
        table.answer = "whole";
        table.lookup = "whole";
        waitTask(db->from("petty_cash").insert(Json { { "amount", 51 } }).execute());
        waitTask(db->from("expense_claims").insert(row).execute());
        QVERIFY(bodyOf(table.posts().at(1))["id"] != firstId);
        QVERIFY(bodyOf(table.posts().at(2))["id"] != firstId);

        // The retry: the same id, ignored by the backend, recognised by the client.
        const Json again = waitTask(db->from("petty_cash").insert(row).select().single().execute());
        QCOMPARE(bodyOf(table.posts().at(3))["id"], firstId);
        QCOMPARE(again["id"], firstId);
        QCOMPARE(table.rows.size(), std::size_t(3)); // gas, 51, and the claim

        // Settled: the same rows once more are a second, deliberate record.
        waitTask(db->from("petty_cash").insert(row).execute());
        QVERIFY(bodyOf(table.posts().at(4))["id"] != firstId);
        QCOMPARE(table.rows.size(), std::size_t(4));
    }
};

QUILLORA_TEST(TestInsertOnce)
#include "test_insert_once.moc"
