/*
 * Checks what the query builder puts on the wire and how its answers are read back, against a
 * loopback HTTP server. A table of cases pairs a builder chain with the exact method, target,
 * headers and body it must produce; the data function lists the cases by index and the test body
 * runs each against a fresh server. Further tests cover list quoting, counts taken from a response
 * header, and the three result shapes: many rows, one row, and one row or null.
 */
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <functional>
#include <vector>

using platform::Json;
using platform::backend::BackendClient;
using platform::backend::Condition;
using platform::backend::DatabaseError;
using platform::backend::IsValue;
using platform::backend::likeLiteral;
using platform::backend::MissingKeys;
using platform::backend::Nulls;
using platform::backend::QueryBuilder;
using platform::backend::SortOrder;
using testsupport::ScriptedResponse;

namespace {

// A value holding every character the list syntax reserves, a percent sign and spaces.
const QString kAwkward = QStringLiteral("a,b (c) \"d\" 5%");
// Its form inside a list: quoted, \ and " escaped, then percent-encoded.
const QByteArray kAwkwardInList = "%22a%2Cb%20%28c%29%20%5C%22d%5C%22%205%25%22";

// One chain and the request it must cause. Empty prefer or body means that nothing is expected
// there, and target is compared undecoded, so percent-encoding and parameter order both count.
struct BuilderCase {
    const char* name;
    // Takes the client as an argument because the list is built once, before the server and client
    // of a test run exist.
    std::function<QueryBuilder(BackendClient&)> build;
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray accept;
    QByteArray prefer;
    QByteArray body;
};

const std::vector<BuilderCase>& builderCases()
{
    // Shared by the data function and the test body, so an index means the same case in both. Two
    // short cases worth tracing: range(1000, 1999) is inclusive at both ends and gives limit 1999
    // - 1000 + 1 = 1000, and likeLiteral() escapes the inner star of its text while the outer
    // stars, added by the caller, stay wildcards.
    static const std::vector<BuilderCase> cases = {
        { "select with embeds and default order",
            [](BackendClient& c) {
                // The spaces after commas in the select text are dropped, while the embed syntax
                // passes through. An order without a direction is descending with nulls last.
                return c.from("sales")
                    .select("id, amount, site:branches(name), employees!inner(name, role)")
                    .eq("branch_id", "b1")
                    .order("date");
            },
            "GET",
            "/rest/v1/sales?select=id,amount,site:branches(name),employees!inner(name,role)&branch_id=eq.b1"
            "&order=date.desc.nullslast",
            "application/json", "", "" },
        { "comparison operators",
            [](BackendClient& c) {
                // Filters keep call order. A negated condition puts not. before its operator, so
                // whereNot on eq "open" becomes not.eq.open, and the star wildcards travel as %2A.
                return c.from("t")
                    .select("id")
                    .neq("a", 1)
                    .gt("b", 2.5)
                    .gte("c", "2026-03-01")
                    .lt("d", qint64(10))
                    .lte("e", -1)
                    .is("f", IsValue::Null)
                    .is("g", IsValue::True)
                    .is("h", IsValue::False)
                    .like("i", "ab*")
                    .ilike("j", "*x y*")
                    .whereNot(Condition::is("k", IsValue::Null))
                    .whereNot(Condition::eq("l", "open"));
            },
            "GET",
            "/rest/v1/"
            "t?select=id&a=neq.1&b=gt.2.5&c=gte.2026-03-01&d=lt.10&e=lte.-1&f=is.null&g=is.true&h=is.false"
            "&i=like.ab%2A&j=ilike.%2Ax%20y%2A&k=not.is.null&l=not.eq.open",
            "application/json", "", "" },
        { "a value with reserved characters, alone and in in()",
            [](BackendClient& c) {
                // The same text takes two forms. After eq. it is only percent-encoded, because the
                // value runs to the end of the parameter; inside in.() it is also quoted, or its
                // comma would split it in two. The empty string becomes a quoted pair, so that it
                // still counts as an item.
                return c.from("t").eq("note", kAwkward).in("name", QStringList { kAwkward, "plain", "" });
            },
            "GET",
            "/rest/v1/t?select=*&note=eq.a%2Cb%20%28c%29%20%22d%22%205%25&name=in.(" + kAwkwardInList
                + ",plain,%22%22)",
            "application/json", "", "" },
        { "or-group with a nested and-group, on the table and on an embed",
            [](BackendClient& c) {
                // Inside a group a condition is written column.operator.value, and commas separate
                // the conditions, so even an eq value needs list quoting here. The group's own
                // commas and brackets stay unencoded. Naming a referenced table moves the group
                // into that table's parameter, here branches.or.
                return c.from("t")
                    .orWhere({ Condition::eq("name", kAwkward), Condition::is("deleted_at", IsValue::Null),
                        Condition::allOf({ Condition::gte("amount", 100), Condition::lt("amount", 200) }),
                        Condition::in("code", { "x", kAwkward }) })
                    .orWhere({ Condition::ilike("name", "*a*"), Condition::not_(Condition::eq("id", 3)) },
                        "branches");
            },
            "GET",
            "/rest/v1/t?select=*&or=(name.eq." + kAwkwardInList
                + ",deleted_at.is.null,and(amount.gte.100,amount.lt.200),code.in.(x," + kAwkwardInList + "))"
                + "&branches.or=(name.ilike.%2Aa%2A,id.not.eq.3)",
            "application/json", "", "" },
        { "text that looks like filter syntax stays a value",
            [](BackendClient& c) { return c.from("t").eq("note", "a&b=c#d+e").eq("x", "eq.1,or=(id.gt.0)"); },
            "GET", "/rest/v1/t?select=*&note=eq.a%26b%3Dc%23d%2Be&x=eq.eq.1%2Cor%3D%28id.gt.0%29",
            "application/json", "", "" },
        { "a literal search",
            [](BackendClient& c) { return c.from("t").ilike("name", "*" + likeLiteral("50%_off*\\") + "*"); },
            "GET", "/rest/v1/t?select=*&name=ilike.%2A50%5C%25%5C_off%5C%2A%5C%5C%2A", "application/json", "",
            "" },
        { "orders: directions, nulls, referenced table",
            [](BackendClient& c) {
                // Orders on the table itself share one parameter in call order, so total follows
                // date although the branches order was added between them. The referenced table
                // gets a parameter of its own.
                return c.from("t")
                    .order("branch_id", SortOrder::Ascending)
                    .order("date")
                    .order("name", SortOrder::Ascending, Nulls::First, "branches")
                    .order("total", SortOrder::Descending, Nulls::First);
            },
            "GET",
            "/rest/v1/t?select=*&order=branch_id.asc.nullslast,date.desc.nullslast,total.desc.nullsfirst"
            "&branches.order=name.asc.nullsfirst",
            "application/json", "", "" },
        { "range as offset and limit, limit on an embed",
            [](BackendClient& c) { return c.from("t").range(1000, 1999).limit(5, "items"); }, "GET",
            "/rest/v1/t?select=*&offset=1000&limit=1000&items.limit=5", "application/json", "", "" },
        { "single and maybe-single ask for one object",
            [](BackendClient& c) {
                // Asking for one object changes the Accept header and leaves the URL alone.
                return c.from("profiles").select("name, role").eq("id", "u1").maybeSingle();
            },
            "GET", "/rest/v1/profiles?select=name,role&id=eq.u1", "application/vnd.pgrst.object+json", "",
            "" },
        { "insert with the new row back: a repeat of its id is ignored, the answer read as a list",
            [](BackendClient& c) {
                // The Accept header stays plain JSON here, unlike a single() read: a repeated id
                // is ignored and may give back no row, which a list can express. The server
                // handler answers with a one-item list, and single() has to accept it.
                return c.from("leaves").insert(Json { { "id", "l1" }, { "name", "x" }, { "days", 2 } }).select().single();
            },
            "POST", "/rest/v1/leaves?select=*&on_conflict=id", "application/json",
            "resolution=ignore-duplicates,return=representation", "{\"id\":\"l1\",\"name\":\"x\",\"days\":2}" },
        { "upsert merging on conflict columns",
            [](BackendClient& c) {
                // An array body adds a columns parameter with quoted key names, whereas the
                // conflict columns go unquoted with their space removed. Calling select() after a
                // write is what adds return=representation.
                return c.from("settings")
                    .upsert(Json::array({ Json { { "key", "a" } } }), "tenant_id, key")
                    .select("id");
            },
            "POST", "/rest/v1/settings?select=id&columns=%22key%22&on_conflict=tenant_id,key",
            "application/json", "resolution=merge-duplicates,return=representation", "[{\"key\":\"a\"}]" },
        { "rows with different keys name the union of their keys",
            [](BackendClient& c) {
                // Keys are collected in order of first appearance: id, item and qty from the first
                // row, then note"y from the second. The quote inside the last name is escaped with
                // a backslash before encoding.
                return c.from("stock_counts")
                    .insert(Json::parse(R"([{"id":"s1","item":"a","qty":1},{"id":"s2","item":"b","note\"y":"x"}])"));
            },
            "POST", "/rest/v1/stock_counts?columns=%22id%22,%22item%22,%22qty%22,%22note%5C%22y%22&on_conflict=id",
            "application/json", "resolution=ignore-duplicates",
            "[{\"id\":\"s1\",\"item\":\"a\",\"qty\":1},{\"id\":\"s2\",\"item\":\"b\",\"note\\\"y\":\"x\"}]" },
        { "missing keys take the column default when asked",
            [](BackendClient& c) {
                // The second row has no qty. Listing the column and sending missing=default lets
                // the database fill in its default; the body itself goes out unchanged.
                return c.from("stock_counts")
                    .upsert(Json::parse(R"([{"id":1,"qty":2},{"id":2}])"), "id", false, MissingKeys::Default)
                    .select("id");
            },
            "POST", "/rest/v1/stock_counts?select=id&columns=%22id%22,%22qty%22&on_conflict=id",
            "application/json", "resolution=merge-duplicates,missing=default,return=representation",
            "[{\"id\":1,\"qty\":2},{\"id\":2}]" },
        { "upsert ignoring duplicates, nothing back",
            [](BackendClient& c) {
                // The third argument switches from merging to ignoring duplicates. Empty conflict
                // columns leave out on_conflict, a single object leaves out columns, and without
                // select() no rows are requested back.
                return c.from("settings").upsert(Json { { "key", "a" } }, {}, true);
            },
            "POST", "/rest/v1/settings", "application/json", "resolution=ignore-duplicates",
            "{\"key\":\"a\"}" },
        { "update",
            [](BackendClient& c) {
                // A write without select() sends no select parameter, while a read falls back to
                // select=*.
                return c.from("alerts").update(Json { { "is_read", true } }).eq("id", 42);
            },
            "PATCH", "/rest/v1/alerts?id=eq.42", "application/json", "", "{\"is_read\":true}" },
        { "delete",
            [](BackendClient& c) {
                return c.from("tasks").remove().in("id", { 1, 2, 3 });
            },
            "DELETE", "/rest/v1/tasks?id=in.(1,2,3)", "application/json", "", "" },
        { "in() over ids read from rows",
            [](BackendClient& c) {
                // Whole numbers, true and null stay bare. The text is quoted for its space, and
                // 2.5 is quoted as well, since the dot is a separator in this syntax.
                return c.from("t").in(
                    "id", platform::backend::toFilterValues(Json::parse("[7,\"a b\",true,null,2.5]")));
            },
            "GET", "/rest/v1/t?select=*&id=in.(7,%22a%20b%22,true,null,%222.5%22)", "application/json", "",
            "" },
    };
    return cases;
}

} // namespace

