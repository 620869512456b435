/*
 * Turns a purchase order draft into the JSON rows that are sent, and maps stored status texts to
 * stages and stages back to texts. Nothing here keeps state or reads a clock: the time, the
 * attempt and the order id come in as arguments. The header row takes its value from
 * purchaseOrderAmount, while the line rows need the order's id and so are built separately.
 * poStage and poStageStatuses describe the same grouping from both sides, so a status added to one
 * belongs in the other too.
 */
#include "app/domain/purchasing/purchase_order_rules.h"

#include "platform/core/utf8.h"

namespace app {

QString purchaseOrderNumber(qint64 epochMs, int attempt)
{
    // The second modulo keeps the sum at six digits after the attempt is added; a time ending in
    // 012345 with attempt 2 gives "PO-012347", zero-padded.
    const qint64 tail = ((epochMs % 1000000) + attempt) % 1000000;
    return QStringLiteral("PO-") + QStringLiteral("%1").arg(tail, 6, 10, QLatin1Char('0'));
}

double purchaseOrderAmount(const PurchaseOrderDraft& draft)
{
    // Presence decides, not the value: a given amount of 0 is returned as 0 and the lines are not
    // summed.
    if (draft.amount)
        return *draft.amount;
    double sum = 0;
    for (const PurchaseOrderLine& l : draft.lines)
        if (l.unitPrice)
            sum += l.quantity * *l.unitPrice;
    return sum;
}

Json purchaseOrderHeaderRow(const PurchaseOrderDraft& draft, const QString& number, const QString& createdAt)
{
    // The trimmed copy only decides whether the notes count as empty; the text is sent untrimmed.
    const QString notes = draft.notes.trimmed();
    // order_date is the first ten characters of createdAt, which therefore has to begin with a
    // yyyy-MM-dd date.
    Json row { { "po_number", platform::toUtf8(number) }, { "status", platform::toUtf8(draft.status) },
        { "notes",
            draft.notesNullWhenEmpty && notes.isEmpty() ? Json(nullptr)
                                                        : Json(platform::toUtf8(draft.notes)) },
        { "amount", purchaseOrderAmount(draft) }, { "created_at", platform::toUtf8(createdAt) },
        { "order_date", platform::toUtf8(createdAt.left(10)) } };
    // Missing optional values leave their key out of the row instead of sending null.
    if (draft.supplierName)
        row["supplier"] = platform::toUtf8(*draft.supplierName);
    if (!draft.category.isEmpty())
        row["category"] = platform::toUtf8(draft.category);
    if (draft.supplierId)
        row["supplier_id"] = platform::toUtf8(*draft.supplierId);
    if (draft.branchId)
        row["branch_id"] = platform::toUtf8(*draft.branchId);
    return row;
}

Json purchaseOrderLineRows(const PurchaseOrderDraft& draft, const QString& orderId)
{
    // Stays an empty array, not null, for a draft without lines.
    Json rows = Json::array();
    for (const PurchaseOrderLine& l : draft.lines) {
        Json r { { "po_id", platform::toUtf8(orderId) }, { "item_name", platform::toUtf8(l.itemName) },
            { "quantity", l.quantity }, { "unit", platform::toUtf8(l.unit) },
            { "notes", platform::toUtf8(l.notes) } };
        if (l.productMasterId)
            r["product_master_id"] = platform::toUtf8(*l.productMasterId);
        if (l.unitPrice)
            r["unit_price"] = *l.unitPrice;
        rows.push_back(std::move(r));
    }
    return rows;
}

PoStage poStage(const QString& status)
{
    // Case and outer spaces are ignored, so " Approved " falls under Draft.
    const QString s = status.trimmed().toLower();
    if (s.isEmpty() || s == QLatin1String("draft") || s == QLatin1String("approved")
        || s == QLatin1String("pending"))
        return PoStage::Draft;
    if (s == QLatin1String("placed") || s == QLatin1String("delivered"))
        return PoStage::Placed;
    if (s == QLatin1String("received"))
        return PoStage::Received;
    if (s == QLatin1String("invoiced"))
        return PoStage::Invoiced;
    if (s == QLatin1String("closed"))
        return PoStage::Closed;
    return PoStage::Other;
}

QStringList poStageStatuses(PoStage stage)
{
    switch (stage) {
    case PoStage::Draft:
        return { QStringLiteral("draft"), QStringLiteral("approved"), QStringLiteral("pending") };
    case PoStage::Placed:
        return { QStringLiteral("placed"), QStringLiteral("delivered") };
    case PoStage::Received:
        return { QStringLiteral("received") };
    case PoStage::Invoiced:
        return { QStringLiteral("invoiced") };
    case PoStage::Closed:
        return { QStringLiteral("closed") };
    case PoStage::Other:
        break;
    }
    return {};
}

QString poNextStatus(PoStage stage)
{
    switch (stage) {
    case PoStage::Draft:
        return QStringLiteral("placed");
    // A "delivered" order is in this stage too, so its next status is also "received".
    case PoStage::Placed:
        return QStringLiteral("received");
    case PoStage::Received:
        return QStringLiteral("invoiced");
    default:
        return {};
    }
}

} // namespace app
