#pragma once

// The business month on one page: month revenue, open alerts and low stock; the last
// seven days as bars against the week before; revenue per branch; labour figures.

#include "app/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

class WeekBarChart;

struct AnalyticsFigures {
    double monthRevenue = 0;
    QList<double> last7 = QList<double>(7, 0.0);
    QStringList dayLabels = QStringList(7, QString());
    double thisWeek = 0;
    double prevWeek = 0;
    QList<QPair<QString, double>> branchRevenue; // highest first
    int totalEmployees = 0;
    double monthlyPayroll = 0;
    qint64 openAlerts = 0;
    int lowStock = 0;
};

// The first day of the sales window: the earlier of the month start and 13 days back.
QDate analyticsWindowStart(const QDate& businessToday);
// Every figure from the rows read; `businessNow` is the business clock.
AnalyticsFigures analyticsCompute(const Rows& sales, const Rows& employees, qint64 openAlerts,
    const Rows& inventory, const QDateTime& businessNow);
// True when the inventory row counts as low stock.
bool analyticsIsLow(const Json& row);
// Payroll ÷ month revenue × 100, 0 without revenue.
double analyticsLabourPct(double payroll, double monthRevenue);
// The selected bar's figure: the day's exact total, grouped, with the currency word.
QString analyticsExactDayTotal(double value);

class AnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsScreen(QWidget* parent = nullptr);
    QCoro::Task<> _load();

    bool loading() const { return _loading; }
    bool failed() const { return _error; }
    const AnalyticsFigures& figures() const { return _f; }
    WeekBarChart* chart() const { return _chart; }

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    bool _error = false;
    AnalyticsFigures _f;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    WeekBarChart* _chart = nullptr;
};

} // namespace app
