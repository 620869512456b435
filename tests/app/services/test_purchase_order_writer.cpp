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

const Json* powOrder(const QString& number)
{
    for (const Json& r : app::DemoStore::tables().rows("purchase_orders"))
        if (app::text(r, "po_number") == number)
            return &r;
    return nullptr;
}

int powLinesOf(const QString& id)
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows("po_items"))
        n += app::text(r, "po_id") == id ? 1 : 0;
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
        QCOMPARE(app::text(*order, "id"), w.id);
        QCOMPARE(app::text(*order, "status"), QStringLiteral("draft"));
        QCOMPARE(app::text(*order, "category"), QStringLiteral("warehouse"));
        QCOMPARE(w.lines, 2);
        QCOMPARE(powLinesOf(w.id), 2);
    }

    // The clock stands still: the same millisecond gives the same first candidate, and
    // a number already stored is passed over.
    void numbersNeverRepeat()
    {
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

    // Lines that cannot be stored take their order back out: nothing is left half written.
    void failedLinesLeaveNothing()
    {
        app::DemoStore::tables().schema().declareUnique("po_items", { "po_id", "item_name" });
        PurchaseOrderDraft d = powDraft();
        d.lines << d.lines.front();
        const std::size_t before = app::DemoStore::tables().rows("purchase_orders").size();
        bool threw = false;
        try {
            testsupport::waitTask(app::writePurchaseOrder(d));
        } catch (const app::PurchaseOrderWriteError& e) {
            threw = true;
            QVERIFY(!e.orderLeft());
            QVERIFY(!e.cause().isEmpty());
        }
        QVERIFY(threw);
        QCOMPARE(app::DemoStore::tables().rows("purchase_orders").size(), before);
        QVERIFY(app::DemoStore::tables().rows("po_items").empty());
    }
};

QUILLORA_TEST(TestPurchaseOrderWriter)
#include "test_purchase_order_writer.moc"
