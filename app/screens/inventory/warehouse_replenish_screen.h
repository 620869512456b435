#pragma once

// What the warehouse should reorder: for one brand and one department at a time, the
// warehouse's stock items rated critical, low or healthy against their minimum, with a
// suggested order quantity to accept, the item's on-hand, minimum, maximum and order
// quantities to correct, and the catalogue supplier to set. The order quantities saved
// here, with the suppliers, are what purchase-order generation orders.

#include "app/utils/json.h"
#include "app/widgets/inventory_ui.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace app {

// --- the replenishment rules, callable without a widget

// With a minimum m above 0: q ≤ m critical, q ≤ 1.3 m low, else healthy. Without one:
// q ≤ 0 critical, else healthy.
StockLevel whLevel(double quantity, double minimum);
StockLevel whRowLevel(const Json& row);
// Target "max_quantity", or "min_quantity" when the row has no maximum (a stored 0 is a
// target of 0); the suggestion is target − quantity when above 0, else 0.
double whSuggested(const Json& row);
// The suppliers to choose from: id and both names of the first 200 by English name.
QCoro::Task<Json> whLoadSupplierNames();
// The pending changes of one item: column → value (none: written as null).
using WhEdits = QMap<QString, std::optional<double>>;
// The pending "reorder_qty" when it has a value, else the stored one, else none.
std::optional<double> whOrderQty(const Json& row, const WhEdits& edits);
// Accepted once the pending changes hold a "reorder_qty" entry (with or without a value).
bool whAccepted(const WhEdits& edits);
// The catalogue supplier's English name, else its Arabic one; none without a supplier.
std::optional<QString> whSupplierName(const Json& row);
// One entry per distinct brand id, named by the embedded brand (the id when it has no
// name), sorted by name.
QList<QPair<QString, QString>> whBrandList(const Rows& rows);
// Critical first, then low, then healthy.
Rows whSortRows(const Rows& rows);
// What a typed field gives: none for the empty text (written as null), the number when
// it reads in full, or a refusal (the field keeps its text and saving waits).
struct WhTypedValue {
    bool valid = true;
    std::optional<double> value;
};
WhTypedValue whReadField(const QString& text);

class WarehouseReplenishScreen : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseReplenishScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<QString>& warehouseId() const { return _warehouseId; }
    const QList<QPair<QString, QString>>& brands() const { return _brands; }
    const std::optional<QString>& selectedBrand() const { return _brand; }
    const QString& department() const { return _dept; }
    bool showHealthy() const { return _showHealthy; }
    const Rows& rows() const { return _rows; }
    const Rows& suppliers() const { return _suppliers; }
    const QMap<QString, WhEdits>& pending() const { return _pending; }
    const QSet<QString>& openEditors() const { return _open; }
    int invalidFields() const;

    void selectBrand(const QString& brandId);
    void selectDepartment(const QString& department);
    void setShowHealthy(bool on);
    void toggleEditor(const QString& itemId);
    // The main button of a card: records the suggestion as the pending order quantity.
    void acceptSuggestion(const QString& itemId);
    // A keystroke in one of the editor's fields ("quantity", "min_quantity",
    // "max_quantity", "reorder_qty").
    void editField(const QString& itemId, const QString& column, const QString& text);

    QCoro::Task<> _bootstrap();
    QCoro::Task<> _loadRows();
    QCoro::Task<> _save();
    // Sets the item's catalogue supplier (none: no supplier).
    QCoro::Task<bool> _setSupplier(QString itemId, std::optional<QString> supplierId);
    void _pickSupplier(const QString& itemId);

signals:
    void loaded();
    void notice(const QString& message);

private:
    void rebuild();
    void refreshCard(const QString& itemId);
    QWidget* _card(const Json& row);
    const Json* rowById(const QString& id) const;
    void say(const QString& message, const QColor& color);

    std::optional<QString> _warehouseId;
    QList<QPair<QString, QString>> _brands;
    std::optional<QString> _brand;
    QString _dept = QStringLiteral("kitchen");
    bool _showHealthy = false;
    bool _loading = true;
    bool _saving = false;
    std::optional<QString> _error;
    Rows _rows;
    Rows _suppliers;
    QMap<QString, WhEdits> _pending;
    QStringList _pendingOrder;
    QMap<QString, QSet<QString>> _invalid;
    QSet<QString> _open;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QMap<QString, QPointer<QPushButton>> _mainButtons;
    QPointer<QPushButton> _saveButton;
};

} // namespace app
