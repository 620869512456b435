/*
 * Checks RefData, the shared cache of branches and active employees, against a scripted backend
 * that records its requests. Most tests script a reply, ask for rows and then count the requests,
 * since the count shows whether the cache, a read already under way or a new read served the
 * caller. Delayed replies hold a read open so that a second caller, an invalidate or a seed can
 * arrive in the middle. The cache is static and survives a test, so each one has to end by
 * emptying it.
 */
#include "app/data/ref_data.h"
#include "app/utils/values.h"
#include "tests/app/core_state/backend_fixture.h"
#include "tests/app/core_state/state_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::RefData;
using app::Rows;

namespace {
const QString kBranches = QStringLiteral("/rest/v1/branches");
const QString kEmployees = QStringLiteral("/rest/v1/employees");
const QString kPrivate = QStringLiteral("/rest/v1/rpc/employee_private");

// The order is descending by name, as the query asks for, so the expected lists follow the reply
// unchanged. Closed has a null is_back_office and Agouza has none at all; both count as not back
// office.
const QByteArray kBranchRows = R"([
    {"id":"z","name":"Zamalek","is_active":true,"is_back_office":false},
    {"id":"w","name":"Warehouse","is_active":true,"is_back_office":true},
    {"id":"c","name":"Closed","is_active":false,"is_back_office":null},
    {"id":"a","name":"Agouza","is_active":true}])";

QStringList ids(const Rows& rows)
{
    QStringList out;
    for (const Json& r : rows)
        out << app::rowText(r, "id");
    return out;
}
} // namespace

