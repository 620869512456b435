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
    // The expected id lists of many tests are worked out by hand from these rows, so changing a
    // value or adding a row means checking each of those lists again.
    DemoTables t;
    t.ensure("branches") = {
        Json{{"id", "b1"}, {"name", "Downtown"}},
        Json{{"id", "b2"}, {"name", "Marina"}},
    };
    // Amounts mix a real, a numeric text, an integer, and 5.0 beside 5, to show which comparisons
    // go by number and which by text form. Row 3 has a null date and row 5 has none at all, and
    // both lack "done". Row 4 names a branch that is not in "branches".
    t.ensure("items") = {
        Json::parse(R"({"id":1,"status":"open","branch_id":"b1","amount":99.5,"date":"2026-03-01","name":"Hot Coffee","done":true})"),
        Json::parse(R"({"id":2,"status":"open","branch_id":"b2","amount":"150","date":"2026-03-09","name":"iced coffee","done":"true"})"),
        Json::parse(R"({"id":3,"status":"closed","branch_id":"b1","amount":100,"date":null,"name":"Tea\ncoffee"})"),
        Json::parse(R"({"id":4,"status":"open","branch_id":"b3","amount":5.0,"date":"2026-02-28","name":"a,b","done":false})"),
        Json::parse(R"({"id":5,"status":"","branch_id":null,"amount":5,"name":"5.0"})"),
    };
    // Employee e2 points at a branch id that no branch has, which gives the embed tests a row
    // whose lookup finds nothing.
    t.ensure("employees") = {
        Json{{"id", "e1"}, {"name", "Omar"}, {"branch_id", "b1"}},
        Json{{"id", "e2"}, {"name", "Nour"}, {"branch_id", "bX"}},
    };
    return t;
}

// The text is joined to the URL as it stands, so a caller must percent-encode whatever the URL
// would otherwise read differently: a literal percent sign is written %25 and a backslash %5C.
QUrl restUrl(const QString& tableAndQuery)
{
    return QUrl(QStringLiteral("https://demo.invalid/rest/v1/") + tableAndQuery);
}

// Runs one request against the caller's tables. They are passed by reference, so writes can be
// checked afterwards and a second call sees what the first one stored. The last argument is the
// tenant that inserted rows get when they bring no tenant_id of their own.
DemoAnswer restCall(DemoTables& t, const QByteArray& method, const QString& tableAndQuery,
                    const std::optional<std::string>& body = std::nullopt, const Headers& headers = {})
{
    const QUrl url = restUrl(tableAndQuery);
    const QString path = url.path();
    // The marker is nine characters long, so for the path "/rest/v1/items" the index 0 plus 9
    // leaves "items". The query is not part of url.path(), and restUrl always writes the marker,
    // so the search finds it.
    const std::string table = path.mid(path.lastIndexOf(QStringLiteral("/rest/v1/")) + 9).toStdString();
    return DemoRest::rest(method, url, headers, table, body, t, "t-session");
}

