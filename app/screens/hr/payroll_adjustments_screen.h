#pragma once

// One-off additions and deductions of a month, imported from the older HR system and
// rolled up per employee: salary, each line with its reason, and the resulting net pay.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QLineEdit;

namespace app {

class AppTopBar;

struct PayrollAdjustmentRoll {
    qint64 code = 0;
    QString name;
    QString role;
    double salary = 0;
    Rows earnings;
    Rows deductions;
    double earnTotal = 0;
    double dedTotal = 0;
    double net = 0;
};

// The month lines grouped by legacy code and sorted by net, highest first. A line whose
// amount or code is neither a number nor missing throws (the load then fails).
QList<PayrollAdjustmentRoll> payrollAdjustmentRolls(const Rows& lines);
// The rolls whose lower-case name or decimal code contains the trimmed search.
QList<PayrollAdjustmentRoll> payrollAdjustmentFiltered(
    const QList<PayrollAdjustmentRoll>& rolls, const QString& search);
// The distinct numeric months of the year's rows, ascending.
QList<int> payrollAdjustmentMonths(const Rows& rows);
// "Mar 2026"; empty for month 0.
QString payrollAdjustmentMonthLabel(int month, int year);

class PayrollAdjustmentsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PayrollAdjustmentsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    int selectedMonth() const { return _month; }
    const QList<int>& months() const { return _months; }
    const QList<PayrollAdjustmentRoll>& rolls() const { return _rolls; }
    QList<PayrollAdjustmentRoll> _filtered() const;
    void setSearch(const QString& text);
    void selectMonth(int month);

    QCoro::Task<> _bootstrap();
    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void rebuild();
    void rebuildList();
    QWidget* _card(const PayrollAdjustmentRoll& roll);

    int _year = 0;
    QList<int> _months;
    int _month = 0;
    QString _search;
    QList<PayrollAdjustmentRoll> _rolls;
    bool _loading = true;
    ScreenLoad _loads;
    QPointer<AppTopBar> _bar;
    QString _barSubtitle;
    QVBoxLayout* _barSlot = nullptr;
    QWidget* _chips = nullptr;
    QLineEdit* _searchField = nullptr;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