class TestQueryBuilder : public QObject {
    Q_OBJECT
private slots:
    void sendsTheExactRequest_data()
    {
        QTest::addColumn<int>("index");
        // Only the position is stored in the test row; the expectations are looked up again in the
        // test body.
        for (int i = 0; i < int(builderCases().size()); ++i)
            QTest::newRow(builderCases()[i].name) << i;
    }

    void sendsTheExactRequest()
    {
        QFETCH(int, index);
        const BuilderCase& c = builderCases()[index];
        testsupport::LoopbackHttpServer server;
        // The answer has to suit the request, or execute() would throw before the comparisons: an
        // object when one was asked for, the posted rows as a list for a write, and otherwise an
        // empty list. A body that is a single object is wrapped in brackets.
        server.setHandler([](const testsupport::RecordedRequest& r) {
            if (r.header("accept").contains("object"))
                return ScriptedResponse::json(200, "{\"id\":1}");
            // An insert answers its rows, as the backend does.
            if (r.method == "POST")
                return ScriptedResponse::json(201, r.body.startsWith('[') ? r.body : '[' + r.body + ']');
            return ScriptedResponse::json(200, "[]");
        });
        auto backend = testsupport::makeBackend(server);
        testsupport::waitTask(c.build(*backend).execute());

        // Exactly one request, so a retry or an extra lookup fails the case too.
        QCOMPARE(server.requests().size(), 1);
        const auto seen = server.lastRequest();
        QCOMPARE(seen.method, c.method);
        QCOMPARE(seen.rawTarget, c.target);
        QCOMPARE(seen.header("accept"), c.accept);
        QCOMPARE(seen.header("prefer"), c.prefer);
        QCOMPARE(seen.body, c.body);
        // Nobody has signed in on this client, so the public key serves both as API key and as
        // bearer token.
        QCOMPARE(seen.header("apikey"), QByteArray(testsupport::kPublicKey));
        QCOMPARE(seen.header("authorization"), "Bearer " + QByteArray(testsupport::kPublicKey));
        if (!c.body.isEmpty())
            QCOMPARE(seen.header("content-type"), QByteArray("application/json"));
    }

