#pragma once

// What logged food waste has cost: the total of the latest waste entries and the entries
// with their reason, quantity, branch, cost and date; a "Log Waste" sheet records a new
// entry, its cost typed or worked out from a product's weighted average cost.

#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <variant>

#include <qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class NumberField;

// --- the rules, callable without a widget

// "Expired", "Spoiled", "Over-prep", "Spillage", "Other".
QStringList wasteCostReasons();
// The reason's colour; grey for any other value or none.
QColor wasteCostReasonColour(const QString& reason);
// The sum of `cost` over the entries (a number as is, missing 0).
double wasteCostTotal(const Rows& entries);
// The embedded branch's name, or "".
QString wasteCostBranchName(const Json& entry);
// "3kg - Downtown": the quantity with no decimals, the unit, and the branch when known.
QString wasteCostQtyLine(const Json& entry);
// "Total logged waste cost (12 entries)"
QString wasteCostCountLine(int entries);

// The cost of a wasted quantity at a product's weighted average cost: the quantity in the
// product's unit (g and kg, ml and l convert; a count unit does not) × the cost per unit.
double wasteCostAtWac(double qty, const QString& unit, double wac, const QString& wacUnit);

// The sheet as typed.
struct WasteCostForm {
    QString itemName, quantity, unit = QStringLiteral("g"), cost;
    QString reason = QStringLiteral("Expired");
};
// The row to insert, dated `localDay`, or why it cannot be saved: the item name must not be
// empty, the quantity must read in full as a number above 0, and the cost must read in full
// as a number of at least 0 (an empty cost is 0).
std::variant<QString, Json> wasteCostRow(const WasteCostForm& form, const QString& localDay);

// --- the screen

class WasteCostingScreen : public QWidget {
    Q_OBJECT
public:
    explicit WasteCostingScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& entries() const { return _rows; }
    double _totalWaste() const { return wasteCostTotal(_rows); }

    QCoro::Task<> _load();
    // Opens the "Log Waste" sheet (returned for tests).
    platform::ui::BottomSheet* _showLogWaste();
    // The open sheet's form, for tests.
    WasteCostForm form() const { return _form; }
    void setForm(const WasteCostForm& f);
    // Prices the open sheet's entry from a product row (`wac`, `unit`, `name`).
    void _priceFrom(const Json& product);
    bool saving() const { return _saving; }
    QCoro::Task<> _logWaste();

signals:
    void loaded();
    void logged(bool ok, const QString& message);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    QWidget* _tile(const Json& entry);
    void fillSheet();
    void repriceCost();

    bool _loading = true;
    bool _saving = false;
    Rows _rows;
    quint64 _generation = 0;
    WasteCostForm _form;
    std::optional<Json> _product; // the product the cost follows, if any
    QPointer<platform::ui::BottomSheet> _sheet;
    QPointer<QVBoxLayout> _sheetCol;
    QPointer<QLineEdit> _costEdit;
    QPointer<NumberField> _qtyField;
    QPointer<NumberField> _costField;
    QPointer<QLabel> _priceNote;
    QPointer<QPushButton> _logButton;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
