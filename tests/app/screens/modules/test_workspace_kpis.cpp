/*
 * Runs the KPI loaders of the workspaces against a local HTTP server and checks both the figures
 * they return and the requests they send. A test fills _backend, pins the clock where the business
 * day matters, awaits a loader and then looks through the server's recorded requests. The handler
 * reads _backend when a request arrives, so a test can change the answers between two loads.
 */
#include "app/app_state.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_kpis.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::WorkspaceKpi;
using testsupport::LoopbackHttpServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

// Answers count requests with a per-table total (a table missing from the map fails
// with 500), attendance and sales reads with the given rows.
struct KpiBackend {
    // Totals by table name. Zero is a valid total, while a missing table stands for a failing one.
    QHash<QString, int> counts;
    Json attendance = Json::array();
    Json sales = Json::array();

    // HEAD requests are counts and are answered from the map alone; other methods read rows by
    // table, and an unlisted table gives 404.
    ScriptedResponse answer(const RecordedRequest& r) const
    {
        const QString table = r.path.section(QLatin1Char('/'), -1);
        if (r.method == "HEAD") {
            // value() would return 0 for a missing table and make a failure look like an empty
            // count, so presence is tested first.
            if (!counts.contains(table))
                return ScriptedResponse::json(500, R"({"message":"boom"})");
            return ScriptedResponse::json(200, "").withHeader(
                "Content-Range", "*/" + QByteArray::number(counts.value(table)));
        }
        if (table == QLatin1String("attendance"))
            return ScriptedResponse::json(200, QByteArray::fromStdString(attendance.dump()));
        if (table == QLatin1String("sales"))
            return ScriptedResponse::json(200, QByteArray::fromStdString(sales.dump()));
        return ScriptedResponse::json(404, R"({"message":"no such table"})");
    }
};

// Flattens each figure to "label=value", so one list comparison covers labels, values and their
// order.
QStringList labelsAndValues(const QList<WorkspaceKpi>& kpis)
{
    QStringList out;
    for (const WorkspaceKpi& k : kpis)
        out << k.label + QLatin1Char('=') + k.value;
    return out;
}

// Finds the first request whose path ends in the table name, or null if none was sent. The slash
// keeps a table from matching the tail of a longer name. The pointer refers into the given list
// and is valid only while that list is.
const RecordedRequest* requestTo(const QList<RecordedRequest>& all, const QString& table)
{
    for (const RecordedRequest& r : all)
        if (r.path.endsWith(QLatin1Char('/') + table))
            return &r;
    return nullptr;
}

} // namespace

// All tests share this object, so both fields have to be renewed for each one.
class TestWorkspaceKpis : public QObject {
    Q_OBJECT
    LoopbackHttpServer* _server = nullptr;
    // The server's handler reaches this through the captured this pointer, so it must be reset by
    // assignment rather than replaced by another object.
    KpiBackend _backend;

private slots:
    // The server has to exist before the client is pointed at it, and the handler must be in place
    // before a loader sends anything.
    void init()
    {
        _server = new LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        _backend = {};
        _server->setHandler([this](const RecordedRequest& r) { return _backend.answer(r); });
    }
    void cleanup()
    {
        // May already be null when a test has dropped the server itself; deleting null does
        // nothing.
        delete _server;
        _server = nullptr;
        // The Arabic row of salesTodayInShortForm would otherwise change the wording expected by
        // later tests.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
    }

    // A workspace without figures gets an empty loader, so callers have to test it before calling.
    void loadersByWorkspaceKey()
    {
        for (const char* key : { "operations", "people", "stock", "sales", "finance" })
            QVERIFY2(bool(app::workspaceKpiLoaderFor(QString::fromLatin1(key))), key);
        QVERIFY(!app::workspaceKpiLoaderFor(QStringLiteral("kitchen")));
        QVERIFY(!app::workspaceKpiLoaderFor(QStringLiteral("admin")));
    }

    void operationsCountsTheirConditions()
    {
        testsupport::pinClock(QStringLiteral("2026-03-10T01:30:00Z"));
        // 1250 is shown in full, without a separator or short form, and a count of 0 stays "0"
        // rather than a dash.
        _backend.counts = { { "maintenance_requests", 1250 }, { "task_reports", 3 }, { "alerts", 0 } };
        const auto kpis = waitTask(app::opsKpis());
        QCOMPARE(
            labelsAndValues(kpis), QStringList({ "Open maintenance=1250", "Reports today=3", "Alerts=0" }));

        const auto& all = _server->requests();
        const auto* maint = requestTo(all, "maintenance_requests");
        QVERIFY(maint);
        // HEAD with count=exact asks for the total without transferring any rows.
        QCOMPARE(maint->method, QByteArray("HEAD"));
        QCOMPARE(maint->header("prefer"), QByteArray("count=exact"));
        QCOMPARE(maint->query().queryItemValue("status", QUrl::FullyDecoded),
            QStringLiteral("in.(open,picked_up,parts_pending,parts_approved,purchased)"));
        // 01:30 UTC still belongs to the business day of the 9th.
        QCOMPARE(requestTo(all, "task_reports")->query().queryItemValue("created_at", QUrl::FullyDecoded),
            QStringLiteral("gte.2026-03-09"));
        // A null flag is not equal to false in SQL, so unread alerts need both conditions.
        QCOMPARE(requestTo(all, "alerts")->query().queryItemValue("or", QUrl::FullyDecoded),
            QStringLiteral("(is_read.eq.false,is_read.is.null)"));
    }

