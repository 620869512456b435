// Long lists on the ledger, payables, receivables, payment runs, CRM, employees,
// campaigns, pick list, forecasting, franchise, projects, maintenance, stock alert,
// overtime, payroll, delivery, replenishment, purchase order and production screens and
// the purchasing catalogue are made as they are seen: opened on a table of hundreds of rows, a
// screen makes only the rows that fill its window and a few more, and the rest as the
// view is scrolled to the end.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/franchise/franchise_screen.h"
#include "app/screens/hr/payroll_adjustments_screen.h"
#include "app/screens/hr/payroll_screen.h"
#include "app/screens/inventory/warehouse_picklist_screen.h"
#include "app/screens/inventory/warehouse_replenish_screen.h"
#include "app/screens/operations/delivery_screen.h"
#include "app/screens/operations/delivery_sms.h"
#include "app/screens/operations/equipment_qr_print_screen.h"
#include "app/screens/purchasing/po_builder_screen.h"
#include "app/screens/purchasing/po_screen.h"
#include "app/screens/purchasing/purchase_orders_screen.h"
#include "app/screens/purchasing/purchasing_products_tab.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/list_screen_tabs.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using app::Json;
using app::Rows;
using testsupport::productsTab;
using testsupport::smsTab;
using testsupport::vouchersTab;

namespace {

constexpr int kRows = 120;

// `count` more rows in the demo table, copies of its first seeded row with ids and
// names of their own, the values of `shape` over them and `apart` (a column) made
// different in each, where a screen groups rows that share it.
void addRows(const char* table, int count, const Json& shape, const std::string& apart)
{
    Rows& rows = app::DemoStore::tables().ensure(table);
    Json model = rows.empty() ? Json::object() : rows.front();
    model.update(shape);
    for (int i = 0; i < count; ++i) {
        Json row = model;
        row["id"] = app::DemoStore::newId();
        for (const char* name : { "name", "full_name", "memo", "display_name" })
            if (row.contains(name))
                row[name] = std::string("Long list ") + std::to_string(i);
        // A number where the column holds numbers (an employee's code).
        if (!apart.empty())
            row[apart] = model.contains(apart) && model[apart].is_number()
                ? Json(900000 + i)
                : Json(std::string("apart-") + std::to_string(i));
        rows.push_back(std::move(row));
    }
}

// What a case does to the opened screen before its list is counted.
using Prepare = void (*)(QWidget*);

void financialsTab(QWidget* screen)
{
    static_cast<app::FranchiseScreen*>(screen)->setTab(1);
}

void changeASend(QWidget* screen)
{
    static_cast<app::WarehousePicklistScreen*>(screen)->setSend(QStringLiteral("some-req"), QStringLiteral("some-item"), 1);
}

void tickFirstAsset(QWidget* screen)
{
    const Json& first = app::DemoStore::tables().ensure("equipment").front();
    static_cast<app::EquipmentQrPrintScreen*>(screen)->_toggle(app::rowText(first, "id"));
}

void openFirstBreakdown(QWidget* screen)
{
    auto* franchise = static_cast<app::FranchiseScreen*>(screen);
    franchise->toggleExpanded(app::rowText(franchise->franchises().front(), "id"));
}

// The branch the first seeded forecast belongs to (its suggestions' too), chosen.
void forecastBranch(QWidget*)
{
    const Json& first = app::DemoStore::tables().ensure("demand_forecasts").front();
    app::AppState::instance().selectBranch(app::rowText(first, "branch_id"), QStringLiteral("Forecast branch"));
}

void selectWholeAudience(QWidget* screen)
{
    screen->findChild<app::DeliverySmsTab*>()->selectAll();
}

// The copied adjustments are of March, the month chosen.
void marchAdjustments(QWidget* screen)
{
    static_cast<app::PayrollAdjustmentsScreen*>(screen)->selectMonth(3);
}

void sameFilter(QWidget* screen)
{
    if (auto* payroll = qobject_cast<app::PayrollScreen*>(screen))
        payroll->setFilter(QStringLiteral("All"));
    else if (auto* orders = qobject_cast<app::PurchaseOrdersScreen*>(screen))
        orders->setStatusFilter(orders->statusFilter());
    else
        static_cast<app::PoScreen*>(screen)->setFilter(QStringLiteral("All"));
}

// The replenishment lists the warehouse's items of one brand and department: once it
// has found them, that many more items of theirs, read again.
void warehouseItems(QWidget* screen)
{
    auto* w = static_cast<app::WarehouseReplenishScreen*>(screen);
    QTRY_VERIFY_WITH_TIMEOUT(!w->loading() && w->warehouseId() && w->selectedBrand(), 10000);
    Json shape { { "branch_id", w->warehouseId()->toStdString() }, { "brand_id", w->selectedBrand()->toStdString() },
        { "category", w->department().toStdString() }, { "quantity", 0 }, { "min_quantity", 5 } };
    Rows& rows = app::DemoStore::tables().ensure("inventory");
    const Json model = rows.front();
    for (int i = 0; i < kRows; ++i) {
        Json row = model;
        row.update(shape);
        row["id"] = app::DemoStore::newId();
        row["name"] = std::string("Long list ") + std::to_string(i);
        rows.push_back(std::move(row));
    }
    w->selectDepartment(w->department());
    QTRY_VERIFY_WITH_TIMEOUT(!w->loading() && w->rows().size() >= std::size_t(kRows), 10000);
}

void openLastEditor(QWidget* screen)
{
    QWidget* last = nullptr;
    for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("replenishItem")))
        if (!last || c->mapTo(screen, QPoint()).y() > last->mapTo(screen, QPoint()).y())
            last = c;
    static_cast<app::WarehouseReplenishScreen*>(screen)->toggleEditor(last->property("itemId").toString());
}

