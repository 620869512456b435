/*
 * Runs the two purchase order screens against the demo store and checks both what they show and
 * what they write. A test builds a screen, waits until it has loaded, copies an order out of it,
 * and hands that copy to one of the screen's write tasks. It then reads the stored rows directly,
 * so the check does not lean on the screen's own view. Because the copy keeps the state from
 * before the write, passing it in again plays the part of a stale card or a double tap.
 */
#include "app/demo/demo_store.h"
#include "app/screens/purchasing/po_screen.h"
#include "app/screens/purchasing/purchase_orders_screen.h"
#include "app/services/permission_service.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPushButton>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Gives a pointer to the first matching row inside the store, not a copy, or nullptr when there is
// none. The tests look the row up again after a further write instead of keeping an old pointer.
Json* posRowBy(const char* table, const char* column, const QString& value)
{
    for (Json& r : app::DemoStore::tables().ensure(table))
        if (app::rowText(r, column) == value)
            return &r;
    return nullptr;
}

// Returns a copy of the order as the screen loaded it, so later writes to the store do not show in
// it. An unknown number gives a JSON null, not an empty object.
Json posLoaded(const app::PurchaseOrdersScreen& s, const QString& number)
{
    for (const Json& o : s.orders())
        if (app::rowText(o, "po_number") == number)
            return o;
    return nullptr;
}

// Counts matches where posRowBy would stop at the first, which is what exposes a duplicate invoice
// or cheque.
int posCount(const char* table, const char* column, const QString& value)
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows(table))
        n += app::rowText(r, column) == value ? 1 : 0;
    return n;
}

} // namespace

