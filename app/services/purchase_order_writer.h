#pragma once

// The one writer of purchase orders: a header row in `purchase_orders` with a number
// no other order carries, then its lines in `po_items` in one request. A failure of the
// lines takes the header back out, so an order never stands without the lines it was
// written with; when even that fails the failure says so.
//
//   PurchaseOrderDraft d;  d.category = "warehouse";  d.notes = "...";
//   d.lines.push_back({"Flour", 20, "kg", "Low stock alert"});
//   const PurchaseOrderWritten w = co_await writePurchaseOrder(d);   // w.id, w.number

#include "app/domain/purchasing/purchase_order_rules.h"
#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcorotask.h>

namespace app {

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

// Writes the order: a free number (checked against the stored orders, and taken again
// when the insert meets a duplicate), the header, then every line. Throws
// PurchaseOrderWriteError. After a try whose outcome is unknown, the same draft is
// written with that try's id, number and time.
QCoro::Task<PurchaseOrderWritten> writePurchaseOrder(PurchaseOrderDraft draft);

// --- the life cycle of an order (its stages are in purchase_order_rules.h)

// Moves an order from the status it was seen in to `to`, writing `extra` columns with
// it; only a row still in that status is changed (a missing status counts as
// "draft"). Returns false when no row was changed (it moved on meanwhile).
QCoro::Task<bool> movePurchaseOrder(
    QString orderId, QString seenStatus, QString to, Json extra = Json::object());

} // namespace app
