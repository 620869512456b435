// The biggest list screens opened in demo mode, offscreen in a 1366 x 900 window, with
// 10,000 rows in the table each lists (a screen that reads to a limit lists that many,
// the purchasing catalogue its first page of forty): the longest the interface thread went without
// running a 10 ms timer while the screen opened and settled ("stall_ms"), and the
// resident memory the screen added over the same screen opened on an empty table
// ("added_mib"); "busy_ms" is the processor time of the longest busy gap. Each is measured twice in the same
// run: with the rows made as they come into view ("as_seen", the program's way) and with every row made at
// once
// ("whole", how these screens opened before), as the baseline; Projects also in fixed
// batches of thirty ("batch30", how its list was fed before a batch filled the view).

#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/employees_dashboard_screen.h"
#include "app/screens/purchasing/po_builder_screen.h"
#include "app/screens/purchasing/po_screen.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "bench/bench_demo.h"
#include "bench/bench_pair.h"
#include "platform/clock/clock.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/list_screen_tabs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <qcorotask.h>

#include <climits>
#include <ctime>
#include <string>

using app::Json;
using app::Rows;
using quillora_bench::demoMode;
using quillora_bench::rssMib;
using quillora_bench::runFor;
using testsupport::productsTab;
using testsupport::smsTab;
using testsupport::vouchersTab;

namespace {

constexpr int kRows = 10000;

qint64 threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The longest gap between ticks of a 10 ms timer, on the wall clock and in the
// interface thread's own processor time (on a loaded machine the wall gap also holds
// time the thread only waited for a processor).
struct StallMeter {
    QTimer timer;
    QElapsedTimer since;
    qint64 cpuSince = threadCpuMs();
    qint64 longest = 0;
    qint64 busiest = 0;
    StallMeter()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 cpu = threadCpuMs();
            longest = std::max(longest, since.restart());
            busiest = std::max(busiest, cpu - cpuSince);
            cpuSince = cpu;
        });
        since.start();
        timer.start();
    }
};

// What a case changes in the i-th copied row (a status, a column that groups rows).
using Shape = void (*)(Json& row, int i);

// The table's rows: `count` copies of the first of `seeded` (the rows the demo seeded
// in it, which carry the tenant, branch and other keys the screen reads by), each with
// an id and name of its own, then shaped (an empty table when count is 0).
void fillTable(const char* table, int count, const Rows& seeded, Shape shape = nullptr)
{
    Rows& rows = app::DemoStore::tables().ensure(table);
    const Json model = seeded.empty() ? Json::object() : seeded.front();
    rows.clear();
    for (int i = 0; i < count; ++i) {
        Json row = model;
        row["id"] = app::DemoStore::newId();
        for (const char* name : { "name", "full_name", "guest_name" })
            if (row.contains(name))
                row[name] = std::string("Row ") + std::to_string(i);
        if (shape)
            shape(row, i);
        rows.push_back(std::move(row));
    }
}

struct Opened {
    qint64 stallMs = 0;
    qint64 busyMs = 0;
    double addedMib = 0;
    int made = 0;
};

// The rows the screen's lists made as they were seen (the most of any one list, a sheet
// over the screen's window included), so a case that shows an empty list is seen as one.
int rowsMade(const QWidget* screen)
{
    int most = 0;
    for (const QLayout* l : screen->window()->findChildren<QLayout*>())
        most = std::max(most, l->property("quilloraRowsMade").toInt());
    return most;
}

// The screen by its registered name, or the order builder (opened from a supplier) for
// the supplier of the first catalogue product.
QWidget* createScreen(const QString& name)
{
    if (name == QLatin1String("PoBuilderScreen")) {
        const Rows& products = app::DemoStore::tables().ensure("product_master");
        const Json supplier = products.empty() ? Json(nullptr) : app::rowField(products.front(), "supplier_id");
        return new app::PoBuilderScreen(Json { { "id", supplier }, { "name_en", "Supplier" } }, QStringLiteral("warehouse"));
    }
    return app::ScreenRegistry::instance().create(name);
}

// Opens the screen in a window and lets it load and settle for a while.
Opened openScreen(const QString& name, const std::function<void(QWidget*)>& prepare)
{
    Opened out;
    const double before = rssMib();
    {
        StallMeter meter;
        QWidget window;
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        QWidget* screen = createScreen(name);
        col->addWidget(screen);
        window.resize(1366, 900);
        window.show();
        runFor(1500);
        if (prepare)
            prepare(screen);
        runFor(1500);
        out.stallMs = meter.longest;
        out.busyMs = meter.busiest;
        out.addedMib = rssMib() - before;
        out.made = rowsMade(screen);
    }
    runFor(100);
    return out;
}