// Each test needs the store in its starting state: two of them match PO-3088 from "received", and
// one of those leaves it "invoiced" while the other adds a unique rule and a blocking cheque.
class TestPurchaseOrdersScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test slot, so the demo session is entered
    // and left once per test.
    void init() { opstest::enterDemo(); }
    void cleanup() { opstest::leaveDemo(); }

    // Only warehouse orders are listed; a chip lists its stage, the approvals list's
    // words included.
    void listsWarehouseOrders()
    {
        app::PurchaseOrdersScreen s;
        // Loading is asynchronous. The macro keeps the event loop running until it ends, and fails
        // the test after ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(s.orders().size() >= 9);
        for (const Json& o : s.orders())
            QVERIFY(app::rowText(o, "po_number") != QLatin1String("PO-M-210")
                && app::rowText(o, "po_number") != QLatin1String("PO-2990"));
        // A chip stands for a stage, not for one status value: "draft" also takes in approved
        // orders and one whose status reads as empty.
        s.setStatusFilter(QStringLiteral("draft"));
        QStringList drafts;
        for (const Json& o : s.shownOrders())
            drafts << app::rowText(o, "status");
        QVERIFY(drafts.contains(QStringLiteral("approved")));
        QVERIFY(drafts.contains(QString())); // the order without a status
        // The same grouping on the next stage: an order stored as "delivered" is listed under
        // "placed".
        s.setStatusFilter(QStringLiteral("placed"));
        QStringList placed;
        for (const Json& o : s.shownOrders())
            placed << app::rowText(o, "status");
        QVERIFY(placed.contains(QStringLiteral("delivered")));
        // Lines unfold on a tap; an order's lines are read with it.
        const Json o = posLoaded(s, QStringLiteral("PO-3101"));
        QCOMPARE(app::posLines(o).size(), std::size_t(3));
        s.toggleExpanded(o);
        QVERIFY(s.expanded().contains(app::rowText(o, "id")));
        // Grabbing the widget makes it paint, so the drawing of the unfolded card is run as well.
        QVERIFY(s.grab().width() > 0);
    }

    // Placing rewrites the lines, the amount and the status once; an order already
    // moved on is not placed a second time.
    void placesOnce()
    {
        app::PurchaseOrdersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const Json o = posLoaded(s, QStringLiteral("PO-3101"));
        const Rows lines = app::posLines(o);
        // Quantities and prices are keyed by line id and hold only the edited values. A line that
        // is not in a map keeps what it had.
        app::PurchaseOrdersScreen::Placement p;
        p.qty[app::rowText(lines[0], "id")] = 40; // flour 40 @ 28
        // A price of zero is a real entry and must not be read as "not edited"; otherwise this
        // line would still add to the amount.
        p.price[app::rowText(lines[2], "id")] = 0; // tomatoes 2.5 @ 0
        p.expected = QDate(2026, 12, 20);
        p.notes = QStringLiteral("  agreed by phone ");
        // waitTask hands back the task's result, true when the placement was written.
        QVERIFY(testsupport::waitTask(s._writePlacement(o, p)));
        const Json* row = posRowBy("purchase_orders", "po_number", QStringLiteral("PO-3101"));
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("placed"));
        QCOMPARE(app::rowNumber(*row, "amount"), 40 * 28.0 + 20 * 310.0);
        QCOMPARE(app::rowText(*row, "expected_delivery"), QStringLiteral("2026-12-20"));
        // The notes were entered with blanks around them and are stored trimmed.
        QCOMPARE(app::rowText(*row, "notes"), QStringLiteral("agreed by phone"));
        QVERIFY(!app::rowText(*row, "placed_at").isEmpty());
        // The edited quantity must reach the line row too, not just the order's amount.
        QCOMPARE(app::rowNumber(*posRowBy("po_items", "id", app::rowText(lines[0], "id")), "quantity"), 40.0);
        // The card as it was seen, placed again: nothing changes.
        QVERIFY(!testsupport::waitTask(s._writePlacement(o, p)));
        row = posRowBy("purchase_orders", "po_number", QStringLiteral("PO-3101"));
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("placed"));
    }

    // A short delivery is received as sent; the order moves to "received".
    void receivesShortDelivery()
    {
        app::PurchaseOrdersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const Json o = posLoaded(s, QStringLiteral("PO-3094"));
        const Rows lines = app::posLines(o);
        // Only the first line gets a counted quantity and an expiry date; the second is left out
        // of both maps on purpose.
        QMap<QString, double> recv { { app::rowText(lines[0], "id"), 25 } };
        QMap<QString, QDate> exp { { app::rowText(lines[0], "id"), QDate(2027, 1, 15) } };
        QVERIFY(testsupport::waitTask(s._writeReceipt(o, recv, exp)));
        QCOMPARE(app::rowText(*posRowBy("purchase_orders", "po_number", QStringLiteral("PO-3094")), "status"),
            QStringLiteral("received"));
        const Json* l0 = posRowBy("po_items", "id", app::rowText(lines[0], "id"));
        QCOMPARE(app::rowNumber(*l0, "qty_received"), 25.0);
        QCOMPARE(app::rowText(*l0, "expiry_date"), QStringLiteral("2027-01-15"));
        // The line left out of the map is stored with 100 received, so no entry does not mean
        // nothing arrived.
        QCOMPARE(app::rowNumber(*posRowBy("po_items", "id", app::rowText(lines[1], "id")), "qty_received"), 100.0);
        // Received already: the function refuses a second receipt, shown as an error.
        QVERIFY(!testsupport::waitTask(s._writeReceipt(o, recv, exp)));
    }

    // Within the tolerance: a matched invoice, the order invoiced, one cheque. Outside
    // it: a discrepancy invoice, a mismatch alert, the order still received.
    void matchesInvoices()
    {
        // The cheque checked further down depends on one of these two permissions. Testing that
        // first makes a change in the demo user's rights show up here and not as an absent cheque.
        QVERIFY(app::PermissionService::instance().canCreate(QStringLiteral("cheques"))
            || app::PermissionService::instance().canCreate(QStringLiteral("finance")));
        app::PurchaseOrdersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const Json o = posLoaded(s, QStringLiteral("PO-3088"));
        const double amount = app::rowNumber(o, "amount");
        // 12 × 640 + 25 × 212 = 7680 + 5300 = 12980, the figure the tolerance is measured from.
        QCOMPARE(amount, 12 * 640.0 + 25 * 212.0);

        // 0.6 over the order is outside the tolerance. The task still returns true, because
        // recording a discrepancy counts as a completed action.
        QVERIFY(testsupport::waitTask(s._writeMatch(o, QStringLiteral("BW-1"), amount + 0.6)));
        QCOMPARE(app::rowText(*posRowBy("purchase_orders", "po_number", QStringLiteral("PO-3088")), "status"),
            QStringLiteral("received"));
        QCOMPARE(posCount("purchase_invoices", "invoice_no", QStringLiteral("BW-1")), 1);
        QCOMPARE(app::rowText(*posRowBy("purchase_invoices", "invoice_no", QStringLiteral("BW-1")), "status"),
            QStringLiteral("discrepancy"));
        const Json* alert = posRowBy("alerts", "type", QStringLiteral("po_invoice_mismatch"));
        QVERIFY(alert);
        // The invoice amount is written with two decimals and the order's without any, hence
        // 12980.60 against 12980.
        QCOMPARE(app::rowText(*alert, "message"),
            QStringLiteral("Invoice BW-1 (12980.60) ≠ PO 12980 for BlueWave Seafood"));
        // A discrepancy must not lead to a payment, so no cheque exists at this point.
        QCOMPARE(posCount("cheques", "purpose", QStringLiteral("PO PO-3088")), 0);

        // The order is still "received" after the discrepancy, so the same copy can be matched
        // again with another invoice. A difference of exactly 0.5 is accepted, which makes the
        // limit inclusive.
        QVERIFY(testsupport::waitTask(s._writeMatch(o, QStringLiteral("BW-2"), amount + 0.5)));
        QCOMPARE(app::rowText(*posRowBy("purchase_orders", "po_number", QStringLiteral("PO-3088")), "status"),
            QStringLiteral("invoiced"));
        QCOMPARE(app::rowText(*posRowBy("purchase_invoices", "invoice_no", QStringLiteral("BW-2")), "status"),
            QStringLiteral("matched"));
        const Json* cheque = posRowBy("cheques", "purpose", QStringLiteral("PO PO-3088"));
        QVERIFY(cheque);
        // The cheque is made out for the invoiced 12980.50, not for the order's 12980.
        QCOMPARE(app::rowNumber(*cheque, "amount"), amount + 0.5);
        QCOMPARE(app::rowText(*cheque, "direction"), QStringLiteral("out"));
        QCOMPARE(app::rowText(*cheque, "party_name"), QStringLiteral("BlueWave Seafood"));
    }

    // The cheque fails after the order was invoiced: the failure says so, and the card
    // as it was seen, matched again, issues no second cheque and no second invoice.
    void retryIssuesNoSecondCheque()
    {
        // The unique rule on purpose, together with the row added next, makes the insert of a
        // cheque for PO-3088 fail while the invoice and order writes go through. Both must be in
        // place before the match runs.
        app::DemoStore::tables().schema().declareUnique("cheques", { "purpose" });
        app::DemoStore::tables().ensure("cheques").push_back(
            Json { { "id", "blocker" }, { "purpose", "PO PO-3088" }, { "amount", 1 } });
        app::PurchaseOrdersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const Json o = posLoaded(s, QStringLiteral("PO-3088"));
        QString said;
        // said holds just the latest message, so each check has to follow its own action directly.
        connect(&s, &app::PurchaseOrdersScreen::actionDone, this, [&said](const QString& m) { said = m; });
        // The result is true even though the cheque failed: the invoice and the new order status
        // stay, and only the message tells of the failure.
        QVERIFY(testsupport::waitTask(s._writeMatch(o, QStringLiteral("BW-3"), app::rowNumber(o, "amount"))));
        QVERIFY2(said.contains(QStringLiteral("cheque could not be issued")), qPrintable(said));
        QCOMPARE(app::rowText(*posRowBy("purchase_orders", "po_number", QStringLiteral("PO-3088")), "status"),
            QStringLiteral("invoiced"));
        // The copy still says "received" while the stored order is "invoiced", so this call is
        // refused and returns false.
        QVERIFY(!testsupport::waitTask(s._writeMatch(o, QStringLiteral("BW-3"), app::rowNumber(o, "amount"))));
        QVERIFY2(said.contains(QStringLiteral("no cheque was issued")), qPrintable(said));
        // The one cheque counted here is the blocker itself, so neither attempt added another.
        QCOMPARE(posCount("cheques", "purpose", QStringLiteral("PO PO-3088")), 1);
        QCOMPARE(posCount("purchase_invoices", "invoice_no", QStringLiteral("BW-3")), 1);
    }

    // The warehouse's reorder lines of two suppliers give two drafts; asking again the
    // same day gives none.
    void generatesSmartOrders()
    {
        app::PurchaseOrdersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // The preview figures are read before anything is generated, and they must agree with the
        // two orders created below.
        const app::PosGenFigures f = testsupport::waitTask(s._genFigures());
        QVERIFY(f.counted);
        QCOMPARE(f.products, 2);
        QCOMPARE(f.suppliers, 2);
        // The size is copied as a number before the run, so the comparison does not depend on how
        // many orders the demo data holds.
        const std::size_t before = app::DemoStore::tables().rows("purchase_orders").size();
        QString said;
        connect(&s, &app::PurchaseOrdersScreen::actionDone, this, [&said](const QString& m) { said = m; });
        testsupport::waitTask(s._generate());
        QCOMPARE(said, QStringLiteral("2 PO(s) generated"));
        QCOMPARE(app::DemoStore::tables().rows("purchase_orders").size(), before + 2);
        QVERIFY(!s.generating());
        int drafts = 0;
        // The new drafts must already be in the screen's list when the task ends, since there is
        // no further wait for loading here. Adding the condition counts one for each match.
        for (const Json& o : s.orders())
            drafts += app::rowText(o, "notes").startsWith(QLatin1String("Smart order"))
                && app::rowText(o, "status") == QLatin1String("draft");
        QCOMPARE(drafts, 2);
        testsupport::waitTask(s._generate());
        QCOMPARE(said, QStringLiteral("0 PO(s) generated"));
    }

    // The approvals list: drafts decided once, by owners and managers.
    void approvals()
    {
        // The role rule is a free function, so it can be checked without a screen or a signed-in
        // user.
        QVERIFY(app::polMayAct(QStringLiteral("owner")));
        QVERIFY(!app::polMayAct(QStringLiteral("staff")));
        QCOMPARE(app::polStatusColor(QStringLiteral("pending")), app::colmera::warning);
        app::PoScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // Rows on this screen carry no order number, which is why the draft below is found by
        // supplier and notes.
        for (const Json& r : s.rows())
            QVERIFY(app::rowText(r, "po_number").isEmpty()); // not read here
        s.setFilter(QStringLiteral("Draft"));
        // Starts as JSON null, so the is_object check after the loop tells whether a draft was
        // found before it is passed to a write.
        Json draft = nullptr;
        for (const Json& r : s.filtered())
            if (app::rowText(r, "supplier") == QLatin1String("Harvest Fresh Produce")
                && app::rowText(r, "notes") == QLatin1String("Weekly dry goods"))
                draft = r;
        QVERIFY(draft.is_object());
        QVERIFY(s.subtitle().startsWith(QStringLiteral("Total: EGP ")));
        QVERIFY(testsupport::waitTask(s._updateStatus(draft, QStringLiteral("approved"))));
        QCOMPARE(app::rowText(*posRowBy("purchase_orders", "id", app::rowText(draft, "id")), "status"),
            QStringLiteral("approved"));
        // The copy still reads "draft" but the stored order is already approved. The second
        // decision must return false and leave the status alone.
        QVERIFY(!testsupport::waitTask(s._updateStatus(draft, QStringLiteral("delivered"))));
        QCOMPARE(app::rowText(*posRowBy("purchase_orders", "id", app::rowText(draft, "id")), "status"),
            QStringLiteral("approved"));
        // The approved order goes on in the warehouse flow: placed next.
        QCOMPARE(app::posAction(QStringLiteral("approved")), app::PosAction::Place);
    }
};

// Adds the class to the test registry. The moc include after it is needed because a Q_OBJECT class
// defined in a .cpp has its meta-object code compiled there, below the full class definition.
QUILLORA_TEST(TestPurchaseOrdersScreen)
#include "test_purchase_orders_screen.moc"
