#pragma once

// The best-selling food items of each brand over the last 7, 30 or 90 days, one column
// per brand, ranked by revenue or units; an item opens its split over the branches.

#include "app/utils/json.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QHBoxLayout;
class QVBoxLayout;

namespace app {

// The rows grouped by brand ("Other" without one), each group in the received order.
QList<QPair<QString, Rows>> bestSellersByBrand(const Rows& rows);
// The brand columns: the tenant's brands in their order whose group holds a row.
QList<QPair<QString, Rows>> bestSellersColumns(const Rows& rows, const QStringList& brands);
// A breakdown bar's fill: units ÷ the largest units, 0..1; 0 when the largest is not above 0.
double bestSellersFill(double units, double largest);

// The sheet's body: an item's sales split over the branches for the period.
class BestSellersBreakdown : public QWidget {
    Q_OBJECT
public:
    BestSellersBreakdown(QString itemCode, QString title, int days, QHash<QString, QString> branchNames,
        QWidget* parent = nullptr);
    QCoro::Task<> _load();
    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    // The sheet that holds the body: it is laid out again when the rows arrive.
    void setSheet(QWidget* sheet) { _sheet = sheet; }

signals:
    void loaded();

private:
    void rebuild();
    QPointer<QWidget> _sheet;
    QString _itemCode, _title;
    int _days;
    QHash<QString, QString> _names;
    bool _loading = true;
    Rows _rows;
    QVBoxLayout* _body = nullptr;
};

class BestSellersScreen : public QWidget {
    Q_OBJECT
public:
    explicit BestSellersScreen(QWidget* parent = nullptr);
    QCoro::Task<> _load();

    int period() const { return _period; }
    QString sortKey() const { return _sort; }
    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    void setPeriod(int days);
    void setSortKey(const QString& key);
    // Opens the branch split of one ranking row; answers the sheet's body.
    BestSellersBreakdown* _openBreakdown(const Json& row);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _brandColumn(const QString& brand, const Rows& rows);

    int _period = 30;
    QString _sort = QStringLiteral("revenue");
    bool _loading = true;
    Rows _rows;
    QHash<QString, QString> _branchNames;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
