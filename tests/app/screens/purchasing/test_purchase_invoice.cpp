/*
 * Follows a purchase invoice from typed text to stored rows. The helpers that total, check and
 * pack the lines are tested on their own, then the entry sheet is filled and posted, and the
 * register's detail sheet reads stored lines back. Posting tests share one path: wait for the
 * register to load, open the sheet with _newInvoice(), fill it, wait for post(), then compare
 * table counts with those taken before. Each test runs in the demo with preferences held in
 * memory, and cleanup takes both away again.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/screens/purchasing/purchase_invoice_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::PurchaseInvoiceDraft;
using app::PurchaseInvoiceEntrySheet;
using app::PurchaseInvoiceLineInput;
using app::PurchaseInvoiceScreen;

// Lets the data tables below hold whole lists of lines, since addColumn and QFETCH handle values
// by their meta type.
Q_DECLARE_METATYPE(QList<app::PurchaseInvoiceLineInput>)

namespace {

// Taken before and after a post, this count tells whether nothing, one invoice or a duplicate was
// stored.
std::size_t pinvTestCount(std::string_view table)
{
    return app::DemoStore::tables().rows(table).size();
}

// Gives an empty string when no snack bar is showing, so tests can compare the text without
// handling null.
QString pinvTestSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Types the lines and the tax into the sheet as text, so that reading the numbers is left to the
// code under test. Rows are added until there are enough but never removed, so a sheet with more
// rows than lines keeps its extra ones unchanged.
void pinvTestFill(
    PurchaseInvoiceEntrySheet* sheet, const QList<PurchaseInvoiceLineInput>& lines, const QString& tax)
{
    while (sheet->lineRows().size() < lines.size())
        sheet->addLine();
    // All rows have been added by now, so the references taken in this loop are not disturbed by a
    // growing list.
    for (int i = 0; i < lines.size(); ++i) {
        const app::PurchaseInvoiceLineRow& r = sheet->lineRows().at(i);
        r.product->setText(lines[i].product);
        r.qty->setText(lines[i].qty);
        r.unit->setText(lines[i].unit);
        r.price->setText(lines[i].unitPrice);
    }
    sheet->taxField()->setText(tax);
}

} // namespace

class TestPurchaseInvoice : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The clock, preferences and backend are in place before the demo is entered, so entering
        // it already runs on them.
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Undoes init in reverse: first the demo, then the backend, then the preferences. The demo
        // check covers a test that is no longer in the demo.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    // The shown total is the total of the lines that are posted: a line without a product
    // name counts in neither.
    void totalsCountOnlyNamedLines_data()
    {
        QTest::addColumn<QList<PurchaseInvoiceLineInput>>("lines");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("total");
        // 3 × 10 + 2 × 5.5 = 41, and the tax of 5.67 makes 46.67.
        QTest::newRow("two lines and tax") << QList<PurchaseInvoiceLineInput> {
            { "Tomatoes", "3", "kg", "10" }, { "Lemons", "2", "", "5.5" }
        } << "5.67" << 41.0 << 46.67;
        // The name is only spaces, so its 4 × 100 stays out and the subtotal is 30.
        QTest::newRow("an unnamed line with an amount") << QList<PurchaseInvoiceLineInput> {
            { "Tomatoes", "3", "kg", "10" }, { "   ", "4", "kg", "100" }
        } << "0" << 30.0 << 30.0;
        // An unreadable quantity counts as 0, as does the empty tax.
        QTest::newRow("letters read as nothing")
            << QList<PurchaseInvoiceLineInput> { { "Flour", "abc", "", "9" } } << "" << 0.0 << 0.0;
        // Reading 1,250 only up to the comma would give 1 × 2 + 2 × 3 = 8. Counted as 0 it leaves
        // 6.
        QTest::newRow("grouped number is not 1")
            << QList<PurchaseInvoiceLineInput> { { "Rice", "1,250", "", "2" }, { "Oil", "2", "", "3" } }
            << "0" << 6.0 << 6.0;
    }
    void totalsCountOnlyNamedLines()
    {
        QFETCH(QList<PurchaseInvoiceLineInput>, lines);
        QFETCH(QString, tax);
        QFETCH(double, subtotal);
        QFETCH(double, total);
        const app::PurchaseInvoiceTotals t = app::purchaseInvoiceTotals(lines, tax);
        QCOMPARE(t.subtotal, subtotal);
        // Adding the tax can miss the expected decimal by a rounding error, hence the tolerance.
        // The subtotals here are exact in binary and are compared directly.
        QVERIFY(qAbs(t.total - total) < 1e-9);
        PurchaseInvoiceDraft d;
        d.lines = lines;
        d.taxText = tax;
        d.date = QDate(2026, 3, 5);
        // The same lines go through the code that builds the request. Its header subtotal must
        // equal the sum of the lines it sends, so both have to leave out the same ones.
        const Json params = app::purchaseInvoiceCommitParams(d);
        double sent = 0;
        for (const Json& l : params["p_lines"])
            sent += app::rowNumber(l, "line_total");
        QCOMPARE(app::rowNumber(params["p_header"], "subtotal"), sent);
    }

    void commitParamsTrimAndDropBlanks()
    {
        PurchaseInvoiceDraft d;
        d.supplier = QStringLiteral("  Harvest  ");
        d.invoiceNo = QStringLiteral(" HF-1 ");
        d.taxText = QStringLiteral("0");
        d.date = QDate(2026, 3, 5);
        d.lines = { { "  Sea Bass ", "2", "   ", "420" }, { "", "1", "kg", "1" } };
        const Json p = app::purchaseInvoiceCommitParams(d);
        QCOMPARE(app::rowText(p["p_header"], "supplier_name"), QStringLiteral("Harvest"));
        QCOMPARE(app::rowText(p["p_header"], "invoice_no"), QStringLiteral("HF-1"));
        QCOMPARE(app::rowText(p["p_header"], "invoice_date"), QStringLiteral("2026-03-05"));
        QCOMPARE(p["p_header"].size(), std::size_t(8)); // the header's own keys, nothing more
        // The second line has a quantity and a price but no name, so it is not sent.
        QCOMPARE(p["p_lines"].size(), std::size_t(1));
        QCOMPARE(app::rowText(p["p_lines"][0], "product_name"), QStringLiteral("Sea Bass"));
        // A unit of spaces is sent as null, not as empty text.
        QVERIFY(p["p_lines"][0]["unit"].is_null());
        // 2 × 420.
        QCOMPARE(app::rowNumber(p["p_lines"][0], "line_total"), 840.0);
        QVERIFY(p["p_file_url"].is_null());
    }

    void numbersWithGroupingAreNamed()
    {
        // The totals count such a number as 0, so this check is what tells the user about it,
        // quoting the text as typed.
        const QList<PurchaseInvoiceLineInput> lines { { "Rice", "1,250", "", "2" } };
        QCOMPARE(app::purchaseInvoiceNumberProblem(lines, QStringLiteral("0")),
            QStringLiteral("Not a number: 1,250"));
        // The line is fine here, so the tax is the text that gets named.
        QCOMPARE(app::purchaseInvoiceNumberProblem({ { "Rice", "2", "", "3" } }, QStringLiteral("1,5")),
            QStringLiteral("Not a number: 1,5"));
        // An unnamed line is not posted, so its numbers are not checked.
        QVERIFY(app::purchaseInvoiceNumberProblem({ { "", "x", "", "y" } }, QStringLiteral("")).isEmpty());
    }

    void registerTexts()
    {
        // An empty English name gives way to the Arabic one, and the linked supplier goes before
        // the plain supplier_name.
        const Json both = Json::parse(R"({"suppliers":{"name_en":"","name_ar":"مورد"},"supplier_name":"X"})");
        QCOMPARE(app::purchaseInvoiceSupplierName(both), QStringLiteral("مورد"));
        QCOMPARE(app::purchaseInvoiceSupplierName(Json::parse(R"({"suppliers":null})")), QStringLiteral("—"));
        // Both parts are absent: the number is replaced by a phrase, while the missing date leaves
        // nothing after the separator.
        QCOMPARE(app::purchaseInvoiceRefLine(Json::parse(R"({"invoice_no":null})"), false),
            QStringLiteral("no ref · "));
        // Rounded to the nearest whole number and written without grouping.
        QCOMPARE(app::purchaseInvoiceWhole(1234.6), QStringLiteral("1235"));
        QCOMPARE(app::purchaseInvoiceQty(3), QStringLiteral("3"));
        // Whole quantities are written plainly, others with two decimals.
        QCOMPARE(app::purchaseInvoiceQty(2.5), QStringLiteral("2.50"));
        const QStringList names { "Olive Oil", "oLive paste", "Rice" };
        // Letter case is ignored, and the names keep their spelling and order.
        QCOMPARE(app::purchaseInvoiceSuggestions(names, QStringLiteral("OL"), 8),
            (QStringList { "Olive Oil", "oLive paste" }));
        // An empty query suggests nothing, where the supplier picker of the order builder would
        // show everything.
        QVERIFY(app::purchaseInvoiceSuggestions(names, QString(), 8).isEmpty());
        QStringList many;
        for (int i = 0; i < 20; ++i)
            many << QStringLiteral("item %1").arg(i);
        // All twenty names match, so the limit is what cuts the list to 8.
        QCOMPARE(app::purchaseInvoiceSuggestions(many, QStringLiteral("it"), 8).size(), 8);
        // The picker's range follows the day, not a fixed list of years.
        QCOMPARE(app::purchaseInvoiceDateRange(QDate(2031, 6, 1)).second, QDate(2031, 6, 1));
    }

    void postingStoresOnceDespiteDoubleTap()
    {
        PurchaseInvoiceScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(!s.invoices().empty());
        QVERIFY(!s.supplierNames().isEmpty());
        QVERIFY(!s.productNames().isEmpty());
        const std::size_t before = pinvTestCount("purchase_invoices");
        PurchaseInvoiceEntrySheet* sheet = s._newInvoice();
        sheet->supplierField()->setText(QStringLiteral("Harvest Fresh Produce"));
        // 30 + 11 + 5.67 = 46.67. The unnamed third line, worth 81, must not show in the total.
        pinvTestFill(sheet,
            { { "Tomatoes", "3", "kg", "10" }, { "Brand-new Saffron", "2", "g", "5.5" },
                { "", "9", "", "9" } },
            QStringLiteral("5.67"));
        QCOMPARE(sheet->totalText()->text(), QStringLiteral("Total: EGP 46.67"));
        // Both posts are started before either is waited for, so the second one meets the first in
        // flight. Waiting for the first at once would turn this into two posts in a row.
        auto first = sheet->post();
        auto second = sheet->post(); // a second tap while the first is in flight
        QVERIFY(sheet->posting());
        QVERIFY(!sheet->postButton()->isEnabled());
        // Both tasks have to finish before the count, or a late second insert would go unnoticed.
        testsupport::waitTask(std::move(first));
        testsupport::waitTask(std::move(second));
        QCOMPARE(pinvTestCount("purchase_invoices"), before + 1);
        // Looked up by supplier and total together, since other invoices of the same supplier may
        // be in the table.
        const Json* found = nullptr;
        for (const Json& r : app::DemoStore::tables().rows("purchase_invoices"))
            if (app::rowText(r, "supplier_name") == QStringLiteral("Harvest Fresh Produce")
                && app::rowNumber(r, "total") == 46.67)
                found = &r;
        QVERIFY(found);
        const Json& stored = *found;
        QCOMPARE(app::rowNumber(stored, "total"), 46.67);
        QCOMPARE(app::rowNumber(stored, "subtotal"), 41.0);
        // Two named lines were posted. Tomatoes is already a known product, so only the saffron
        // counts as new.
        QTRY_COMPARE(pinvTestSnack(&s), QStringLiteral("Saved · 2 lines · 1 new products · WAC updated"));
        QTRY_VERIFY(!s.entrySheet());
        // Lets a load that is still running end before the screen is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
    }

    // The server stores the invoice but its answer is lost: posting the form again finds
    // the stored invoice and posts nothing a second time.
    void aRetryAfterALostAnswerPostsOnce()
    {
        PurchaseInvoiceScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        // The demo's own handler is kept for two uses: the replacement calls it to store the
        // invoice before throwing, and it is put back for the retry.
        const auto commit = app::DemoExtensions::rpcHandler(QStringLiteral("commit_purchase_invoice"));
        QVERIFY(commit);
        app::DemoExtensions::addRpc(
            QStringLiteral("commit_purchase_invoice"), [commit](const Json& p) -> Json {
                commit(p);
                throw std::runtime_error("connection reset");
            });
        const std::size_t before = pinvTestCount("purchase_invoices");
        const std::size_t lines = pinvTestCount("purchase_invoice_items");
        PurchaseInvoiceEntrySheet* sheet = s._newInvoice();
        sheet->supplierField()->setText(QStringLiteral("BlueWave Seafood"));
        sheet->invoiceNoField()->setText(QStringLiteral("BW-77"));
        pinvTestFill(sheet, { { "Sea Bass", "2", "kg", "400" } }, QStringLiteral("0"));
        testsupport::waitTask(sheet->post());
        // The retry runs with the working handler, so a repeated commit would really store a
        // second invoice and show up in the counts below.
        app::DemoExtensions::addRpc(QStringLiteral("commit_purchase_invoice"), commit);
        // The sheet remembers that its post got no answer, and it is still there to be posted
        // again.
        QVERIFY(sheet->unanswered());
        QCOMPARE(pinvTestCount("purchase_invoices"), before + 1);
        testsupport::waitTask(sheet->post());
        QCOMPARE(pinvTestCount("purchase_invoices"), before + 1);
        // The lines are counted as well, because a repeat could add a line without adding an
        // invoice.
        QCOMPARE(pinvTestCount("purchase_invoice_items"), lines + 1);
        QTRY_COMPARE(pinvTestSnack(&s), QStringLiteral("Already posted · 1 lines"));
        // An answer without any of the expected fields is reported as an error, with false as the
        // second value.
        QCOMPARE(app::purchaseInvoiceAnswerText(Json::object()),
            std::make_pair(QStringLiteral("Error: unknown"), false));
    }

    // A quantity or tax that does not read says why under its own field; nothing posts
    // and no snack bar covers the form.
    void refusedNumbersKeepTheFormAndPostNothing_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("tax");
        // An empty reason means that this field must show no error, so each row also checks that
        // the other field is not blamed.
        QTest::addColumn<QString>("qtyReason");
        QTest::addColumn<QString>("taxReason");
        const QString comma = QStringLiteral("Use a point for decimals and no thousands separators");
        QTest::newRow("grouped quantity") << "1,250"
                                          << "0" << comma << QString();
        QTest::newRow("decimal comma tax") << "2"
                                           << "12,5" << QString() << comma;
        QTest::newRow("negative quantity")
            << "-2"
            << "0" << QStringLiteral("Negative numbers are not allowed here") << QString();
        QTest::newRow("incomplete tax") << "2"
                                        << "." << QString() << QStringLiteral("Not a complete number");
    }
    void refusedNumbersKeepTheFormAndPostNothing()
    {
        QFETCH(QString, qty);
        QFETCH(QString, tax);
        PurchaseInvoiceScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const std::size_t before = pinvTestCount("purchase_invoices");
        PurchaseInvoiceEntrySheet* sheet = s._newInvoice();
        pinvTestFill(sheet, { { "Rice", qty, "kg", "64" } }, tax);
        testsupport::waitTask(sheet->post());
        QCOMPARE(pinvTestCount("purchase_invoices"), before);
        QFETCH(QString, qtyReason);
        QFETCH(QString, taxReason);
        // Checked on the sheet itself, where a snack bar would cover the fields that carry the
        // reason.
        QVERIFY(pinvTestSnack(sheet).isEmpty());
        // The sheet hands out the inner line edit. Its direct parent is the NumberField, which
        // holds the error text.
        auto reasonOf
            = [](QLineEdit* e) { return qobject_cast<app::NumberField*>(e->parentWidget())->error(); };
        QCOMPARE(reasonOf(sheet->lineRows().at(0).qty), qtyReason);
        QCOMPARE(reasonOf(sheet->taxField()), taxReason);
        QVERIFY(s.entrySheet());
        // The text stays as typed and the button is enabled again, so the user can correct the
        // number and post once more.
        QCOMPARE(sheet->lineRows().at(0).qty->text(), qty);
        QVERIFY(sheet->postButton()->isEnabled());
    }

    void blankProductPostsNothingAndLineButtonsFollowTheCount()
    {
        PurchaseInvoiceScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const std::size_t before = pinvTestCount("purchase_invoices");
        PurchaseInvoiceEntrySheet* sheet = s._newInvoice();
        // With a single line there is nothing to remove, so its button is hidden; the test expects
        // at least one line in a new sheet.
        QVERIFY(sheet->lineRows().at(0).remove->isHidden());
        // The product is only spaces and counts as blank. Being the only line, it leaves nothing
        // to post.
        pinvTestFill(sheet, { { "  ", "3", "kg", "10" } }, QStringLiteral("0"));
        testsupport::waitTask(sheet->post());
        QCOMPARE(pinvTestCount("purchase_invoices"), before);
        QVERIFY(pinvTestSnack(sheet).isEmpty());
        sheet->addLine();
        QVERIFY(!sheet->lineRows().at(0).remove->isHidden());
        // Back to one line, so the first row's button has to disappear again.
        sheet->removeLine(1);
        QVERIFY(sheet->lineRows().at(0).remove->isHidden());
    }

    void detailSheetShowsTheItemsOrItsEmptyText()
    {
        PurchaseInvoiceScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        // These point at the register's own rows, so they hold only while the register is not
        // reloaded. Nothing posts between here and their last use.
        const Json* withLines = nullptr;
        const Json* oldStyle = nullptr;
        for (const Json& r : s.invoices()) {
            if (app::rowText(r, "invoice_no") == QLatin1String("HF-2291"))
                withLines = &r;
            if (app::rowText(r, "invoice_no") == QLatin1String("HF-2106"))
                oldStyle = &r;
        }
        QVERIFY(withLines && oldStyle);
        // The lines are read after the sheet has opened. The signal comes once per opened sheet,
        // so counts of 1 and 2 tell the two loads apart.
        QSignalSpy spy(&s, &PurchaseInvoiceScreen::detailLoaded);
        auto* sheet = s._showInvoiceDetail(*withLines);
        QTRY_COMPARE(spy.count(), 1);
        const auto subs = sheet->findChildren<platform::ui::TextBlock*>(QStringLiteral("lineSub"));
        QCOMPARE(subs.size(), 3);
        QVERIFY(subs.at(0)->text().contains(QStringLiteral(" × ")));
        // The first sheet is closed before the next one opens, and the later search runs on the
        // second sheet alone.
        sheet->close();
        // The register reads only the current line table.
        auto* older = s._showInvoiceDetail(*oldStyle);
        QTRY_COMPARE(spy.count(), 2);
        auto* none = older->findChild<platform::ui::TextBlock*>(QStringLiteral("noLines"));
        // Checked before the text is read, since an invoice that did list lines might have no such
        // block.
        QVERIFY(none);
        QCOMPARE(none->text(), QStringLiteral("No line items stored for this invoice yet."));
    }
};

QUILLORA_TEST(TestPurchaseInvoice)
#include "test_purchase_invoice.moc"
