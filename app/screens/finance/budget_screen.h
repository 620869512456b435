#pragma once

// This business month's money for the whole group or one branch: revenue, estimated cost
// of goods, payroll, operating costs, the profit left and its margin, each cost as a share
// of revenue, and the branches ranked by revenue. Computed on the device; reads only.

#include "app/utils/json.h"
#include "app/utils/money.h"
#include "app/widgets/data_status.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

inline constexpr double kBudgetDefaultFoodRatio = 0.35;

// The maps one load fills, by branch id text. Rows without a branch count nowhere.
struct BudgetMaps {
    QMap<QString, double> revenue;
    QMap<QString, double> payroll;
    QMap<QString, double> opex;
    QMap<QString, double> foodRatio;
    double overallFoodRatio = kBudgetDefaultFoodRatio;
};
BudgetMaps budgetMaps(const Rows& sales, const Rows& employees, const Rows& foodCost, const Rows& pettyCash,
    const Rows& claims);

struct BudgetScope {
    double revenue = 0;
    double cogs = 0;
    double payroll = 0;
    double opex = 0;
    double profit() const { return MoneySum().add(revenue).subtract(cogs).subtract(payroll).subtract(opex).value(); }
    double margin() const { return moneySign(revenue) > 0 ? profit() / revenue * 100 : 0; }
};
double budgetFoodRatioFor(const BudgetMaps& m, const QString& branchId);
BudgetScope budgetScope(const BudgetMaps& m, const std::optional<QString>& branchId);
// "EGP 1,235", "−EGP 1,250" (U+2212), "EGP 0"; the same in both languages.
QString budgetMoney(double value);

class BudgetScreen : public QWidget {
    Q_OBJECT
public:
    explicit BudgetScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const BudgetMaps& maps() const { return _maps; }
    const DataStatus& status() const { return _status; }
    BudgetScope scope() const { return budgetScope(_maps, _branchId); }
    void setBranch(const std::optional<QString>& id);
    QString _branchName(const std::optional<QString>& id) const;

    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    Rows _branches;
    std::optional<QString> _branchId;
    BudgetMaps _maps;
    DataStatus _status;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
