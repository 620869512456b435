#include "app/demo/demo_rest.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::DemoAnswer;
using app::DemoRest;
using app::DemoTables;
using app::Json;
using platform::http::Headers;

namespace {

// A small store: branches, an "items" table with mixed kinds of values, employees.
DemoTables restFixture()
{
    DemoTables t;
    t.ensure("branches") = {
        Json{{"id", "b1"}, {"name", "Downtown"}},
        Json{{"id", "b2"}, {"name", "Marina"}},
    };
    t.ensure("items") = {
        Json::parse(R"({"id":1,"status":"open","branch_id":"b1","amount":99.5,"date":"2026-03-01","name":"Hot Coffee","done":true})"),
        Json::parse(R"({"id":2,"status":"open","branch_id":"b2","amount":"150","date":"2026-03-09","name":"iced coffee","done":"true"})"),
        Json::parse(R"({"id":3,"status":"closed","branch_id":"b1","amount":100,"date":null,"name":"Tea\ncoffee"})"),
        Json::parse(R"({"id":4,"status":"open","branch_id":"b3","amount":5.0,"date":"2026-02-28","name":"a,b","done":false})"),
        Json::parse(R"({"id":5,"status":"","branch_id":null,"amount":5,"name":"5.0"})"),
    };
    t.ensure("employees") = {
        Json{{"id", "e1"}, {"name", "Omar"}, {"branch_id", "b1"}},
        Json{{"id", "e2"}, {"name", "Nour"}, {"branch_id", "bX"}},
    };
    return t;
}

QUrl restUrl(const QString& tableAndQuery)
{
    return QUrl(QStringLiteral("https://demo.invalid/rest/v1/") + tableAndQuery);
}

DemoAnswer restCall(DemoTables& t, const QByteArray& method, const QString& tableAndQuery,
                    const std::optional<std::string>& body = std::nullopt, const Headers& headers = {})
{
    const QUrl url = restUrl(tableAndQuery);
    const QString path = url.path();
    const std::string table = path.mid(path.lastIndexOf(QStringLiteral("/rest/v1/")) + 9).toStdString();
    return DemoRest::rest(method, url, headers, table, body, t);
}

QList<int> idsOf(const Json& rows)
{
    QList<int> out;
    for (const Json& r : rows)
        out << r["id"].get<int>();
    return out;
}

} // namespace

