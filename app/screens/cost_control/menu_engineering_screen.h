#pragma once

// How each menu item performs by popularity and margin over 7, 30 or 90 days, for all
// brands or one: the server classes every item (star, plowhorse, puzzle, dog); the screen
// picks the window and brand, filters by class, draws the quadrant chart and lists the
// items grouped by menu category. It only reads.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// The class colour: star green, plow(horse) blue, puzzle amber, dog red, else grey.
QColor menuEngClassColor(const QString& cls);
// The one-line advice of a class; empty for an unknown class.
QString menuEngHint(const QString& cls);
// The category trimmed; "Uncategorized" when missing or empty.
QString menuEngCategoryOf(const Json& row);
// The rows of an answer; anything but a list gives none. Numeric columns are checked
// strictly (text fails with CostReadError).
Rows menuEngRowsOf(const Json& answer);
// The rows whose class contains the filter word ("All": every row), in server order.
Rows menuEngFiltered(const Rows& rows, const QString& filter);
// The chip count: rows whose lower-cased class contains the chip's lower-cased word.
int menuEngClassCount(const Rows& rows, const QString& word);

struct MenuEngEntry {
    bool header = false;
    QString category; // header: the category
    int count = 0; // header: the category's rows in the filtered list
    Json row; // item
};
// A header before every run of one category, each with the category's whole count.
QList<MenuEngEntry> menuEngGrouped(const Rows& filtered);

// The item's second line: units, net sales, food cost, margin and channel.
QString menuEngDetail(const Json& row);

// The quadrant chart: every item a dot at its units (across) and its margin per unit
// (up), in its class colour, crossed at 70 % of an even share of the units and at the units-weighted average
// margin. Popularity grows towards the reading end, so the chart mirrors in Arabic.
class MenuEngQuadrantChart : public QWidget {
    Q_OBJECT
public:
    explicit MenuEngQuadrantChart(const Rows& rows, QWidget* parent = nullptr);
    int points() const { return int(_points.size()); }
    // Where a point is drawn (for tests): its centre.
    QPointF pointAt(int i) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Point {
        double x;
        double y;
        QColor color;
    };
    QRectF plotRect() const;
    QPointF toPlot(double units, double margin) const;
    QList<Point> _points;
    double _maxX = 1, _minY = 0, _maxY = 1, _meanX = 0, _meanY = 0;
};

class MenuEngineeringScreen : public QWidget {
    Q_OBJECT
public:
    explicit MenuEngineeringScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    int window() const { return _window; }
    const std::optional<QString>& brand() const { return _brand; }
    const QString& classFilter() const { return _classFilter; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadBrands();
    Rows _filtered() const { return menuEngFiltered(_rows, _classFilter); }
    QList<MenuEngEntry> _groupedEntries() const { return menuEngGrouped(_filtered()); }

    void setWindow(int days);
    void setBrand(const std::optional<QString>& brand);
    void setClassFilter(const QString& filter);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _filterPanel();
    QWidget* _brandChip(const QString& label, const std::optional<QString>& brand);
    QWidget* _itemCard(const Json& row);

    bool _loading = true;
    Rows _rows;
    int _window = 30;
    std::optional<QString> _brand;
    QString _classFilter = QStringLiteral("All");
    Rows _brands;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
