/*
 * Runs paged reads, revenue sums, the private-field merge and the usage log through the real HTTP
 * transport against a server on the local machine. Before each test, init starts a fresh server
 * and points the process-wide client at it. A test then queues responses or sets a handler, runs
 * the call with waitTask, and checks both the result and the requests the server recorded.
 * Responses have to be in place before the call that uses them.
 */
#include "app/data/employee_private.h"
#include "app/data/sales_repo.h"
#include "app/utils/paged_query.h"
#include "app/utils/screen_usage.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using testsupport::LoopbackHttpServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

// Serves `total` rows of a table by the offset and limit of each request.
LoopbackHttpServer::Handler tableOf(int total)
{
    // total is captured by value because the handler runs long after tableOf has returned.
    return [total](const RecordedRequest& r) {
        const int offset = r.query().queryItemValue("offset").toInt();
        const int limit = r.query().hasQueryItem("limit") ? r.query().queryItemValue("limit").toInt() : total;
        Json page = Json::array();
        // An offset at or past the end gives an empty page: with 1000 rows and offset 1000 the
        // loop does not start and the body is [].
        for (int i = offset; i < std::min(total, offset + limit); ++i)
            page.push_back(Json { { "id", i }, { "amount", 10 }, { "discount_amount", 1 } });
        return ScriptedResponse::json(200, QByteArray::fromStdString(page.dump()));
    };
}

// Both ends of the range are inclusive, so 0 to 999 asks for offset 0 and limit 1000. The fixed
// order by id keeps pages consistent; without it a row could appear on two pages or on none.
app::PageRoutine salesPages()
{
    return [](int first, int last) {
        return platform::backend::BackendClient::instance()
            .from("sales")
            .select("id")
            .order("id", platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    };
}

} // namespace

class TestPagedReadsLoopback : public QObject {
    Q_OBJECT
    LoopbackHttpServer* _server = nullptr;

private slots:
    void init()
    {
        // A new server for each test, so recorded requests and handlers do not carry over. It must
        // exist before the next call, which reads its base URL.
        _server = new LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
    }
    void cleanup()
    {
        // The parent would free the server only when the whole test object goes. Deleting a null
        // pointer does nothing, which failedVisitIsSwallowed relies on after removing the server
        // itself.
        delete _server;
        _server = nullptr;
    }

