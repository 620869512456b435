#pragma once

// Two periods side by side, each with its own dates and branch: six figures computed on
// the device from raw rows, and the change of Period A against Period B. Reads only.

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// A period's figures in their order; a figure whose read failed (or that depends on one)
// holds none and shows "—".
using PnlPeriodFigures = std::vector<std::pair<QString, std::optional<double>>>;

struct PnlPeriodSums {
    std::optional<double> revenue;
    std::optional<double> expenses;
    std::optional<double> purchases;
    std::optional<double> pettyCash;
};
PnlPeriodFigures pnlPeriodFigures(const PnlPeriodSums& sums);
std::optional<double> pnlFigure(const PnlPeriodFigures& figures, const QString& name);
// "EGP 1,250.00", or "—" for a figure that failed.
QString pnlCompareAmount(const std::optional<double>& v);
// "+12.5%", "-3.0%"; "—" when Period B is 0 or either figure failed.
QString pnlCompareChange(const std::optional<double>& a, const std::optional<double>& b);
QColor pnlCompareChangeColor(
    const QString& figure, const std::optional<double>& a, const std::optional<double>& b);
// The default periods from the business day: this month so far, and the whole month before.
struct PnlComparePeriods {
    QDate aFrom, aTo, bFrom, bTo;
};
PnlComparePeriods pnlDefaultPeriods(const QDate& businessDay);
// Whether a petty-cash row counts as cost: approved or paid only.
bool pnlPettyCashCounts(const Json& row);

class PnlCompareScreen : public QWidget {
    Q_OBJECT
public:
    explicit PnlCompareScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const PnlPeriodFigures& dataA() const { return _dataA; }
    const PnlPeriodFigures& dataB() const { return _dataB; }
    PnlComparePeriods periods() const { return { _aFrom, _aTo, _bFrom, _bTo }; }
    void setPeriods(const PnlComparePeriods& p);
    void setBranches(const std::optional<QString>& a, const std::optional<QString>& b);

    QCoro::Task<> _load();

signals:
    void loaded();

private:
    QCoro::Task<> _loadBranches();
    // The period's figures and the first failure's text (empty when every read succeeded).
    QCoro::Task<std::pair<PnlPeriodFigures, QString>> _fetchPeriod(
        QDate from, QDate to, std::optional<QString> branch);
    void _pickDate(bool periodA, bool start);
    void rebuild();

    QDate _aFrom, _aTo, _bFrom, _bTo;
    std::optional<QString> _branchA;
    std::optional<QString> _branchB;
    Rows _branches;
    PnlPeriodFigures _dataA;
    PnlPeriodFigures _dataB;
    bool _loading = true;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
