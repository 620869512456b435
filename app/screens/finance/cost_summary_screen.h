#pragma once

// Cost of consumption as a share of sales for one month: the whole selection, food,
// beverage and shisha, and branch by branch, with every share above 35 % in red. The
// scope is all branches, one brand or one branch label. Read only.

#include "app/screens/finance/costs_kit.h"
#include "app/utils/json.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QComboBox;

namespace app {

constexpr double kCostSummaryThreshold = 0.35;

// A value read from a row: its number, 0 when missing (text parsed by the shared rule).
double costSummaryD(const Json& value);
// Sum of one column over the rows.
double costSummarySum(const Rows& rows, std::string_view column);
// Cost over sales of two columns, weighted by sales: 0 when the sales sum is not above 0.
double costSummaryGroupPct(const Rows& rows, std::string_view netColumn, std::string_view salesColumn);
// True when a fraction is above 35 % (exactly 0.35 is not).
inline bool costSummaryFlagged(double fraction)
{
    return fraction > kCostSummaryThreshold;
}
// "All branches" (translated) for "all", else the brand or label after its prefix.
QString costSummaryScopeLabel(const QString& scope);

// The months, brands and branch labels offered by the filter panel.
struct CostSummaryChoices {
    QStringList months; // newest first
    QStringList brands; // ascending
    QStringList branches; // ascending
};
CostSummaryChoices costSummaryChoicesOf(const Rows& rows);

class CostSummaryScreen : public CostsMonthScreen {
    Q_OBJECT
public:
    explicit CostSummaryScreen(QWidget* parent = nullptr);

    QString subtitle() const;

private:
    void _rebuildFilters() override;
    void _rebuild() override;
    QCoro::Task<Rows> _readMonth(QString month, QString scope) override;
};

} // namespace app
