#pragma once

// The rules of a purchase order, callable without the backend: the draft and its lines,
// the estimated value, the order number, the header and line rows as they are sent, and
// the stages of an order's life. The writer (app/services/purchase_order_writer.h) and
// the demo backend build on them.

#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct PurchaseOrderLine {
    QString itemName;
    double quantity = 0;
    QString unit;
    QString notes;
    std::optional<QString> productMasterId;
    std::optional<double> unitPrice;
};

struct PurchaseOrderDraft {
    QString category; // "warehouse", "maintenance"
    QString status = QStringLiteral("draft");
    QString notes;
    // Null notes when none were written (the builder's "notes or null").
    bool notesNullWhenEmpty = false;
    std::optional<QString> supplierId;
    // The supplier's name as text, kept on the order ("supplier").
    std::optional<QString> supplierName;
    std::optional<QString> branchId;
    // The order's estimated value; when none is given it is the sum of quantity × unit
    // price over the lines (a line without a price adds nothing).
    std::optional<double> amount;
    QList<PurchaseOrderLine> lines;
};

// The estimated value of the draft: its amount, else the sum over its lines.
double purchaseOrderAmount(const PurchaseOrderDraft& draft);

// An order number: "PO-" and the last six digits of the millisecond time moved on by
// `attempt` (the digits wrap, so attempt 1 after …999999 gives …000000).
QString purchaseOrderNumber(qint64 epochMs, int attempt = 0);
// How many numbers are tried before the writer gives up.
constexpr int kPurchaseOrderNumberTries = 25;

// The header row and the line rows as they are sent.
Json purchaseOrderHeaderRow(const PurchaseOrderDraft& draft, const QString& number, const QString& createdAt);
Json purchaseOrderLineRows(const PurchaseOrderDraft& draft, const QString& orderId);

// --- the life cycle of an order
//
// The stored statuses are kept as they are; every one of them belongs to a stage of the
// warehouse flow, so no order ends where no screen can move it on. The approvals list
// sets "approved" (agreed, still to be placed) and "delivered" (the goods came, the
// receipt still to be recorded); a missing status is a draft, and so is "pending" (an
// order waiting for its approval).
enum class PoStage { Draft, Placed, Received, Invoiced, Closed, Other };
PoStage poStage(const QString& status);
// The stored statuses of a stage (a draft also stands for the missing status).
QStringList poStageStatuses(PoStage stage);
// What the next step of a stage writes: "placed", "received", "invoiced"; empty when
// the stage has no next step here.
QString poNextStatus(PoStage stage);

} // namespace app
