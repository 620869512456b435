#pragma once

// Cost of consumption as a share of sales for one month: the whole selection, food,
// beverage and shisha, and branch by branch, with every share above 35 % in red. The
// scope is all branches, one brand or one branch label. Read only.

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

class CostSummaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit CostSummaryScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QStringList& months() const { return _months; }
    const QString& month() const { return _month; }
    const QString& scope() const { return _scope; }
    const Rows& rows() const { return _rows; }
    QComboBox* scopePicker() const { return _scopePicker; }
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
    QString _month; // empty: none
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