// The supplier picker a new order starts from, opened as a sheet over the orders.
void pickASupplier(QWidget* screen)
{
    static_cast<app::PoScreen*>(screen)->_addPO();
}

void addCustomItem(QWidget* screen)
{
    static_cast<app::PoBuilderScreen*>(screen)->addCustom(
        QStringLiteral("Extra"), QStringLiteral("pcs"), QStringLiteral("1"), QStringLiteral("5"));
}

// The screen a case opens: by its registered name, or the order builder for the
// supplier of the first catalogue product.
std::unique_ptr<QWidget> openCase(const QString& screen)
{
    if (screen == QLatin1String("PoBuilderScreen")) {
        const Json& first = app::DemoStore::tables().ensure("product_master").front();
        return std::make_unique<app::PoBuilderScreen>(
            Json { { "id", app::rowField(first, "supplier_id") }, { "name_en", "Supplier" } }, QStringLiteral("warehouse"));
    }
    return std::unique_ptr<QWidget>(app::ScreenRegistry::instance().create(screen));
}

int widgetsNamed(QWidget* screen, const QRegularExpression& name)
{
    int n = 0;
    for (QWidget* w : screen->findChildren<QWidget*>())
        n += name.match(w->objectName()).hasMatch() ? 1 : 0;
    return n;
}

// The screen's shown scroll area that has something to scroll.
QScrollArea* shownScroll(QWidget* screen)
{
    QScrollArea* scroll = nullptr;
    for (QScrollArea* a : screen->findChildren<QScrollArea*>())
        if (a->isVisible() && a->verticalScrollBar()->maximum() > 0)
            scroll = a;
    return scroll;
}

// How many rows of the widgets named `name` (one a row) fill the height of the window
// of `screen`, at the distance between the first and the last of them. A list made
// before its window is shown is made for the height of the screen.
int rowsThatFill(QWidget* screen, const QRegularExpression& name)
{
    int top = INT_MAX, bottom = INT_MIN, n = 0;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!name.match(w->objectName()).hasMatch())
            continue;
        const int y = w->mapTo(screen, QPoint(0, 0)).y();
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++n;
    }
    if (n < 2 || bottom <= top)
        return n;
    const double pitch = double(bottom - top) / (n - 1);
    const int height = std::max(screen->window()->height(), screen->screen()->availableGeometry().height());
    return int(std::ceil(height / pitch));
}