class TestDemoRest : public QObject {
    Q_OBJECT
private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("eq and in") << "status=eq.open&branch_id=in.(b1,b2)" << QList<int>{1, 2};
        QTest::newRow("eq integer matches real and text") << "amount=eq.5" << QList<int>{4, 5};
        QTest::newRow("eq empty matches null and empty text") << "status=eq." << QList<int>{5};
        QTest::newRow("eq true matches boolean and text") << "done=eq.true" << QList<int>{1, 2};
        QTest::newRow("neq") << "status=neq.open" << QList<int>{3, 5};
        QTest::newRow("gte numeric") << "amount=gte.100" << QList<int>{2, 3};
        QTest::newRow("gte date as text") << "date=gte.2026-03-01" << QList<int>{1, 2};
        QTest::newRow("lt date: null is smallest") << "date=lt.2026-03-01" << QList<int>{3, 4, 5};
        QTest::newRow("is null counts absent") << "date=is.null" << QList<int>{3, 5};
        QTest::newRow("is true only boolean") << "done=is.true" << QList<int>{1};
        QTest::newRow("is false only boolean") << "done=is.false" << QList<int>{4};
        QTest::newRow("not is null") << "date=not.is.null" << QList<int>{1, 2, 4};
        QTest::newRow("double not") << "status=not.not.eq.open" << QList<int>{1, 2, 4};
        QTest::newRow("ilike any case") << "name=ilike.*COFFEE*" << QList<int>{1, 2};
        QTest::newRow("like same case") << "name=like.*coffee*" << QList<int>{2};
        QTest::newRow("like percent wildcard") << "name=like.Hot%25" << QList<int>{1};
        QTest::newRow("like underscore literal") << "name=like.Hot_Coffee" << QList<int>{};
        QTest::newRow("like real by text form") << "amount=like.5.0" << QList<int>{4};
        QTest::newRow("in quoted comma is split") << "name=in.(\"a,b\")" << QList<int>{};
        QTest::newRow("in quoted item") << "name=in.(\"5.0\",x)" << QList<int>{5};
        QTest::newRow("in empty list matches null") << "date=in.()" << QList<int>{3, 5};
        QTest::newRow("stray value without dot") << "foo=bar" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("unknown operator passes") << "amount=fts.x" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("dotted column reads null") << "branches.name=eq.Downtown" << QList<int>{};
        QTest::newRow("embedded order is a filter that passes") << "branches.order=name.asc" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("reserved names are no filters") << "select=id&limit=10&offset=0&apikey=k" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("same name twice ands") << "amount=gte.5&amount=lt.100" << QList<int>{1, 4, 5};
        QTest::newRow("plus decodes to space") << "name=eq.Hot+Coffee" << QList<int>{1};
        QTest::newRow("or group") << "or=(status.eq.closed,date.is.null)" << QList<int>{3, 5};
        QTest::newRow("or group with not") << "or=(amount.gt.100,done.not.is.null)" << QList<int>{1, 2, 4};
        QTest::newRow("or after comma and space reads a spaced column")
            << "or=(status.eq.closed,%20date.is.null)" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("or spaced member that rejects null") << "or=(status.eq.closed,%20status.eq.open)" << QList<int>{3};
        QTest::newRow("or nested and is read flat") << "or=(and(status.eq.open,id.eq.1),id.eq.4)" << QList<int>{4};
        QTest::newRow("or keeps an in list whole") << "or=(id.in.(1,2),status.eq.closed)" << QList<int>{1, 2, 3};
        QTest::newRow("or empty group fails") << "or=()" << QList<int>{};
        QTest::newRow("or quoted value keeps its comma") << "or=(name.ilike.\"*A,B*\",id.eq.9)" << QList<int>{4};
        QTest::newRow("or quoted value unescapes") << "or=(name.eq.\"5\\.0\",id.eq.9)" << QList<int>{5};
        QTest::newRow("like backslash takes the next character literally") << "name=like.%5C5.0" << QList<int>{5};
        QTest::newRow("or and a filter") << "or=(id.eq.1,id.eq.3)&status=eq.open" << QList<int>{1};
    }
    void filters()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, ids);
        DemoTables t = restFixture();
        const DemoAnswer a = restCall(t, "GET", "items?" + query);
        QCOMPARE(a.status, 200);
        QCOMPARE(idsOf(a.value), ids);
    }

    // Timestamps written in different forms compare as the moments they name; a local
    // time without an offset is read in the clock's zone (Cairo, UTC+2 in March).
    void timestampsCompareAsMoments()
    {
        DemoTables t;
        t.ensure("attendance") = {
            Json { { "id", 1 }, { "clock_in", "2026-03-10 09:15:00" } }, // 07:15 UTC
            Json { { "id", 2 }, { "clock_in", "2026-03-10T02:30:00Z" } },
            Json { { "id", 3 }, { "clock_in", "2026-03-10T05:00:00+02:00" } }, // 03:00 UTC
            Json { { "id", 4 }, { "clock_in", "2026-03-10 04:59:00" } }, // 02:59 UTC
        };
        DemoAnswer a = restCall(t, "GET", "attendance?clock_in=gte.2026-03-10T03:00:00.000Z&order=id.asc");
        QCOMPARE(idsOf(a.value), (QList<int> { 1, 3 }));
        a = restCall(t, "GET", "attendance?clock_in=lt.2026-03-10T03:00:00.000Z&order=id.asc");
        QCOMPARE(idsOf(a.value), (QList<int> { 2, 4 }));
    }

    void matchesAndComparison()
    {
        QVERIFY(DemoRest::matches(Json(5.0), "eq.5"));
        QVERIFY(!DemoRest::matches(Json("Line\nbreak"), "ilike.*"));
        QVERIFY(DemoRest::matches(Json(nullptr), "ilike.*"));
        QVERIFY(DemoRest::matches(Json("x"), "not.foo") == false);
        QCOMPARE(DemoRest::cmp(Json("10"), "9"), 1);
        QCOMPARE(DemoRest::cmp(Json("10x"), "9"), -1);
        QCOMPARE(DemoRest::cmp(Json(nullptr), "a"), -1);
        QCOMPARE(DemoRest::cmp(Json(nullptr), ""), 0);
        QCOMPARE(DemoRest::cmp(Json("ab"), "abc"), -1);
        // UTF-16 order: a character beyond the basic plane sorts before U+FFFD.
        QCOMPARE(DemoRest::cmp(Json("\xF0\x9F\x98\x80"), "\xEF\xBF\xBD"), -1);
        QCOMPARE(DemoRest::asComparableString(Json(-2.0)), std::string("-2"));
        QCOMPARE(DemoRest::asComparableString(Json(5.5)), std::string("5.5"));
        QCOMPARE(DemoRest::textForm(Json(5.0)), std::string("5.0"));
        QCOMPARE(DemoRest::asComparableString(Json(false)), std::string("false"));
    }

    void ordering_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("date desc nulls last") << "date.desc.nullslast" << QList<int>{2, 1, 4, 3, 5};
        QTest::newRow("date asc nulls last still first") << "date.asc.nullslast" << QList<int>{3, 5, 4, 1, 2};
        QTest::newRow("amount numeric") << "amount.asc" << QList<int>{4, 5, 1, 3, 2};
        QTest::newRow("two terms in one value") << "status.asc,amount.desc" << QList<int>{5, 3, 2, 1, 4};
        QTest::newRow("two values") << "status.asc&order=amount.desc" << QList<int>{5, 3, 2, 1, 4};
        QTest::newRow("absent column keeps stored order") << "nothing.desc" << QList<int>{1, 2, 3, 4, 5};
    }
    void ordering()
    {
        QFETCH(QString, order);
        QFETCH(QList<int>, ids);
        DemoTables t = restFixture();
        QCOMPARE(idsOf(restCall(t, "GET", "items?order=" + order).value), ids);
        QCOMPARE(idsOf(Json(*t.find("items"))), (QList<int>{1, 2, 3, 4, 5})); // the stored order is untouched
    }

    void orderingIsStableOverManyRows()
    {
        DemoTables t;
        app::Rows& rows = t.ensure("sales");
        // 150 rows: 3 branches x 25 dates x 2 rows per (branch, date), stored shuffled.
        int id = 0;
        for (int rep = 0; rep < 2; ++rep)
            for (int d = 0; d < 25; ++d)
                for (int b = 0; b < 3; ++b) {
                    const int date = (d * 7) % 25;
                    rows.push_back(Json{{"id", ++id},
                                        {"branch_id", "b" + std::to_string((b * 2 + d) % 3)},
                                        {"date", QDate(2026, 1, 1).addDays(date).toString(Qt::ISODate).toStdString()}});
                }
        const Json got = restCall(t, "GET", "sales?order=branch_id.asc.nullslast,date.desc.nullslast").value;
        QCOMPARE(got.size(), std::size_t(150));
        for (std::size_t i = 1; i < got.size(); ++i) {
            const std::string pb = got[i - 1]["branch_id"], cb = got[i]["branch_id"];
            const std::string pd = got[i - 1]["date"], cd = got[i]["date"];
            QVERIFY(pb <= cb);
            if (pb == cb) {
                QVERIFY(pd >= cd);
                if (pd == cd)
                    QVERIFY(got[i - 1]["id"].get<int>() < got[i]["id"].get<int>()); // stored order kept
            }
        }
    }

    void slicing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("offset and limit") << "offset=10&limit=5" << QByteArray() << 2 << QByteArray("0-1/12");
        QTest::newRow("limit") << "limit=5" << QByteArray() << 5 << QByteArray("0-4/12");
        QTest::newRow("bad offset reads 0") << "offset=x&limit=3" << QByteArray() << 3 << QByteArray("0-2/12");
        QTest::newRow("range header") << "" << QByteArray("2-4") << 3 << QByteArray("0-2/12");
        QTest::newRow("range without end") << "" << QByteArray("9-") << 3 << QByteArray("0-2/12");
        QTest::newRow("range on what limit left") << "limit=4" << QByteArray("1-10") << 3 << QByteArray("0-2/12");
        QTest::newRow("range without dash") << "" << QByteArray("5") << 12 << QByteArray("0-11/12");
        QTest::newRow("filtered total") << "n=gte.6&limit=2" << QByteArray() << 2 << QByteArray("0-1/6");
        QTest::newRow("nothing matches") << "n=gt.99" << QByteArray() << 0 << QByteArray("0-0/0");
    }
    void slicing()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, range);
        QFETCH(int, count);
        QFETCH(QByteArray, contentRange);
        DemoTables t;
        for (int i = 0; i < 12; ++i)
            t.ensure("rows").push_back(Json{{"id", i}, {"n", i}});
        Headers h;
        if (!range.isEmpty())
            h.set("range", range);
        const DemoAnswer a = restCall(t, "GET", "rows?" + query, std::nullopt, h);
        QCOMPARE(int(a.value.size()), count);
        QCOMPARE(a.extraHeaders.value("content-range"), contentRange);
    }

    void unsliceableRequestsFail()
    {
        DemoTables t = restFixture();
        QVERIFY_THROWS_EXCEPTION(std::exception, restCall(t, "GET", "items?limit=-1"));
        QVERIFY_THROWS_EXCEPTION(std::exception, restCall(t, "GET", "items", std::nullopt, Headers{{"Range", "3-1"}}));
    }

    void headAnswersNoBodyWithTheSameRange()
    {
        DemoTables t = restFixture();
        const DemoAnswer get = restCall(t, "GET", "items?status=eq.open&limit=1");
        const DemoAnswer head = restCall(t, "HEAD", "items?status=eq.open&limit=1");
        QVERIFY(head.value.is_null());
        QCOMPARE(head.extraHeaders.value("content-range"), QByteArray("0-0/3"));
        QCOMPARE(get.extraHeaders.value("content-range"), head.extraHeaders.value("content-range"));
    }

    void missingTable()
    {
        DemoTables t = restFixture();
        const DemoAnswer a = restCall(t, "GET", "nothing_here");
        QCOMPARE(a.value, Json::array());
        QCOMPARE(a.extraHeaders.value("content-range"), QByteArray("0-0/0"));
        QCOMPARE(restCall(t, "PATCH", "nothing_here", std::string(R"({"a":1})")).status, 200);
        QCOMPARE(restCall(t, "DELETE", "nothing_here").status, 204);
        QVERIFY(!t.contains("nothing_here"));
    }

    void projection_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("star and embed")
            << "*,branches(name)"
            << QByteArray(R"([{"id":"e1","name":"Omar","branch_id":"b1","branches":{"name":"Downtown"}},)"
                          R"({"id":"e2","name":"Nour","branch_id":"bX","branches":null}])");
        QTest::newRow("aliased embed") << "id,site:branches(name)"
                                       << QByteArray(R"([{"id":"e1","site":{"name":"Downtown"}},{"id":"e2","site":null}])");
        QTest::newRow("join hint matches no table")
            << "branches!inner(name)" << QByteArray(R"([{"branches!inner":null},{"branches!inner":null}])");
        QTest::newRow("aliased column and missing column")
            << "who:name,salary" << QByteArray(R"([{"who":"Omar","salary":null},{"who":"Nour","salary":null}])");
        QTest::newRow("trailing comma") << "id," << QByteArray(R"([{"id":"e1","":null},{"id":"e2","":null}])");
        QTest::newRow("space before paren") << "id,branches (name)"
                                            << QByteArray(R"([{"id":"e1","branches ":null},{"id":"e2","branches ":null}])");
        QTest::newRow("repeated key keeps first place")
            << "name,id,name:branch_id"
            << QByteArray(R"([{"name":"b1","id":"e1"},{"name":"bX","id":"e2"}])");
    }
    void projection()
    {
        QFETCH(QString, select);
        QFETCH(QByteArray, expected);
        DemoTables t = restFixture();
        const DemoAnswer a = restCall(t, "GET", "employees?select=" + QString::fromUtf8(QUrl::toPercentEncoding(select)));
        QCOMPARE(QByteArray::fromStdString(a.value.dump()), expected);
    }

    void nestedEmbeds()
    {
        DemoTables t = restFixture();
        t.ensure("shifts") = {Json{{"id", "s1"}, {"employee_id", "e1"}}, Json{{"id", "s2"}}};
        const DemoAnswer a = restCall(t, "GET", "shifts?select=employee_id,employees(name,%20branches(name))");
        QCOMPARE(QByteArray::fromStdString(a.value.dump()),
                 QByteArray(R"([{"employee_id":"e1","employees":{"name":"Omar","branches":{"name":"Downtown"}}},)"
                            R"({"employee_id":null,"employees":null}])"));
    }

    void singularAndSplit()
    {
        QCOMPARE(DemoRest::singular("branches"), std::string("branch"));
        QCOMPARE(DemoRest::singular("addresses"), std::string("address"));
        QCOMPARE(DemoRest::singular("boxes"), std::string("box"));
        QCOMPARE(DemoRest::singular("wishes"), std::string("wish"));
        QCOMPARE(DemoRest::singular("categories"), std::string("categorie"));
        QCOMPARE(DemoRest::singular("staff"), std::string("staff"));
        QCOMPARE(DemoRest::splitTopLevel("a, b(c,d(e)) ,"), (std::vector<std::string>{"a", " b(c,d(e)) ", ""}));
    }

    void insertPutsRecordsFirstInReverseOrder()
    {
        DemoTables t;
        t.ensure("notes") = {Json{{"id", "n1"}}, Json{{"id", "n2"}}, Json{{"id", "n3"}}};
        const DemoAnswer a = restCall(t, "POST", "notes?select=text", std::string(R"([{"text":"first"},{"text":"second","created_at":null}])"),
                                      Headers{{"Prefer", "return=representation"}});
        QCOMPARE(a.status, 201);
        QCOMPARE(QByteArray::fromStdString(a.value.dump()), QByteArray(R"([{"text":"first"},{"text":"second"}])"));
        const app::Rows& rows = *t.find("notes");
        QCOMPARE(rows.size(), std::size_t(5));
        QCOMPARE(rows[0]["text"].get<std::string>(), std::string("second"));
        QCOMPARE(rows[1]["text"].get<std::string>(), std::string("first"));
        QVERIFY(rows[0]["id"].get<std::string>().starts_with("de3aaaaa-0000-0000-0000-"));
        QVERIFY(rows[0]["id"] != rows[1]["id"]);
        QVERIFY(rows[0]["created_at"].is_null()); // a key that is present keeps its value
        QVERIFY(rows[1]["created_at"].get<std::string>().ends_with("Z"));
    }

    void insertAnswersAndFailures()
    {
        DemoTables t;
        const DemoAnswer plain = restCall(t, "POST", "new_table", std::string(R"({"id":7})"));
        QCOMPARE(plain.status, 201);
        QVERIFY(plain.value.is_null());
        QCOMPARE(t.find("new_table")->size(), std::size_t(1));
        // A batch holding a non-object fails before anything is stored.
        QVERIFY_THROWS_EXCEPTION(std::exception, restCall(t, "POST", "new_table", std::string(R"([{"id":8},3])")));
        QCOMPARE(t.find("new_table")->size(), std::size_t(1));
        QVERIFY_THROWS_EXCEPTION(std::exception, restCall(t, "POST", "new_table", std::string("{nope")));
    }

    void upsertMatchesOnIdAlone_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("rows");
        QTest::newRow("same id replaces") << QByteArray(R"({"id":5,"v":"new"})") << 2;
        QTest::newRow("real id equals integer") << QByteArray(R"({"id":5.0,"v":"new"})") << 2;
        QTest::newRow("text id differs from number") << QByteArray(R"({"id":"5","v":"new"})") << 3;
        QTest::newRow("no id adds") << QByteArray(R"({"v":"new"})") << 3;
    }
    void upsertMatchesOnIdAlone()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, rows);
        DemoTables t;
        t.ensure("things") = {Json{{"id", 4}, {"v", "a"}}, Json{{"id", 5}, {"v", "b"}}};
        restCall(t, "POST", "things?on_conflict=id", record.toStdString(),
                 Headers{{"Prefer", "resolution=merge-duplicates,return=minimal"}});
        QCOMPARE(int(t.find("things")->size()), rows);
        QCOMPARE(t.find("things")->front()["v"].get<std::string>(), std::string("new"));
    }

    void updateAndDelete()
    {
        DemoTables t = restFixture();
        const DemoAnswer none = restCall(t, "PATCH", "items?id=eq.99", std::string(R"({"status":"x"})"),
                                         Headers{{"prefer", "return=representation"}});
        QCOMPARE(none.status, 200);
        QCOMPARE(none.value, Json::array());

        const DemoAnswer some = restCall(t, "PATCH", "items?status=eq.open&select=id,status,extra",
                                         std::string(R"({"status":"done","extra":1})"),
                                         Headers{{"Prefer", "return=representation"}});
        QCOMPARE(QByteArray::fromStdString(some.value.dump()),
                 QByteArray(R"([{"id":1,"status":"done","extra":1},{"id":2,"status":"done","extra":1},{"id":4,"status":"done","extra":1}])"));
        QCOMPARE((*t.find("items"))[0]["extra"].get<int>(), 1);
    }

    void patchRejectsNonObject()
    {
        DemoTables t = restFixture();
        QVERIFY_THROWS_EXCEPTION(std::exception, restCall(t, "PATCH", "items", std::string("[1]")));
    }

    void deleteByIdentity()
    {
        DemoTables t = restFixture();
        const DemoAnswer one = restCall(t, "DELETE", "items?status=eq.closed", std::nullopt,
                                        Headers{{"Prefer", "return=representation"}});
        QCOMPARE(one.status, 204);
        QVERIFY(one.value.is_null());
        QCOMPARE(idsOf(Json(*t.find("items"))), (QList<int>{1, 2, 4, 5}));
        QCOMPARE(restCall(t, "DELETE", "items").status, 204);
        QVERIFY(t.find("items")->empty());
    }

    void otherMethodAnswersEmptyList()
    {
        DemoTables t = restFixture();
        const DemoAnswer a = restCall(t, "PUT", "items", std::string("{}"));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.value, Json::array());
        QCOMPARE(t.find("items")->size(), std::size_t(5));
    }
};

QUILLORA_TEST(TestDemoRest)
#include "test_demo_rest.moc"
