#pragma once

// The theoretical food cost of the menu as its recipes cost it: the menu value, the
// recipe cost and the average food cost against a 30 % target, the same per menu
// category, and the priced recipes with the highest food cost. It only reads.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

struct FoodCostCategory {
    QString name;
    double value = 0;
    double cost = 0;
    int items = 0;
    // Cost over value in percent; 0 without value.
    double pct() const { return value > 0 ? cost / value * 100.0 : 0.0; }
};

struct FoodCostFigures {
    double totalValue = 0;
    double totalCost = 0;
    double avgCostPct = 0; // weighted: total cost over total value
    QList<FoodCostCategory> categories; // highest value first
    Rows top; // the first eight priced rows, in loaded order
};

// The figures of the loaded rows; numeric columns are read strictly (text fails).
FoodCostFigures foodCostFigures(const Rows& rows);
// Category tiles: green below 28 %, orange from 28 to below 33, red from 33.
QColor foodCostCategoryColor(double pct);
// Recipe tiles: green below 30 %, orange from 30 to below 35, red from 35.
QColor foodCostRecipeColor(double pct);
// The summary bar: orange accent from 30 % up, green accent below.
QColor foodCostAverageColor(double pct);
// "EGP 12.3K": thousands with one decimal (the currency word of the language).
QString foodCostThousands(double amount);

class FoodCostScreen : public QWidget {
    Q_OBJECT
public:
    explicit FoodCostScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }

    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _kpiCard(const FoodCostFigures& f);
    QWidget* _kpiWhite(const QString& label, const QString& value);
    QWidget* _categoryTile(const FoodCostCategory& c);
    QWidget* _recipeTile(const Json& row);

    bool _loading = true;
    Rows _rows;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