// Scrolls to the end until no more rows are made; gives how many are.
int scrollToTheEnd(QWidget* screen, QScrollArea* scroll, const QRegularExpression& name)
{
    int made = widgetsNamed(screen, name);
    for (int still = 0; still < 5;) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(5);
        const int now = widgetsNamed(screen, name);
        still = now == made ? still + 1 : 0;
        made = now;
    }
    return made;
}

} // namespace

Q_DECLARE_METATYPE(Prepare)

class TestListsAsSeen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void aLongListOpensWithItsFirstRowsOnly_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shape"); // JSON over the copied rows
        QTest::addColumn<QString>("apart");
        QTest::addColumn<Prepare>("prepare");
        auto add = [](const char* tag, const char* screen, const char* table, const char* row,
                       const char* shape = "{}", const char* apart = "", Prepare prepare = nullptr) {
            QTest::newRow(tag) << screen << table << row << shape << apart << prepare;
        };
        add("journal entries", "GeneralLedgerScreen", "journal_entries", "^entry\\d+$");
        add("bills payable", "ApScreen", "ap_bills", "^billRow$");
        add("invoices receivable", "ArScreen", "ar_invoices", "^invoiceRow$");
        add("payment runs", "PaymentsScreen", "payment_runs", "^run\\d+$");
        add("guests", "CrmScreen", "crm_guests", "^guestName$");
        add("employees", "EmployeesScreen", "employees", "^employeeRow$");
        add("campaigns", "MarketingScreen", "marketing_campaigns", "^campaignName$");
        // One batch per branch and day: every copy a branch of its own.
        add("pick batches", "WarehousePicklistScreen", "store_requisitions", "^pickCard$",
            R"({"status": "approved"})", "branch_id");
        add("dispatched batches", "WarehousePicklistScreen", "store_requisitions", "^awaitingCard$",
            R"({"status": "dispatched"})", "branch_id");
        add("demand forecasts", "ForecastingScreen", "demand_forecasts", "^forecastTile$", "{}", "",
            forecastBranch);
        add("reorder suggestions", "ForecastingScreen", "reorder_suggestions", "^suggestionTile$", "{}", "",
            forecastBranch);
        add("franchised outlets", "FranchiseScreen", "franchise_branches", "^outletCard$", "{}", "",
            financialsTab);
        add("projects", "ProjectsScreen", "projects", "^projectTile$");
        add("maintenance schedules", "PreventiveMaintenanceScreen", "preventive_schedules", "^scheduleCard$");
        add("out of stock", "StockAlertsScreen", "inventory", "^outCard$", R"({"current_stock": 0})");
        add("overtime", "OvertimeScreen", "overtime_logs", "^overtimeCard$");
        add("catalogue items", "ItemMasterScreen", "ck_items", "^itemTile$");
        // The last seven days' sales: dated the day before the pinned clock's.
        add("sales days", "PosSyncScreen", "sales", "^syncRow$", R"({"date": "2026-03-09"})");
        add("assets to print", "EquipmentQrPrintScreen", "equipment", "^assetRow$");
        // Read forty at a time as the view nears the end of those read.
        add("purchasing catalogue", "PurchasingScreen", "product_master", "^productCard$", "{}", "", productsTab);
        add("payroll", "PayrollScreen", "payroll", "^payrollRow$", R"({"month": "2026-03"})");
        add("payroll adjustments", "PayrollAdjustmentsScreen", "payroll_adjustments", "^rollCard$",
            R"({"year": 2026, "month": 3})", "ihalvern_id", marchAdjustments);
        add("delivery vouchers", "DeliveryScreen", "delivery_vouchers", "^voucherRow$", "{}", "", vouchersTab);
        add("sms audience", "DeliveryScreen", "talabat_customers", "^audienceRow$", "{}", "phone", smsTab);
        add("replenishment", "WarehouseReplenishScreen", "inventory", "^replenishItem$", "{}", "", warehouseItems);
        add("order builder", "PoBuilderScreen", "product_master", "^pobRow$", R"({"is_active": true})");
        add("suppliers to order from", "SupplierPickerScreen", "suppliers", "^pobSupplierRow$", R"({"is_active": true})");
        add("suppliers to order from, in a sheet", "PoScreen", "suppliers", "^pobSupplierRow$", R"({"is_active": true})",
            "", pickASupplier);
        add("production orders", "ProductionOrdersScreen", "production_orders", "^orderCard$");
        add("warehouse purchase orders", "PoScreen", "purchase_orders", "^polCard$", R"({"category": "warehouse"})");
    }
    void aLongListOpensWithItsFirstRowsOnly()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        QFETCH(QString, row);
        QFETCH(QString, shape);
        QFETCH(QString, apart);
        QFETCH(Prepare, prepare);
        addRows(table.toLatin1().constData(), kRows, Json::parse(shape.toStdString()), apart.toStdString());
        const QRegularExpression name(row);
        std::unique_ptr<QWidget> s = openCase(screen);
        QVERIFY(s);
        s->resize(420, 500);
        s->show();
        if (prepare)
            prepare(s.get());
        QTRY_VERIFY_WITH_TIMEOUT(widgetsNamed(s.get(), name) > 0, 10000);
        QTest::qWait(50);
        const int first = widgetsNamed(s.get(), name);
        qInfo("%s: %d of %d made at first", QTest::currentDataTag(), first, kRows);
        QVERIFY2(first < kRows * 3 / 4, qPrintable(QString::number(first)));
        // As many as fill the window, and the few more of the margin; a row's own height
        // may differ a little from the one it asked for.
        const int fill = rowsThatFill(s.get(), name);
        QVERIFY2(first <= fill + app::kFeedMargin + 2,
            qPrintable(QStringLiteral("%1 made, %2 fill").arg(first).arg(fill)));

        QScrollArea* scroll = shownScroll(s.get());
        QVERIFY(scroll);
        const int made = scrollToTheEnd(s.get(), scroll, name);
        QVERIFY2(made >= kRows, qPrintable(QString::number(made)));
    }

    // A list rebuilt where it stands (a tap that redraws the screen) makes again at once
    // the rows it had, so that the place kept at the end of the list is still there.
    void aListRebuiltInPlaceKeepsItsPlace_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("apart");
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<Prepare>("rebuild");
        QTest::newRow("pick list, a send changed")
            << "WarehousePicklistScreen" << "store_requisitions" << "^pickCard$" << R"({"status": "approved"})"
            << "branch_id" << Prepare(nullptr) << Prepare(changeASend);
        QTest::newRow("franchise, a breakdown opened") << "FranchiseScreen" << "franchise_branches" << "^outletCard$"
                                                       << "{}" << "" << Prepare(financialsTab)
                                                       << Prepare(openFirstBreakdown);
        QTest::newRow("assets, one ticked") << "EquipmentQrPrintScreen"
                                            << "equipment"
                                            << "^assetRow$"
                                            << "{}"
                                            << "" << Prepare(nullptr) << Prepare(tickFirstAsset);
        auto add = [](const char* tag, const char* screen, const char* table, const char* row, const char* shape,
                       const char* apart, Prepare prepare, Prepare rebuild) {
            QTest::newRow(tag) << screen << table << row << shape << apart << prepare << rebuild;
        };
        add("payroll, the same filter again", "PayrollScreen", "payroll", "^payrollRow$", R"({"month": "2026-03"})",
            "", nullptr, sameFilter);
        add("sms audience, all selected", "DeliveryScreen", "talabat_customers", "^audienceRow$", "{}", "phone",
            smsTab, selectWholeAudience);
        add("replenishment, an editor opened", "WarehouseReplenishScreen", "inventory", "^replenishItem$", "{}", "",
            warehouseItems, openLastEditor);
        add("order builder, an item added", "PoBuilderScreen", "product_master", "^pobRow$",
            R"({"is_active": true})", "", nullptr, addCustomItem);
        add("warehouse purchase orders, the same chip", "PoScreen", "purchase_orders", "^polCard$",
            R"({"category": "warehouse"})", "", nullptr, sameFilter);
        add("purchase orders, the same chip", "PurchaseOrdersScreen", "purchase_orders", "^posCard$", "{}", "",
            nullptr, sameFilter);
    }
    void aListRebuiltInPlaceKeepsItsPlace()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        QFETCH(QString, row);
        QFETCH(QString, shape);
        QFETCH(QString, apart);
        QFETCH(Prepare, prepare);
        QFETCH(Prepare, rebuild);
        addRows(table.toLatin1().constData(), kRows, Json::parse(shape.toStdString()), apart.toStdString());
        const QRegularExpression name(row);
        std::unique_ptr<QWidget> s = openCase(screen);
        QVERIFY(s);
        s->resize(420, 500);
        s->show();
        if (prepare)
            prepare(s.get());
        QTRY_VERIFY_WITH_TIMEOUT(shownScroll(s.get()) && widgetsNamed(s.get(), name) > 0, 10000);
        QScrollArea* scroll = shownScroll(s.get());
        const int made = scrollToTheEnd(s.get(), scroll, name);
        const int place = scroll->verticalScrollBar()->value();
        QVERIFY(made >= kRows);

        // The rows made before are gone (with their scroll area, or from the column).
        QPointer<QWidget> oldRow;
        for (QWidget* w : s->findChildren<QWidget*>())
            if (name.match(w->objectName()).hasMatch())
                oldRow = w;
        rebuild(s.get());
        QTRY_VERIFY_WITH_TIMEOUT(!oldRow && shownScroll(s.get()), 5000);
        QTest::qWait(50);
        QVERIFY2(widgetsNamed(s.get(), name) >= made, qPrintable(QString::number(widgetsNamed(s.get(), name))));
        // Within a line's height: the page may settle a few pixels after the place is set.
        const int now = shownScroll(s.get())->verticalScrollBar()->value();
        QVERIFY2(std::abs(now - place) < 40, qPrintable(QStringLiteral("%1 for %2").arg(now).arg(place)));
    }

    // A list read page by page adds each page's cards after those made: a card made
    // before a page came is still the one shown, and the view stays where it was.
    void aPagedListKeepsItsCardsAsPagesCome()
    {
        addRows("product_master", kRows, Json::object(), "");
        const QRegularExpression name(QStringLiteral("^productCard$"));
        std::unique_ptr<QWidget> s = openCase(QStringLiteral("PurchasingScreen"));
        s->resize(420, 500);
        s->show();
        productsTab(s.get());
        QTRY_VERIFY_WITH_TIMEOUT(shownScroll(s.get()) && widgetsNamed(s.get(), name) > 0, 10000);
        QPointer<QWidget> first = s->findChild<QWidget*>(QStringLiteral("productCard"));
        QScrollArea* scroll = shownScroll(s.get());
        int pages = 0;
        for (int turn = 0; turn < 200 && widgetsNamed(s.get(), name) < kRows; ++turn) {
            QScrollBar* bar = scroll->verticalScrollBar();
            bar->setValue(bar->maximum());
            const int place = bar->value();
            const int before = widgetsNamed(s.get(), name);
            QTest::qWait(10);
            QVERIFY2(first, qPrintable(QStringLiteral("the first card went with %1 made").arg(before)));
            QVERIFY2(bar->value() >= place, qPrintable(QStringLiteral("%1 for %2").arg(bar->value()).arg(place)));
            pages = std::max(pages, int(s->findChild<app::PurchasingProductsTab*>()->page()));
        }
        QVERIFY2(widgetsNamed(s.get(), name) >= kRows, qPrintable(QString::number(widgetsNamed(s.get(), name))));
        QVERIFY(pages >= 2);
        QVERIFY(first);
    }
};

QUILLORA_TEST(TestListsAsSeen)
#include "test_lists_as_seen.moc"