class TestRefData : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::freshPrefs(); }
    void cleanup()
    {
        // Rows left in the cache would serve the next test without a request and upset its counts.
        RefData::invalidate();
        platform::setPrefs(nullptr);
    }

    void filters_data()
    {
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<bool>("includeBackOffice");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("defaults keep back office, drop inactive") << true << true << QStringList{"z", "w", "a"};
        QTest::newRow("inactive too") << false << true << QStringList{"z", "w", "c", "a"};
        // Active drops c and no back office drops w, which leaves z and a.
        QTest::newRow("no back office") << true << false << QStringList{"z", "a"};
        QTest::newRow("everything but back office") << false << false << QStringList{"z", "c", "a"};
    }
    void filters()
    {
        QFETCH(bool, activeOnly);
        QFETCH(bool, includeBackOffice);
        QFETCH(QStringList, expected);
        testsupport::BackendFixture backend;
        backend.route(kBranches, kBranchRows);
        QCOMPARE(ids(QCoro::waitFor(RefData::branches(activeOnly, includeBackOffice))), expected);
    }

    void concurrentCallersShareOneReadInNameOrder()
    {
        testsupport::BackendFixture backend;
        // The 150 ms delay keeps the first read open while the second caller asks.
        backend.route(kBranches, kBranchRows, 150);
        auto first = RefData::branches();
        // Asks with another filter than the first call, yet shares its read: inactive rows are
        // fetched anyway and filtered for each caller afterwards.
        auto second = RefData::branches(false);
        QCOMPARE(ids(QCoro::waitFor(std::move(first))), (QStringList{"z", "w", "a"}));
        QCOMPARE(ids(QCoro::waitFor(std::move(second))), (QStringList{"z", "w", "c", "a"}));
        QCOMPARE(backend.count(kBranches), 1);
        const auto q = backend.requestsTo(kBranches).first().query();
        QCOMPARE(q.queryItemValue(QStringLiteral("order")), QStringLiteral("name.desc.nullslast"));
        QCOMPARE(q.queryItemValue(QStringLiteral("limit")), QStringLiteral("500"));
        QCOMPARE(q.queryItemValue(QStringLiteral("select")),
                 QStringLiteral("id,name,location,is_active,is_back_office,brand_id,floorplan_url"));
    }

    void freshForFiveMinutes()
    {
        // Time moves only by advance(), so the limit can be tested to the second without waiting.
        auto clock = testsupport::pinDefaultClock();
        testsupport::BackendFixture backend;
        backend.route(kBranches, kBranchRows);
        QCoro::waitFor(RefData::branches());
        clock->advance(299 * 1000);
        QCoro::waitFor(RefData::branches());
        QCOMPARE(backend.count(kBranches), 1);
        // 299 s plus 1 s makes exactly 300 s, at which the rows are already stale: they are fresh
        // for less than five minutes, not up to and including it.
        clock->advance(1000);
        QCoro::waitFor(RefData::branches());
        QCOMPARE(backend.count(kBranches), 2);
    }

    void callersGetTheirOwnCopies()
    {
        testsupport::BackendFixture backend;
        backend.route(kBranches, kBranchRows);
        Rows mine = QCoro::waitFor(RefData::branches());
        // If callers shared the cached rows, this change would show in the next answer.
        mine.front()["name"] = "Changed";
        QCOMPARE(app::rowText(QCoro::waitFor(RefData::branches()).front(), "name"), QStringLiteral("Zamalek"));
    }

    void seededRowsServeWithoutARead()
    {
        testsupport::BackendFixture backend;
        RefData::seedBranches(Rows{Json::parse(R"({"id":"x","name":"Inactive","is_active":false,"extra":1})"),
                                   Json::parse(R"({"id":"y","name":"Hub","is_active":true,"is_back_office":true})")});
        const Rows all = QCoro::waitFor(RefData::branches(false));
        QCOMPARE(ids(all), (QStringList{"x", "y"}));
        // Seeded rows are kept whole, including fields that the branch query does not select.
        QCOMPARE(app::rowNumber(all.front(), "extra"), 1.0);
        QCOMPARE(backend.count(kBranches), 0);
    }

    void failedReadReachesEveryCallerAndKeepsNoCache()
    {
        testsupport::BackendFixture backend;
        // Fails only after 100 ms, so that the second caller joins the same read and receives its
        // error too.
        backend.route(kBranches, [](const testsupport::RecordedRequest&) {
            auto r = testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
            r.delayMs = 100;
            return r;
        });
        auto first = RefData::branches();
        auto second = RefData::branches();
        QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::waitTask(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::waitTask(std::move(second)));
        QCOMPARE(backend.count(kBranches), 1);
        backend.route(kBranches, kBranchRows);
        // The failure is not remembered: the next call reads again and gets the three active
        // branches z, w and a.
        QCOMPARE(QCoro::waitFor(RefData::branches()).size(), size_t(3));
    }

    void aLoadInFlightAtInvalidateDoesNotRefillTheCache()
    {
        testsupport::BackendFixture backend;
        backend.route(kBranches, R"([{"id":"old","name":"Old session","is_active":true}])", 200);
        auto pending = RefData::branches();
        // Lets the request leave while its 200 ms reply is still pending, so invalidate() hits a
        // read in flight.
        QTest::qWait(50);
        RefData::invalidate();
        // Its own caller still gets the rows it asked for ...
        QCOMPARE(ids(QCoro::waitFor(std::move(pending))), QStringList{"old"});
        // ... but the cache is not filled from it, and the next caller reads afresh.
        QVERIFY(!RefData::cachedBranches());
        backend.route(kBranches, R"([{"id":"new","name":"New session","is_active":true}])");
        QCOMPARE(ids(QCoro::waitFor(RefData::branches())), QStringList{"new"});
        // One read from before the invalidate and one after it.
        QCOMPARE(backend.count(kBranches), 2);
    }

    void seedingDuringALoadIsReplacedByTheLoad()
    {
        testsupport::BackendFixture backend;
        backend.route(kBranches, R"([{"id":"read","is_active":true}])", 150);
        auto pending = RefData::branches();
        // Seeds while the read is open; the reply arrives later and overwrites the seed, so the
        // last to finish wins.
        RefData::seedBranches(Rows{Json::parse(R"({"id":"seed","is_active":true})")});
        QCoro::waitFor(std::move(pending));
        QCOMPARE(ids(*RefData::cachedBranches()), QStringList{"read"});
    }

    void activeEmployeesReadWholeWithPrivateFields()
    {
        testsupport::BackendFixture backend;
        backend.route(kEmployees, [](const testsupport::RecordedRequest& r) {
            const int offset = r.query().queryItemValue(QStringLiteral("offset")).toInt();
            // A full page of 1000 rows makes the reader ask again at offset 1000; the short page
            // of 200 ends it, giving 1200 rows in two requests.
            const int count = offset == 0 ? 1000 : 200;
            Json rows = Json::array();
            for (int i = 0; i < count; ++i)
                rows.push_back({{"id", "e" + std::to_string(offset + i)}, {"name", "N"}});
            return testsupport::ScriptedResponse::json(200, QByteArray::fromStdString(rows.dump()));
        });
        // Private fields come keyed by employee id, here for e5 only.
        backend.route(kPrivate, R"({"e5":{"salary":9000}})");
        const Rows rows = QCoro::waitFor(RefData::activeEmployees());
        QCOMPARE(rows.size(), size_t(1200));
        QCOMPARE(backend.count(kEmployees), 2);
        QCOMPARE(backend.count(kPrivate), 1);
        // Ids run from e0 in order, so rows[5] is e5. Its salary is merged in and the row marked
        // visible, while e6, absent from the private reply, stays unmarked.
        QCOMPARE(app::rowNumber(rows[5], "salary"), 9000.0);
        QVERIFY(app::rowFlag(rows[5], "_private_visible"));
        QVERIFY(!app::rowFlag(rows[6], "_private_visible"));
        const auto q = backend.requestsTo(kEmployees).first().query();
        QCOMPARE(q.queryItemValue(QStringLiteral("is_active")), QStringLiteral("eq.true"));
        QCOMPARE(q.queryItemValue(QStringLiteral("order")), QStringLiteral("name.asc.nullslast"));
        // Cached now; dropping only the employees reads them again.
        QCoro::waitFor(RefData::activeEmployees());
        QCOMPARE(backend.count(kEmployees), 2);
        RefData::invalidateEmployees();
        QCoro::waitFor(RefData::activeEmployees());
        // Every full read takes two pages, so the read after invalidateEmployees brings the count
        // from 2 to 4.
        QCOMPARE(backend.count(kEmployees), 4);
    }
};

QUILLORA_TEST(TestRefData)
#include "test_ref_data.moc"