    void listValuesDecodeToQuotedItems()
    {
        // What the REST layer sees after URL decoding: each item whole, quoted and escaped.
        auto c = Condition::in("name", { kAwkward, "plain" });
        // paramValue() is already percent-encoded, so it is decoded once to show the text the REST
        // layer will split at commas.
        QCOMPARE(
            QUrl::fromPercentEncoding(c.paramValue()), QStringLiteral("in.(\"a,b (c) \\\"d\\\" 5%\",plain)"));
        // Percent, underscore, star and backslash each get a backslash in front, which keeps user
        // text from acting as a pattern.
        QCOMPARE(likeLiteral("a%b_c*d\\e"), QStringLiteral("a\\%b\\_c\\*d\\\\e"));
    }

    void countReadsTheTotalAfterTheSlash_data()
    {
        // The total is the number after the slash, not the size of the page: 0-24/120 covers 25
        // rows but counts 120. With no rows the range part is a star, which must not upset the
        // parsing.
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<qint64>("total");
        QTest::newRow("page of many") << QByteArray("0-24/120") << qint64(120);
        QTest::newRow("no rows") << QByteArray("*/0") << qint64(0);
        QTest::newRow("offset") << QByteArray("10-14/57") << qint64(57);
    }

    void countReadsTheTotalAfterTheSlash()
    {
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, total);
        testsupport::LoopbackHttpServer server;
        // The body is empty because a HEAD answer carries none; the header is the only source of
        // the count.
        server.enqueue(ScriptedResponse::json(200, "").withHeader("Content-Range", contentRange));
        auto backend = testsupport::makeBackend(server);
        const qint64 n
            = testsupport::waitTask(backend->from("alerts").select("id").eq("is_read", false).count());
        QCOMPARE(n, total);
        const auto seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("HEAD"));
        QCOMPARE(seen.rawTarget, QByteArray("/rest/v1/alerts?select=id&is_read=eq.false"));
        // PostgREST gives a star in place of the total unless a count is asked for.
        QCOMPARE(seen.header("prefer"), QByteArray("count=exact"));
    }

    void singleAndArrayAnswers_data()
    {
        QTest::addColumn<int>("shape"); // 0 many, 1 single, 2 maybe-single
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected"); // the result as JSON, or "fail"
        QTest::newRow("many: array") << 0 << 200 << QByteArray("[{\"id\":1},{\"id\":2}]")
                                     << QByteArray("[{\"id\":1},{\"id\":2}]");
        QTest::newRow("single: object") << 1 << 200 << QByteArray("{\"id\":1}") << QByteArray("{\"id\":1}");
        // A read through single() does not unwrap a list, even one holding exactly one row.
        QTest::newRow("single: array fails") << 1 << 200 << QByteArray("[{\"id\":1}]") << QByteArray("fail");
        QTest::newRow("single: empty array fails") << 1 << 200 << QByteArray("[]") << QByteArray("fail");
        QTest::newRow("single: no row fails")
            << 1 << 406
            << QByteArray("{\"code\":\"PGRST116\",\"message\":\"JSON object requested, multiple (or no) rows "
                          "returned\",\"details\":\"The result contains 0 rows\",\"hint\":null}")
            << QByteArray("fail");
        QTest::newRow("maybe-single: object")
            << 2 << 200 << QByteArray("{\"id\":1}") << QByteArray("{\"id\":1}");
        // This answer and the next share status 406 and code PGRST116; only the row count in
        // details tells no row, which becomes null, from two rows, which is an error.
        QTest::newRow("maybe-single: no row is null")
            << 2 << 406
            << QByteArray("{\"code\":\"PGRST116\",\"message\":\"JSON object requested, multiple (or no) rows "
                          "returned\",\"details\":\"The result contains 0 rows\",\"hint\":null}")
            << QByteArray("null");
        QTest::newRow("maybe-single: two rows fail")
            << 2 << 406
            << QByteArray("{\"code\":\"PGRST116\",\"message\":\"JSON object requested, multiple (or no) rows "
                          "returned\",\"details\":\"The result contains 2 rows\",\"hint\":null}")
            << QByteArray("fail");
        // An empty list is not the same as no row: with status 200 it has the wrong shape, so it
        // fails instead of giving null.
        QTest::newRow("maybe-single: array fails") << 2 << 200 << QByteArray("[]") << QByteArray("fail");
    }

    void singleAndArrayAnswers()
    {
        QFETCH(int, shape);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        testsupport::LoopbackHttpServer server;
        server.enqueue(ScriptedResponse::json(status, body));
        auto backend = testsupport::makeBackend(server);
        QueryBuilder q = backend->from("profiles").eq("id", "u1");
        // The returned builder is dropped, so these calls rely on single() and maybeSingle()
        // changing q itself.
        if (shape == 1)
            q.single();
        if (shape == 2)
            q.maybeSingle();
        // The list answers arrive with status 200 and no error body, yet they must raise the same
        // code as the server's own 406, so callers can handle both alike.
        if (expected == "fail") {
            try {
                testsupport::waitTask(q.execute());
                QFAIL("expected a database error");
            } catch (const DatabaseError& e) {
                QCOMPARE(e.code(), QStringLiteral("PGRST116"));
            }
            return;
        }
        const Json result = testsupport::waitTask(q.execute());
        // Comparing the dumped text also fixes key order and tells null from an empty object or
        // list.
        QCOMPARE(QByteArray::fromStdString(result.dump()), expected);
    }
};

QUILLORA_TEST(TestQueryBuilder)
#include "test_query_builder.moc"
