#pragma once

// The stock rows that are out of stock or at or below their minimum, over every
// branch's stock the backend returns, worked out on the device at each load, and one
// button that turns all of them into a draft warehouse purchase order.

#include "app/services/purchase_order_writer.h"
#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- the alert rules, callable without a widget

enum class StockAlertKind { none, out, low };
// No stock figure, or no minimum above 0: none. Exactly 0 in stock: out. At or below
// the minimum (negative stock too): low.
StockAlertKind stockAlertKind(const Json& row);
// The draft order of the alert rows (out-of-stock rows first, then low ones): the
// warehouse category, one line per row of twice its minimum, in its unit ("kg" when
// none), named by `name_en`, else `name`, else "Unknown".
PurchaseOrderDraft stockAlertDraft(const Rows& alerts);
// "Stock: 3.0 kg / Min: 5.0 kg" without the minimum part when there is no minimum.
QString stockAlertStockLine(const Json& row);

class StockAlertsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockAlertsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool creating() const { return _creating; }
    const Rows& outOfStock() const { return _out; }
    const Rows& lowStock() const { return _low; }
    // The order written by the last press, for the "View" action.
    const PurchaseOrderWritten& lastOrder() const { return _lastOrder; }

    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _createPO(Rows alerts);

signals:
    void loaded();
    // After every press of the order button, good or failed; the snack's text.
    void orderDone(const QString& message);

private:
    void rebuild();
    QWidget* _summaryCard(
        const QString& value, const QString& label, const QColor& color, const QString& icon);
    QWidget* _sectionHeader(const QString& title, const QColor& color, const QString& icon);
    QWidget* _itemCard(const Json& row, bool out, bool arabic);

    bool _loading = true;
    bool _creating = false;
    Rows _out;
    Rows _low;
    PurchaseOrderWritten _lastOrder;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
