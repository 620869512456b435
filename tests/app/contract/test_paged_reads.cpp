// The screens that count, total or list the tables that grow, opened on a demo whose
// growing tables hold more rows than one answer of the backend (1,000): no read of
// theirs is cut at that cap, and none asks for more rows than one answer holds.

#include "app/app_state.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/services/permission_service.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <memory>

using app::Json;

namespace {

constexpr std::size_t kPastOneAnswer = 2500;

// Copies of `row` with ids of their own.
void cloneInto(app::Rows& rows, const Json& row, std::size_t copies, std::size_t& serial)
{
    for (std::size_t i = 0; i < copies; ++i) {
        Json copy = row;
        if (copy.contains("id"))
            copy["id"] = app::rowText(row, "id").toStdString() + "-grown-" + std::to_string(++serial);
        rows.push_back(std::move(copy));
    }
}

// The table past one answer: its rows copied round until it holds 2,500, and, when it is
// dated, one row of each of the last two business days copied 1,001 times, so a read of
// one day passes the cap too.
void grow(const char* table, const char* dateColumn)
{
    app::Rows& rows = app::DemoStore::tables().ensure(table);
    QVERIFY2(!rows.empty(), table);
    const app::Rows seeded = rows;
    std::size_t serial = 0;
    for (std::size_t i = 0; rows.size() < kPastOneAnswer; ++i)
        cloneInto(rows, seeded[i % seeded.size()], 1, serial);
    if (!dateColumn)
        return;
    for (const QString& day : { app::cairoBusinessToday(), app::cairoBusinessDaysAgo(1) })
        for (const Json& r : seeded)
            if (app::rowText(r, dateColumn).startsWith(day)) {
                cloneInto(rows, r, 1001, serial);
                break;
            }
}

} // namespace

class TestPagedReads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::PermissionService::instance().clear();
        testsupport::useDemoBackend([this](const platform::http::HttpRequest&, int, const QString&) {
            ++_answered;
            _lastAnswer.restart();
        });
        testsupport::waitTask(app::AppState::instance().enterDemo());
        const std::pair<const char*, const char*> growing[] = {
            { "sales", "date" },
            { "attendance", "date" },
            { "waste_log", "date" },
            { "talabat_orders", "order_date" },
            { "signed_receipts", "date" },
            { "employees", nullptr },
            { "maintenance_requests", nullptr },
            { "maintenance_parts", nullptr },
            { "preventive_schedules", nullptr },
            { "inventory", nullptr },
            { "stock_on_hand", nullptr },
            { "product_master", nullptr },
            { "suppliers", nullptr },
            { "purchase_invoice_items", nullptr },
            { "performance_reviews", nullptr },
            { "task_list_items", nullptr },
            { "medical_enrollments", nullptr },
            { "global_products", nullptr },
        };
        for (const auto& [table, dateColumn] : growing)
            grow(table, dateColumn);
    }
    void cleanupTestCase() { testsupport::leaveDemoBackend(); }

    void noReadIsCut_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char* s :
            { "OperationsCommandCenterScreen", "OperationsMonitorScreen", "StockCommandCenterScreen",
                "InventoryScreen", "CostControlScreen", "FoodCostScreen", "ProductsScreen",
                "PurchasingScreen", "HrScreen", "PayrollAdjustmentsScreen", "TaskListsAdminScreen",
                "ExecutiveSummaryScreen", "MaintenanceHubScreen", "MaintenanceAnalyticsScreen",
                "MaintenanceCopilotScreen", "TableMapScreen", "SalesScreen", "MedicalCommandCenterScreen" })
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void noReadIsCut()
    {
        QFETCH(QString, screen);
        app::DemoRest::takeOverCapReads();
        const int before = _answered;
        std::unique_ptr<QWidget> w(app::ScreenRegistry::instance().create(screen, Json::object()));
        QVERIFY(w);
        w->resize(1280, 800);
        w->show();
        // Settled once no answer has come for half a second.
        QElapsedTimer took;
        took.start();
        _lastAnswer.restart();
        while (_lastAnswer.elapsed() < 500 && took.elapsed() < 20000)
            QTest::qWait(20);
        QVERIFY2(_answered > before, "the screen read nothing");
        QStringList cut;
        for (const app::DemoRest::OverCapRead& r : app::DemoRest::takeOverCapReads())
            cut << QStringLiteral("%1 %2 (%3 rows%4)")
                       .arg(QString::fromStdString(r.table), QString::fromStdString(r.query))
                       .arg(r.matched)
                       .arg(r.cut ? QStringLiteral(", cut") : QString());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

private:
    int _answered = 0;
    QElapsedTimer _lastAnswer;
};

QUILLORA_TEST(TestPagedReads)
#include "test_paged_reads.moc"