// The fewest rows a batch makes in each way of opening: as seen (a batch fills the view),
// in the fixed batches of thirty the lists were fed in before, and whole.
constexpr int kAsSeen = 0;
constexpr int kBatchOf30 = 30;
constexpr int kWhole = INT_MAX;

void BM_ListScreen(benchmark::State& state, const char* screen, const char* table, int least,
    std::function<void(QWidget*)> prepare, Shape shape = nullptr)
{
    demoMode();
    app::columnFeedLeast() = least;
    const QString name = QString::fromLatin1(screen);
    Opened empty, full;
    for (auto _ : state) {
        const Rows seeded = app::DemoStore::tables().ensure(table);
        fillTable(table, 0, seeded);
        empty = openScreen(name, prepare);
        fillTable(table, kRows, seeded, shape);
        full = openScreen(name, prepare);
        app::DemoStore::tables().ensure(table) = seeded;
    }
    app::columnFeedLeast() = 0;
    state.counters["rows"] = kRows;
    state.counters["stall_ms"] = double(full.stallMs);
    state.counters["busy_ms"] = double(full.busyMs);
    state.counters["empty_stall_ms"] = double(empty.stallMs);
    state.counters["added_mib"] = full.addedMib - empty.addedMib;
    state.counters["made"] = full.made;
}

void allStaff(QWidget* screen)
{
    static_cast<app::EmployeesDashboardScreen*>(screen)->setTab(2);
}

// Forecasts are kept per branch: the branch the copied forecasts belong to, chosen.
void forecastBranch(QWidget*)
{
    const Rows& rows = app::DemoStore::tables().ensure("demand_forecasts");
    if (!rows.empty())
        app::AppState::instance().selectBranch(app::rowText(rows.front(), "branch_id"), QStringLiteral("Forecast branch"));
}

// Approved requisitions, each of a branch of its own: one pick batch apiece.
void pickBatch(Json& row, int i)
{
    row["status"] = "approved";
    row["branch_id"] = "bench-branch-" + std::to_string(i);
}

void outOfStock(Json& row, int)
{
    row["current_stock"] = 0;
}

// A punch of twelve hours on the copied day: past the nine that count as overtime.
void longDay(Json& row, int)
{
    const std::string date = app::rowText(row, "date").toStdString();
    row["clock_in"] = date + "T08:00:00.000";
    row["clock_out"] = date + "T20:00:00.000";
}

// A sale of yesterday, inside the week the sync screen lists.
void lastWeek(Json& row, int)
{
    row["date"] = platform::clock().nowLocal().date().addDays(-1).toString(Qt::ISODate).toStdString();
}

// Payroll rows of this month, the month the screen opens on.
void thisMonth(Json& row, int)
{
    row["month"] = platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM")).toStdString();
}

// Adjustments of this month, each of an employee of its own (one card apiece).
void ownAdjustment(Json& row, int i)
{
    const QDate today = platform::clock().nowLocal().date();
    row["year"] = today.year();
    row["month"] = today.month();
    row["ihalvern_id"] = 900000 + i;
}

// A guest of a phone of its own.
void ownPhone(Json& row, int i)
{
    row["phone"] = "0100" + std::to_string(1000000 + i);
}

// Kitchen items of the warehouse, all short.
void warehouseKitchen(Json& row, int)
{
    static std::string warehouse;
    if (warehouse.empty())
        for (const Json& b : app::DemoStore::tables().ensure("branches"))
            if (app::rowText(b, "name").contains(QStringLiteral("warehouse"), Qt::CaseInsensitive))
                warehouse = app::rowText(b, "id").toStdString();
    row["branch_id"] = warehouse;
    row["category"] = "kitchen";
    row["quantity"] = 0;
    row["min_quantity"] = 5;
}

// The supplier picker a new order starts from, as a sheet over the warehouse orders.
void pickASupplier(QWidget* screen)
{
    static_cast<app::PoScreen*>(screen)->_addPO();
}

void active(Json& row, int)
{
    row["is_active"] = true;
}

void warehouseOrder(Json& row, int)
{
    row["category"] = "warehouse";
}

} // namespace

