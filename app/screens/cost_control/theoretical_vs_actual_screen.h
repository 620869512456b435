#pragma once

// The real sales mix of menu items from the point of sale over the last 30 or 90 days:
// revenue and units in total and the twenty items with the highest revenue, each with its
// share of the revenue. The ingredient-level comparison waits for items linked to
// recipes; a standing note says so. It only reads.

#include "app/utils/json.h"

#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// The rows of an answer with revenue above 0, in the order received. An answer that is
// not a list, or a numeric column holding text, fails (CostReadError).
Rows tvaKeptRows(const Json& answer);

struct TvaTotals {
    double units = 0;
    double revenue = 0;
    int items = 0;
};
TvaTotals tvaTotals(const Rows& rows);
// An item's share of the total revenue in percent (0 when the total is not above 0).
double tvaShare(double revenue, double totalRevenue);
// How full an item's bar is: its revenue over the first item's (0 when that is not above 0).
double tvaBarFraction(double revenue, double reference);
// "EGP 15k sold" (the currency word of the language).
QString tvaSummaryLine(double totalRevenue);
// "1,234 units across 18 items, last 30 days".
QString tvaCountLine(const TvaTotals& t, int window);

class TheoreticalVsActualScreen : public QWidget {
    Q_OBJECT
public:
    explicit TheoreticalVsActualScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    int window() const { return _window; }

    QCoro::Task<> _load();
    void setWindow(int days);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _windowChip(int days);
    QWidget* _itemCard(const Json& row, double totalRevenue, double reference);

    bool _loading = true;
    Rows _rows;
    int _window = 30;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
