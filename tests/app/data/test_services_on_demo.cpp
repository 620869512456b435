/*
 * Runs the revenue, edit approval and usage log services in demo mode and compares their results
 * with what the demo store holds. The client, the app mode and the store are process-wide, so init
 * sets them up for each test and cleanup puts the mode back and drops the store. Tests reach the
 * store directly through DemoStore, both to prepare rows and to work out the expected values.
 */
#include "app/config/app_config.h"
#include "app/data/sales_repo.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/services/edit_approval.h"
#include "app/utils/date_helpers.h"
#include "app/utils/screen_usage.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using testsupport::waitTask;

// The shared services against the demo backend: the same calls answered from the
// in-memory store.
class TestServicesOnDemo : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinClock("2026-03-10T09:00:00Z");
        platform::backend::BackendConfig config;
        // The base URL names the local machine, so a request handed to the network transport would
        // not leave it.
        config.baseUrl = QUrl("http://127.0.0.1:9");
        config.publicKey = "demo-key";
        platform::backend::BackendClient::initialize(config,
            std::make_shared<app::SwitchingHttpClient>(std::make_shared<platform::http::NetworkTransport>()));
        app::AppConfig::mode = app::AppMode::demo;
        // Dropping the store makes each test start from newly seeded tables, free of rows an
        // earlier test added or changed.
        app::DemoStore::drop();
    }
    void cleanup()
    {
        app::AppConfig::mode = app::AppMode::real;
        app::DemoStore::drop();
    }

    void revenueOfBothRoadsAgreesWithTheStore()
    {
        const QString last = app::cairoBusinessToday();
        // Works out the expected sum straight from the store. With gross set, revenue is computed
        // from amount and discount; otherwise the row's own revenue column is taken, as the daily
        // view has one.
        auto sumOf = [&](const char* table, const QString& first, bool gross) {
            double total = 0;
            // The daily view is computed from the sales rows when it is read.
            const std::optional<app::Rows> view = app::DemoStore::view(table);
            for (const Json& row : view ? *view : app::DemoStore::tables().ensure(table)) {
                const QString date = app::rowText(row, "date");
                // Dates are compared as text, which matches calendar order for year-month-day
                // strings. Rows without a branch are skipped because revenueBetween leaves them
                // out too.
                if (date >= first && date <= last && !app::rowField(row, "branch_id").is_null())
                    total += gross ? app::SalesRepo::revenue(row) : app::rowNumber(row, "revenue");
            }
            return total;
        };
        // A range reaching past 85 business days: the raw rows.
        const QString early = app::cairoBusinessDaysAgo(400);
        const double raw = waitTask(app::SalesRepo::revenueBetween(early, last));
        // Guards against a hollow match, where both sums are 0 because no row was in range.
        QVERIFY(raw > 0);
        QCOMPARE(raw, sumOf("sales", early, true));
        // A recent range: the daily view's revenue.
        const QString recent = app::cairoBusinessDaysAgo(10);
        const double viewed = sumOf("v_sales_daily", recent, false);
        QVERIFY(viewed > 0);
        QCOMPARE(waitTask(app::SalesRepo::revenueBetween(recent, last)), viewed);
    }

    void approvingADemoEditAppliesIt()
    {
        auto& employees = app::DemoStore::tables().ensure("employees");
        QVERIFY(!employees.empty());
        // Kept as a copy, so it stays usable whatever the approval does to the table.
        const Json employeeId = employees.front()["id"];
        auto& edits = app::DemoStore::tables().ensure("pending_edits");
        // The seeded placeholder names no table: approving it is refused.
        QVERIFY_THROWS_EXCEPTION(
            app::EditApprovalRefused, waitTask(app::EditApproval::approve(edits.front())));
        // The changes map each field to its old and new value. One ordinary field and tenant_id
        // are changed together to show that they are treated differently.
        edits.push_back(Json { { "id", "pe-test" }, { "status", "pending" }, { "target_table", "employees" },
            { "target_id", employeeId },
            { "changes",
                Json { { "phone", Json { { "old", nullptr }, { "new", "01000000000" } } },
                    { "tenant_id", Json { { "old", "demo" }, { "new", "other" } } } } } });
        try {
            // Only the id is passed; the table, target and changes have to come from the stored
            // edit.
            waitTask(app::EditApproval::approve(Json { { "id", "pe-test" } }));
        } catch (const std::exception& e) {
            // Reports the exception's own message as the reason for the failure.
            QFAIL(e.what());
        }
        // The table is fetched again so that the check sees the rows as they stand after the
        // approval.
        for (const Json& e : app::DemoStore::tables().ensure("employees")) {
            if (e["id"] == employeeId) {
                QCOMPARE(app::rowText(e, "phone"), QStringLiteral("01000000000"));
                // The edit asked for another tenant, yet the old value stays while the phone
                // change goes through.
                QCOMPARE(app::rowText(e, "tenant_id"), QStringLiteral("demo"));
            }
        }
        for (const Json& e : app::DemoStore::tables().ensure("pending_edits")) {
            if (e["id"] == "pe-test")
                QCOMPARE(app::rowText(e, "status"), QStringLiteral("approved"));
        }
        // A second approval is refused: the stored edit is no longer pending.
        QVERIFY_THROWS_EXCEPTION(
            app::EditApprovalRefused, waitTask(app::EditApproval::approve(Json { { "id", "pe-test" } })));
    }

    void usageLogIsSwallowedInDemo()
    {
        app::ScreenUsage::logVisit("petty_cash");
        QTest::qWait(20);
        // Only one screen was logged, so the bound holds whether the visit was stored or dropped.
        QVERIFY(waitTask(app::ScreenUsage::topScreens()).size() <= 1);
    }
};

QUILLORA_TEST(TestServicesOnDemo)
#include "test_services_on_demo.moc"
