#pragma once

// Pieces shared by the sales mix and cost summary screens: the scope ("all",
// "brand:<brand>", "branch:<label>") and its label, the filter panel with the scope
// drop-down and the month chips, and the thin share bar.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QVBoxLayout;

namespace platform::backend {
class QueryBuilder;
}

namespace app {

// "All branches" (translated) for "all", else the brand or label after its prefix.
QString costsScopeLabel(const QString& scope);

// The months ("yyyy-MM", newest first), brands and branch labels (ascending) of rows.
// `monthOf` gives a row's month.
struct CostsChoices {
    QStringList months;
    QStringList brands;
    QStringList branches;
};
CostsChoices costsChoicesOf(const Rows& rows, const std::function<QString(const Json&)>& monthOf);

// The scope drop-down over "All branches", each brand and each branch label, and under it a
// scrolling row of month chips ("Mar 25"), the shown month filled with the accent colour.
// `picker` receives the drop-down.
QWidget* costsFilterPanel(const CostsChoices& choices, const QString& scope, const QString& month,
    const std::function<void(QString)>& onScope, const std::function<void(QString)>& onMonth,
    QComboBox** picker, QWidget* parent);

// Adds the scope's filter to a query: brand = <brand>, branch_label = <label>, nothing for "all".
void costsApplyScope(platform::backend::QueryBuilder& query, const QString& scope);

// Puts `next` where `slot` stands in the column (or adds it when the slot is empty); the old
// widget goes on the next turn.
void costsReplace(QVBoxLayout* col, QWidget*& slot, QWidget* next);
// The centred grey text of an empty selection (through tr), named "empty".
QWidget* costsEmptyText(const QString& english, QWidget* parent);
// The dark hero card: a caption (through tr), the value ("hero") and a small line ("heroLine").
QWidget* costsHero(
    const QString& caption, const QString& value, int px, const QString& line, QWidget* parent);

// A bar `height` high on a light track: one segment filled to a fraction held to 0..1, or
// several segments side by side in proportion to their weights (all 0: a blank bar).
// Mirrors for right-to-left.
class CostsBar : public QWidget {
public:
    CostsBar(double fraction, const QColor& color, int height, QWidget* parent);
    CostsBar(QList<int> weights, QList<QColor> colors, int height, QWidget* parent);
    const QList<int>& weights() const { return _weights; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double _fraction = 0;
    QList<int> _weights;
    QList<QColor> _colors;
};

} // namespace app
