/*
 * Feeds the JSON reader and the backend calls with answers at and past their limits. The first
 * cases call parseJson directly and check its fault, its value and whether a row bound cut the
 * list; good texts are also compared with the library's own parser. The last case sends such
 * bodies through a loopback server to table, rpc, function, storage and sign-in calls, where a
 * reader's fault has to come out as the error type of that call, with a short text.
 */
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using platform::Json;
using platform::JsonFault;
using platform::backend::AuthError;
using platform::backend::BackendError;
using platform::backend::DatabaseError;
using platform::backend::FunctionError;
using platform::backend::StorageError;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

// `levels` arrays, one inside the other, around `inner`.
QByteArray nested(int levels, const QByteArray& inner = {})
{
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

} // namespace

// Answers the client must survive: nesting past the reading limit, error bodies past
// the size limit. Each ends in the call's own typed failure, never in a crash.
class TestServerAnswerShape : public QObject {
    Q_OBJECT
private slots:
    void nestingIsReadToTheLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("fault");
        // Taken from the reader's own constant, so the rows at and past the limit move with it.
        const int limit = platform::kMaxJsonDepth;
        QTest::newRow("arrays at the limit") << nested(limit) << int(JsonFault::None);
        QTest::newRow("arrays past the limit") << nested(limit + 1) << int(JsonFault::TooDeep);
        QTest::newRow("objects past the limit") << QByteArray("{\"a\":").repeated(limit + 1) + "1"
                + QByteArray(limit + 1, '}') << int(JsonFault::TooDeep);
        QTest::newRow("20,000 levels") << nested(20000) << int(JsonFault::TooDeep);
        // Nothing closes these arrays, yet the depth is the fault reported: the limit is passed
        // long before the end of the text.
        QTest::newRow("20,000 levels, unclosed") << QByteArray(20000, '[') << int(JsonFault::TooDeep);
        // The outer list adds a level of its own, so nested(limit) inside it is one too deep. The
        // good first element does not save the read.
        QTest::newRow("deep value after a good one")
            << "[{\"ok\":1}," + nested(limit) + "]" << int(JsonFault::TooDeep);
        QTest::newRow("not JSON") << QByteArray("[1,") << int(JsonFault::NotJson);
        QTest::newRow("brackets inside a string")
            << "[\"" + QByteArray(20000, '[') + "\"]" << int(JsonFault::None);
        // An escaped quote does not end the string. A depth count that took it for the end would
        // see 20,000 open objects here.
        QTest::newRow("brackets after an escaped quote")
            << "[\"a\\\"" + QByteArray(20000, '{') + "\"]" << int(JsonFault::None);
        // The fault that comes first in the text wins: the double comma stands before the deep
        // part and gives NotJson, while in the next row the stray bracket comes after it and the
        // result is TooDeep.
        QTest::newRow("bad text before a deep part") << "[1,," + nested(limit + 1) + "]" << int(JsonFault::NotJson);
        QTest::newRow("bad text after a deep part") << nested(limit + 1) + "]]" << int(JsonFault::TooDeep);
        QTest::newRow("text after the value") << QByteArray("{\"a\":1} x") << int(JsonFault::NotJson);
        // Valid JSON with a number the program cannot hold is said to be that, not "not JSON".
        QTest::newRow("real past a double") << QByteArray("[{\"amount\":1e400}]") << int(JsonFault::NumberTooLarge);
        QTest::newRow("negative real past a double") << QByteArray("[-1e400]") << int(JsonFault::NumberTooLarge);
        QTest::newRow("whole number past 64 bits")
            << QByteArray("[{\"id\":99999999999999999999999}]") << int(JsonFault::NumberTooLarge);
        // The largest unsigned and the lowest signed 64-bit number, and a real below the largest
        // double of about 1.8e308: the last values that still fit.
        QTest::newRow("largest 64-bit whole numbers")
            << QByteArray("[18446744073709551615,-9223372036854775808,1e308]") << int(JsonFault::None);
        QTest::newRow("empty") << QByteArray() << int(JsonFault::NotJson);
    }

    // What is read is what the library's plain reader makes of the same text: member
    // order, a repeated key, integers kept apart from reals, texts with escapes.
    void readValuesEqualThePlainReader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("rows") << QByteArray(R"([{"id":1,"b":"x","a":2.5},{"id":2,"b":null,"a":-3},{"id":3}])");
        QTest::newRow("repeated key") << QByteArray(R"({"z":1,"a":2,"z":3})");
        QTest::newRow("numbers") << QByteArray(R"([0,-0,1e3,18446744073709551615,-9223372036854775808,1.5e-7])");
        QTest::newRow("escapes") << QByteArray("{\"t\":\"a\\\"b\\\\c\\u00e9\\n\",\"e\":{},\"l\":[]}");
        QTest::newRow("scalar") << QByteArray(" true ");
        QTest::newRow("nested objects") << QByteArray(R"({"a":{"b":{"c":[1,{"d":[]}]}},"e":[[],[[]]]})");
        // Past 4 MiB the text gets a reader of its own rather than the one kept per thread.
        QByteArray big = "[";
        // A row takes about 55 bytes, so 90,000 of them come to nearly 5 million, past the
        // 4,194,304 of 4 MiB.
        for (int i = 0; i < 90000; ++i)
            big += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"row \\u00e9 " + QByteArray::number(i)
                + "\",\"amount\":" + QByteArray::number(i * 1.25) + "},";
        // Overwrites the comma after the last row.
        big.back() = ']';
        QTest::newRow("a long answer") << big;
    }
    void readValuesEqualThePlainReader()
    {
        QFETCH(QByteArray, text);
        const std::optional<Json> parsed = platform::parseJson(text.toStdString());
        QVERIFY(parsed);
        const Json plain = Json::parse(text.toStdString());
        // The printed forms show differences that equality can pass over: 1 and 1.0 are equal as
        // values but print differently.
        QCOMPARE(parsed->dump(), plain.dump());
        QCOMPARE(*parsed, plain);
    }
    void nestingIsReadToTheLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, fault);
        JsonFault seen = JsonFault::None;
        const std::optional<Json> parsed = platform::parseJson(text.toStdString(), &seen);
        QCOMPARE(int(seen), fault);
        // A value comes back exactly when there is no fault, so a caller never gets half of a
        // broken text.
        QCOMPARE(parsed.has_value(), fault == int(JsonFault::None));
        if (parsed)
            QVERIFY(!parsed->dump().empty());
    }

    // Only `maxRows` elements of a root array are built; the read stops there, so
    // whatever follows them costs nothing and is not judged.
    void rootArraysAreBuiltToTheRowBound_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<QByteArray>("kept"); // the value read, as JSON; empty: nothing
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("fault");
        QTest::newRow("under the bound") << QByteArray(R"([{"a":1},{"a":2}])") << 5
                                         << QByteArray(R"([{"a":1},{"a":2}])") << false << int(JsonFault::None);
        // A list of exactly maxRows elements is whole, so it does not count as cut.
        QTest::newRow("at the bound") << QByteArray(R"([{"a":1},{"a":2}])") << 2 << QByteArray(R"([{"a":1},{"a":2}])")
                                      << false << int(JsonFault::None);
        QTest::newRow("past the bound") << QByteArray(R"([{"a":[1,{"b":2}]},{"a":2},3,"x",[4]])") << 1
                                        << QByteArray(R"([{"a":[1,{"b":2}]}])") << true << int(JsonFault::None);
        // An empty list that is marked as cut: the flag is what tells it from a list that had no
        // rows.
        QTest::newRow("bound 0") << QByteArray(R"([{"a":1}])") << 0 << QByteArray("[]") << true << int(JsonFault::None);
        // The bound counts elements of a root array only. The inner list keeps its three elements
        // under a bound of 1.
        QTest::newRow("an object is no list") << QByteArray(R"({"a":[1,2,3]})") << 1 << QByteArray(R"({"a":[1,2,3]})")
                                              << false << int(JsonFault::None);
        // Reading stops after the first element, so the damage behind it gives no fault. The next
        // row has the same text and a bound of 5, and there the read reaches the damage.
        QTest::newRow("broken past the bound") << QByteArray(R"([{"a":1},{"a":)") << 1 << QByteArray(R"([{"a":1}])")
                                               << true << int(JsonFault::None);
        QTest::newRow("broken before the bound") << QByteArray(R"([{"a":1},{"a":)") << 5 << QByteArray() << false
                                                 << int(JsonFault::NotJson);
        QTest::newRow("deep inside a kept row") << "[" + nested(100) + ",1]" << 1 << QByteArray() << false
                                                << int(JsonFault::TooDeep);
        QTest::newRow("too large inside a kept row") << QByteArray("[[1e400],1]") << 1 << QByteArray() << false
                                                     << int(JsonFault::NumberTooLarge);
    }
    void rootArraysAreBuiltToTheRowBound()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, maxRows);
        QFETCH(QByteArray, kept);
        QFETCH(bool, cut);
        QFETCH(int, fault);
        JsonFault seen = JsonFault::None;
        bool wasCut = false;
        const std::optional<Json> parsed = platform::parseJson(text.toStdString(), &seen, std::size_t(maxRows), &wasCut);
        QCOMPARE(int(seen), fault);
        // An empty kept means that no value is expected; an empty list is written as "[]" and so
        // does not fall under this.
        QCOMPARE(parsed.has_value(), !kept.isEmpty());
        if (!parsed)
            return;
        QCOMPARE(wasCut, cut);
        QCOMPARE(QByteArray::fromStdString(parsed->dump()), kept);
    }

    // Through a loopback server and the network transport, as the program reads them.
    void answersTooDeepOrTooLongAreCleanFailures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("wording");
        // Valid JSON in which only the message is too deep, so the fault lies in the very field an
        // error text would be taken from.
        const QByteArray deepMessage = "{\"message\":" + nested(20000) + "}";
        const QString tooDeep = QStringLiteral("nests deeper than 64 levels");
        const QString tooLong = QStringLiteral("longer than 64 KiB");
        // 5 MiB is 80 times the 64 KiB limit. This body is used with status 400 and 500 only, as
        // the limit is one for error bodies.
        const QByteArray longMessage = "{\"message\":\"" + QByteArray(5 * 1024 * 1024, 'x') + "\"}";
        QTest::newRow("table read, deep 400") << "table" << 400 << deepMessage << tooDeep;
        QTest::newRow("table read, deep 200") << "table" << 200 << nested(20000) << tooDeep;
        QTest::newRow("table read, long 400") << "table" << 400 << longMessage << tooLong;
        QTest::newRow("rpc, deep 400") << "rpc" << 400 << deepMessage << tooDeep;
        QTest::newRow("rpc, deep 200") << "rpc" << 200 << nested(20000) << tooDeep;
        QTest::newRow("function, deep 400") << "function" << 400 << deepMessage << tooDeep;
        QTest::newRow("function, deep 200") << "function" << 200 << nested(20000) << tooDeep;
        QTest::newRow("function, long 500") << "function" << 500 << longMessage << tooLong;
        QTest::newRow("storage, deep 400") << "storage" << 400 << deepMessage << tooDeep;
        QTest::newRow("storage, long 400") << "storage" << 400 << longMessage << tooLong;
        QTest::newRow("auth, deep 400") << "auth" << 400 << deepMessage << tooDeep;
        QTest::newRow("auth, long 400") << "auth" << 400 << longMessage << tooLong;
        // Both tokens are readable and only the user part is too deep. The sign-in has to fail as
        // a whole and not start a session from the tokens alone.
        QTest::newRow("sign-in, nested user")
            << "auth" << 200
            << "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_in\":3600,"
               "\"user\":{\"id\":\"u\",\"identities\":"
                + nested(20000) + "}}"
            << QStringLiteral("unreadable answer");
    }
    void answersTooDeepOrTooLongAreCleanFailures()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, wording);
        testsupport::pinDefaultClock();
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(status, body));
        auto backend = testsupport::makeBackend(server);
        try {
            if (call == "table")
                waitTask(backend->from("tasks").select().execute());
            else if (call == "rpc")
                waitTask(backend->rpc("home_dashboard"));
            else if (call == "function")
                waitTask(backend->invoke("staff-portal"));
            else if (call == "storage")
                waitTask(backend->storage("docs").createSignedUrl("a.pdf", 60));
            else
                waitTask(backend->auth().signInWithPassword("a@b.c", "pw"));
            // Reached only when the call returned instead of throwing.
            QFAIL("the answer was taken as a result");
        } catch (const BackendError& e) {
            // The base type is caught, so an error of the wrong kind is reported here with its
            // text and does not escape the test. Table and rpc calls share DatabaseError; the
            // other calls have a type each.
            const bool rightKind = (call == "table" || call == "rpc")
                ? dynamic_cast<const DatabaseError*>(&e) != nullptr
                : call == "function" ? dynamic_cast<const FunctionError*>(&e) != nullptr
                : call == "storage"  ? dynamic_cast<const StorageError*>(&e) != nullptr
                                     : dynamic_cast<const AuthError*>(&e) != nullptr;
            QVERIFY2(rightKind, e.what());
            QString shown = e.text();
            // For a function call the wording is looked for in errorText(), not in text().
            if (const auto* f = dynamic_cast<const FunctionError*>(&e))
                shown = f->errorText();
            QVERIFY2(shown.contains(wording), qPrintable(shown.left(200)));
            // The bodies run from 20,000 brackets to 5 MiB, so a text under 200 characters shows
            // that the body was not copied into the message.
            QVERIFY(shown.size() < 200);
        }
        // Matters most for the sign-in rows: a failed sign-in must leave no session behind.
        QVERIFY(!backend->auth().hasSession());
    }
};

QUILLORA_TEST(TestServerAnswerShape)
#include "test_server_answer_shape.moc"
