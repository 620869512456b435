/*
 * Takes the same text down two roads, parseJson into Json and parseJsonTable into a RowTable, and
 * demands that both end in the same place. Json is the yardstick, so the data rows hold no
 * expected results, only a text and a row bound. The comparison goes from the verdict on the whole
 * text down to single cells. Further cases join pages into one table and read through a loopback
 * server, whose queued answers are used up in the order of the requests.
 */
#include "platform/backend/table_read.h"
#include "platform/core/row_table.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

#include <string>

using platform::Json;
using platform::JsonFault;
using platform::RowTable;
using platform::backend::DatabaseError;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

QByteArray deep(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

// Rows with the columns of the first, then other columns, then the first again.
QByteArray longAnswer(int rows)
{
    QByteArray out = "[";
    for (int i = 0; i < rows; ++i) {
        // Rows 500, 1500, 2500 and so on have the other shape, so an answer of 300 rows has one
        // shape only. Amounts mix whole numbers and fractions, and n is negative for the first 50
        // rows.
        out += i % 1000 == 500 ? "{\"other\":" + QByteArray::number(i) + "},"
                               : "{\"id\":\"r-" + QByteArray::number(i) + "\",\"name\":\"row \\u00e9 "
                + QByteArray::number(i) + "\",\"amount\":" + QByteArray::number(i * 1.25)
                + ",\"n\":" + QByteArray::number(i - 50) + "},";
    }
    // Turns the last comma into the closing bracket. This needs at least one row: with none, the
    // opening bracket would be overwritten.
    out.back() = ']';
    return out;
}

} // namespace

