#pragma once

// The labour optimizer: who clocked in on a day (one branch or all), grouped by job role
// against a fixed ideal head count, with the day's labour cost and what the heads above
// the ideal cost. Read only.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <qcorotask.h>
#include <vector>

class QVBoxLayout;

namespace app {

// The ideal heads per day of a role (exact, case-sensitive); nullopt outside the table.
std::optional<int> labourIdealOf(const QString& role);
// The hourly cost of an attendance row's employee: salary ÷ 26 ÷ 8. Only a salary that
// the private-data merge wrote counts (the embedded employee marked `_private_visible`);
// anything else costs 0.
double labourHourlyCost(const Json& row);
// Whole pounds, no decimals, no grouping ("1000").
QString labourMoney(double v);

struct LabourRole {
    QString role;
    Rows rows;
    int heads = 0;
    int ideal = 0;
    int excess = 0; // 0..999
    double shiftCost = 0;
    double saving = 0;
    double fill = 0; // heads ÷ (2 × ideal), within 0..1
    bool over() const { return excess > 0; }
    // The row at position i is over the ideal when i ≥ ideal.
    bool rowOver(int i) const { return i >= ideal; }
};
// Groups the rows by the embedded employee's role ("Other" without one) in order of
// first appearance, with each role's figures.
std::vector<LabourRole> labourByRole(const Rows& rows);

struct LabourDay {
    double totalShiftCost = 0;
    double totalSavings = 0;
    bool overstaffed = false;
};
LabourDay labourDayOf(const std::vector<LabourRole>& roles);

class LabourOptimizerScreen : public QWidget {
    Q_OBJECT
public:
    explicit LabourOptimizerScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const Rows& branches() const { return _branches; }
    const QString& date() const { return _date; }
    QCoro::Task<LoadOutcome> _load();
    // Chooses a branch (none = all) and reloads, as the picker does.
    void selectBranch(const std::optional<QString>& id, const QString& name);
    void selectDate(const QString& isoDate);
    void _showBranchPicker();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _roleCard(const LabourRole& r);

    bool _loading = true;
    Rows _branches;
    Rows _rows;
    std::optional<QString> _branchId;
    QString _branchName = QStringLiteral("All Branches");
    QString _date;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
