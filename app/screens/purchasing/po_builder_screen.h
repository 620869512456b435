#pragma once

// A new purchase order for one supplier: the supplier's active catalogue products (the
// whole active catalogue when none are tagged to it yet), each offered with its usual
// order quantity and last known price, items added on the spot, a note, and one draft
// order written through the order writer. The supplier picker is the one way in.

#include "app/utils/json.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// --- the builder's rules

// A quantity's text: empty at 0 or less, integer digits for a whole number, else the
// shortest decimal ("2.5").
QString pobFmtQty(double quantity);
// The catalogue product's shown name: name_en, else name_ar, else empty.
QString pobProductName(const Json& row);

// What the price history gives: the newest price per product and the usual quantity
// (the mean of the quantities above 0, to the nearest whole number, halves away).
struct PobHistory {
    QMap<QString, double> lastPrice;
    QMap<QString, double> usualQty;
};
// From invoice lines (product_id, qty, unit_price, purchase_invoices.invoice_date): the
// lines are put newest invoice first here, whatever order they arrived in.
PobHistory pobHistoryFrom(Rows invoiceLines);
// The supplier rows whose shown name contains the text, both in lower case.
Rows pobPickerMatches(const Rows& suppliers, const QString& query);
QString pobSupplierName(const Json& supplier);

struct PobLine {
    QString key; // product id, or "custom-" and a number
    QString name;
    QString unit;
    double quantity = 0;
    double price = 0;
    std::optional<QString> productMasterId;
    bool needsSupplierTag = false;
    // What the quantity field holds, and whether it or the price field holds a text
    // that is not a number (the order is then refused until it is put right).
    QString qtyText;
    bool qtyRefused = false;
    bool priceRefused = false;
    bool custom() const { return key.startsWith(QLatin1String("custom-")); }
    // A negative quantity becomes 0; the field's text follows.
    void setQty(double q);
};

// A catalogue product's line as the builder first offers it: at its usual quantity and
// last known price; from the full catalogue, an untagged product is to be tagged to the
// supplier.
PobLine pobOfferedLine(const Json& product, const PobHistory& history, bool fullCatalogue);

class PoBuilderScreen : public QWidget {
    Q_OBJECT
public:
    PoBuilderScreen(Json supplier, QString category, QWidget* parent = nullptr);
    ~PoBuilderScreen() override;

    // State, for tests.
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    bool fullCatalogue() const { return _fullCatalog; }
    const Rows& catalogue() const { return _rows; }
    Rows filtered() const;
    const QList<PobLine>& basket() const { return _basket; }
    PobLine* line(const QString& key);
    const QMap<QString, double>& lastPrices() const { return _lastPrice; }
    const QMap<QString, double>& usualQuantities() const { return _usualQty; }
    int itemCount() const;
    double total() const;
    QString subtitle() const;
    void setSearch(const QString& text);
    void setNotes(const QString& text);

    // The stepper and the fields of a line.
    void stepQty(const QString& key, int delta);
    void typeQty(const QString& key, const QString& text);
    void typePrice(const QString& key, const QString& text);
    // The "Add to order" of the added-item sheet: the refusal text, empty when added.
    QString addCustom(const QString& name, const QString& unit, const QString& qty, const QString& price);

    QCoro::Task<> _load();
    QCoro::Task<bool> _create();
    void _addCustomItem();

signals:
    void loaded();
    void created(const QString& orderId);
    void createFailed(const QString& message);

private:
    void rebuild();
    void refreshBar();
    void _addLine(PobLine l);
    QWidget* _itemRow(const QString& key, QWidget* parent);
    QCoro::Task<> _loadHistory(QStringList ids);

    Json _supplier;
    QString _category;
    bool _loading = true;
    bool _saving = false;
    bool _fullCatalog = false;
    QString _search;
    int _counter = 0;
    Rows _rows;
    QList<PobLine> _offered; // each row's first line, in the order of _rows
    QList<PobLine> _basket;
    QHash<QString, qsizetype> _lineAt; // a line's key to its place in the basket
    QMap<QString, double> _lastPrice;
    QMap<QString, double> _usualQty;
    QString _notes;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _customBox = nullptr;
    QLabel* _countText = nullptr;
    QLabel* _totalText = nullptr;
    QPushButton* _createBtn = nullptr;
    QMap<QString, std::function<void()>> _rowRefresh;
};

// The supplier picker: the active suppliers in a searchable sheet; the chosen one opens
// the builder with the order category, and the routine ends when the builder has
// closed (or at once when no supplier was chosen). A failed supplier read passes to
// the caller.
QCoro::Task<> showSupplierPickerForPo(QWidget* from, QString category);

// The picker as a page of its own (the equipment register opens it by name with the
// category): choosing a supplier puts the builder in its place.
class SupplierPickerScreen : public QWidget {
    Q_OBJECT
public:
    explicit SupplierPickerScreen(QString category, QWidget* parent = nullptr);
    bool loading() const { return _loading; }
    const Rows& suppliers() const { return _suppliers; }
    void choose(const Json& supplier);
    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();
    QString _category;
    bool _loading = true;
    Rows _suppliers;
    QString _search;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