#define LIST_SCREEN_SHAPED(Label, Screen, Table, Prepare, Shape)                                             \
    BENCHMARK_CAPTURE(BM_ListScreen, Label##_as_seen, Screen, Table, kAsSeen, Prepare, Shape)                \
        ->Iterations(1)                                                                                      \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK_CAPTURE(BM_ListScreen, Label##_whole, Screen, Table, kWhole, Prepare, Shape)                   \
        ->Iterations(1)                                                                                      \
        ->Unit(benchmark::kMillisecond)

#define LIST_SCREEN(Label, Screen, Table, Prepare)                                                           \
    BENCHMARK_CAPTURE(BM_ListScreen, Label##_as_seen, Screen, Table, kAsSeen, Prepare)                       \
        ->Iterations(1)                                                                                      \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK_CAPTURE(BM_ListScreen, Label##_whole, Screen, Table, kWhole, Prepare)                          \
        ->Iterations(1)                                                                                      \
        ->Unit(benchmark::kMillisecond)

LIST_SCREEN(EmployeesAllStaff, "EmployeesDashboardScreen", "employees", allStaff);
LIST_SCREEN(Crm, "CrmScreen", "crm_guests", nullptr);
LIST_SCREEN(Loyalty, "LoyaltyScreen", "loyalty_accounts", nullptr);
LIST_SCREEN(Products, "ProductsScreen", "global_products", nullptr);
LIST_SCREEN(PettyCash, "PettyCashScreen", "petty_cash", nullptr);
LIST_SCREEN(GeneralLedger, "GeneralLedgerScreen", "journal_entries", nullptr);
LIST_SCREEN(AccountsPayable, "ApScreen", "ap_bills", nullptr);
LIST_SCREEN(PaymentRuns, "PaymentsScreen", "payment_runs", nullptr);
LIST_SCREEN(AccountsReceivable, "ArScreen", "ar_invoices", nullptr);
LIST_SCREEN_SHAPED(WarehousePicklist, "WarehousePicklistScreen", "store_requisitions", nullptr, pickBatch);
LIST_SCREEN(DemandForecast, "ForecastingScreen", "demand_forecasts", forecastBranch);
LIST_SCREEN(Projects, "ProjectsScreen", "projects", nullptr);
BENCHMARK_CAPTURE(BM_ListScreen, Projects_batch30, "ProjectsScreen", "projects", kBatchOf30, nullptr)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
LIST_SCREEN(PreventiveMaintenance, "PreventiveMaintenanceScreen", "preventive_schedules", nullptr);
LIST_SCREEN_SHAPED(StockAlerts, "StockAlertsScreen", "inventory", nullptr, outOfStock);
LIST_SCREEN_SHAPED(Overtime, "OvertimeScreen", "attendance", nullptr, longDay);
LIST_SCREEN(ItemMaster, "ItemMasterScreen", "ck_items", nullptr);
LIST_SCREEN_SHAPED(PosSync, "PosSyncScreen", "sales", nullptr, lastWeek);
LIST_SCREEN(EquipmentQrPrint, "EquipmentQrPrintScreen", "equipment", nullptr);
LIST_SCREEN(PurchasingCatalogue, "PurchasingScreen", "product_master", productsTab);
LIST_SCREEN_SHAPED(Payroll, "PayrollScreen", "payroll", nullptr, thisMonth);
LIST_SCREEN_SHAPED(PayrollAdjustments, "PayrollAdjustmentsScreen", "payroll_adjustments", nullptr, ownAdjustment);
LIST_SCREEN(DeliveryVouchers, "DeliveryScreen", "delivery_vouchers", vouchersTab);
LIST_SCREEN_SHAPED(DeliverySmsAudience, "DeliveryScreen", "talabat_customers", smsTab, ownPhone);
LIST_SCREEN_SHAPED(WarehouseReplenish, "WarehouseReplenishScreen", "inventory", nullptr, warehouseKitchen);
LIST_SCREEN_SHAPED(PoBuilder, "PoBuilderScreen", "product_master", nullptr, active);
LIST_SCREEN_SHAPED(SupplierPicker, "SupplierPickerScreen", "suppliers", nullptr, active);
LIST_SCREEN_SHAPED(SupplierPickerSheet, "PoScreen", "suppliers", pickASupplier, active);
LIST_SCREEN(ProductionOrders, "ProductionOrdersScreen", "production_orders", nullptr);
LIST_SCREEN_SHAPED(WarehousePurchaseOrders, "PoScreen", "purchase_orders", nullptr, warehouseOrder);

BENCHMARK_MAIN();
