/*
 * Checks the rules behind the purchase order screens as plain functions: stored order JSON or
 * typed figures go in, and labels, texts, links, numbers or a PDF come out. No window, backend or
 * demo data is involved, so the tests share no state and can run in any order. Texts are mostly
 * compared exactly, so a changed space or number format fails a test. The same order text is used
 * on its own and inside the WhatsApp link, which keeps those two tests tied together.
 */
#include "app/screens/purchasing/po_builder_screen.h"
#include "app/screens/purchasing/purchase_orders_rules.h"
#include "app/utils/values.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <QUrlQuery>

using app::Json;
using app::PosAction;

// Lets PosAction be a column of a test data table; addColumn and QFETCH identify column types
// through the metatype system.
Q_DECLARE_METATYPE(app::PosAction)

namespace {

Json porOrder(const char* json)
{
    return Json::parse(json);
}

} // namespace

class TestPurchaseOrdersRules : public QObject {
    Q_OBJECT
private slots:
    // Every stored status has a stage and so an action or a plain end; the approvals
    // list's words go on in the life cycle instead of standing still.
    void statuses_data()
    {
        // The chip column names the one filter, besides "all", that shows the status. An empty
        // chip means that only "all" shows it.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<PosAction>("action");
        QTest::addColumn<QString>("chip");
        QTest::newRow("missing") << QString() << "Draft" << PosAction::Place << "draft";
        QTest::newRow("draft") << "draft"
                               << "Draft" << PosAction::Place << "draft";
        // Approved keeps its own label but is handled like a draft: it can still be placed and
        // sits under the draft chip.
        QTest::newRow("approved") << "approved"
                                  << "Approved" << PosAction::Place << "draft";
        QTest::newRow("pending") << "pending"
                                 << "Draft" << PosAction::Place << "draft";
        QTest::newRow("placed") << "placed"
                                << "Placed" << PosAction::Receive << "placed";
        // Delivered goods still have to be received, so this status shares action and chip with
        // placed.
        QTest::newRow("delivered") << "delivered"
                                   << "Delivered" << PosAction::Receive << "placed";
        QTest::newRow("received") << "received"
                                  << "Received" << PosAction::Match << "received";
        QTest::newRow("invoiced") << "invoiced"
                                  << "Invoiced" << PosAction::None << "invoiced";
        // Like invoiced it offers no action, but it also drops out of every chip except "all".
        QTest::newRow("closed") << "closed"
                                << "Closed" << PosAction::None << "";
        // An unrecognised status borrows the Draft label but not the Place action, so an order in
        // an unfamiliar state cannot be placed from here. A missing status, in contrast, is a true
        // draft.
        QTest::newRow("unknown") << "weird"
                                 << "Draft" << PosAction::None << "";
    }
    void statuses()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(PosAction, action);
        QFETCH(QString, chip);
        QCOMPARE(app::posLabel(status, false), label);
        QCOMPARE(app::posAction(status), action);
        // Goes through all chips, so a status that shows under a second chip fails too. For
        // "placed", only "all" and "placed" may answer true.
        for (const QString& c : app::posChips())
            QCOMPARE(app::posChipShows(c, status), c == QLatin1String("all") || c == chip);
    }

    void figures()
    {
        // Whole amounts carry no decimals and all others get two, so 2.5 becomes "2.50".
        // Quantities in the builder differ: 2.5 stays "2.5", and zero or less gives an empty text.
        QCOMPARE(app::posFmt(1250), QStringLiteral("1250"));
        QCOMPARE(app::posFmt(1250.5), QStringLiteral("1250.50"));
        QCOMPARE(app::posFmt(2.5), QStringLiteral("2.50"));
        QCOMPARE(app::posFmt(0), QStringLiteral("0"));
        QCOMPARE(app::pobFmtQty(0), QString());
        QCOMPARE(app::pobFmtQty(-2), QString());
        QCOMPARE(app::pobFmtQty(3), QStringLiteral("3"));
        QCOMPARE(app::pobFmtQty(2.5), QStringLiteral("2.5"));
    }

    void supplierNames()
    {
        const Json both = porOrder(R"({"suppliers":{"name_en":"Nile","name_ar":"النيل"},"supplier":"x"})");
        // The linked supplier record wins over the plain supplier text "x".
        QCOMPARE(app::posSupplierName(both), QStringLiteral("Nile"));
        QCOMPARE(app::posSupplierName(both, true), QStringLiteral("النيل"));
        // English is wanted here, but with only an Arabic name stored that one is used rather than
        // none.
        QCOMPARE(
            app::posSupplierName(porOrder(R"({"suppliers":{"name_ar":"النيل"}})")), QStringLiteral("النيل"));
        QCOMPARE(app::posSupplierName(porOrder(R"({"supplier":"Typed"})"), true), QStringLiteral("Typed"));
        // A null supplier record counts as no record, and without a typed name the order is
        // unassigned.
        QCOMPARE(app::posSupplierName(porOrder(R"({"suppliers":null})"), true), QStringLiteral("Unassigned"));
    }

    // The order text line by line, with and without number, date and prices.
    void orderText()
    {
        const Json o = porOrder(R"({"id":"abc","po_number":"PO-7","order_date":"2026-12-01","amount":1350,
            "suppliers":{"name_en":"Harvest","phone":"+20 100-111 2233"},
            "po_items":[{"item_name":"Tomatoes","quantity":2.5,"unit":"kg","unit_price":40},
                        {"item_name":"Flour","quantity":50,"unit":"kg","unit_price":null},
                        {"quantity":1}]})");
        // The null price drops the "@" part, while a missing name or unit leaves its spaces in
        // place. The total is the stored amount, 1350, and not a sum of lines: the only priced
        // line comes to 2.5 × 40 = 100.
        QCOMPARE(app::posPoText(o),
            QStringLiteral("Purchase Order — Harvest\nPO #PO-7\nDate: 2026-12-01\n\n"
                           "• Tomatoes  —  2.50 kg @ 40\n• Flour  —  50 kg\n•   —  1 \n\nTotal: 1350\n"));
        // Without order_date the day part of created_at is used, and without a number the whole PO
        // line disappears.
        const Json bare = porOrder(R"({"created_at":"2026-11-30T08:00:00","amount":0.5})");
        QCOMPARE(app::posPoText(bare),
            QStringLiteral("Purchase Order — Unassigned\nDate: 2026-11-30\n\n\nTotal: 0.50\n"));
        // The date label stays even when there is no date, and a missing amount reads as 0.
        QCOMPARE(app::posPoText(porOrder("{}")),
            QStringLiteral("Purchase Order — Unassigned\nDate: \n\n\nTotal: 0\n"));
    }

    // The link keeps only the digits of the phone (else the contact); the text rides
    // percent-encoded; without digits the chat is chosen in WhatsApp.
    void whatsappLink()
    {
        const Json o = porOrder(R"({"suppliers":{"phone":"+20 (100) 111-2233"},"amount":5})");
        const QUrl url = app::posWhatsappUrl(o);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("wa.me"));
        QCOMPARE(url.path(), QStringLiteral("/201001112233"));
        // Decoding the query must give back exactly the order text, so line breaks, dashes and
        // bullets have to survive the encoding.
        QCOMPARE(
            QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), app::posPoText(o));
        QVERIFY(!url.toEncoded().contains(' '));
        // A null phone falls through to the contact, whose blanks are removed and whose leading 0
        // is kept.
        QCOMPARE(app::posPhoneDigits(porOrder(R"({"suppliers":{"phone":null,"contact":"0122 777"}})")),
            QStringLiteral("0122777"));
        // "n/a" has no digits and there is no contact, which leaves a bare path.
        QCOMPARE(
            app::posWhatsappUrl(porOrder(R"({"suppliers":{"phone":"n/a"}})")).path(), QStringLiteral("/"));
    }

    void matchTolerance_data()
    {
        // The allowed gap is 0.5 in either direction, with the limit itself included. The value
        // 0.5 is exact in binary, so the rows on the limit do not hinge on rounding.
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("matches");
        QTest::newRow("equal") << 1000.0 << 1000.0 << true;
        QTest::newRow("half above") << 1000.5 << 1000.0 << true;
        QTest::newRow("half below") << 999.5 << 1000.0 << true;
        QTest::newRow("just above") << 1000.51 << 1000.0 << false;
        QTest::newRow("just below") << 999.49 << 1000.0 << false;
        // Zero gets no special treatment: 0 against 0.5 is within the gap, 0 against 1 is not.
        QTest::newRow("zero against small") << 0.0 << 0.5 << true;
        QTest::newRow("zero against 1") << 0.0 << 1.0 << false;
        // The difference is compared, not rounded figures: 1150.5 would round to 1151 and no
        // longer equal 1150.
        QTest::newRow("cents") << 1150.0 << 1150.5 << true;
    }
    void matchTolerance()
    {
        QFETCH(double, total);
        QFETCH(double, amount);
        QFETCH(bool, matches);
        QCOMPARE(app::posInvoiceMatches(total, amount), matches);
    }

    void matchTexts()
    {
        // The typed invoice number is trimmed, and both amounts follow the posFmt style, so 1150.5
        // reads "1150.50".
        QCOMPARE(app::posMismatchMessage(QStringLiteral("  INV-9 "), 1200, 1150.5, QStringLiteral("Nile")),
            QStringLiteral("Invoice INV-9 (1200) ≠ PO 1150.50 for Nile"));
        QCOMPARE(app::posChequePurpose(porOrder(R"({"id":"0123456789abcdef","po_number":"PO-1"})")),
            QStringLiteral("PO PO-1"));
        // Without a PO number the first eight characters of the id stand in for it.
        QCOMPARE(
            app::posChequePurpose(porOrder(R"({"id":"0123456789abcdef"})")), QStringLiteral("PO 01234567"));
    }

    // Prices of other orders, up to three per product, in the order given.
    void lastPrices()
    {
        const app::Rows rows = app::rowsOf(Json::parse(R"([{"product_master_id":"a","unit_price":10},
            {"product_master_id":"a","unit_price":9},{"product_master_id":"b","unit_price":4},
            {"product_master_id":"a","unit_price":8},{"product_master_id":"a","unit_price":7},
            {"product_master_id":null,"unit_price":3}])"));
        const auto last = app::posLastPrices(rows);
        // Product "a" has four prices, 10, 9, 8 and 7; the fourth is dropped. To get the latest
        // prices, a caller must therefore pass the newest orders first.
        QCOMPARE(last.value(QStringLiteral("a")), (QList<double> { 10, 9, 8 }));
        QCOMPARE(last.value(QStringLiteral("b")), (QList<double> { 4 }));
        // The row with a null product id creates no entry, which leaves "a" and "b".
        QCOMPARE(last.size(), 2);
    }

    // The usual quantity is the mean of the quantities above 0 to the nearest whole,
    // halves away; the last price comes from the newest invoice whatever order the
    // lines arrive in.
    void usualQuantity()
    {
        const app::Rows rows = app::rowsOf(Json::parse(R"([
            {"product_id":"flour","qty":10,"unit_price":26,"purchase_invoices":{"invoice_date":"2026-11-01"}},
            {"product_id":"flour","qty":15,"unit_price":27,"purchase_invoices":{"invoice_date":"2026-12-10"}},
            {"product_id":"flour","qty":12,"unit_price":26.5,"purchase_invoices":{"invoice_date":"2026-11-20"}},
            {"product_id":"tom","qty":2,"unit_price":37,"purchase_invoices":{"invoice_date":"2026-11-20"}},
            {"product_id":"tom","qty":3,"unit_price":39,"purchase_invoices":{"invoice_date":"2026-12-10"}},
            {"product_id":"oil","qty":0,"unit_price":305,"purchase_invoices":{"invoice_date":"2026-12-01"}},
            {"product_id":"oil","qty":null,"unit_price":300,"purchase_invoices":{"invoice_date":"2026-11-01"}},
            {"product_id":"odd","qty":12.4,"unit_price":1,"purchase_invoices":{"invoice_date":"2026-11-01"}}])"));
        const app::PobHistory h = app::pobHistoryFrom(rows);
        // Flour: (10 + 15 + 12) / 3 = 12.33, so 12. Tom: (2 + 3) / 2 = 2.5, which goes up to 3.
        // Odd: 12.4 goes down to 12.
        QCOMPARE(h.usualQty.value(QStringLiteral("flour")), 12.0);
        QCOMPARE(h.usualQty.value(QStringLiteral("tom")), 3.0);
        QCOMPARE(h.usualQty.value(QStringLiteral("odd")), 12.0);
        // Zero and null quantities are left out of the mean; with nothing left the product has no
        // entry at all, instead of a usual quantity of 0.
        QVERIFY(!h.usualQty.contains(QStringLiteral("oil")));
        // The newest flour invoice is the middle row, so taking the first or last row would give
        // 26 or 26.5 instead of 27.
        QCOMPARE(h.lastPrice.value(QStringLiteral("flour")), 27.0);
        QCOMPARE(h.lastPrice.value(QStringLiteral("tom")), 39.0);
        // Lines without a usable quantity still count for the last price.
        QCOMPARE(h.lastPrice.value(QStringLiteral("oil")), 305.0);
    }

    void smartFigures()
    {
        const app::Rows rows = app::rowsOf(Json::parse(R"([{"product_master":{"supplier_id":"s1"}},
            {"product_master":{"supplier_id":"s1"}},{"product_master":{"supplier_id":null}},{"product_master":null}])"));
        const app::PosGenFigures f = app::posGenFigures(rows);
        // Every row counts as a product, even one whose product record is null. Suppliers are
        // counted once each and nulls are skipped, so two times s1 gives 1.
        QCOMPARE(f.products, 4);
        QCOMPARE(f.suppliers, 1);
        // Only a number is taken as the count; null or a list counts as nothing generated.
        QCOMPARE(app::posGeneratedCount(Json(3)), 3);
        QCOMPARE(app::posGeneratedCount(Json(nullptr)), 0);
        QCOMPARE(app::posGeneratedCount(Json::parse("[]")), 0);
    }

    void receiveLines()
    {
        const app::Rows lines
            = app::rowsOf(Json::parse(R"([{"id":"l1","quantity":12},{"id":"l2","quantity":5}])"));
        // Each map holds just one of the two lines. For l1 the received 11 replaces the ordered
        // 12; l2 has no entry, so its full ordered 5 is taken as received.
        QMap<QString, double> recv { { QStringLiteral("l1"), 11 } };
        QMap<QString, QDate> exp { { QStringLiteral("l2"), QDate(2027, 3, 1) } };
        const Json out = app::posReceiveLines(lines, recv, exp);
        // Comparing the dumped text also fixes the key order, the decimal form of the quantities,
        // and the empty string used where no expiry date is given.
        QCOMPARE(out.dump(),
            std::string(R"([{"item_id":"l1","qty_received":11.0,"expiry_date":""},)"
                        R"({"item_id":"l2","qty_received":5.0,"expiry_date":"2027-03-01"}])"));
        QVERIFY(app::posReceiveLines({}, {}, {}).empty());
        // A blank field means 0, while text that cannot be read as a number gives no value, so the
        // caller can tell bad input from a real zero.
        QCOMPARE(app::posTypedOrZero(QString()), std::optional<double>(0.0));
        QCOMPARE(app::posTypedOrZero(QStringLiteral("1,250")), std::optional<double>());
    }

    // The PDF holds the lines, their totals (none for an unpriced line) and the stored
    // amount in the documents' money format, in English whatever the language.
    void orderPdf()
    {
        // The stored 1349 differs from the sum of the lines, where only 2.5 × 40 = 100 is priced,
        // so the printed total must come from the amount field.
        const Json o = porOrder(R"({"po_number":"PO-7","order_date":"2026-12-01","amount":1349,
            "suppliers":{"name_en":"Harvest Fresh"},
            "po_items":[{"item_name":"Tomatoes","quantity":2.5,"unit":"kg","unit_price":40},
                        {"item_name":"Flour","quantity":50,"unit":"kg","unit_price":null}]})");
        const QString t = testsupport::pdfText(app::posOrderPdf(o));
        // Each text is looked for on its own, so the layout may change freely. The second argument
        // of QVERIFY2 names the missing one on failure.
        for (const char* want : { "Purchase Order", "Harvest Fresh", "2026-12-01", "Item", "Qty", "Price",
                 "Tomatoes", "2.50", "100", "Flour", "50", "-", "Total: EGP 1,349.00" })
            QVERIFY2(t.contains(QString::fromUtf8(want)), want);
        // The file is named after the supplier, blanks included, and not after the order number.
        QCOMPARE(app::posPdfName(o), QStringLiteral("PO_Harvest Fresh.pdf"));
    }
};

QUILLORA_TEST(TestPurchaseOrdersRules)
#include "test_purchase_orders_rules.moc"
