#pragma once

// The one writer of purchase orders: a header row in `purchase_orders` with a number
// no other order carries, then its lines in `po_items` in one request. A failure of the
// lines takes the header back out, so an order never stands without the lines it was
// written with; when even that fails the failure says so.
//
//   PurchaseOrderDraft d;  d.category = "warehouse";  d.notes = "...";
//   d.lines.push_back({"Flour", 20, "kg", "Low stock alert"});
//   const PurchaseOrderWritten w = co_await writePurchaseOrder(d);   // w.id, w.number

#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcorotask.h>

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

struct PurchaseOrderWritten {
    QString id;
    QString number;
    int lines = 0;
};

// Why an order could not be written, and what of it is left: `orderLeft` is set when
// the header stayed behind without its lines (it could not be removed again).
// `outcomeUnknown` is set when an answer was lost and not found again: the order may
// stand; writing the same draft again takes the same id, number and time, so it is
// recognised instead of stored twice.
class PurchaseOrderWriteError : public std::runtime_error {
public:
    PurchaseOrderWriteError(QString cause, bool orderLeft, QString number, bool outcomeUnknown = false);
    const QString& cause() const { return _cause; }
    bool orderLeft() const { return _orderLeft; }
    const QString& number() const { return _number; }
    bool outcomeUnknown() const { return _outcomeUnknown; }

private:
    QString _cause;
    bool _orderLeft;
    QString _number;
    bool _outcomeUnknown;
};

// An order number: "PO-" and the last six digits of the millisecond time moved on by
// `attempt` (the digits wrap, so attempt 1 after …999999 gives …000000).
QString purchaseOrderNumber(qint64 epochMs, int attempt = 0);
// How many numbers are tried before the writer gives up.
constexpr int kPurchaseOrderNumberTries = 25;

// The header row and the line rows as they are sent.
Json purchaseOrderHeaderRow(const PurchaseOrderDraft& draft, const QString& number, const QString& createdAt);
Json purchaseOrderLineRows(const PurchaseOrderDraft& draft, const QString& orderId);

// Writes the order: a free number (checked against the stored orders, and taken again
// when the insert meets a duplicate), the header, then every line. Throws
// PurchaseOrderWriteError. After a try whose outcome is unknown, the same draft is
// written with that try's id, number and time.
QCoro::Task<PurchaseOrderWritten> writePurchaseOrder(PurchaseOrderDraft draft);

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

// Moves an order from the status it was seen in to `to`, writing `extra` columns with
// it; only a row still in that status is changed (a missing status counts as
// "draft"). Returns false when no row was changed (it moved on meanwhile).
QCoro::Task<bool> movePurchaseOrder(
    QString orderId, QString seenStatus, QString to, Json extra = Json::object());

} // namespace app
