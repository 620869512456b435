#pragma once

// One month of daily sales split into food, beverage and shisha, the month's service,
// tax and discount totals and one line per day. The scope is all branches, one brand or
// one branch label. Read only.

#include "app/screens/finance/costs_kit.h"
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

class SalesMixScreen : public CostsMonthScreen {
    Q_OBJECT
public:
    explicit SalesMixScreen(QWidget* parent = nullptr);

    QString subtitle() const;

private:
    void _rebuildFilters() override;
    void _rebuild() override;
    bool _monthReadable() const override;
    QCoro::Task<Rows> _readMonth(QString month, QString scope) override;
};

} // namespace app
