/*
 * Exercises the purchase order writer against the demo store: numbering, the header row, stages,
 * guarded status moves and the undo after a failed write. Each test enters demo mode in init() and
 * leaves it in cleanup(). The asynchronous calls are run to their end with waitTask, and the
 * results are then read straight from the purchase_orders and po_items tables. The small helpers
 * at the top build a standard draft and look up what was stored.
 */
#include "app/demo/demo_store.h"
#include "app/services/purchase_order_writer.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using app::PurchaseOrderDraft;
using app::PurchaseOrderWritten;

namespace {

// Two different items with quantities but no unit price, so tests that need an amount or a clash
// between lines add it themselves.
PurchaseOrderDraft powDraft()
{
    PurchaseOrderDraft d;
    d.category = QStringLiteral("warehouse");
    d.notes = QStringLiteral("test order");
    d.lines << app::PurchaseOrderLine { QStringLiteral("Flour"), 20, QStringLiteral("kg"),
        QStringLiteral("a") }
            << app::PurchaseOrderLine { QStringLiteral("Milk"), 8, QStringLiteral("L"), QStringLiteral("b") };
    return d;
}

// Finds an order by its printed number, or gives nullptr when none has it. The result points at
// the row and is not a copy, so read it before the table is changed again.
const Json* powOrder(const QString& number)
{
    for (const Json& r : app::DemoStore::tables().rows("purchase_orders"))
        if (app::rowText(r, "po_number") == number)
            return &r;
    return nullptr;
}

// Counts the stored lines whose po_id is the given order; an unknown id gives 0.
int powLinesOf(const QString& id)
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows("po_items"))
        n += app::rowText(r, "po_id") == id ? 1 : 0;
    return n;
}

} // namespace

class TestPurchaseOrderWriter : public QObject {
    Q_OBJECT
private slots:
    void init() { opstest::enterDemo(); }
    void cleanup() { opstest::leaveDemo(); }

    void numbers()
    {
        // The number is the last six digits of the milliseconds plus the attempt offset, padded
        // with zeros. So ...345678 with offset 2 gives 345680, ...999999 with offset 1 wraps round
        // to 000000, and ...000042 keeps its leading zeros.
        QCOMPARE(app::purchaseOrderNumber(1765812345678), QStringLiteral("PO-345678"));
        QCOMPARE(app::purchaseOrderNumber(1765812345678, 2), QStringLiteral("PO-345680"));
        QCOMPARE(app::purchaseOrderNumber(1765812999999, 1), QStringLiteral("PO-000000"));
        QCOMPARE(app::purchaseOrderNumber(1765800000042), QStringLiteral("PO-000042"));
    }

    void writesHeaderAndLines()
    {
        const PurchaseOrderWritten w = testsupport::waitTask(app::writePurchaseOrder(powDraft()));
        const Json* order = powOrder(w.number);
        QVERIFY(order);
        QCOMPARE(app::rowText(*order, "id"), w.id);
        QCOMPARE(app::rowText(*order, "status"), QStringLiteral("draft"));
        QCOMPARE(app::rowText(*order, "category"), QStringLiteral("warehouse"));
        QCOMPARE(w.lines, 2);
        QCOMPARE(powLinesOf(w.id), 2);
    }

    // The clock stands still: the same millisecond gives the same first candidate, and
    // a number already stored is passed over.
    void numbersNeverRepeat()
    {
        // The row added here occupies offset 0 for this millisecond. The first write therefore has
        // to move on to offset 1, and the second, which finds both taken, to offset 2.
        const qint64 ms = platform::clock().nowUtc().toMSecsSinceEpoch();
        app::DemoStore::tables()
            .ensure("purchase_orders")
            .push_back(
                Json { { "id", "taken" }, { "po_number", app::purchaseOrderNumber(ms).toStdString() } });
        const PurchaseOrderWritten a = testsupport::waitTask(app::writePurchaseOrder(powDraft()));
        const PurchaseOrderWritten b = testsupport::waitTask(app::writePurchaseOrder(powDraft()));
        QCOMPARE(a.number, app::purchaseOrderNumber(ms, 1));
        QCOMPARE(b.number, app::purchaseOrderNumber(ms, 2));
        QVERIFY(a.id != b.id);
    }

