/*
 * Drives the purchasing hub, its tabs and two sheets on the demo tables and checks what they hold
 * against rows read straight from DemoStore. init enters the demo before a test builds its widgets
 * and cleanup leaves it, so the photo and edit tests write into demo tables. Loads are
 * asynchronous: a test builds the widget, polls loading() through QTRY_VERIFY, which keeps the
 * event loop running, and reads rows after that.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/purchasing/purchasing_dashboard_tab.h"
#include "app/screens/purchasing/purchasing_products_tab.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/screens/purchasing/purchasing_suppliers_tab.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

QByteArray hubTestPng()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    img.save(&b, "PNG");
    return bytes;
}

// Returns a pointer into the store's own table, or null when no row has the id. Look the row up
// again after a write, as the photo test does, instead of keeping the pointer: a changed table may
// move its rows.
const Json* hubDemoRow(const char* table, const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

} // namespace

class TestPurchasingHubScreens : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        opstest::enterDemo();
        app::PurchasingProductsTab::timings().searchDelayMs = 5;
    }
    void cleanup() { opstest::leaveDemo(); }

    void hubLoadsWithoutRent()
    {
        app::PurchasingScreen hub;
        QCOMPARE(hub.year(), QStringLiteral("All"));
        QCOMPARE(hub.years().at(1), QStringLiteral("2026")); // the pinned business year
        QTRY_VERIFY(!hub.loading());
        // Both lists must have rows first: the loops below would pass on empty lists, and front()
        // further down needs an element.
        QVERIFY(!hub.invoices().empty());
        QVERIFY(!hub.topSuppliers().empty());
        for (const Json& inv : hub.invoices())
            QVERIFY(app::rowText(app::rowField(inv, "suppliers"), "category") != QLatin1String("rent"));
        for (const Json& s : hub.topSuppliers())
            QVERIFY(app::rowText(s, "category") != QLatin1String("rent"));
        // An invoice without a linked supplier stays.
        bool typed = false;
        // One invoice with a null supplier_id is enough to show that the rent filter, which goes
        // by the linked supplier's category, does not drop invoices that have none.
        for (const Json& inv : hub.invoices())
            typed = typed || app::rowField(inv, "supplier_id").is_null();
        QVERIFY(typed);
        // The supplier ranking agrees with the invoices it was summed from.
        double fromInvoices = 0, fromRanking = 0;
        // Sums from the store table by supplier name and skips invoices without a date, since the
        // ranking is expected not to count them.
        for (const Json& inv : app::DemoStore::tables().rows("purchase_invoices"))
            if (app::rowText(inv, "supplier_name") == app::rowText(hub.topSuppliers().front(), "supplier_name")
                && !app::rowText(inv, "invoice_date").isEmpty())
                fromInvoices += app::rowNumber(inv, "total");
        fromRanking = app::rowNumber(hub.topSuppliers().front(), "total_spend");
        // QCOMPARE compares doubles with a relative tolerance, so adding the totals in another
        // order does not fail it.
        QCOMPARE(fromRanking, fromInvoices);
    }

    void yearNarrowsListsAndKeepsDashboardChoices()
    {
        app::PurchasingScreen hub;
        hub.resize(1100, 800);
        QTRY_VERIFY(!hub.loading());
        auto* dash = hub.findChild<app::PurchasingDashboardTab*>();
        QVERIFY(dash);
        // Both choices are made while the year is still the default, so the checks after setYear
        // show which of them survives: the scope does, the period falls back.
        dash->setScope("all");
        dash->setPeriod("all");
        hub.setYear("2025");
        QVERIFY(!hub.loading()); // nothing reloads
        for (const Json& inv : hub._filteredInvoices())
            QVERIFY(app::rowText(inv, "invoice_date").startsWith("2025"));
        QCOMPARE(dash->scope(), QStringLiteral("all"));
        QCOMPARE(dash->period(), QStringLiteral("year")); // "all" is not offered for one year
        hub.setYear("1999");
        QCOMPARE(hub.year(), QStringLiteral("2025")); // years outside the list cannot be chosen
        // The new-invoice button shows on the invoices tab only.
        QVERIFY(!hub.newInvoiceButton()->isVisibleTo(&hub));
        hub.tabBar()->setCurrentIndex(1);
        QVERIFY(hub.newInvoiceButton()->isVisibleTo(&hub));
    }

    // The hub builds the tab it shows; another tab is built, with the year as it then
    // stands, when first shown.
    void tabsAreBuiltWhenFirstShown()
    {
        app::PurchasingScreen hub;
        hub.resize(1100, 800);
        QTRY_VERIFY(!hub.loading());
        QVERIFY(qobject_cast<app::PurchasingDashboardTab*>(hub.currentTab()));
        // findChild searches the whole tree, so null means that the tab has not been created, not
        // that it is merely hidden.
        QVERIFY(!hub.findChild<app::PurchasingSuppliersTab*>());
        QVERIFY(!hub.findChild<app::PurchasingProductsTab*>());
        // The year changes before the suppliers tab exists, so that tab cannot have been told of
        // it and has to pick up 2025 while being built.
        hub.setYear("2025");
        hub.tabBar()->setCurrentIndex(2);
        auto* suppliers = qobject_cast<app::PurchasingSuppliersTab*>(hub.currentTab());
        QVERIFY(suppliers);
        QVERIFY(!hub._filteredSuppliers().empty());
        QCOMPARE(int(suppliers->findChildren<QWidget*>(QStringLiteral("supplierCard")).size()),
            int(hub._filteredSuppliers().size()));
        hub.tabBar()->setCurrentIndex(3);
        QVERIFY(qobject_cast<app::PurchasingProductsTab*>(hub.currentTab()));
        // Back on a tab already built: the same page.
        hub.tabBar()->setCurrentIndex(2);
        QCOMPARE(hub.currentTab(), static_cast<QWidget*>(suppliers));
    }

    void supplierProductsSheet()
    {
        QWidget host;
        host.resize(900, 700);
        const Rows& suppliers = app::DemoStore::tables().rows("suppliers");
        QString withProducts;
        for (const Json& p : app::DemoStore::tables().rows("product_master"))
            if (!app::rowField(p, "supplier_id").is_null())
                withProducts = app::rowText(p, "supplier_id");
        QVERIFY(!withProducts.isEmpty());
        Q_UNUSED(suppliers);
        // The name "X" is made up, so the products found have to come through supplier_id.
        app::SupplierProductsSheet sheet(
            Json { { "supplier_id", withProducts.toStdString() }, { "supplier_name", "X" },
                { "total_spend", 10 }, { "invoice_count", 1 } },
            false);
        QTRY_VERIFY(!sheet.loading());
        QVERIFY(!sheet.entries().empty());
        QVERIFY(sheet.searchField()->isVisibleTo(&sheet));
        // The result is read straight after setText: the sheet filters its entries at once,
        // whereas the catalogue tab has a search delay.
        sheet.searchField()->setText("zzzz-nothing");
        QVERIFY(sheet.shownEntries().empty());
        // With a null supplier_id the load still ends, but with no entries, and the search field
        // hides.
        app::SupplierProductsSheet byName(
            Json { { "supplier_id", nullptr }, { "supplier_name", "Souq" } }, false);
        QTRY_VERIFY(!byName.loading());
        QVERIFY(byName.entries().empty());
        QVERIFY(!byName.searchField()->isVisibleTo(&byName));
    }

    void catalogueLoadsSearchesAndFilters()
    {
        app::PurchasingProductsTab tab;
        QTRY_VERIFY(!tab.loading());
        QVERIFY(!tab.rows().empty());
        QVERIFY(int(tab.rows().size()) <= app::PurchasingProductsTab::kPageSize);
        QVERIFY(!tab.supplierNames().isEmpty());
        // Pattern characters and list syntax are taken literally: nothing matches them.
        tab.searchField()->setText("%,(*");
        // Both parts are needed. Just after typing, loading() can still be false because the delay
        // has not run out; filters().search shows that the new text has been taken up.
        QTRY_VERIFY(!tab.loading() && tab.filters().search == QLatin1String("%,(*"));
        QTRY_VERIFY(tab.rows().empty());
        // Spaces only apply no search.
        tab.searchField()->setText("   ");
        QTRY_VERIFY(!tab.rows().empty());
        const Json first = tab.rows().front();
        const QString code = app::rowText(first, "code");
        tab.searchField()->setText(code.toLower());
        // The code is typed in lower case, so the match must ignore case. Rows are on show already
        // from the previous search, so the bound of 10 is what waits for the narrowed result.
        QTRY_VERIFY(!tab.rows().empty() && int(tab.rows().size()) < 10);
        tab.searchField()->clear();
        QTRY_VERIFY(int(tab.rows().size()) > 1);
        tab._set([](app::CatalogueFilters& f) { f.status = "inactive"; });
        QTRY_VERIFY(!tab.loading());
        // The second half demands a real boolean: a row whose is_active is null must not be listed
        // as inactive.
        for (const Json& r : tab.rows())
            QVERIFY(!app::rowFlag(r, "is_active") && app::rowField(r, "is_active").is_boolean());
        tab._set([](app::CatalogueFilters& f) {
            f.status = "all";
            f.photo = "no";
        });
        QTRY_VERIFY(!tab.loading() && !tab.rows().empty());
        QVERIFY(tab.filters().any());
    }

    void photoUploadUsesGeneratedNameAndSniffedType()
    {
        app::PurchasingProductsTab tab;
        QTRY_VERIFY(!tab.loading() && !tab.rows().empty());
        const QString id = app::rowText(tab.rows().front(), "id");
        // photoDone is emitted for a refused upload as well as for a stored one, so the count goes
        // to 1 and then to 2.
        QSignalSpy done(&tab, &app::PurchasingProductsTab::photoDone);
        // Bytes that are no image are refused; nothing is written.
        tab._uploadPhoto(id, QByteArray("not an image at all"));
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(app::rowText(*hubDemoRow("product_master", id), "image_url").isEmpty());
        tab._uploadPhoto(id, hubTestPng());
        QTRY_COMPARE(done.count(), 2);
        const QString url = app::rowText(*hubDemoRow("product_master", id), "image_url");
        // The name is generated, so its folder and suffix are checked instead. The call passes no
        // type, which leaves the bytes as the source of ".png".
        QVERIFY2(url.contains("product-images/products/") && url.endsWith(".png"), qPrintable(url));
        QCOMPARE(app::rowText(tab.rows().front(), "image_url"), url);
        QVERIFY(!tab.uploadingId());
    }

    void editSheetWritesColumns()
    {
        app::PurchasingProductsTab tab;
        QTRY_VERIFY(!tab.loading() && !tab.rows().empty());
        // This is a copy: the changes below reach the sheet but not the store, so what is found
        // there later was written by _save.
        Json row = tab.rows().front();
        row["department"] = "pastry";
        row["is_active"] = nullptr;
        Json handed;
        app::ProductEditSheet sheet(
            row, tab.supplierNames(), tab.brandNames(), [] {},
            [&handed](const Json& columns) { handed = columns; });
        QVERIFY(sheet.active()); // null opens with the switch on
        sheet.englishField()->setText("   ");
        sheet.choose(std::nullopt, std::nullopt, sheet.department());
        QSignalSpy saved(&sheet, &app::ProductEditSheet::saved);
        sheet._save();
        QTRY_COMPARE(saved.count(), 1);
        const Json* stored = hubDemoRow("product_master", app::rowText(row, "id"));
        QVERIFY(app::rowField(*stored, "name_en").is_null());
        QVERIFY(app::rowField(*stored, "supplier_id").is_null());
        QCOMPARE(app::rowText(*stored, "department"), QStringLiteral("pastry"));
        // The row came in with null here, so saving turns the undecided value into the true that
        // the switch showed.
        QCOMPARE(app::rowField(*stored, "is_active"), Json(true));
        QCOMPARE(app::rowText(handed, "department"), QStringLiteral("pastry"));
        QVERIFY(!sheet.saving());
    }
};

QUILLORA_TEST(TestPurchasingHubScreens)
#include "test_purchasing_hub_screens.moc"