// Rows kept compactly read back as the rows the one JSON reader makes of the same text,
// with the same verdicts, faults, row bound and cut.
class TestRowTable : public QObject {
    Q_OBJECT
private slots:
    void tablesReadAsTheReaderReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maxRows");
        // A negative bound stands for no bound; the test turns it into kAllJsonRows.
        const int all = -1;
        QTest::newRow("rows of one shape")
            << QByteArray(R"([{"id":1,"b":"x","a":2.5},{"id":2,"b":null,"a":-3}])") << all;
        QTest::newRow("rows of several shapes")
            << QByteArray(R"([{"id":1},{"id":2,"x":true},{"x":false,"id":3},{},{"id":4}])") << all;
        QTest::newRow("repeated key") << QByteArray(R"([{"a":1,"b":2},{"a":1,"b":2,"a":3}])") << all;
        // A row read in one pass compares its columns with the row before's as it goes.
        QTest::newRow("columns fewer, more, then as before")
            << QByteArray(R"([{"a":1,"b":2},{"a":3},{"a":4,"b":5,"c":6},{"a":7,"b":8},{"b":9,"a":0}])") << all;
        QTest::newRow("repeated key after columns as before")
            << QByteArray(R"([{"a":1,"b":2},{"a":1,"b":2,"b":3}])") << all;
        QTest::newRow("a key written with an escape")
            << QByteArray("[{\"ab\":1},{\"a\\u0062\":2},{\"a\\\"\":3}]") << all;
        QTest::newRow("text after the list") << QByteArray(R"([{"a":1}] [{"a":2}])") << all;
        QTest::newRow("a misspelt word") << QByteArray(R"([{"a":nul}])") << all;
        QTest::newRow("a word run on") << QByteArray(R"([{"a":truex}])") << all;
        // The C++ literal puts a real tab into the text, and JSON allows control characters in a
        // string only as escapes.
        QTest::newRow("a control letter in a text") << QByteArray("[{\"a\":\"x\ty\"}]") << all;
        QTest::newRow("a key without its value") << QByteArray(R"([{"a":1,"b"}])") << all;
        QTest::newRow("words and signs")
            << QByteArray(R"([{"t":true,"f":false,"n":null,"z":-0,"r":-0.0,"m":-5,"e":2E-2}])") << all;
        // d is the largest unsigned and e the lowest signed 64-bit number; a later row goes one
        // past d.
        QTest::newRow("numbers") << QByteArray(
            R"([{"a":0,"b":-0,"c":1e3,"d":18446744073709551615,"e":-9223372036854775808,"f":1.0}])")
                                 << all;
        QTest::newRow("escapes and empty text")
            << QByteArray("[{\"t\":\"a\\\"b\\\\c\\u00e9\\n\",\"e\":\"\",\"k\\u00e9y\":1}]") << all;
        QTest::newRow("nested values")
            << QByteArray(R"([{"site":{"name":"A","tags":[1,{"x":[]}]},"l":[]}])") << all;
        QTest::newRow("elements that are no maps")
            << QByteArray(R"([1,"x",null,[2,{"a":3}],{"a":4},true])") << all;
        QTest::newRow("empty list") << QByteArray(" [ ] ") << all;
        QTest::newRow("an object is no list") << QByteArray(R"({"a":[1,2,3]})") << all;
        QTest::newRow("null") << QByteArray("null") << all;
        QTest::newRow("past the bound") << QByteArray(R"([{"a":[1,{"b":2}]},{"a":2},3,"x",[4]])") << 1;
        QTest::newRow("bound 0") << QByteArray(R"([{"a":1}])") << 0;
        // The same broken text under two bounds: with 1 the read ends before the damage, with 5 it
        // runs into it.
        QTest::newRow("broken past the bound") << QByteArray(R"([{"a":1},{"a":)") << 1;
        QTest::newRow("broken before the bound") << QByteArray(R"([{"a":1},{"a":)") << 5;
        QTest::newRow("not JSON") << QByteArray("[1,") << all;
        QTest::newRow("empty") << QByteArray() << all;
        QTest::newRow("deep inside a kept row") << "[" + deep(100) + ",1]" << 1;
        QTest::newRow("too large inside a kept row") << QByteArray("[{\"a\":1e400}]") << all;
        QTest::newRow("whole number past 64 bits") << QByteArray("[{\"a\":18446744073709551616}]") << all;
        // Past 4 MiB the text gets a reader of its own rather than the one kept per thread.
        QTest::newRow("a long answer") << longAnswer(90000) << all;
        // Of the rows with the other shape, 500 and 1500 lie within the bound and 2500 lies past
        // it.
        QTest::newRow("a long answer, bounded") << longAnswer(3000) << 1700;
    }
    void tablesReadAsTheReaderReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, maxRows);
        const std::size_t bound = maxRows < 0 ? platform::kAllJsonRows : std::size_t(maxRows);
        const std::string_view view(text.constData(), std::size_t(text.size()));
        JsonFault plainFault = JsonFault::None, tableFault = JsonFault::None;
        bool plainCut = false, tableCut = false, list = false;
        const std::optional<Json> plain = platform::parseJson(view, &plainFault, bound, &plainCut);
        const std::optional<RowTable> table
            = platform::parseJsonTable(view, &tableFault, bound, &tableCut, &list);
        // The verdicts are compared before the values, because a text that both refuse has no rows
        // to look at and ends the test early.
        QCOMPARE(int(tableFault), int(plainFault));
        QCOMPARE(table.has_value(), plain.has_value());
        // Read where it lies, with room behind it that would close or continue the text:
        // nothing of the room is read as text.
        for (const char* after : { "1}]", "1]", "]", "\"}]", ",{\"q\":9}]" }) {
            constexpr std::size_t room = 64;
            std::string roomy(view);
            roomy += after;
            // The longest tail has 9 bytes, so this always grows the buffer, to exactly 64 bytes
            // past the text.
            roomy.resize(view.size() + room, ' ');
            JsonFault inPlaceFault = JsonFault::None;
            bool inPlaceCut = false, inPlaceList = false;
            // The view ends where the text ends, while room tells the parser how many bytes behind
            // it exist. For the text "[1," the tail "1]" would make a valid list, so a parser that
            // read on would accept what the plain reader refuses.
            const std::string_view lying(roomy.data(), view.size());
            const std::optional<RowTable> inPlace
                = platform::parseJsonTable(lying, &inPlaceFault, bound, &inPlaceCut, &inPlaceList, room);
            QCOMPARE(int(inPlaceFault), int(plainFault));
            QCOMPARE(inPlace.has_value(), plain.has_value());
            if (inPlace) {
                QCOMPARE(inPlaceCut, plainCut);
                QCOMPARE(inPlaceList, plain->is_array());
                QCOMPARE(Json(inPlace->toJson()).dump(), Json(table->toJson()).dump());
            }
        }
        if (!plain)
            return;
        QCOMPARE(tableCut, plainCut);
        QCOMPARE(list, plain->is_array());
        // A root that is no array, such as an object or null, is read without a fault but gives a
        // table without rows; only the list flag tells it from an empty list.
        const Json rows = plain->is_array() ? *plain : Json::array();
        QCOMPARE(table->size(), rows.size());
        QCOMPARE(Json(table->toJson()).dump(), rows.dump());
        // Column by column, as a screen reads them (a thousand rows of a long answer).
        const std::size_t step = std::max<std::size_t>(1, rows.size() / 1000);
        // Below 2,000 rows the step is 1. For 90,000 it is 90, which gives 1,000 rows and still
        // meets the other shape, for example at row 4500.
        for (std::size_t r = 0; r < rows.size(); r += step) {
            const RowTable::Row row = table->row(r);
            QCOMPARE(row.isMap(), rows[r].is_object());
            // Missing is a kind of its own, apart from Null, and it is also the answer for a row
            // that is no map.
            QCOMPARE(row.value("no such column").kind, platform::RowValue::Kind::Missing);
            if (!rows[r].is_object())
                continue;
            for (const auto& [name, value] : rows[r].items())
                QCOMPARE(row.value(name).json(), value);
            // The row's values read in place say what valueAt says.
            const RowTable::Row::Values values = row.values();
            for (std::size_t i = 0; i < row.columnCount(); ++i) {
                const platform::RowValue v = row.valueAt(i);
                QCOMPARE(values[i].json(), v.json());
                // numberAt and textAt report by their result whether the cell has that kind. The
                // value they fill in is compared only when it does, so the starting values -1 and
                // "?" are not judged.
                double number = -1;
                QCOMPARE(values.numberAt(i, number), v.isNumber());
                QVERIFY(!v.isNumber() || number == v.number());
                std::string_view text = "?";
                QCOMPARE(values.textAt(i, text), v.kind == platform::RowValue::Kind::Text);
                QVERIFY(v.kind != platform::RowValue::Kind::Text || text == v.text);
                QCOMPARE(values.blankAt(i), v.kind == platform::RowValue::Kind::Null);
            }
        }
    }

    // Rows of several pages make one table, in order, whatever columns each page has.
    void pagesAppendInOrder()
    {
        const QByteArray pages[] = { R"([{"a":1,"t":"x"},{"a":2,"t":"y"}])", R"([{"b":[1]},{"a":3,"t":"z"}])",
            "[]", R"([{"a":4,"t":"w"}])" };
        RowTable all;
        Json expected = Json::array();
        for (const QByteArray& page : pages) {
            const std::string_view view(page.constData(), std::size_t(page.size()));
            std::optional<RowTable> t = platform::parseJsonTable(view);
            QVERIFY(t);
            all.append(std::move(*t));
            const std::optional<Json> plain = platform::parseJson(view);
            for (const Json& row : *plain)
                expected.push_back(row);
        }
        QCOMPARE(Json(all.toJson()).dump(), expected.dump());
        // Three of five rows stay. The last one kept, {"b":[1]}, is the first of the second page,
        // so the cut falls inside an appended page.
        all.truncate(3);
        QCOMPARE(all.size(), std::size_t(3));
        QCOMPARE(all.row(2).json(), expected[2]);
    }

    // Through a loopback server: the request, the row bound and the failures of a
    // table read are those of the same query's execute().
    void readsFailAsTheQueryFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 400
                                 << QByteArray(
                                        R"({"code":"42501","message":"permission denied for table sales"})");
        QTest::newRow("not JSON") << 200 << QByteArray("[{\"a\":");
        QTest::newRow("too deep") << 200 << deep(20000);
        QTest::newRow("number too large") << 200 << QByteArray("[{\"a\":1e400}]");
    }
    void readsFailAsTheQueryFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        testsupport::pinDefaultClock();
        testsupport::LoopbackHttpServer server;
        // The same answer is queued twice, once for execute() and once for readTable().
        server.enqueue(ScriptedResponse::json(status, body));
        server.enqueue(ScriptedResponse::json(status, body));
        auto backend = testsupport::makeBackend(server);
        QString expected;
        try {
            waitTask(backend->from("sales").select("id").range(0, 9).execute());
            QFAIL("the answer was taken as rows");
        } catch (const DatabaseError& e) {
            // The wording is taken from execute() itself, so this test holds whatever that wording
            // is, as long as both calls agree.
            expected = e.text();
        }
        try {
            waitTask(platform::backend::readTable(*backend, backend->from("sales").select("id").range(0, 9)));
            QFAIL("the answer was taken as rows");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.text(), expected);
        }
        // Two requests for two calls also show that neither call tried again after its failure.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[1].rawTarget, server.requests()[0].rawTarget);
    }

    void readsKeepTheRowBound()
    {
        testsupport::pinDefaultClock();
        testsupport::LoopbackHttpServer server;
        // The server sends 300 rows although range(0, 99) asks for 100, so the cut has to happen
        // on the client's side.
        server.enqueue(ScriptedResponse::json(200, longAnswer(300)));
        server.enqueue(ScriptedResponse::json(200, QByteArray()));
        auto backend = testsupport::makeBackend(server);
        const RowTable rows = waitTask(
            platform::backend::readTable(*backend, backend->from("sales").select("*").range(0, 99)));
        QCOMPARE(rows.size(), std::size_t(100));
        QCOMPARE(rows.row(99).value("name").text, std::string_view("row \xc3\xa9 99"));
        // The second queued answer has an empty body. The parser alone calls empty text a fault,
        // but a table read with status 200 takes it as no rows.
        QVERIFY(waitTask(platform::backend::readTable(*backend, backend->from("sales").select("*"))).empty());
        // A function giving a set of rows: the bound is asked for and kept.
        server.enqueue(ScriptedResponse::json(200, longAnswer(300)));
        server.enqueue(ScriptedResponse::json(200, longAnswer(300)));
        const Json bounded = waitTask(backend->rpcRows("overtime", Json { { "p_days", 30 } }, 100));
        QCOMPARE(bounded.size(), std::size_t(100));
        // Index 2, because the two table reads above were the first requests to this server.
        QVERIFY(server.requests()[2].rawTarget.endsWith("/rest/v1/rpc/overtime?limit=100"));
        QCOMPARE(server.requests()[2].body, QByteArray(R"({"p_days":30})"));
        // The plain rpc call sets no bound, so the same 300 rows come back whole.
        QCOMPARE(waitTask(backend->rpc("overtime")).size(), std::size_t(300));
    }
};

QUILLORA_TEST(TestRowTable)
#include "test_row_table.moc"