    // Every stored status belongs to a stage; each stage but the last ones has a next step.
    void stages_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("next");
        // A row without a status is treated as a draft, just as approved and pending are.
        // "Pending" has a capital to show that the stored spelling need not be lower case.
        QTest::newRow("missing") << QString() << int(app::PoStage::Draft) << "placed";
        QTest::newRow("approved") << "approved" << int(app::PoStage::Draft) << "placed";
        QTest::newRow("pending") << "Pending" << int(app::PoStage::Draft) << "placed";
        QTest::newRow("delivered") << "delivered" << int(app::PoStage::Placed) << "received";
        QTest::newRow("received") << "received" << int(app::PoStage::Received) << "invoiced";
        QTest::newRow("invoiced") << "invoiced" << int(app::PoStage::Invoiced) << "";
        QTest::newRow("closed") << "closed" << int(app::PoStage::Closed) << "";
        // A status outside the vocabulary gets its own stage and no next step, so it is never
        // pushed along the normal path by mistake.
        QTest::newRow("other") << "lost" << int(app::PoStage::Other) << "";
    }
    void stages()
    {
        QFETCH(QString, status);
        QFETCH(int, stage);
        QFETCH(QString, next);
        const app::PoStage s = app::poStage(status);
        QCOMPARE(int(s), stage);
        // QString treats a null and an empty string as equal, so either form of "no next step"
        // matches the empty cell in the table.
        QCOMPARE(app::poNextStatus(s), next);
    }

    // The header carries the supplier's name and the value of its priced lines; notes
    // are null when asked and empty.
    void headerRow()
    {
        PurchaseOrderDraft d = powDraft();
        d.supplierName = QStringLiteral("Nile");
        // Only the flour line gets a price: 20 kg at 2.5 makes the 50.0 expected below, and the
        // unpriced milk adds nothing.
        d.lines[0].unitPrice = 2.5;
        // Two blanks count as empty notes. Together with the flag on the next line they are stored
        // as a JSON null and not as a blank string.
        d.notes = QStringLiteral("  ");
        d.notesNullWhenEmpty = true;
        const Json h = app::purchaseOrderHeaderRow(
            d, QStringLiteral("PO-1"), QStringLiteral("2026-12-15T10:00:00.000"));
        QCOMPARE(app::rowText(h, "supplier"), QStringLiteral("Nile"));
        QCOMPARE(app::rowNumber(h, "amount"), 50.0);
        QVERIFY(h["notes"].is_null());
        // The order date is the date part of the timestamp handed in; the time is dropped.
        QCOMPARE(app::rowText(h, "order_date"), QStringLiteral("2026-12-15"));
        // An amount set on the draft takes precedence over the sum of the lines: the result is 7,
        // not 50.
        d.amount = 7;
        QCOMPARE(app::purchaseOrderAmount(d), 7.0);
    }

    // A move happens once, from the status it was seen in; a missing status counts as
    // a draft.
    void movesOnce()
    {
        PurchaseOrderDraft d = powDraft();
        const PurchaseOrderWritten w = testsupport::waitTask(app::writePurchaseOrder(d));
        // Clears the stored status directly, as the writer itself stores "draft". An empty
        // expected status must then match this null.
        for (Json& r : app::DemoStore::tables().ensure("purchase_orders"))
            if (app::rowText(r, "id") == w.id)
                r["status"] = nullptr;
        QVERIFY(testsupport::waitTask(app::movePurchaseOrder(w.id, QString(), QStringLiteral("approved"))));
        // Still expects an empty status, but the move above has made it approved, so the call
        // reports false and must leave the row alone. The next move only works because it names
        // approved as its starting point.
        QVERIFY(!testsupport::waitTask(app::movePurchaseOrder(w.id, QString(), QStringLiteral("delivered"))));
        // The extra fields are written in the same move as the status, which is why both are
        // checked afterwards.
        QVERIFY(testsupport::waitTask(app::movePurchaseOrder(
            w.id, QStringLiteral("approved"), QStringLiteral("placed"), Json { { "notes", "x" } })));
        QCOMPARE(app::rowText(*powOrder(w.number), "status"), QStringLiteral("placed"));
        QCOMPARE(app::rowText(*powOrder(w.number), "notes"), QStringLiteral("x"));
    }

    // Lines that cannot be stored take their order back out: nothing is left half written.
    void failedLinesLeaveNothing()
    {
        // With this rule in place an order cannot hold the same item twice. The draft below
        // repeats its flour line, so the header can be stored but the full set of lines cannot.
        app::DemoStore::tables().schema().declareUnique("po_items", { "po_id", "item_name" });
        PurchaseOrderDraft d = powDraft();
        d.lines << d.lines.front();
        const std::size_t before = app::DemoStore::tables().rows("purchase_orders").size();
        const std::size_t linesBefore = app::DemoStore::tables().rows("po_items").size();
        bool threw = false;
        try {
            testsupport::waitTask(app::writePurchaseOrder(d));
        } catch (const app::PurchaseOrderWriteError& e) {
            threw = true;
            // orderLeft() being false tells the caller that the header was taken out again; the
            // row counts below confirm it in both tables.
            QVERIFY(!e.orderLeft());
            QVERIFY(!e.cause().isEmpty());
        }
        QVERIFY(threw);
        QCOMPARE(app::DemoStore::tables().rows("purchase_orders").size(), before);
        QCOMPARE(app::DemoStore::tables().rows("po_items").size(), linesBefore);
    }
};

QUILLORA_TEST(TestPurchaseOrderWriter)
#include "test_purchase_order_writer.moc"