    // A failed count turns into a dash in its own place. Its neighbours keep their values, and the
    // list keeps its length even when all three fail.
    void eachFigureFailsOnItsOwn()
    {
        _backend.counts = { { "cheques", 4 } }; // petty_cash answers 500
        QCOMPARE(labelsAndValues(waitTask(app::financeKpis())),
            QStringList({ "Petty cash pending=—", "Cheques upcoming=4" }));
        _backend.counts.clear();
        _backend.attendance = Json();
        QCOMPARE(labelsAndValues(waitTask(app::stockKpis())),
            QStringList({ "Stock alerts=—", "Pending POs=—", "Pending requisitions=—" }));
    }

    void noConnectionGivesDashesEverywhere()
    {
        delete _server;
        // Cleared so that cleanup does not delete the server a second time.
        _server = nullptr; // the client's address now refuses connections
        for (const auto& loader :
            { app::opsKpis, app::workforceKpis, app::stockKpis, app::salesKpis, app::financeKpis })
            for (const WorkspaceKpi& k : waitTask(loader()))
                QCOMPARE(k.value, QStringLiteral("—"));
    }

    // Five rows give two people: e1 clocked in three times and counts once, e2 counts once, and
    // the row with a null employee is left out.
    void onShiftCountsDistinctPeopleSinceTheBusinessDayOpened()
    {
        testsupport::pinClock(QStringLiteral("2026-03-10T09:00:00Z"));
        _backend.counts = { { "leave_requests", 2 } };
        _backend.attendance = Json::array({ Json { { "employee_id", "e1" } },
            Json { { "employee_id", "e1" } }, Json { { "employee_id", "e1" } },
            Json { { "employee_id", "e2" } }, Json { { "employee_id", nullptr } } });
        QCOMPARE(labelsAndValues(waitTask(app::workforceKpis())),
            QStringList({ "On shift now=2", "Pending leave=2" }));
        const auto* read = requestTo(_server->requests(), "attendance");
        QVERIFY(read);
        // The business day of the 10th opens at 03:00 UTC. Moments such as 01:30 or 02:00 UTC,
        // used in other tests, therefore still fall on the 9th.
        QCOMPARE(read->query().queryItemValue("clock_in", QUrl::FullyDecoded),
            QStringLiteral("gte.2026-03-10T03:00:00.000Z"));
        // Distinct people are counted from the returned rows, not by the server, so this read is a
        // row request with a cap.
        QCOMPARE(read->query().queryItemValue("limit"), QStringLiteral("1000"));
        QCOMPARE(requestTo(_server->requests(), "leave_requests")->query().queryItemValue("status"),
            QStringLiteral("eq.pending"));
    }

    void salesTodayInShortForm_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        // The unit is chosen before rounding: 999999 is below a million, so it becomes 999.999
        // thousand and rounds to 1000k, not 1.0M.
        QTest::newRow("just under a million") << 999999.0 << "en"
                                              << "EGP 1000k";
        QTest::newRow("a million") << 1000000.0 << "en"
                                   << "EGP 1.0M";
        // 2500 is 2.5 thousand, and the half goes up to 3k.
        QTest::newRow("thousands round half up") << 2500.0 << "en"
                                                 << "EGP 3k";
        QTest::newRow("below a thousand") << 750.4 << "en"
                                          << "EGP 750";
        // The escapes are Unicode direction isolates and no-break spaces. The number 48 sits in a
        // left-to-right isolate inside a right-to-left one, and the amount cannot break across
        // lines.
        QTest::newRow("arabic currency word")
            << 48400.0 << "ar" << QStringLiteral("\u2067\u206648\u2069\u00A0ألف\u00A0ج.م\u2069");
    }
    // The row holds amount - 100 as a number and the discount "100" as text, so the sum matches
    // only if the loader also reads numeric strings: 2400 + 100 gives 2500.
    void salesTodayInShortForm()
    {
        QFETCH(double, amount);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        app::AppState::instance().setLanguage(language);
        _backend.counts = { { "guest_reviews", 1 } };
        // The gross of a row is its amount plus its discount.
        _backend.sales = Json::array({ Json { { "amount", amount - 100 }, { "discount_amount", "100" } } });
        const auto kpis = waitTask(app::salesKpis());
        QCOMPARE(kpis.size(), 2);
        QCOMPARE(kpis[0].value, shown);
        QCOMPARE(kpis[1], (WorkspaceKpi { QStringLiteral("Low reviews · 48h"), QStringLiteral("1") }));
    }

    // Two different windows start from one pinned moment: sales use the business date, the 9th,
    // while reviews go back exactly 48 hours to 02:00 on the 8th.
    void salesReadsTheBusinessDateAndTheLast48Hours()
    {
        testsupport::pinClock(QStringLiteral("2026-03-10T02:00:00Z"));
        _backend.counts = { { "guest_reviews", 0 } };
        // An answer without rows is a total of zero, not a failure, so no dash appears.
        QCOMPARE(waitTask(app::salesKpis())[0].value, QStringLiteral("EGP 0"));
        const auto& all = _server->requests();
        const auto* sales = requestTo(all, "sales");
        QCOMPARE(sales->query().queryItemValue("date"), QStringLiteral("eq.2026-03-09"));
        QCOMPARE(sales->query().queryItemValue("limit"), QStringLiteral("500"));
        const QUrlQuery reviews = requestTo(all, "guest_reviews")->query();
        QCOMPARE(reviews.queryItemValue("rating"), QStringLiteral("lt.5"));
        QCOMPARE(reviews.queryItemValue("review_time", QUrl::FullyDecoded),
            QStringLiteral("gte.2026-03-08T02:00:00.000Z"));
    }
};

QUILLORA_TEST(TestWorkspaceKpis)
#include "test_workspace_kpis.moc"