    // A page with fewer than 1000 rows ends the read. A full one cannot tell whether more follow,
    // so exactly 1000 rows cost a second, empty request, and 2000 rows cost a third.
    void pages_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("requests");
        QTest::newRow("0 rows") << 0 << 1;
        QTest::newRow("999 rows") << 999 << 1;
        QTest::newRow("1,000 rows") << 1000 << 2;
        QTest::newRow("2,000 rows") << 2000 << 3;
    }
    void pages()
    {
        QFETCH(int, total);
        QFETCH(int, requests);
        _server->setHandler(tableOf(total));
        const app::Rows rows = waitTask(app::fetchAllRows(salesPages()));
        QCOMPARE(int(rows.size()), total);
        // back() on an empty list is undefined, hence the guard for the 0-row case.
        if (total > 0)
            QCOMPARE(rows.back()["id"], Json(total - 1));
        // Checked before the loop, which indexes the recorded requests up to this number.
        QCOMPARE(_server->requests().size(), requests);
        for (int i = 0; i < requests; ++i) {
            const QUrlQuery q = _server->requests()[i].query();
            QCOMPARE(q.queryItemValue("offset").toInt(), i * 1000);
            QCOMPARE(q.queryItemValue("limit").toInt(), 1000);
        }
    }

    void failedPageFailsTheRead()
    {
        // The first page must hold a full 1000 rows, or the read would end there and never meet
        // the error.
        _server->enqueue(ScriptedResponse::json(200,
            QByteArray::fromStdString([] {
                Json a = Json::array();
                for (int i = 0; i < 1000; ++i)
                    a.push_back(Json { { "id", i } });
                return a;
            }()
                                          .dump())));
        _server->enqueue(ScriptedResponse::json(500, R"({"code":"XX000","message":"boom"})"));
        // The rows already read are not returned as a partial result; the error of the second page
        // is thrown instead.
        QVERIFY_THROWS_EXCEPTION(platform::backend::DatabaseError, waitTask(app::fetchAllRows(salesPages())));
        QCOMPARE(_server->requests().size(), 2);
    }

    void revenueOfOldRangeReadsRawSales()
    {
        testsupport::pinClock("2026-03-10T09:00:00Z");
        _server->setHandler(tableOf(1500));
        // The start lies one day before the first date the daily view serves on the pinned day, so
        // the raw sales are read.
        const double revenue = waitTask(app::SalesRepo::revenueBetween("2025-12-14", "2026-01-31"));
        // Revenue adds the discount back to the amount: 10 + 1 for each of the 1500 rows, read as
        // pages of 1000 and 500.
        QCOMPARE(revenue, 1500 * 11.0);
        QCOMPARE(_server->requests().size(), 2);
        const RecordedRequest& r = _server->requests()[0];
        QCOMPARE(r.path, QStringLiteral("/rest/v1/sales"));
        const QUrlQuery q = r.query();
        QCOMPARE(q.queryItemValue("select"), QStringLiteral("amount,discount_amount"));
        // Both limits are filters on the same column, so the key occurs twice in the query; the
        // range includes both days.
        QCOMPARE(q.allQueryItemValues("date"), QStringList({ "gte.2025-12-14", "lte.2026-01-31" }));
        // Without a branch argument, rows that have no branch are still left out.
        QCOMPARE(q.queryItemValue("branch_id"), QStringLiteral("not.is.null"));
    }

    void revenueOfRecentRangeSumsTheDailyView()
    {
        testsupport::pinClock("2026-03-10T09:00:00Z");
        _server->enqueue(ScriptedResponse::json(200,
            R"([{"date":"2026-01-02","revenue":"1200.5"},{"date":"2026-01-01","revenue":800},{"revenue":null}])"));
        // This start is the earliest one the view serves. The total is 1200.5 given as text plus
        // 800, and the null revenue adds 0.
        const double revenue
            = waitTask(app::SalesRepo::revenueBetween("2025-12-15", "2026-01-02", QStringLiteral("b7")));
        QCOMPARE(revenue, 2000.5);
        QCOMPARE(_server->requests().size(), 1);
        const RecordedRequest& r = _server->requests()[0];
        QCOMPARE(r.path, QStringLiteral("/rest/v1/v_sales_daily"));
        QCOMPARE(r.query().queryItemValue("branch_id"), QStringLiteral("eq.b7"));
        // Only the leading sort key is checked, so further keys may follow it.
        QVERIFY(r.query().queryItemValue("order").startsWith(QStringLiteral("date.desc")));
    }

    void mergeMakesOneCallWithEachIdOnce()
    {
        _server->enqueue(ScriptedResponse::json(200, R"({"e1":{"salary":9000},"e2":{"bank_name":"CIB"}})"));
        // Four rows but three distinct ids: e1 is asked for once, yet both of its rows have to
        // receive the salary.
        app::Rows rows { Json { { "id", "e1" } }, Json { { "id", "e2" } }, Json { { "id", "e1" } },
            Json { { "id", "e3" } } };
        rows = waitTask(app::EmployeePrivate::merge(std::move(rows)));
        QCOMPARE(_server->requests().size(), 1);
        const RecordedRequest& r = _server->requests()[0];
        QCOMPARE(r.path, QStringLiteral("/rest/v1/rpc/employee_private"));
        QCOMPARE(testsupport::bodyOf(r), Json::parse(R"({"p_ids":["e1","e2","e3"]})"));
        QCOMPARE(rows[2]["salary"], Json(9000));
        QCOMPARE(rows[1]["bank_name"], Json("CIB"));
        // e3 was asked for but is absent from the answer, so its row is marked as not visible.
        QCOMPARE(rows[3]["_private_visible"], Json(false));
    }

    void mergeWithoutIdsCallsNothing()
    {
        // Neither row yields an id, so there is nothing to ask for. The rows are still marked, the
        // same as when an answer lacks them.
        app::Rows rows { Json { { "name", "a" } }, Json { { "id", nullptr } } };
        rows = waitTask(app::EmployeePrivate::merge(std::move(rows)));
        QCOMPARE(_server->requests().size(), 0);
        QCOMPARE(rows[0]["_private_visible"], Json(false));
        QVERIFY(rows[0]["salary"].is_null() && rows[0].contains("salary"));
        QVERIFY(waitTask(app::EmployeePrivate::merge(app::Rows {})).empty());
        QCOMPARE(_server->requests().size(), 0);
    }

    void failedMergeChangesNoRow()
    {
        _server->enqueue(ScriptedResponse::json(403, R"({"code":"42501","message":"denied"})"));
        app::Rows rows { Json { { "id", "e1" }, { "salary", 5 } } };
        // A refused call reaches the caller as DatabaseError, and the salary already in its row
        // stays 5 instead of being blanked.
        QVERIFY_THROWS_EXCEPTION(
            platform::backend::DatabaseError, waitTask(app::EmployeePrivate::merge(rows)));
        QCOMPARE(rows[0]["salary"], Json(5));
    }

    void usageLogAndTopScreens()
    {
        testsupport::pinClock("2026-03-10T09:00:00Z");
        _server->enqueue(ScriptedResponse::json(201, ""));
        app::ScreenUsage::logVisit("petty_cash");
        // logVisit is not awaited, so the test has to wait for the request to arrive before
        // reading it.
        QVERIFY(_server->waitForRequests(1));
        QCOMPARE(_server->requests()[0].method, QByteArray("POST"));
        QCOMPARE(_server->requests()[0].path, QStringLiteral("/rest/v1/screen_visits"));
        // The row id differs from run to run; insertedBody removes it so the rest can be compared
        // exactly.
        QCOMPARE(testsupport::insertedBody(_server->requests()[0]), Json::parse(R"({"screen_key":"petty_cash"})"));
        _server->clear();

        _server->enqueue(ScriptedResponse::json(200,
            R"([{"screen_key":"a"},{"screen_key":"b"},{"screen_key":"b"},{"screen_key":"c"},)"
            R"({"screen_key":"b"},{"screen_key":"a"}])"));
        // Ordered by number of visits: b has three, a two and c one.
        QCOMPARE(waitTask(app::ScreenUsage::topScreens()), QStringList({ "b", "a", "c" }));
        // The window starts 30 days before the pinned time. Decoding fully keeps the comparison
        // independent of how the colons were escaped.
        QCOMPARE(_server->lastRequest().query().queryItemValue("visited_at", QUrl::FullyDecoded),
            QStringLiteral("gte.2026-02-08T09:00:00.000Z"));

        _server->enqueue(ScriptedResponse::json(200, "[]"));
        QVERIFY(waitTask(app::ScreenUsage::topScreens()).isEmpty());
    }

    void failedVisitIsSwallowed()
    {
        _server->enqueue(
            ScriptedResponse::json(404, R"({"code":"42P01","message":"relation does not exist"})"));
        app::ScreenUsage::logVisit("direct_order");
        QVERIFY(_server->waitForRequests(1));
        QTest::qWait(50); // the failure arrives and vanishes
        // And with nobody listening at all.
        delete _server;
        // Without this, cleanup would delete the same server a second time.
        _server = nullptr;
        // The client still points at the port of the deleted server, so this visit fails at
        // connection level rather than with an error status.
        app::ScreenUsage::logVisit("store_requisition");
        QTest::qWait(50);
    }
};

QUILLORA_TEST(TestPagedReadsLoopback)
#include "test_paged_reads_loopback.moc"
