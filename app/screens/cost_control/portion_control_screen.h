#pragma once

// Portion control: every recipe with its standard portion (each ingredient's quantity and
// unit in one portion) and what one portion costs at each ingredient's current WAC. It
// only reads; portions are edited in the recipe editor.

#include "app/utils/json.h"

#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// The embedded product's name when it has one, else the line's ingredient_name when the
// line has that key (even empty), else "Ingredient".
QString portionIngName(const Json& line);
// The product's current wac when the product and its wac are there, else wac_at_entry.
double portionUnitCost(const Json& line);
// The line's quantity in the unit its cost is per, times that cost: a line of a product
// converts from its own unit into the product's; a free-text line is costed as stored.
double portionLineCost(const Json& line);
// The sum of a recipe's line costs.
double portionCost(const Json& recipe);
// "2", "0.25", "1.50": no decimals for a whole number, else two.
QString portionQtyText(double qty);
// The card's name in the language: name_ar (else name) in Arabic, name (else name_ar)
// otherwise, "-" when neither is there.
QString portionRecipeName(const Json& recipe, bool arabic);
// The currency word, a blank and the amount with two decimals, ungrouped.
QString portionMoney(double value);

// --- the screen

class PortionControlScreen : public QWidget {
    Q_OBJECT
public:
    explicit PortionControlScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& recipes() const { return _recipes; }
    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuildBody();
    QWidget* _recipeCard(const Json& recipe);

    bool _loading = true;
    Rows _recipes;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
