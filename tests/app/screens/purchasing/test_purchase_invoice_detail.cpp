/*
 * Drives the purchase invoice detail sheet and the quick supplier invoice sheet against the demo
 * tables, and checks the small rule functions behind both. Each test starts from a freshly entered
 * demo session with a recording launcher, so opened links are captured for inspection. The sheets
 * load asynchronously, so a test opens one, waits until it has loaded, and then reads its texts
 * back by widget object name. Saving is checked by comparing the demo table before and after.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/purchasing/purchasing_invoice_detail.h"
#include "app/screens/purchasing/quick_supplier_invoice.h"
#include "app/utils/values.h"
#include "platform/launcher/launcher.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::PurchaseInvoiceDetailSheet;
using app::QuickSupplierInvoiceSheet;

namespace {

// Returns a reference into the demo table, so callers that keep the row while tables change take a
// copy. An unknown number gives an empty object, which a caller can detect with empty().
const Json& pinvdTestInvoice(const QString& invoiceNo)
{
    for (const Json& r : app::DemoStore::tables().rows("purchase_invoices"))
        if (app::rowText(r, "invoice_no") == invoiceNo)
            return r;
    // Static because the function returns a reference; a plain local would be gone by the time the
    // caller read it.
    static const Json none = Json::object();
    return none;
}

// Searches the whole widget tree below w, so nested rows are found too. Comparing the whole list
// checks the number and order of the texts as well as their wording.
QStringList pinvdTestTexts(QWidget* w, const QString& name)
{
    QStringList out;
    for (auto* t : w->findChildren<platform::ui::TextBlock*>(name))
        out << t->text();
    return out;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function, and again for each row of a _data
// table, so no test may count on what an earlier one left behind.
class TestPurchaseInvoiceDetail : public QObject {
    Q_OBJECT

    std::shared_ptr<platform::launcher::RecordingLauncher> _launcher;

private slots:
    // The clock, preferences and backend are replaced before enterDemo() starts, so entering demo
    // mode already runs on them.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // The fixture keeps its own pointer so that tests can read what was opened. A new recorder
        // each time makes the opened count start at 0.
        _launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(_launcher);
    }
    // Demo mode is left, and waited for, while the demo backend and the test preferences are still
    // installed; they are removed only afterwards.
    void cleanup()
    {
        platform::launcher::setLauncher(nullptr);
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void rules()
    {
        const Json inv
            = Json::parse(R"({"suppliers":{"name_en":" Blue ","name_ar":""},"supplier_name":"Own"})");
        // The nested English name wins over supplier_name and is trimmed. With Arabic asked for,
        // the blank name_ar leads to supplier_name, not to the other language. With no name at all
        // a dash shows.
        QCOMPARE(app::purchasingInvoiceSupplierName(inv, false), QStringLiteral("Blue"));
        QCOMPARE(app::purchasingInvoiceSupplierName(inv, true), QStringLiteral("Own"));
        QCOMPARE(app::purchasingInvoiceSupplierName(Json::object(), true), QStringLiteral("—"));
        // Without a stored total the amount is quantity times price: 3 × 12.5 = 37.5.
        QCOMPARE(app::purchaseInvoiceLineAmount(Json::parse(R"({"qty":3,"unit_price":12.5})")), 37.5);
        // A stored total of 0 is a real value and wins over 3 × 2 = 6; only a missing one leads to
        // the multiplication.
        QCOMPARE(
            app::purchaseInvoiceLineAmount(Json::parse(R"({"line_total":0,"qty":3,"unit_price":2})")), 0.0);
        QCOMPARE(app::purchaseInvoiceLineAmount(Json::object()), 0.0);
        QCOMPARE(app::purchasingDateText(Json("2026-03-05")), QStringLiteral("05/03/2026"));
        QCOMPARE(app::purchasingDateText(Json(nullptr)), QStringLiteral("—"));
    }

    // Only an https link with a host is opened outside the application.
    void documentLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://files.example/a.pdf" << true;
        QTest::newRow("http") << "http://files.example/a.pdf" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // The scheme alone would pass here; it is the empty host that rules the link out.
        QTest::newRow("no host") << "https:///a.pdf" << false;
    }
    void documentLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        Json inv = Json::object();
        inv["file_url"] = link.toStdString();
        // A refused link is reported as an empty URL, so callers test isEmpty() before opening.
        QCOMPARE(!app::purchaseInvoiceDocumentUrl(inv).isEmpty(), opens);
    }

    void sheetFallsBackToTheOlderLineTable()
    {
        QWidget host;
        host.resize(900, 800);
        host.show();
        // HF-2106 has lines only in purchase_invoice_lines.
        Json older = pinvdTestInvoice(QStringLiteral("HF-2106"));
        // Stops here if the demo row is missing, because the lookup would otherwise hand an empty
        // object to the sheet.
        QVERIFY(!older.empty());
        auto* sheet = app::openPurchaseInvoiceDetail(&host, older);
        QTRY_VERIFY(!sheet->loading());
        QCOMPARE(
            pinvdTestTexts(sheet, QStringLiteral("lineName")), (QStringList { "Tomatoes", "Basmati Rice" }));
        // documentButton() is null when the sheet offers no document, so check it before use.
        QVERIFY(!sheet->documentButton());
        sheet->close();

        // Lines in both tables: only those of purchase_invoice_items show.
        Json current = pinvdTestInvoice(QStringLiteral("HF-2291"));
        // The extra row carries the invoice's own id, so a sheet that read the older table as well
        // would pick it up.
        app::DemoStore::tables()
            .ensure("purchase_invoice_lines")
            .push_back(Json { { "id", "extra-old-line" }, { "invoice_id", current["id"] },
                { "product_name", "Ghost line" }, { "qty", 1 }, { "unit_price", 1 } });
        auto* both = app::openPurchaseInvoiceDetail(&host, current);
        QTRY_VERIFY(!both->loading());
        QCOMPARE(both->lines().size(), std::size_t(3));
        QVERIFY(!pinvdTestTexts(both, QStringLiteral("lineName")).contains(QStringLiteral("Ghost line")));
    }

    // Opens four invoices one after another on the same host. The launcher is shared by all of
    // them, so the opened count carries over from one sheet to the next.
    void sheetWithoutLinesShowsItsTextAndEtaDocument()
    {
        QWidget host;
        host.resize(900, 800);
        host.show();
        // The header-only invoice keyed in from the hub.
        auto* none = app::openPurchaseInvoiceDetail(&host, pinvdTestInvoice(QStringLiteral("NB-7710")));
        QTRY_VERIFY(!none->loading());
        QCOMPARE(pinvdTestTexts(none, QStringLiteral("noLines")),
            QStringList { QStringLiteral("No line items recorded for this invoice") });
        QVERIFY(!none->findChild<QWidget*>(QStringLiteral("etaTag")));
        none->close();

        // An invoice without an id fails its read: the text shows under the snack bar.
        auto* noId = app::openPurchaseInvoiceDetail(&host, Json::object());
        QTRY_VERIFY(!noId->loading());
        QCOMPARE(pinvdTestTexts(noId, QStringLiteral("noLines")).size(), 1);
        // Only the fixed start of the message is compared; the reason after the colon is left
        // open.
        QVERIFY(platform::ui::SnackBar::current(noId)->text().startsWith(
            QStringLiteral("Could not load line items: ")));
        noId->close();

        auto* eta = app::openPurchaseInvoiceDetail(&host, pinvdTestInvoice(QStringLiteral("ETA-55-10873")));
        QTRY_VERIFY(!eta->loading());
        QVERIFY(eta->findChild<QWidget*>(QStringLiteral("etaTag")));
        // The shrimp line has no stored total: qty × price (0) shows.
        QVERIFY(pinvdTestTexts(eta, QStringLiteral("lineAmount")).contains(QStringLiteral("EGP 0")));
        QVERIFY(eta->documentButton());
        eta->documentButton()->click();
        QCOMPARE(_launcher->opened.size(), 1);
        QCOMPARE(_launcher->opened.at(0).scheme(), QStringLiteral("https"));
        eta->close();

        // A stored link that is not https is never opened.
        auto* unsafe
            = app::openPurchaseInvoiceDetail(&host, pinvdTestInvoice(QStringLiteral("ETA-55-10511")));
        // The button is looked up without waiting for the lines, so it must exist as soon as the
        // sheet opens. It is offered even for a refused link; the refusal comes on the click.
        QVERIFY(unsafe->documentButton());
        unsafe->documentButton()->click();
        // Still 1 from the earlier https document, so this click added nothing.
        QCOMPARE(_launcher->opened.size(), 1);
        QCOMPARE(platform::ui::SnackBar::current(unsafe)->text(),
            QStringLiteral("This document link cannot be opened"));
    }

    // An empty expected error means the input is accepted. Each row feeds both validators, so one
    // row can fail in one field and pass in the other.
    void quickInvoiceValidation_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("totalError");
        QTest::addColumn<QString>("vatError");
        QTest::newRow("empty") << ""
                               << "0"
                               << "Required"
                               << "";
        QTest::newRow("grouped") << "1,250"
                                 << "0"
                                 << "Use a point for decimals and no thousands separators"
                                 << "";
        // The blank VAT is accepted here, whereas a blank total in the first row is required.
        QTest::newRow("letters") << "abc"
                                 << ""
                                 << "Type digits and one decimal point only"
                                 << "";
        QTest::newRow("grouped vat") << "1250"
                                     << "1,5"
                                     << ""
                                     << "Use a point for decimals and no thousands separators";
        QTest::newRow("negative vat") << "1250"
                                      << "-5"
                                      << ""
                                      << "Negative numbers are not allowed here";
        // Both inputs use only permitted characters, yet neither forms a whole number, so they get
        // a message of their own.
        QTest::newRow("incomplete") << "12."
                                    << "."
                                    << "Not a complete number"
                                    << "Not a complete number";
        // Blanks around the number are tolerated.
        QTest::newRow("fine") << " 1250.50 "
                              << "175"
                              << ""
                              << "";
    }
    void quickInvoiceValidation()
    {
        QFETCH(QString, total);
        QFETCH(QString, vat);
        QFETCH(QString, totalError);
        QFETCH(QString, vatError);
        QCOMPARE(app::quickInvoiceTotalError(total), totalError);
        QCOMPARE(app::quickInvoiceVatError(vat), vatError);
    }

    void quickInvoiceSavesOnceAndReloadsTheCaller()
    {
        QWidget host;
        host.resize(900, 800);
        host.show();
        int reloads = 0;
        auto* sheet = app::openQuickSupplierInvoice(&host, [&reloads] { ++reloads; });
        // Suppliers arrive asynchronously; choosing index 0 further down needs a filled list.
        QTRY_VERIFY(sheet->supplierPicker()->count() > 0);
        const std::size_t before = app::DemoStore::tables().rows("purchase_invoices").size();

        // Nothing chosen or typed: every field says what it needs, nothing is written.
        sheet->totalField()->setText(QStringLiteral("1,250"));
        testsupport::waitTask(sheet->_save());
        // The supplier counts as missing although the picker has entries, so none is preselected.
        // The VAT field adds no error.
        QCOMPARE(sheet->errors(),
            (QStringList { "Required", "Required", "Use a point for decimals and no thousands separators" }));
        // The rejected text stays in the field for the user to correct.
        QCOMPARE(sheet->totalField()->text(), QStringLiteral("1,250"));
        QCOMPARE(app::DemoStore::tables().rows("purchase_invoices").size(), before);

        sheet->supplierPicker()->setCurrentIndex(0);
        const QString supplierId = sheet->supplierPicker()->currentData().toString();
        sheet->invoiceNoField()->setText(QStringLiteral("  Q-77 "));
        sheet->totalField()->setText(QStringLiteral("1140"));
        sheet->vatField()->setText(QStringLiteral("140"));
        // The second save starts before the first is waited for, like a double click. Both are
        // then waited for, so a late second insert would show in the row count.
        auto first = sheet->_save();
        auto second = sheet->_save();
        testsupport::waitTask(std::move(first));
        testsupport::waitTask(std::move(second));
        const app::Rows& rows = app::DemoStore::tables().rows("purchase_invoices");
        QCOMPARE(rows.size(), before + 1);
        const Json* stored = nullptr;
        // Finding the row by "Q-77" depends on the typed "  Q-77 " having been trimmed; otherwise
        // stored stays null and the check below fails.
        for (const Json& r : rows)
            if (app::rowText(r, "invoice_no") == QLatin1String("Q-77"))
                stored = &r;
        QVERIFY(stored);
        const Json& row = *stored;
        QCOMPARE(app::rowText(row, "supplier_id"), supplierId);
        QCOMPARE(app::rowText(row, "invoice_no"), QStringLiteral("Q-77"));
        // The typed total includes VAT: 1140 - 140 = 1000.
        QCOMPARE(app::rowNumber(row, "subtotal"), 1000.0);
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("pending"));
        QCOMPARE(app::rowText(row, "source"), QStringLiteral("manual"));
        QVERIFY(!app::rowText(row, "supplier_name").isEmpty());
        // The rejected attempt and the overlapping save must not call the callback; only the one
        // real insert does.
        QCOMPARE(reloads, 1);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QUILLORA_TEST(TestPurchaseInvoiceDetail)
#include "test_purchase_invoice_detail.moc"
