#pragma once

// The month's service-charge pool: per branch from the sales rows (the point of sale's
// figure where it reported one, else 12 % of the amount), split between staff (85 %)
// and management (15 %). Reads only.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

inline constexpr double kServiceRate = 0.12;
inline constexpr double kServiceStaffShare = 0.85;

// The month's first day and the next month's first day (exclusive), "yyyy-MM-dd".
std::pair<QString, QString> serviceChargeRange(const QString& month);
// Branch id text (empty for none) to its pool, in the rows' order of appearance.
QMap<QString, double> serviceChargeByBranch(const Rows& sales);
double serviceChargeTotal(const QMap<QString, double>& pools);
// The branch's bar: its pool over the largest, kept in 0..1; 0 when the largest is 0 or less.
double serviceChargeBarFraction(double pool, const QMap<QString, double>& pools);
// "Staff: EGP 9 · Mgmt: EGP 2".
QString serviceChargeSplitLine(double pool);

class ServiceChargeScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServiceChargeScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& branches() const { return _branches; }
    const Rows& sales() const { return _sales; }
    const QString& currentMonth() const { return _currentMonth; }
    QMap<QString, double> _calcByBranch() const { return serviceChargeByBranch(_sales); }

    QCoro::Task<LoadOutcome> _load();
    // What the month picker does with a picked day.
    void _setMonth(QDate day);

signals:
    void loaded();

private:
    void rebuild();
    void _pickMonth();

    bool _loading = true;
    Rows _branches;
    Rows _sales;
    QString _currentMonth;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    class AppTopBar* _bar = nullptr;
};

} // namespace app
