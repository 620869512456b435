#pragma once

// The company's stock on hand: every product of the stock view with its quantity,
// average cost and value, searched and sorted; a product's last movements; and a new
// ledger row (adjustment, opening balance, waste or kitchen consumption).

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace app {

class AppTopBar;

// --- the stock list's rules

// The label of a movement type; any other type as its raw text.
QString invScrTypeLabel(const QString& type);
// The four types the form writes, in its order.
QStringList invScrFormTypes();
// The total value shortened for the subtitle: 1.25M, 532K, 0K.
QString invScrShortValue(double value);
// "12 products · EGP 1.25M" ("1.25 مليون ج.م" in Arabic).
QString invScrSubtitle(int products, double totalValue);
// "42.0 kg · avg EGP 310/kg".
QString invScrRowLine(const Json& row);
// "EGP 13.0K" / "EGP 300" ("13.0 ألف ج.م" / "ج.م 300" in Arabic).
QString invScrValueText(double value);
// The rows to show: the search on the product name, then the sort key "value", "qty"
// or "name".
Rows invScrFiltered(const Rows& rows, const QString& search, const QString& sortKey);
double invScrTotalValue(const Rows& rows);

// What the movement form holds when "Record movement" is tapped.
struct InvScrMovementForm {
    QString type = QStringLiteral("adjustment");
    QString product;
    QString qty;
    QString unitCost;
    QString notes;
};
// The form read: the ledger row without its product (a refusal when a typed number
// does not read in full or the name is blank). Waste and kitchen consumption always
// go out of stock.
struct InvScrMovementCheck {
    std::optional<Json> row;
    QString product; // the trimmed name
    QString refusal;
};
InvScrMovementCheck invScrCheckMovement(const InvScrMovementForm& form, const QDate& today);
// The one product a typed name names among the rows the case-insensitive literal
// lookup found: the single row, or of several the one spelled exactly so; none when
// that leaves no single product.
std::optional<Json> invScrPickProduct(const Rows& found, const QString& name);

class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    Rows _filtered() const { return invScrFiltered(_rows, _search, _sortKey); }
    double _totalValue() const { return invScrTotalValue(_rows); }
    void setSearch(const QString& text);
    void setSortKey(const QString& key);
    QString subtitle() const;
    bool recording() const { return _recording; }
    // The movements the history sheet showed last.
    const Rows& lastHistory() const { return _history; }

    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _showMovements(Json row);
    void _addAdjustment();
    // Writes one ledger row from the form; true when it was written (the sheet closes).
    // Says what went wrong otherwise; a second tap while one is under way does nothing.
    QCoro::Task<bool> _recordMovement(InvScrMovementForm form);

signals:
    void loaded();
    void message(const QString& text);

private:
    void rebuild();
    void say(const QString& text, const QColor& color);
    bool _loading = true;
    Rows _rows;
    QString _search;
    QString _sortKey = QStringLiteral("value");
    bool _recording = false;
    Rows _history;
    ScreenLoad _loads;
    AppTopBar* _bar = nullptr;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