// Keeps the order of the rows, so comparing the result with a list checks order as well as
// membership. It works only for rows with a numeric id; the tests on employees and shifts, whose
// ids are texts, compare dumped JSON instead.
QList<int> idsOf(const Json& rows)
{
    QList<int> out;
    for (const Json& r : rows)
        out << r["id"].get<int>();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named like another with "_data" added
// supplies its table: the test slot runs once per newRow and reads the columns with QFETCH under
// the names given to addColumn. A failed QCOMPARE or QVERIFY returns from the slot, so later
// checks may rely on earlier ones.
class TestDemoRest : public QObject {
    Q_OBJECT
private slots:
    void filters_data()
    {
        // Each query is placed after "items?" and run on restFixture. No row here asks for an
        // order, so the ids are listed in stored order.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("ids");
        // Separate parameters must all hold: rows 1, 2 and 4 are open, but row 4 has branch b3,
        // which is not in the list.
        QTest::newRow("eq and in") << "status=eq.open&branch_id=in.(b1,b2)" << QList<int>{1, 2};
        QTest::newRow("eq integer matches real and text") << "amount=eq.5" << QList<int>{4, 5};
        // An empty operand is a real value, the empty text. Only row 5 has it, and a null would
        // not match.
        QTest::newRow("eq empty matches only the empty text") << "status=eq." << QList<int>{5};
        QTest::newRow("eq true matches boolean and text") << "done=eq.true" << QList<int>{1, 2};
        QTest::newRow("neq") << "status=neq.open" << QList<int>{3, 5};
        // The text "150" reads as a number, so the column still counts as numeric and 99.5 stays
        // below 100. Compared as text, "99.5" would sort after "100" and row 1 would wrongly
        // appear.
        QTest::newRow("gte numeric") << "amount=gte.100" << QList<int>{2, 3};
        QTest::newRow("gte date as text") << "date=gte.2026-03-01" << QList<int>{1, 2};
        QTest::newRow("lt date leaves out null") << "date=lt.2026-03-01" << QList<int>{4};
        // Row 5 has a null branch. Comparing null gives unknown rather than true, so it is left
        // out here and also under the negated forms below.
        QTest::newRow("neq leaves out null") << "branch_id=neq.b1" << QList<int>{2, 4};
        QTest::newRow("not eq leaves out null") << "branch_id=not.eq.b1" << QList<int>{2, 4};
        QTest::newRow("not in leaves out null") << "branch_id=not.in.(b2)" << QList<int>{1, 3, 4};
        // Row 1 is equal to the bound, hence not greater, and stays. Rows 3 and 5 have no date,
        // and negating an unknown does not bring them in.
        QTest::newRow("not gt leaves out null") << "date=not.gt.2026-03-01" << QList<int>{1, 4};
        QTest::newRow("is null counts absent") << "date=is.null" << QList<int>{3, 5};
        QTest::newRow("is true reads a boolean column's text") << "done=is.true" << QList<int>{1, 2};
        QTest::newRow("is false only boolean") << "done=is.false" << QList<int>{4};
        QTest::newRow("not is null") << "date=not.is.null" << QList<int>{1, 2, 4};
        QTest::newRow("double not") << "status=not.not.eq.open" << QList<int>{1, 2, 4};
        // The star stands for any run of characters, line breaks included, which is why
        // "Tea\ncoffee" in row 3 matches.
        QTest::newRow("ilike any case, across a line break") << "name=ilike.*COFFEE*" << QList<int>{1, 2, 3};
        QTest::newRow("like same case") << "name=like.*coffee*" << QList<int>{2, 3};
        // %25 arrives as a plain percent sign, which works as the same wildcard as the star.
        QTest::newRow("like percent wildcard") << "name=like.Hot%25" << QList<int>{1};
        QTest::newRow("like underscore is one character") << "name=like.Hot_Coffee" << QList<int>{1};
        // %5C is a backslash, which takes away the wildcard meaning of the underscore. No name
        // holds a real underscore, so nothing matches, while the row above matches "Hot Coffee".
        QTest::newRow("like escaped underscore is literal") << "name=like.Hot%5C_Coffee" << QList<int>{};
        // Patterns are matched against the value's text form, where a stored 5.0 stays "5.0". Row
        // 5 holds the integer 5, so it matches eq.5 above but not this pattern.
        QTest::newRow("like real by text form") << "amount=like.5.0" << QList<int>{4};
        // Without the quotes the list would be split into "a" and "b", and neither is a name in
        // the table.
        QTest::newRow("in quoted comma stays in the item") << "name=in.(\"a,b\")" << QList<int>{4};
        QTest::newRow("in quoted item") << "name=in.(\"5.0\",x)" << QList<int>{5};
        QTest::newRow("in empty list matches nothing") << "date=in.()" << QList<int>{};
        // A dotted name addresses the embedded table, so it must not narrow the rows of "items"
        // itself, even though "items" has a "name" column too.
        QTest::newRow("filter on an embedded table keeps this table's rows")
            << "branches.name=eq.Downtown" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("embedded order is a filter that passes") << "branches.order=name.asc" << QList<int>{1, 2, 3, 4, 5};
        // Read as a filter, "limit=10" would have no operator and be refused with 400, as
        // "foo=bar" is in unreadableFiltersAreRefused.
        QTest::newRow("reserved names are no filters") << "select=id&limit=10&offset=0&apikey=k" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("same name twice ands") << "amount=gte.5&amount=lt.100" << QList<int>{1, 4, 5};
        QTest::newRow("plus decodes to space") << "name=eq.Hot+Coffee" << QList<int>{1};
        QTest::newRow("or group") << "or=(status.eq.closed,date.is.null)" << QList<int>{3, 5};
        QTest::newRow("or group with not") << "or=(amount.gt.100,done.not.is.null)" << QList<int>{1, 2, 4};
        QTest::newRow("or members are trimmed") << "or=(status.eq.closed,%20date.is.null)" << QList<int>{3, 5};
        QTest::newRow("or nested and") << "or=(and(status.eq.open,id.eq.1),id.eq.4)" << QList<int>{1, 4};
        // Only row 2 drops out: it is open and done, so the negated group is false, and its id is
        // not 1. Row 1 fails the group in the same way but is saved by the second member. Rows 3
        // and 5 are not open, and row 4 is not done.
        QTest::newRow("or nested negated and") << "or=(not.and(status.eq.open,done.is.true),id.eq.1)"
                                               << QList<int>{1, 3, 4, 5};
        // Row 5 has a null branch, so the first member is unknown. Unknown or true is true, and
        // the second member lets the row in.
        QTest::newRow("or with an unknown member") << "or=(branch_id.eq.b9,id.eq.5)" << QList<int>{5};
        // For row 5 the group is unknown or false, which is unknown, and its negation is unknown
        // again, so the row stays out. Turning the result into a plain bool before negating it
        // would let the row in.
        QTest::newRow("not or: unknown stays out") << "not.or=(branch_id.eq.b1,status.eq.closed)" << QList<int>{2, 4};
        QTest::newRow("and group") << "and=(amount.gte.5,or(done.is.false,date.is.null))" << QList<int>{3, 4, 5};
        // The group is split only at commas outside parentheses, so "id.in.(1,2)" stays one
        // member.
        QTest::newRow("or keeps an in list whole") << "or=(id.in.(1,2),status.eq.closed)" << QList<int>{1, 2, 3};
        QTest::newRow("or quoted value keeps its comma") << "or=(name.ilike.\"*A,B*\",id.eq.9)" << QList<int>{4};
        // The C++ literal sends 5\.0 inside quotes. The backslash is removed while the quoted
        // value is read, leaving 5.0, the name of row 5.
        QTest::newRow("or quoted value unescapes") << "or=(name.eq.\"5\\.0\",id.eq.9)" << QList<int>{5};
        QTest::newRow("like backslash takes the next character literally") << "name=like.%5C5.0" << QList<int>{5};
        QTest::newRow("or and a filter") << "or=(id.eq.1,id.eq.3)&status=eq.open" << QList<int>{1};
    }
    // The status is compared first, so a refused query shows up as a wrong status and its error
    // object never reaches idsOf.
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
        // The moments in UTC are 07:15, 02:30, 03:00 and 02:59, so a bound of 03:00 splits them
        // into rows 1 and 3 against rows 2 and 4.
        DemoTables t;
        t.ensure("attendance") = {
            Json { { "id", 1 }, { "clock_in", "2026-03-10 09:15:00" } }, // 07:15 UTC
            Json { { "id", 2 }, { "clock_in", "2026-03-10T02:30:00Z" } },
            Json { { "id", 3 }, { "clock_in", "2026-03-10T05:00:00+02:00" } }, // 03:00 UTC
            Json { { "id", 4 }, { "clock_in", "2026-03-10 04:59:00" } }, // 02:59 UTC
        };
        // Row 3 lies exactly on the bound, so it belongs to gte here and not to lt below. A plain
        // text comparison would drop row 1, because the space after its date sorts before the "T"
        // of the bound.
        DemoAnswer a = restCall(t, "GET", "attendance?clock_in=gte.2026-03-10T03:00:00.000Z&order=id.asc");
        QCOMPARE(idsOf(a.value), (QList<int> { 1, 3 }));
        a = restCall(t, "GET", "attendance?clock_in=lt.2026-03-10T03:00:00.000Z&order=id.asc");
        QCOMPARE(idsOf(a.value), (QList<int> { 2, 4 }));
    }

    // Calls matches with no column kinds, so the value given is all it has to decide between a
    // numeric and a text comparison.
    void matchesAndComparison()
    {
        QVERIFY(DemoRest::matches(Json(5.0), "eq.5"));
        // The star alone accepts any text but still not null: the two lines below show that
        // neither the pattern nor its negation matches a null.
        QVERIFY(DemoRest::matches(Json("Line\nbreak"), "ilike.*"));
        QVERIFY(!DemoRest::matches(Json(nullptr), "ilike.*"));
        QVERIFY(!DemoRest::matches(Json(nullptr), "not.ilike.*"));
        QVERIFY(DemoRest::matches(Json(10), "gt.9"));
        // A column that holds only texts compares as text, digits too.
        QVERIFY(!DemoRest::matches(Json("10"), "gt.9"));
        // A text that is a prefix of another sorts before it.
        QVERIFY(DemoRest::matches(Json("ab"), "lt.abc"));
        // Code point order: a character beyond the basic plane sorts after U+FFFD.
        QVERIFY(DemoRest::matches(Json("\xF0\x9F\x98\x80"), "gt.\xEF\xBF\xBD"));
        // The comparable form drops a zero fraction so that 5.0 equals 5, while textForm keeps it
        // for patterns. Merging the two would break either "amount=eq.5" or "amount=like.5.0" in
        // the filter tests.
        QCOMPARE(DemoRest::asComparableString(Json(-2.0)), std::string("-2"));
        QCOMPARE(DemoRest::asComparableString(Json(5.5)), std::string("5.5"));
        QCOMPARE(DemoRest::textForm(Json(5.0)), std::string("5.0"));
        QCOMPARE(DemoRest::asComparableString(Json(false)), std::string("false"));
    }

    // SQL's three-valued logic on a column with nulls: a comparison with null is
    // unknown, its negation too; only `is` matches null.
    void nullComparisons_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("matchesNull");
        // Six operators, each plain and negated, give twelve rows, and in all of them a null must
        // stay out.
        for (const char* op : {"eq", "neq", "gt", "gte", "lt", "lte"}) {
            QTest::newRow(op) << QString::fromLatin1(op) + ".paid" << false;
            QTest::newRow(qPrintable(QStringLiteral("not.%1").arg(QLatin1String(op))))
                << QStringLiteral("not.%1.paid").arg(QLatin1String(op)) << false;
        }
        QTest::newRow("like") << "like.*" << false;
        QTest::newRow("not.like") << "not.like.x" << false;
        QTest::newRow("ilike") << "ilike.*" << false;
        QTest::newRow("not.ilike") << "not.ilike.x" << false;
        QTest::newRow("in") << "in.(paid,open)" << false;
        QTest::newRow("not.in") << "not.in.(paid,open)" << false;
        QTest::newRow("is.null") << "is.null" << true;
        QTest::newRow("not.is.null") << "not.is.null" << false;
        QTest::newRow("is.true") << "is.true" << false;
        // Unlike a comparison, "is" answers null with a definite false, so its negation is true
        // and the null rows match.
        QTest::newRow("not.is.true") << "not.is.true" << true;
        QTest::newRow("is.false") << "is.false" << false;
    }
    void nullComparisons()
    {
        QFETCH(QString, expression);
        QFETCH(bool, matchesNull);
        DemoTables t;
        // Row 1 is an ordinary value, row 2 an explicit null and row 3 lacks the column. Only rows
        // 2 and 3 are checked, so an expression may match row 1 or not.
        t.ensure("bills") = {Json{{"id", 1}, {"status", "paid"}}, Json{{"id", 2}, {"status", nullptr}}, Json{{"id", 3}}};
        // The expression is percent-encoded so that its parentheses, commas and stars reach the
        // filter as written.
        const DemoAnswer a = restCall(t, "GET", "bills?status=" + QString::fromUtf8(QUrl::toPercentEncoding(expression)));
        QCOMPARE(a.status, 200);
        const QList<int> ids = idsOf(a.value);
        QCOMPARE(ids.contains(2), matchesNull);
        QCOMPARE(ids.contains(3), matchesNull); // an absent column is null too
    }

    void unreadableFiltersAreRefused_data()
    {
        // A query that cannot be understood must end in an error rather than in all rows or none,
        // since either would look like a proper answer. PGRST100 marks a query that does not
        // parse, 22P02 a value that does not fit the column's type.
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("value without an operator") << "foo=bar" << 400 << "PGRST100";
        QTest::newRow("operator the demo lacks") << "amount=fts.x" << 400 << "PGRST100";
        QTest::newRow("empty or-group") << "or=()" << 400 << "PGRST100";
        QTest::newRow("or without parentheses") << "or=status.eq.open" << 400 << "PGRST100";
        // "amount" counts as a number column even with the text "150" in it, so an operand that is
        // no number is an error and not a text comparison.
        QTest::newRow("text against a number column") << "amount=gt.lots" << 400 << "22P02";
        QTest::newRow("unknown is value") << "done=is.maybe" << 400 << "PGRST100";
        QTest::newRow("order modifier") << "order=id.sideways" << 400 << "PGRST100";
    }
    void unreadableFiltersAreRefused()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, code);
        DemoTables t = restFixture();
        const DemoAnswer a = restCall(t, "GET", "items?" + query);
        QCOMPARE(a.status, status);
        QCOMPARE(QString::fromStdString(a.value["code"].get<std::string>()), code);
    }

    void ordering_data()
    {
        // By date the rows run 4, 1, 2, while 3 and 5 have none. Those two tie with each other and
        // therefore appear as 3, 5 wherever the nulls go, in descending order too.
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("date desc nulls last") << "date.desc.nullslast" << QList<int>{2, 1, 4, 3, 5};
        QTest::newRow("date asc nulls last") << "date.asc.nullslast" << QList<int>{4, 1, 2, 3, 5};
        QTest::newRow("date asc nulls first") << "date.asc.nullsfirst" << QList<int>{3, 5, 4, 1, 2};
        // With no modifier a null sorts as if it were larger than every value, as in PostgreSQL:
        // last when ascending and first when descending.
        QTest::newRow("date asc: nulls last by default") << "date.asc" << QList<int>{4, 1, 2, 3, 5};
        QTest::newRow("date desc: nulls first by default") << "date.desc" << QList<int>{3, 5, 2, 1, 4};
        QTest::newRow("amount numeric") << "amount.asc" << QList<int>{4, 5, 1, 3, 2};
        // The empty status comes first, then "closed", then the three open rows by falling amount:
        // 150, 99.5 and 5.0, which are rows 2, 1 and 4.
        QTest::newRow("two terms in one value") << "status.asc,amount.desc" << QList<int>{5, 3, 2, 1, 4};
        // The text after "order=" brings in a second order parameter. Its terms follow those of
        // the first one, so the result equals the row above.
        QTest::newRow("two values") << "status.asc&order=amount.desc" << QList<int>{5, 3, 2, 1, 4};
        // Every row is null in a column that does not exist, so all of them tie and must keep
        // their stored order.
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
        // Ids are handed out in the order of storing, so within a tie a rising id means that the
        // stored order was kept.
        for (int rep = 0; rep < 2; ++rep)
            for (int d = 0; d < 25; ++d)
                for (int b = 0; b < 3; ++b) {
                    // 7 and 25 share no factor, so the 25 values of d give 25 different dates out
                    // of order. For a fixed d the three values of b give three different branches,
                    // so each pair of branch and date turns up once per rep.
                    const int date = (d * 7) % 25;
                    rows.push_back(Json{{"id", ++id},
                                        {"branch_id", "b" + std::to_string((b * 2 + d) % 3)},
                                        {"date", QDate(2026, 1, 1).addDays(date).toString(Qt::ISODate).toStdString()}});
                }
        const Json got = restCall(t, "GET", "sales?order=branch_id.asc.nullslast,date.desc.nullslast").value;
        QCOMPARE(got.size(), std::size_t(150));
        // Checking neighbours is enough to prove the whole order. Dates are in ISO form, so
        // comparing them as text also compares them in time.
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

    // A page is put in order without sorting every row; it must hold exactly the rows
    // the whole order puts there, ties in stored order, under every way of cutting it.
    void pageOfAnOrderIsTheSliceOfTheWholeOrder_data()
    {
        QTest::addColumn<QString>("filterAndOrder");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QByteArray>("range");
        // 300 rows over seven values of g leave 43 rows with g equal to 0, so this page is cut
        // inside a single tie and depends fully on the stored order.
        QTest::newRow("first page, many ties") << "order=g.asc" << "offset=0&limit=10" << QByteArray();
        QTest::newRow("two terms, inside") << "order=g.desc,v.asc.nullsfirst" << "offset=37&limit=25" << QByteArray();
        QTest::newRow("runs past the end") << "order=v.desc.nullslast" << "offset=290&limit=50" << QByteArray();
        QTest::newRow("offset only") << "order=t.asc,g.desc" << "offset=150" << QByteArray();
        QTest::newRow("limit only, mixed kinds") << "order=m.asc" << "limit=33" << QByteArray();
        QTest::newRow("empty page") << "order=g.asc" << "limit=0" << QByteArray();
        QTest::newRow("offset past the end") << "order=g.asc" << "offset=400" << QByteArray();
        // The cut is empty, so the query ends in a bare "&", which must be passed over and not
        // read as a filter.
        QTest::newRow("range header") << "order=at.desc,g.asc" << "" << QByteArray("100-119");
        QTest::newRow("range on what limit left") << "order=g.asc,v.desc" << "offset=10&limit=40" << QByteArray("5-14");
        QTest::newRow("filtered") << "g=neq.3&order=v.asc,t.desc" << "offset=20&limit=7" << QByteArray();
        QTest::newRow("last row alone") << "order=v.asc.nullsfirst" << "offset=299&limit=1" << QByteArray();
    }
    void pageOfAnOrderIsTheSliceOfTheWholeOrder()
    {
        QFETCH(QString, filterAndOrder);
        QFETCH(QString, cut);
        QFETCH(QByteArray, range);
        DemoTables t;
        app::Rows& rows = t.ensure("rows");
        // The columns repeat with different periods, so each order has many ties and many
        // combinations. Every 13th v is null, and m holds texts such as "n4" among numbers, which
        // makes the column compare as text.
        for (int i = 0; i < 300; ++i) {
            Json r{{"id", i}, {"g", i % 7}, {"t", "x" + std::to_string(i % 5)},
                   {"at", "2026-01-0" + std::to_string(1 + i % 3) + "T10:00:00Z"}};
            r["v"] = i % 13 == 0 ? Json(nullptr) : Json((i * 37) % 11);
            r["m"] = i % 4 == 0 ? Json("n" + std::to_string(i % 6)) : Json(i % 9); // a text column
            rows.push_back(std::move(r));
        }
        const DemoAnswer whole = restCall(t, "GET", "rows?" + filterAndOrder);
        Headers h;
        if (!range.isEmpty())
            h.set("Range", range);
        const DemoAnswer page = restCall(t, "GET", "rows?" + filterAndOrder + "&" + cut, std::nullopt, h);
        QCOMPARE(page.status, 200);
        const QList<int> all = idsOf(whole.value);
        const QByteArray contentRange = page.extraHeaders.value("content-range");
        // The number after the slash counts all matching rows, not those on the page. It must
        // equal the length of the uncut read, which also shows that the uncut read was not
        // shortened by the row cap.
        QVERIFY(contentRange.endsWith("/" + QByteArray::number(all.size())));
        // The header begins with the position of the page's first row: "37-61/300" gives 37. A
        // star stands for a page without rows, where any start yields the same empty slice.
        const int first = contentRange.startsWith('*') ? 0 : contentRange.split('-').first().toInt();
        QCOMPARE(idsOf(page.value), all.mid(first, int(page.value.size())));
        // The whole order itself: ties keep the stored order.
        const Json& w = whole.value;
        for (std::size_t i = 1; i < w.size(); ++i)
            if (filterAndOrder == "order=g.asc")
                QVERIFY(w[i - 1]["g"] < w[i]["g"] || (w[i - 1]["g"] == w[i]["g"] && w[i - 1]["id"] < w[i]["id"]));
    }

    // A page near the front of the order is picked while the rows are filtered; one
    // deep into it (past what one pass keeps) is cut from an ordered window. Both must
    // hold what a plain sort of every matching row puts there, ties in stored order.
    void pageNearAndDeepMatchesAFullSort_data()
    {
        // The table has 20000 rows. Offsets up to 100 stand for pages near the front, and 17000
        // for pages that lie deep in the order.
        QTest::addColumn<QString>("query");
        QTest::newRow("near, ties and nulls") << "order=g.desc.nullslast,v.asc&offset=100&limit=50";
        QTest::newRow("near, filtered") << "g=neq.2&v=gte.3&order=d.desc,v.asc&offset=7&limit=40";
        // v is null for ids divisible by 17. Skipping 30 of them in stored order makes the page
        // run from 510 to 833 in steps of 17.
        QTest::newRow("near, no order") << "v=is.null&offset=30&limit=20";
        // With neither offset nor limit given, kMaxRows alone sets the length of the page.
        QTest::newRow("near, default cap") << "order=v.desc.nullsfirst,d.asc";
        QTest::newRow("deep") << "order=d.asc,g.desc&offset=17000&limit=30";
        // Leaving out one of nine values of g keeps 17778 rows, so a page of 25 at 17000 is still
        // full. With far fewer rows the page would be empty and the check on expected below would
        // fail.
        QTest::newRow("deep, filtered") << "g=neq.4&order=v.asc.nullsfirst&offset=17000&limit=25";
    }
    void pageNearAndDeepMatchesAFullSort()
    {
        QFETCH(QString, query);
        DemoTables t;
        app::Rows& rows = t.ensure("rows");
        for (int i = 0; i < 20000; ++i) {
            Json r{{"id", i}, {"g", (i * 7) % 9}, {"d", "2026-0" + std::to_string(1 + (i * 13) % 9) + "-1" + std::to_string(i % 10)}};
            r["v"] = i % 17 == 0 ? Json(nullptr) : Json((i * 31) % 23);
            rows.push_back(std::move(r));
        }
        const DemoAnswer page = restCall(t, "GET", "rows?" + query);
        QCOMPARE(page.status, 200);

        // The expected page is built the plain way: filter every row, sort all that match, cut the
        // range, then apply the cap. It takes the same query text, so both routes read the same
        // parameters.
        const app::QueryParams params = DemoRest::multiParams(restUrl("rows?" + query));
        app::RowRefs all;
        // These are pointers into the stored rows, so the table must not be changed until expected
        // is filled.
        for (Json& r : *t.find("rows"))
            all.push_back(&r);
        // The kinds are taken from all rows and not only from the matching ones, because whether a
        // column compares as number or text belongs to the whole table.
        const app::ColumnKinds kinds(all);
        const app::RowRefs sorted = DemoRest::applyOrder(DemoRest::applyFilters(all, params, &kinds), params, &kinds);
        std::size_t first = 0;
        const app::RowRefs slice = DemoRest::applyRange(sorted, params, {}, &first);
        QList<int> expected;
        for (std::size_t i = 0; i < std::min<std::size_t>(slice.size(), DemoRest::kMaxRows); ++i)
            expected << (*slice[i])["id"].get<int>();
        // Guards against a query that selects nothing, for which two empty lists would compare
        // equal and prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(idsOf(page.value), expected);
        QVERIFY(page.extraHeaders.value("content-range").endsWith("/" + QByteArray::number(qsizetype(sorted.size()))));
    }

    // A list of one kind is looked up in order, a mixed one member by member: both find
    // what comparing with each member finds.
    void inListsFindTheirMembers_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("ids");
        // The list is out of order and names 2 twice, yet row 2 comes back once; 40 is not in the
        // table and changes nothing.
        QTest::newRow("numbers, unordered, repeated") << "id=in.(9,2,7,2,40)" << QList<int> { 2, 7, 9 };
        QTest::newRow("numbers, none there") << "id=in.(41,-3)" << QList<int> {};
        QTest::newRow("reals") << "r=in.(1.5,0.25)" << QList<int> { 1, 3, 5, 7, 9 };
        QTest::newRow("texts") << "s=in.(c,a,\"a,b\")" << QList<int> { 2, 4, 6, 8, 10 };
        // Column m holds numbers except for the text "x" in row 5, so each member of the list
        // finds its own kind: 4 finds row 4 and x finds row 5.
        QTest::newRow("mixed column, number and text") << "m=in.(4,x)" << QList<int> { 4, 5 };
        QTest::newRow("not in") << "id=not.in.(1,3,5,7,9,10)" << QList<int> { 2, 4, 6, 8 };
        QTest::newRow("empty list") << "id=in.()" << QList<int> {};
    }
    void inListsFindTheirMembers()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, ids);
        DemoTables t;
        app::Rows& rows = t.ensure("rows");
        // Odd rows have r 1.5 and s "b". Even rows have r 2.0 and s "a", or "c" when the id is
        // divisible by 4, so the lists on r and s select the odd or the even half.
        for (int i = 1; i <= 10; ++i) {
            Json m = i == 5 ? Json("x") : Json(i);
            rows.push_back(Json { { "id", i }, { "r", i % 2 ? 1.5 : 2.0 }, { "s", i % 2 ? "b" : (i % 4 ? "a" : "c") },
                { "m", m } });
        }
        const DemoAnswer a = restCall(t, "GET", "rows?" + filter + "&order=id.asc");
        QCOMPARE(a.status, 200);
        QCOMPARE(idsOf(a.value), ids);
    }

    // The kinds of a table's columns are kept between reads and read again after any
    // change: a number column that takes a text compares as text from then on.
    void columnKindsFollowTheTable()
    {
        DemoTables t;
        t.ensure("nums") = {Json{{"id", 1}, {"n", 10}}, Json{{"id", 2}, {"n", 2}}};
        QCOMPARE(idsOf(restCall(t, "GET", "nums?n=gt.9").value), (QList<int>{1}));
        QCOMPARE(idsOf(restCall(t, "GET", "nums?n=gt.9").value), (QList<int>{1})); // kept kinds
        // One value that is no number turns the whole column to text. "10" and "2" then sort
        // before "9" and only "abc" after it, so the answer changes from row 1 to row 3. Kinds
        // kept from the earlier read would be wrong here.
        t.ensure("nums").push_back(Json{{"id", 3}, {"n", "abc"}});
        QCOMPARE(idsOf(restCall(t, "GET", "nums?n=gt.9").value), (QList<int>{3})); // by text now

        DemoTables u;
        u.ensure("nums") = {Json{{"id", 1}, {"n", 10}}, Json{{"id", 2}, {"n", 2}}};
        // This read comes before the update on purpose: it lets the kinds be worked out for a
        // number column, which the PATCH below must then make invalid.
        QCOMPARE(idsOf(restCall(u, "GET", "nums?order=n.asc").value), (QList<int>{2, 1}));
        QCOMPARE(restCall(u, "PATCH", "nums?id=eq.2", std::string(R"({"n":"9x"})")).status, 200);
        QCOMPARE(idsOf(restCall(u, "GET", "nums?order=n.asc").value), (QList<int>{1, 2})); // "10" < "9x"
    }

    void slicing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("contentRange");
        // Twelve rows with offset 10 leave only positions 10 and 11, so the range reports what was
        // found and not what was asked for.
        QTest::newRow("offset and limit") << "offset=10&limit=5" << QByteArray() << 2 << QByteArray("10-11/12");
        QTest::newRow("limit") << "limit=5" << QByteArray() << 5 << QByteArray("0-4/12");
        QTest::newRow("bad offset reads 0") << "offset=x&limit=3" << QByteArray() << 3 << QByteArray("0-2/12");
        QTest::newRow("range header") << "" << QByteArray("2-4") << 3 << QByteArray("2-4/12");
        QTest::newRow("range without end") << "" << QByteArray("9-") << 3 << QByteArray("9-11/12");
        // The limit is applied first and leaves positions 0 to 3; the header's range is then taken
        // within those and ends at 3 instead of 10.
        QTest::newRow("range on what limit left") << "limit=4" << QByteArray("1-10") << 3 << QByteArray("1-3/12");
        // A range without a dash is ignored rather than refused, and the whole table is answered.
        QTest::newRow("range without dash") << "" << QByteArray("5") << 12 << QByteArray("0-11/12");
        // Six rows have n from 6 to 11. That total stands after the slash although the limit lets
        // only two of them through.
        QTest::newRow("filtered total") << "n=gte.6&limit=2" << QByteArray() << 2 << QByteArray("0-1/6");
        QTest::newRow("offset past the end") << "offset=20" << QByteArray() << 0 << QByteArray("*/12");
        QTest::newRow("nothing matches") << "n=gt.99" << QByteArray() << 0 << QByteArray("*/0");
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
        // The header name is written in lower case here and as "Range" in other tests, so the
        // lookup must not depend on case.
        if (!range.isEmpty())
            h.set("range", range);
        const DemoAnswer a = restCall(t, "GET", "rows?" + query, std::nullopt, h);
        QCOMPARE(int(a.value.size()), count);
        QCOMPARE(a.extraHeaders.value("content-range"), contentRange);
    }

    // Both a negative limit and a range that ends before it starts answer 416, instead of being
    // ignored like the unreadable offset in slicing.
    void unsliceableRequestsFail()
    {
        DemoTables t = restFixture();
        QCOMPARE(restCall(t, "GET", "items?limit=-1").status, 416);
        const DemoAnswer a = restCall(t, "GET", "items", std::nullopt, Headers{{"Range", "3-1"}});
        QCOMPARE(a.status, 416);
        QCOMPARE(a.value["code"], Json("PGRST103"));
    }

    void headAnswersNoBodyWithTheSameRange()
    {
        DemoTables t = restFixture();
        const DemoAnswer get = restCall(t, "GET", "items?status=eq.open&limit=1");
        const DemoAnswer head = restCall(t, "HEAD", "items?status=eq.open&limit=1");
        QVERIFY(head.value.is_null());
        // Three rows are open and the limit keeps one, hence positions 0 to 0 of 3. A client can
        // learn the count this way without receiving any rows.
        QCOMPARE(head.extraHeaders.value("content-range"), QByteArray("0-0/3"));
        QCOMPARE(get.extraHeaders.value("content-range"), head.extraHeaders.value("content-range"));
    }

    void missingTable()
    {
        DemoTables t = restFixture();
        const DemoAnswer a = restCall(t, "GET", "nothing_here");
        QCOMPARE(a.value, Json::array());
        QCOMPARE(a.extraHeaders.value("content-range"), QByteArray("*/0"));
        // Updating or deleting in an unknown table succeeds with nothing to do. None of these
        // requests may create the table, as the last check shows; only an insert does that, see
        // insertAnswersAndFailures.
        QCOMPARE(restCall(t, "PATCH", "nothing_here", std::string(R"({"a":1})")).status, 200);
        QCOMPARE(restCall(t, "DELETE", "nothing_here").status, 204);
        QVERIFY(!t.contains("nothing_here"));
    }

    void projection_data()
    {
        // The expected values are compared as dumped text, so the order of the keys counts as well
        // as their contents: keys must come out in the order the select names them.
        QTest::addColumn<QString>("select");
        QTest::addColumn<QByteArray>("expected");
        // No relation is declared here, and the embed finds its branch through branch_id. Employee
        // e2 finds none and keeps its row with a null embed.
        QTest::newRow("star and embed")
            << "*,branches(name)"
            << QByteArray(R"([{"id":"e1","name":"Omar","branch_id":"b1","branches":{"name":"Downtown"}},)"
                          R"({"id":"e2","name":"Nour","branch_id":"bX","branches":null}])");
        QTest::newRow("aliased embed") << "id,site:branches(name)"
                                       << QByteArray(R"([{"id":"e1","site":{"name":"Downtown"}},{"id":"e2","site":null}])");
        // Marking the embed as inner drops e2 altogether, where the plain embed above keeps it.
        QTest::newRow("inner join keeps the rows that find their embed")
            << "branches!inner(name)" << QByteArray(R"([{"branches":{"name":"Downtown"}}])");
        QTest::newRow("hint naming the key column")
            << "id,home:branches!branch_id(name)" << QByteArray(R"([{"id":"e1","home":{"name":"Downtown"}},{"id":"e2","home":null}])");
        QTest::newRow("aliased column and missing column")
            << "who:name,salary" << QByteArray(R"([{"who":"Omar","salary":null},{"who":"Nour","salary":null}])");
        // The part after the comma is an empty column name. It is not skipped but answered like
        // any other missing column, as null under the key "".
        QTest::newRow("trailing comma") << "id," << QByteArray(R"([{"id":"e1","":null},{"id":"e2","":null}])");
        // With a space before the parenthesis the part is no embed any more but a column whose
        // name ends in a space, and that column does not exist.
        QTest::newRow("space before paren") << "id,branches (name)"
                                            << QByteArray(R"([{"id":"e1","branches ":null},{"id":"e2","branches ":null}])");
        // "name" is written twice. The later value wins, so it holds the branch id, but it stays
        // at the first position, before "id".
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
        // The second shift has no employee_id at all, so both the column and the embed come out as
        // null. For the first, the lookup goes from shift to employee to branch.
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
        // Only the final "s" goes here, so the result is a stem and not an English word; "ies" has
        // no rule of its own.
        QCOMPARE(DemoRest::singular("categories"), std::string("categorie"));
        QCOMPARE(DemoRest::singular("staff"), std::string("staff"));
        // Commas inside parentheses do not split, at any depth. Spaces are kept, so trimming is
        // left to the caller, and a trailing comma yields an empty last part.
        QCOMPARE(DemoRest::splitTopLevel("a, b(c,d(e)) ,"), (std::vector<std::string>{"a", " b(c,d(e)) ", ""}));
    }

    void insertPutsRecordsFirstInReverseOrder()
    {
        DemoTables t;
        t.ensure("notes") = {Json{{"id", "n1"}}, Json{{"id", "n2"}}, Json{{"id", "n3"}}};
        // The answer lists the records in the order they were sent, while the table holds them the
        // other way round, because each record is put in front of the one before it.
        const DemoAnswer a = restCall(t, "POST", "notes?select=text", std::string(R"([{"text":"first"},{"text":"second","created_at":null}])"),
                                      Headers{{"Prefer", "return=representation"}});
        QCOMPARE(a.status, 201);
        QCOMPARE(QByteArray::fromStdString(a.value.dump()), QByteArray(R"([{"text":"first"},{"text":"second"}])"));
        const app::Rows& rows = *t.find("notes");
        QCOMPARE(rows.size(), std::size_t(5));
        QCOMPARE(rows[0]["text"].get<std::string>(), std::string("second"));
        QCOMPARE(rows[1]["text"].get<std::string>(), std::string("first"));
        // Neither record brought an id, so both are given one, and the two must differ although
        // they were made in the same request.
        QVERIFY(rows[0]["id"].get<std::string>().starts_with("de3aaaaa-0000-0000-0000-"));
        QVERIFY(rows[0]["id"] != rows[1]["id"]);
        QVERIFY(rows[0]["created_at"].is_null()); // a key that is present keeps its value
        QVERIFY(rows[1]["created_at"].get<std::string>().ends_with("Z"));
    }

    // Without a Prefer header an insert answers 201 and a null value. It also creates the table
    // when there was none, as the first request shows.
    void insertAnswersAndFailures()
    {
        DemoTables t;
        const DemoAnswer plain = restCall(t, "POST", "new_table", std::string(R"({"id":7})"));
        QCOMPARE(plain.status, 201);
        QVERIFY(plain.value.is_null());
        QCOMPARE(t.find("new_table")->size(), std::size_t(1));
        // A batch holding a non-object fails before anything is stored.
        QCOMPARE(restCall(t, "POST", "new_table", std::string(R"([{"id":8},3])")).status, 400);
        QCOMPARE(t.find("new_table")->size(), std::size_t(1));
        // A body that is no JSON at all gets its own code, PGRST102.
        const DemoAnswer bad = restCall(t, "POST", "new_table", std::string("{nope"));
        QCOMPARE(bad.status, 400);
        QCOMPARE(bad.value["code"], Json("PGRST102"));
    }

    void upsertOnThePrimaryKey_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("rows");
        // No on_conflict is given in these requests, so records are matched on id. Starting from
        // two rows, a merge leaves two and an insert makes three.
        QTest::newRow("same id merges") << QByteArray(R"({"id":5,"v":"new"})") << 2;
        // The ids are compared as numbers, so 5.0 finds the row stored with the integer 5 and no
        // second row appears.
        QTest::newRow("real id equals integer") << QByteArray(R"({"id":5.0,"v":"new"})") << 2;
        QTest::newRow("no id adds") << QByteArray(R"({"v":"new"})") << 3;
    }
    void upsertOnThePrimaryKey()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, rows);
        DemoTables t;
        t.ensure("things") = {Json{{"id", 4}, {"v", "a"}}, Json{{"id", 5}, {"v", "b"}, {"keep", 1}}};
        const DemoAnswer a = restCall(t, "POST", "things", record.toStdString(),
                                      Headers{{"Prefer", "resolution=merge-duplicates,return=representation"}});
        QCOMPARE(a.status, 201);
        QCOMPARE(a.value[0]["v"], Json("new"));
        QCOMPARE(int(t.find("things")->size()), rows);
        // The merged row stays at its old position, index 1, and only the columns that were sent
        // are overwritten.
        if (rows == 2)
            QCOMPARE((*t.find("things"))[1]["keep"], Json(1)); // a merge keeps the columns not sent
    }

    // An upsert on two conflict columns merges the row that has both values, adds the
    // others, and fills tenant_id from the session; ignore-duplicates leaves the row.
    void upsertOnTwoConflictColumns()
    {
        DemoTables t;
        // on_conflict may only name columns that form a unique key, so the pair has to be declared
        // before the upserts below can use it.
        t.schema().declareUnique("stock_counts", {"branch_id", "item_id"});
        t.ensure("stock_counts") = {Json{{"id", "s1"}, {"branch_id", "b1"}, {"item_id", "i1"}, {"qty", 3}, {"tenant_id", "demo"}},
                                    Json{{"id", "s2"}, {"branch_id", "b1"}, {"item_id", "i2"}, {"qty", 4}, {"tenant_id", "demo"}}};
        const DemoAnswer a = restCall(t, "POST", "stock_counts?on_conflict=branch_id,item_id&select=id,item_id,qty,tenant_id",
                                      std::string(R"([{"branch_id":"b1","item_id":"i2","qty":9},{"branch_id":"b2","item_id":"i2","qty":1}])"),
                                      Headers{{"Prefer", "resolution=merge-duplicates,return=representation"}});
        QCOMPARE(a.status, 201);
        QCOMPARE(a.value.size(), std::size_t(2));
        // The first record meets s2, which keeps its id and its tenant "demo". The second is new,
        // so its tenant_id is filled in with the one passed by restCall.
        QCOMPARE(a.value[0], (Json{{"id", "s2"}, {"item_id", "i2"}, {"qty", 9}, {"tenant_id", "demo"}}));
        QCOMPARE(a.value[1]["tenant_id"], Json("t-session"));
        // This is a reference to the stored rows, so the checks further down see the effect of the
        // later requests. The new row went to the front, which moved s1 to index 1 and s2 to index
        // 2.
        const app::Rows& rows = *t.find("stock_counts");
        QCOMPARE(rows.size(), std::size_t(3));
        QCOMPARE(rows[2]["qty"], Json(9));

        const DemoAnswer ignored = restCall(t, "POST", "stock_counts?on_conflict=branch_id,item_id",
                                            std::string(R"({"branch_id":"b1","item_id":"i1","qty":100})"),
                                            Headers{{"Prefer", "resolution=ignore-duplicates,return=representation"}});
        QCOMPARE(ignored.status, 201);
        // The skipped record is missing from the answer, and the row it met keeps its quantity of
        // 3.
        QCOMPARE(ignored.value, Json::array());
        QCOMPARE(rows[1]["qty"], Json(3));

        // The same key twice in one batch, and a target that is no unique key.
        QCOMPARE(restCall(t, "POST", "stock_counts?on_conflict=branch_id,item_id",
                          std::string(R"([{"branch_id":"b9","item_id":"i1"},{"branch_id":"b9","item_id":"i1"}])"),
                          Headers{{"Prefer", "resolution=merge-duplicates"}})
                     .value["code"],
                 Json("21000"));
        // DO NOTHING skips the second proposal of a key, as the database does: an
        // insert repeated inside its own batch, or after a lost answer, stores one row.
        const DemoAnswer once = restCall(t, "POST", "stock_counts?on_conflict=id&select=id",
            std::string(R"([{"id":"c1","branch_id":"b7","item_id":"i7"},{"id":"c1","branch_id":"b7","item_id":"i7"}])"),
            Headers{{"Prefer", "resolution=ignore-duplicates,return=representation"}});
        // Only one c1 is answered although the batch held two. The same batch under
        // merge-duplicates fails above, because one request may not change a row twice.
        QCOMPARE(once.status, 201);
        QCOMPARE(once.value, Json::parse(R"([{"id":"c1"}])"));
        QCOMPARE(restCall(t, "POST", "stock_counts?on_conflict=id", std::string(R"({"id":"c1","branch_id":"b7","item_id":"i7"})"),
                     Headers{{"Prefer", "resolution=ignore-duplicates"}})
                     .status,
            201);
        // Three rows plus c1 make four: the refused batch with b9 stored nothing, and sending c1
        // again added nothing.
        QCOMPARE(rows.size(), std::size_t(4));
        // Removing c1 brings the count back to three, so the last check can show that the refused
        // upsert stored nothing.
        t.find("stock_counts")->erase(t.find("stock_counts")->begin()); // c1 went first
        const DemoAnswer noKey = restCall(t, "POST", "stock_counts?on_conflict=qty", std::string(R"({"qty":1})"),
                                          Headers{{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(noKey.status, 400);
        QCOMPARE(noKey.value["code"], Json("42P10"));
        QCOMPARE(rows.size(), std::size_t(3));
    }

    void insertFillsTheSessionTenant()
    {
        DemoTables t;
        restCall(t, "POST", "notes", std::string(R"([{"a":1},{"a":2,"tenant_id":"other"}])"));
        const app::Rows& rows = *t.find("notes");
        // New rows go to the front, so index 1 is the first record, which came without a tenant.
        // The second record keeps the tenant it named.
        QCOMPARE(rows[1]["tenant_id"], Json("t-session"));
        QCOMPARE(rows[0]["tenant_id"], Json("other"));
    }

    // A second row with the same unique key answers 409 with the database's error,
    // and nothing of the batch is stored; nulls never collide.
    void uniqueKeysAnswer23505_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("constraint");
        QTest::newRow("same id") << QByteArray("POST") << "" << QByteArray(R"({"id":"r1"})") << 409 << "runs_pkey";
        // The first record would be fine alone, but the second has the pair B1 and 1 that r1
        // already holds, so r8 must not be stored either.
        QTest::newRow("same declared key") << QByteArray("POST") << "" << QByteArray(R"([{"id":"r8"},{"id":"r9","batch":"B1","line":1}])")
                                           << 409 << "runs_batch_line_key";
        QTest::newRow("twice in one batch") << QByteArray("POST") << "" << QByteArray(R"([{"batch":"B2","line":1},{"batch":"B2","line":1}])")
                                            << 409 << "runs_batch_line_key";
        // "line" is missing and counts as null, so the two records do not collide with each other
        // although they look alike.
        QTest::newRow("key with a null") << QByteArray("POST") << "" << QByteArray(R"([{"batch":"B1"},{"batch":"B1"}])") << 201 << "";
        QTest::newRow("update onto a key") << QByteArray("PATCH") << "id=eq.r2" << QByteArray(R"({"line":1})") << 409
                                           << "runs_batch_line_key";
        QTest::newRow("update elsewhere") << QByteArray("PATCH") << "id=eq.r2" << QByteArray(R"({"line":3})") << 200 << "";
    }
    void uniqueKeysAnswer23505()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, constraint);
        DemoTables t;
        t.schema().declareUnique("runs", {"batch", "line"});
        t.ensure("runs") = {Json{{"id", "r1"}, {"batch", "B1"}, {"line", 1}}, Json{{"id", "r2"}, {"batch", "B1"}, {"line", 2}}};
        // A full copy taken before the request; comparing it at the end shows that a refused batch
        // left no trace.
        const Json before = Json(*t.find("runs"));
        const DemoAnswer a = restCall(t, method, "runs?" + query, body.toStdString());
        QCOMPARE(a.status, status);
        // The remaining checks are about the error object, which only the refused requests answer.
        if (status != 409)
            return;
        QCOMPARE(a.value["code"], Json("23505"));
        QCOMPARE(QString::fromStdString(a.value["message"].get<std::string>()),
                 "duplicate key value violates unique constraint \"" + constraint + "\"");
        QVERIFY(a.value["details"].get<std::string>().ends_with("already exists."));
        QVERIFY(a.value.contains("hint"));
        QCOMPARE(Json(*t.find("runs")), before);
    }

    // An embed names its key column through a declared relation or a hint.
    void explicitEmbeds()
    {
        DemoTables t = restFixture();
        // The table has two columns that point at branches. The declared relation settles which
        // one an embed without a hint follows, here to_branch_id, so it answers "Marina".
        t.schema().declareRelation("transfers", "branches", "to_branch_id");
        t.ensure("transfers") = {Json{{"id", "t1"}, {"from_branch_id", "b1"}, {"to_branch_id", "b2"}}};
        // A hint overrides the declared relation. It may be the column itself or the name of its
        // foreign key constraint, and both lead to from_branch_id and "Downtown".
        const DemoAnswer a = restCall(t, "GET", "transfers?select=id,branches(name),source:branches!from_branch_id(name),"
                                                "origin:branches!transfers_from_branch_id_fkey(name)");
        QCOMPARE(QByteArray::fromStdString(a.value.dump()),
                 QByteArray(R"([{"id":"t1","branches":{"name":"Marina"},"source":{"name":"Downtown"},"origin":{"name":"Downtown"}}])"));
    }

    // The object Accept header answers one object, or 406 when the rows are not one.
    void singleObjectReads()
    {
        DemoTables t = restFixture();
        const Headers one{{"Accept", "application/vnd.pgrst.object+json"}};
        // One matching row is answered as a bare object, not as an array holding one object.
        DemoAnswer a = restCall(t, "GET", "items?id=eq.3&select=id", std::nullopt, one);
        QCOMPARE(a.value, (Json{{"id", 3}}));
        a = restCall(t, "GET", "items?id=eq.99", std::nullopt, one);
        QCOMPARE(a.status, 406);
        QCOMPARE(a.value["details"], Json("The result contains 0 rows"));
        // Three rows are open, so the update cannot answer one object. It must be refused before
        // anything is written, which the next line checks on the first row.
        QCOMPARE(restCall(t, "PATCH", "items?status=eq.open", std::string(R"({"x":1})"), one).status, 406);
        QVERIFY(!(*t.find("items"))[0].contains("x"));
    }

    void updateAndDelete()
    {
        DemoTables t = restFixture();
        // Matching no row is a success with an empty array, not an error.
        const DemoAnswer none = restCall(t, "PATCH", "items?id=eq.99", std::string(R"({"status":"x"})"),
                                         Headers{{"prefer", "return=representation"}});
        QCOMPARE(none.status, 200);
        QCOMPARE(none.value, Json::array());

        // The update changes the very column it filters on. The answer must still hold the three
        // rows chosen before the change; filtering again afterwards would find none of them.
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
        // An array is refused even though an insert accepts one, because an update needs a single
        // set of columns to write.
        QCOMPARE(restCall(t, "PATCH", "items", std::string("[1]")).status, 400);
    }

    void deleteByIdentity()
    {
        DemoTables t = restFixture();
        // With return=representation the removed rows are answered with 200; without it, as in the
        // second delete, the answer is 204.
        const DemoAnswer one = restCall(t, "DELETE", "items?status=eq.closed", std::nullopt,
                                        Headers{{"Prefer", "return=representation"}});
        QCOMPARE(one.status, 200);
        QCOMPARE(idsOf(one.value), QList<int>{3});
        QCOMPARE(idsOf(Json(*t.find("items"))), (QList<int>{1, 2, 4, 5}));
        // Without a filter every row goes, but the table itself remains, so find still returns it
        // and the next line may use the result.
        QCOMPARE(restCall(t, "DELETE", "items").status, 204);
        QVERIFY(t.find("items")->empty());
    }

    void otherMethodIsRefused()
    {
        DemoTables t = restFixture();
        const DemoAnswer a = restCall(t, "PUT", "items", std::string("{}"));
        // The method is refused before the table is touched, so all five rows are still there.
        QCOMPARE(a.status, 405);
        QCOMPARE(t.find("items")->size(), std::size_t(5));
    }
};

// The test class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included in
// this same file, after the class. Without it the program would not link.
QUILLORA_TEST(TestDemoRest)
#include "test_demo_rest.moc"
