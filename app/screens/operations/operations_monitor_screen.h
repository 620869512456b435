#pragma once

// The live multi-branch dashboard: every active branch (back-office ones included)
// with its gross revenue over the chosen period and today, the staff on shift against
// the active headcount, and its unread alerts. It covers the whole tenant; the branch
// selected in the application plays no part.

#include "app/utils/json.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

enum class OpsPeriod { live, week, month };

// --- the monitor's rules, callable without a widget

// The first business date of the period: today, six days back, or the month's first.
QString opsMonitorPeriodFrom(OpsPeriod period);
// Gross revenue (amount + discount) summed per branch id (text; missing = "").
QHash<QString, double> opsMonitorRevenueByBranch(const Rows& sales);
// Rows per non-empty branch id.
QHash<QString, int> opsMonitorHeadcount(const Rows& employees);
// Distinct employee ids per non-empty branch id; a missing employee id is one id ("").
QHash<QString, int> opsMonitorOnShift(const Rows& attendance);
// Rows per branch id, the empty id included.
QHash<QString, int> opsMonitorAlerts(const Rows& alerts);
// An amount with no decimals, grouped, then " EGP"; in Arabic "ج.م" before it.
QString opsMonitorAmount(double value);
// The monitor's own texts: the English one, or the Arabic one when the language is
// Arabic.
QString opsMonitorText(const char* english);
// "Today", "Last 7 days" or "Month to date" in the interface language.
QString opsMonitorPeriodLabel(OpsPeriod period);

class OperationsMonitorScreen : public QWidget {
    Q_OBJECT
public:
    explicit OperationsMonitorScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    OpsPeriod period() const { return _period; }
    const Rows& branches() const { return _branches; }
    const QHash<QString, double>& todayRev() const { return _todayRev; }
    const QHash<QString, double>& periodRev() const { return _periodRev; }
    const QHash<QString, int>& headcount() const { return _headcount; }
    const QHash<QString, int>& onShift() const { return _onShift; }
    const QHash<QString, int>& unreadAlerts() const { return _unreadAlerts; }

    QCoro::Task<> _load();
    void _setPeriod(OpsPeriod period);

signals:
    // After every load that was not overtaken, good or failed.
    void loaded();

private:
    void rebuild();
    QWidget* _periodTab(OpsPeriod period, const char* label);
    QWidget* _branchCard(const Json& branch);

    bool _loading = true;
    OpsPeriod _period = OpsPeriod::live;
    Rows _branches;
    QHash<QString, double> _todayRev;
    QHash<QString, double> _periodRev;
    QHash<QString, int> _headcount;
    QHash<QString, int> _onShift;
    QHash<QString, int> _unreadAlerts;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
};

} // namespace app
