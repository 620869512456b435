#pragma once

// The kitchen's register of production orders: the latest fabrication (butchery) and
// assembly (blend) orders with their issued weight, value, loading factor and waste,
// filtered by department; one order's input and output lines in a detail sheet; and the
// chooser that starts a new order in one of the two entry sheets.

#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <initializer_list>
#include <optional>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class ProductionEntrySheet;

// --- the rules of the list, callable without a widget

// A numeric column read strictly: a number as is, missing or null 0; text is not parsed
// (a text value fails the read).
double prodNum(const Json& row, std::string_view column);
// Fails (throws) when a row holds text in one of the numeric columns: the cost screens read
// their numbers strictly, so such a read fails rather than showing a number made up.
void prodRequireNumbers(const Rows& rows, std::initializer_list<const char*> columns);
// The waste colour: green up to 5 %, amber above 5 and up to 15 %, red above 15 %.
QColor prodWasteColour(double wastePct);
// "All" and the distinct departments of the rows (missing as ""), sorted.
QStringList prodDepartments(const Rows& orders);
// The rows of a department ("All": every row), in their order.
Rows prodFiltered(const Rows& orders, const QString& department);
// input_name, else input_name_ar, else "".
QString prodOrderName(const Json& order);
// "Butchery · #S-12 · 2026-12-01 · 42.5 kg"
QString prodCardSubline(const Json& order);
// "EGP 12,345" (the value with no decimals)
QString prodCardValue(const Json& order);
// "LF 1.052 · waste 4.2%", the LF part only when the order has one.
QString prodCardWaste(const Json& order);

// What the detail sheet shows of one order and its lines.
struct ProdDetail {
    QString heading; // the order's name
    QString serial; // "#" and the serial ("#" alone without one)
    QString subline; // "Butchery · 2026-12-01 · Nile Meats"
    QStringList kvLabels; // "Issued", "Value", "LF" or "Blend", "Waste"
    QStringList kvValues;
    QStringList inputLines; // "Beef Mince|12.0 kg @ 380.00 = 4560"
    struct Output {
        QString name; // the Arabic name first
        QString sub; // "12.50 kg · 48 pcs · WASTE"
        QString costKg; // "EGP 410.00/kg", empty for a waste line
        QString costPiece; // "EGP 82.00/pc", or empty
    };
    QList<Output> outputs;
};
ProdDetail prodDetailOf(const Json& order, const Rows& outputs, const Rows& inputs);
// A quantity in plain decimal form, a whole one with one decimal zero ("12.0", "0.25").
QString prodQtyText(double v);

// --- the screen

class ProductionOrdersScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductionOrdersScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& orders() const { return _orders; }
    const QString& department() const { return _dept; }
    void setDepartment(const QString& d);
    Rows _filtered() const { return prodFiltered(_orders, _dept); }
    QStringList _depts() const { return prodDepartments(_orders); }

    QCoro::Task<> _load();
    // Reads the order's lines and shows the detail sheet (returned for tests; null when
    // the screen went away).
    QCoro::Task<platform::ui::BottomSheet*> _open(Json order);
    platform::ui::BottomSheet* _chooseType();
    ProductionEntrySheet* _newFabrication();
    ProductionEntrySheet* _newAssembly();

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    QWidget* _card(const Json& order);
    ProductionEntrySheet* _openEntry(bool fabrication);

    bool _loading = true;
    Rows _orders;
    QString _dept = QStringLiteral("All");
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
