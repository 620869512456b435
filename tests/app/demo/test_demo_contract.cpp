/*
 * Sends requests in demo mode and checks the answers against the backend's contract: status codes
 * and error bodies for names outside it, the cap of 1,000 rows, and filters and orders by column
 * type. Most tests are driven by a _data method whose columns the test of the same name fetches.
 * Before each case the store is dropped and a new client is built over a transport that fails the
 * test if used, so cases may refill tables freely. The notes of over-cap reads live outside that
 * reset, and the tests that use them empty them first.
 */
#include "app/config/app_config.h"
#include "app/demo/demo_contract.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/state/preview_write_lock.h"
#include "tests/app/demo/demo_requests.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>
#include <algorithm>
#include <qcorotask.h>
#include <set>

using app::DemoContract;
using app::DemoRest;
using app::DemoStore;
using app::Json;
using platform::http::HttpRequest;
using platform::http::HttpResponse;

namespace {

// The network is never reached in demo mode.
class NoTransport final : public platform::http::HttpTransport {
public:
    QCoro::Task<HttpResponse> send(HttpRequest) override
    {
        // qFail records the failure but does not leave the function, so an empty response is still
        // returned and the waiting client can finish.
        QTest::qFail("the demo sent a request to the network", __FILE__, __LINE__);
        co_return HttpResponse {};
    }
    void close() override { }
};

using demotest::request;

// Builds the error body that the answers are compared with byte for byte. Details and hint are
// therefore written as null when there is nothing to say, not left out.
QByteArray pgError(const char* code, const std::string& message, const Json& details = nullptr)
{
    return QByteArray::fromStdString(Json { { "code", code }, { "details", details }, { "hint", nullptr },
        { "message", message } }.dump());
}

} // namespace

// The demo answers a name outside the backend's contract as the hosted backend does.
class TestDemoContract : public QObject {
    Q_OBJECT
private slots:
    // The mode is set directly, without the entry through AppState. Preview is switched off too,
    // as it is global state that another test could have left on while these cases also write.
    void init()
    {
        testsupport::pinDefaultClock();
        DemoStore::drop();
        app::AppConfig::mode = app::AppMode::demo;
        app::setPreviewActive(false);
        _client = std::make_unique<app::SwitchingHttpClient>(std::make_shared<NoTransport>());
    }
    // The mode is global, so it goes back to real for the tests of other classes.
    void cleanup() { app::AppConfig::mode = app::AppMode::real; }

    // The cases below are written for a demo with auditing off; a run with it on is reported here
    // plainly and not only through their failures.
    void theDemoRunsStrict() { QVERIFY(!DemoContract::auditing()); }

