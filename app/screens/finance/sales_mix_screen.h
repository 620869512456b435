#pragma once

// One month of daily sales split into food, beverage and shisha, the month's service,
// tax and discount totals and one line per day. The scope is all branches, one brand or
// one branch label. Read only.

#include "app/utils/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QComboBox;

namespace app {

struct SalesMixDay {
    QString date;
    double food = 0, beverage = 0, shisha = 0, total = 0;
};
// The day summaries of the rows, by date ascending.
QList<SalesMixDay> salesMixByDay(const Rows& rows);
// A category's share of a mix total; 0 when the total is not above 0.
double salesMixShare(double amount, double mixTotal);
// The day's split bar weights (food, beverage, shisha) in thousandths, each held to 0..1,000.
QList<int> salesMixWeights(const SalesMixDay& day);
// The first and the day after the last day of "yyyy-MM" as "yyyy-MM-dd"; empty when malformed.
QPair<QString, QString> salesMixRange(const QString& month);

struct SalesMixFigures {
    double total = 0, food = 0, beverage = 0, shisha = 0, service = 0, tax = 0, discount = 0;
    int days = 0;
    double dailyAverage = 0;
    double mixTotal() const { return food + beverage + shisha; }
};
SalesMixFigures salesMixFiguresOf(const Rows& rows);

class SalesMixScreen : public QWidget {
    Q_OBJECT
public:
    explicit SalesMixScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QStringList& months() const { return _months; }
    const QString& month() const { return _month; }
    const Rows& rows() const { return _rows; }
    QString subtitle() const;

    void setMonth(const QString& month);
    void setScope(const QString& scope);

    QCoro::Task<> _bootstrap();
    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void _rebuildFilters();
    void _rebuild();

    bool _loading = true;
    QStringList _months, _brands, _branches;
    QString _month;
    QString _scope = QStringLiteral("all");
    Rows _rows;
    int _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _top = nullptr;
    QWidget* _filters = nullptr;
    QWidget* _body = nullptr;
    QComboBox* _scopePicker = nullptr;
};

} // namespace app