    // Each row is a request with the status and the exact body expected. An empty answer means
    // that only the error code is compared.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // Shared by the rows that put the same unknown column in different parts of a query:
        // wherever it stands, the message is the same and names the table.
        const QByteArray unknownColumn = pgError("42703", "column ap_bills.amount_paid does not exist");
        // An unknown relation is a 404, while an unknown column of a known table is a 400. The
        // columns asked for play no part here, since the table is refused first.
        QTest::newRow("unknown view")
            << QByteArray("GET") << "/rest/v1/v_pos_configs?select=branch_id,key_saved" << QByteArray() << 404
            << pgError("42P01", "relation \"public.v_pos_configs\" does not exist");
        QTest::newRow("unknown table written")
            << QByteArray("POST") << "/rest/v1/notes" << QByteArray(R"({"a":1})") << 404
            << pgError("42P01", "relation \"public.notes\" does not exist");
        QTest::newRow("column in select")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id,total,amount_paid" << QByteArray() << 400
            << unknownColumn;
        // The key before the colon and the cast after the double colon have to come off before the
        // lookup: paid:amount_paid::numeric is the column amount_paid.
        QTest::newRow("column with alias and cast in select")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id,paid:amount_paid::numeric" << QByteArray()
            << 400 << unknownColumn;
        QTest::newRow("column in filter")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id&amount_paid=gt.0" << QByteArray() << 400
            << unknownColumn;
        // Both status and total are columns of the table, so the error can only come from
        // amount_paid, which sits in an and-group inside the or-group.
        QTest::newRow("column in an or-group")
            << QByteArray("GET")
            << "/rest/v1/ap_bills?select=id&or=(status.eq.open,and(amount_paid.gt.0,total.gt.0))"
            << QByteArray() << 400 << unknownColumn;
        // Only the part before the first dot is the column; desc and nullslast are modifiers.
        QTest::newRow("column in order")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id&order=amount_paid.desc.nullslast"
            << QByteArray() << 400 << unknownColumn;
        // Columns within the brackets belong to the embedded table, so name_en passes and the
        // message names suppliers, not ap_bills.
        QTest::newRow("column of an embed")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id,suppliers(name_en,nickname)" << QByteArray()
            << 400 << pgError("42703", "column suppliers.nickname does not exist");
        // The prefix of the filter is the key given in select. Here vendor stands for suppliers,
        // and the message uses the table's name, not the key.
        QTest::newRow("filter on an embed by its key")
            << QByteArray("GET")
            << "/rest/v1/ap_bills?select=id,vendor:suppliers(name_en)&vendor.nickname=eq.x" << QByteArray()
            << 400 << pgError("42703", "column suppliers.nickname does not exist");
        QTest::newRow("unknown embed")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id,vendors(name)" << QByteArray() << 400
            << pgError("PGRST200",
                   "Could not find a relationship between 'ap_bills' and 'vendors' in the schema cache",
                   "Searched for a foreign key relationship between 'ap_bills' and 'vendors' in the schema "
                   "'public', "
                   "but no matches were found.");
        // A table of the contract that no foreign key joins to ap_bills.
        QTest::newRow("embed without a foreign key")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id,employees(name)" << QByteArray() << 400
            << pgError("PGRST200",
                   "Could not find a relationship between 'ap_bills' and 'employees' in the schema cache",
                   "Searched for a foreign key relationship between 'ap_bills' and 'employees' in the schema "
                   "'public', but no matches were found.");
        // The inner embed is looked up from its direct parent, so the message speaks of suppliers
        // and branches and ap_bills does not appear.
        QTest::newRow("nested embed without a foreign key")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id,suppliers(name_en,branches(name))" << QByteArray()
            << 400
            << pgError("PGRST200",
                   "Could not find a relationship between 'suppliers' and 'branches' in the schema cache",
                   "Searched for a foreign key relationship between 'suppliers' and 'branches' in the schema "
                   "'public', but no matches were found.");
        // The column bill_no exists but has no unique key, which gives 42P10. In the row further
        // down client_ref is no column at all, which gives 42703 instead.
        QTest::newRow("on_conflict without a unique key")
            << QByteArray("POST") << "/rest/v1/ap_bills?on_conflict=bill_no" << QByteArray(R"({"bill_no":"B-1"})")
            << 400
            << pgError("42P10", "there is no unique or exclusion constraint matching the on_conflict columns");
        // The answer is left empty on purpose: for this value only the code 22P02 is checked, not
        // the wording.
        QTest::newRow("a word for a number")
            << QByteArray("GET") << "/rest/v1/ap_bills?select=id&total=gte.abc" << QByteArray() << 400
            << QByteArray();
        QTest::newRow("column in on_conflict")
            << QByteArray("POST") << "/rest/v1/ap_bills?on_conflict=client_ref"
            << QByteArray(R"({"bill_no":"B-1"})") << 400
            << pgError("42703", "column ap_bills.client_ref does not exist");
        // The first object is valid and only the second holds the unknown key. The whole request
        // must be refused, without the first row being kept.
        QTest::newRow("inserted key")
            << QByteArray("POST") << "/rest/v1/ap_bills"
            << QByteArray(R"([{"bill_no":"B-1"},{"amount_paid":5}])") << 400
            << pgError(
                   "PGRST204", "Could not find the 'amount_paid' column of 'ap_bills' in the schema cache");
        // The keys of the body are checked whichever rows the filter matches.
        QTest::newRow("updated key")
            << QByteArray("PATCH") << "/rest/v1/kitchen_labels?id=eq.x"
            << QByteArray(R"({"printed_at":"2026-01-01"})") << 400
            << pgError("PGRST204",
                   "Could not find the 'printed_at' column of 'kitchen_labels' in the schema cache");
        // An empty object as body leads to the wording "without parameters"; the row below shows
        // the wording with names.
        QTest::newRow("unknown function")
            << QByteArray("POST") << "/rest/v1/rpc/no_such_function" << QByteArray("{}") << 404
            << pgError("PGRST202",
                   "Could not find the function public.no_such_function without parameters in the schema "
                   "cache",
                   "Searched for the function public.no_such_function without parameters or with a single "
                   "unnamed "
                   "json/jsonb parameter, but no matches were found in the schema cache.");
        // The message lists the names in alphabetical order, p_all before p_ids, although the body
        // sends them the other way round.
        QTest::newRow("unknown parameter")
            << QByteArray("POST") << "/rest/v1/rpc/employee_private"
            << QByteArray(R"({"p_ids":[],"p_all":true})") << 404
            << pgError("PGRST202",
                   "Could not find the function public.employee_private(p_all, p_ids) in the schema cache",
                   "Searched for the function public.employee_private with parameters p_all, p_ids or with a "
                   "single "
                   "unnamed json/jsonb parameter, but no matches were found in the schema cache.");
        // An argument its parameter's type cannot take, refused as the database refuses it.
        QTest::newRow("a text for a list parameter")
            << QByteArray("POST") << "/rest/v1/rpc/employee_private" << QByteArray(R"({"p_ids":"b1"})") << 400
            << pgError("22P02", "malformed array literal: \"b1\"");
        // The refused value is quoted as its JSON text, with the inner quotes not escaped a second
        // time by the database message.
        QTest::newRow("a list for a number parameter")
            << QByteArray("POST") << "/rest/v1/rpc/top_items" << QByteArray(R"({"p_limit":["b1","b2"]})") << 400
            << pgError("22P02", "invalid input syntax for type integer: \"[\"b1\",\"b2\"]\"");
        // Edge functions and storage answer in shapes of their own, so these two bodies are
        // written out and not built by pgError.
        QTest::newRow("unknown edge function")
            << QByteArray("POST") << "/functions/v1/no-such-function" << QByteArray("{}") << 404
            << QByteArray(R"({"code":"NOT_FOUND","message":"Requested function was not found"})");
        // The HTTP status is 400 while the body carries 404, as a text; both are part of what is
        // expected.
        QTest::newRow("unknown bucket")
            << QByteArray("POST") << "/storage/v1/object/no-such-bucket/a.jpg" << QByteArray("x") << 400
            << QByteArray(R"({"statusCode":"404","error":"Bucket not found","message":"Bucket not found"})");
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // Counted before the request, so the last check can show that a refused insert left the
        // bills as they were.
        const std::size_t bills = DemoStore::tables().rows("ap_bills").size();
        platform::http::HttpRequest sent = request(method, path, body);
        // The on_conflict cases are upserts, and the header is what asks for one; without it they
        // would be plain inserts.
        if (path.contains(QStringLiteral("on_conflict=")))
            sent.headers.set("Prefer", "resolution=merge-duplicates");
        const HttpResponse r = send(sent);
        QCOMPARE(r.status, status);
        // The body is still parsed as JSON here, so an answer that is not JSON fails the test as
        // well.
        if (answer.isEmpty()) // a value of the wrong kind: only its code is the database's
            QCOMPARE(Json::parse(r.body.toStdString())["code"].get<std::string>(), std::string("22P02"));
        else
            QCOMPARE(r.body, answer);
        QCOMPARE(DemoStore::tables().rows("ap_bills").size(), bills); // nothing was written
    }

    // Names the contract holds pass, an insert on its id included.
    void contractNamesPass_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("select with an embed, filters and order")
            << QByteArray("GET")
            << "/rest/v1/ap_bills?select=id,bill_no,total,suppliers(name_en,name_ar)&status=neq.paid"
               "&or=(total.gt.0,due_date.is.null)&order=due_date.asc.nullslast"
            << QByteArray() << 200;
        // The column id is accepted as the conflict target, unlike bill_no in the refusals above.
        QTest::newRow("insert of a client-made id, repeat ignored")
            << QByteArray("POST") << "/rest/v1/ap_bills?on_conflict=id"
            << QByteArray(R"({"id":"de3aaaaa-0000-0000-0000-999999999999","bill_no":"B-9","total":10})")
            << 201;
        // Parameters may be left out: p_ids alone is enough to find the function.
        QTest::newRow("function with a part of its parameters")
            << QByteArray("POST") << "/rest/v1/rpc/employee_private" << QByteArray(R"({"p_ids":[]})") << 200;
    }
    void contractNamesPass()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        HttpRequest r = request(method, path, body);
        // Set for every case, though it matters only to the insert: a row whose id already exists
        // is to be skipped, not reported as a conflict.
        r.headers.set("Prefer", "resolution=ignore-duplicates");
        const HttpResponse a = send(r);
        // The body is passed as the message, so a refusal shows the error that the demo gave.
        QVERIFY2(a.status == status, a.body.constData());
    }

    // One answer holds at most 1,000 rows, as the hosted backend's max-rows; pages of
    // a Range or of offset and limit read the rest.
    void anAnswerHoldsAtMostAThousandRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstBill");
        QTest::addColumn<bool>("cut"); // the read is noted as cut at the cap
        // The table holds 2,500 bills, so a read without a bound matches more than one answer can
        // hold and is cut to the first 1,000.
        QTest::newRow("no paging") << "" << QByteArray() << 1000 << "B-0000" << true;
        QTest::newRow("a larger limit") << "&limit=5000" << QByteArray() << 1000 << "B-0000" << true;
        // Both ends of a range are included, so 1000-1999 is exactly 1,000 rows and nothing is
        // cut.
        QTest::newRow("second page by range") << "" << QByteArray("1000-1999") << 1000 << "B-1000" << false;
        // After an offset of 2,000 only 500 of the 2,500 bills are left, fewer than the limit asks
        // for.
        QTest::newRow("last page by offset")
            << "&offset=2000&limit=1000" << QByteArray() << 500 << "B-2000" << false;
        // This range asks for 2,500 rows. It is answered with status 200 and the first 1,000, not
        // refused.
        QTest::newRow("a range past the cap") << "" << QByteArray("0-2499") << 1000 << "B-0000" << true;
    }
    void anAnswerHoldsAtMostAThousandRows()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, range);
        QFETCH(int, rows);
        QFETCH(QString, firstBill);
        QFETCH(bool, cut);
        // Throws away what earlier reads have left, so the notes taken after the request belong to
        // that request alone.
        DemoRest::takeOverCapReads();
        // The seeded bills are removed through a reference into the store, so the table holds the
        // 2,500 rows made here and no others.
        app::Rows& bills = DemoStore::tables().ensure("ap_bills");
        bills.clear();
        // Numbers are padded to four digits so that the order by text is also the order by number:
        // B-0999 comes before B-1000, while without padding B-10 would come before B-2.
        for (int i = 0; i < 2500; ++i)
            bills.push_back(Json { { "id", "b" + std::to_string(i) },
                { "bill_no", QStringLiteral("B-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString() } });
        HttpRequest r = request("GET", "/rest/v1/ap_bills?select=bill_no&order=bill_no" + query);
        // The header is sent only when the case has a range, so the other cases test a request
        // without one.
        if (!range.isEmpty())
            r.headers.set("Range", range);
        const HttpResponse a = send(r);
        QCOMPARE(a.status, 200);
        const Json page = Json::parse(a.body.toStdString());
        QCOMPARE(int(page.size()), rows);
        QCOMPARE(QString::fromStdString(page.front()["bill_no"].get<std::string>()), firstBill);
        const std::vector<DemoRest::OverCapRead> noted = DemoRest::takeOverCapReads();
        // The flag turns into a count: one note when the read was cut, none otherwise.
        QCOMPARE(noted.size(), std::size_t(cut));
        if (cut) {
            QCOMPARE(noted.front().table, std::string("ap_bills"));
            // The note gives the number of matching rows before the cap, 2,500, not the 1,000 that
            // were sent.
            QCOMPARE(noted.front().matched, std::size_t(2500));
            QVERIFY(noted.front().cut);
        }
    }

    // A read that asks more than one answer holds is noted even while the table is small,
    // so a screen that does not page is found before its table grows; a read without a
    // bound is noted only once the cap cuts it.
    void aReadAskingPastTheCapIsNoted_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<bool>("noted");
        QTest::newRow("limit past the cap") << "&limit=2000" << QByteArray() << true;
        QTest::newRow("range past the cap") << "" << QByteArray("0-4999") << true;
        // The limit alone decides: 1,001 is one row more than an answer holds, whatever the
        // offset.
        QTest::newRow("offset and a limit past the cap") << "&offset=10&limit=1001" << QByteArray() << true;
        // From 0 to 999 is 1,000 rows, just what one answer holds, so the boundary itself is not
        // noted.
        QTest::newRow("a page of 1,000") << "" << QByteArray("0-999") << false;
        QTest::newRow("a limit of 1,000") << "&limit=1000" << QByteArray() << false;
        QTest::newRow("no bound, few rows") << "" << QByteArray() << false;
    }
    void aReadAskingPastTheCapIsNoted()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, range);
        QFETCH(bool, noted);
        // Emptied first for the same reason as above: the expected count is of this one request.
        DemoRest::takeOverCapReads();
        HttpRequest r = request("GET", "/rest/v1/ap_bills?select=bill_no" + query);
        if (!range.isEmpty())
            r.headers.set("Range", range);
        QCOMPARE(send(r).status, 200);
        const std::vector<DemoRest::OverCapRead> got = DemoRest::takeOverCapReads();
        QCOMPARE(got.size(), std::size_t(noted));
        // The seeded bills number fewer than 1,000, so nothing was lost: the note is there for
        // what was asked, and cut stays false. Seeds that grow past the cap would break this line.
        if (noted)
            QVERIFY(!got.front().cut && got.front().matched < 1000);
    }

    // What the demo seeds stays inside the contract: every table a request can reach is
    // a contract table (the demo's own books, "demo_*", no request can reach).
    void theSeedsHoldOnlyContractTables()
    {
        const DemoContract& c = DemoContract::product();
        QStringList outside;
        // Names are gathered and reported together, so one run shows every table that is outside.
        for (const std::string& t : DemoStore::tables().names())
            if (!c.hasRelation(t) && !QString::fromStdString(t).startsWith(QLatin1String("demo_")))
                outside << QString::fromStdString(t);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
    }

    // ...and every column a seeded row holds is a column of its contract table: the
    // demo's views and functions compute from those alone.
    void theSeedsHoldOnlyContractColumns()
    {
        const DemoContract& c = DemoContract::product();
        // A set, so a column that many rows share is reported once.
        std::set<std::string> outside;
        for (const std::string& t : DemoStore::tables().names()) {
            if (!c.hasRelation(t))
                continue; // the demo's own books, above
            for (const Json& row : DemoStore::tables().rows(t))
                for (const auto& [column, value] : row.items())
                    if (!c.hasColumn(t, column))
                        outside.insert(t + "." + column);
        }
        // The names are printed before the comparison, since its own message would show only how
        // many there are.
        for (const std::string& n : outside)
            qWarning("a seeded column outside the contract: %s", n.c_str());
        QCOMPARE(outside.size(), std::size_t(0));
    }

    // A column of the contract filters and orders by its type there, whatever its stored
    // values look like: an invoice's lines stored with their positions as texts come
    // back 2 before 10, and a guest of 12 visits counts among those of 3 or more.
    void filtersAndOrdersFollowTheColumnType_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("ids");
        // The stored texts 0, 2, 3, 10, 12 belong to the ids a to e. Sorted as texts they would
        // come out as 0, 10, 12, 2, 3, which is a,d,e,b,c.
        QTest::newRow("integer order") << "invoice_items" << "sort" << "order=sort.asc" << "a,b,c,d,e";
        QTest::newRow("integer order, descending")
            << "invoice_items" << "sort" << "order=sort.desc" << "e,d,c,b,a";
        // Compared as texts, 10 and 12 would fall below 3 and only c would be left.
        QTest::newRow("integer range") << "crm_guests" << "visits" << "visits=gte.3&order=id.asc" << "c,d,e";
        // Compared as texts, 2 and 3 would lie above 10 and only a would be left.
        QTest::newRow("numeric range") << "ap_bills" << "total" << "total=lt.10&order=id.asc" << "a,b,c";
    }
    void filtersAndOrdersFollowTheColumnType()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, query);
        QFETCH(QString, ids);
        // A set of tables of its own, so the rows are just the five made below and the shared
        // store is not touched.
        app::DemoTables tables;
        const char* const values[] = { "0", "2", "3", "10", "12" };
        app::Rows& rows = tables.ensure(table.toStdString());
        for (int i = 0; i < 5; ++i)
            rows.push_back(Json { { "id", std::string(1, char('a' + i)) }, { column.toStdString(), values[i] } });
        // The rows are stored backwards, so an ascending case cannot pass merely by returning them
        // in stored order.
        std::reverse(rows.begin(), rows.end());
        const QUrl url(QStringLiteral("https://demo.invalid/rest/v1/") + table + QStringLiteral("?select=id&")
            + query);
        // Calls the REST part directly with these tables, so neither the client nor the app's mode
        // has a part in this test.
        const app::DemoAnswer a = DemoRest::rest("GET", url, {}, table.toStdString(), std::nullopt, tables);
        QCOMPARE(a.status, 200);
        QStringList got;
        for (const Json& r : a.value)
            got << QString::fromStdString(r["id"].get<std::string>());
        QCOMPARE(got.join(QLatin1Char(',')), ids);
    }

    void theDataReads()
    {
        // Each line has fields separated by tabs: a kind, a name, a column or parameter, and its
        // type. A line starting with # is skipped, and a line with an empty third field declares
        // the function, bucket or view-less entry itself.
        const DemoContract c = DemoContract::fromText({ { "area",
            "# "
            "comment\ntable\tap_bills\tid\tid\t\nview\tv_x\tn\tnumber\t\nrpc\tf\t\tjson\t\nrpc\tf\tp_"
            "a\tid\t\nrpc\tf\tresult.total\tnumeric\t\n"
            "function\tapex-proxy\t\t\t\nbucket\tphotos\t\t\t\n" } });
        QVERIFY(c.hasColumn("ap_bills", "id"));
        QVERIFY(c.isView("v_x") && !c.isView("ap_bills"));
        // The pointer is checked first, because rpcParameters is dereferenced right after it.
        QVERIFY(c.rpcParameters("f") && c.rpcParameters("f")->count("p_a") == 1);
        // A field of the function's result is not one of its parameters.
        QCOMPARE(c.rpcParameters("f")->size(), std::size_t(1));
        // An empty type is the answer for a name that is not a parameter, even though the text
        // gives result.total the type numeric.
        QVERIFY(c.parameterType("f", "result.total").empty());
        // Functions and buckets are kept apart: a name declared as one is not found as the other.
        QVERIFY(c.hasFunction("apex-proxy") && c.hasBucket("photos") && !c.hasBucket("apex-proxy"));
        // A misspelt kind must throw and not be skipped, or a slip in the contract's text would
        // silently drop a name.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DemoContract::fromText({ { "area", "tabel\tx\n" } }));
        QVERIFY(!DemoContract::product().lines().empty());
    }

private:
    // Runs the client's coroutine to its end and returns the response, so the tests can be written
    // as plain calls.
    HttpResponse send(const HttpRequest& r) { return testsupport::waitTask(_client->send(r)); }
    std::unique_ptr<app::SwitchingHttpClient> _client;
};

QUILLORA_TEST(TestDemoContract)

#include "test_demo_contract.moc"
