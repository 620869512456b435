#pragma once

// The imported payroll archive month by month: the chosen month's totals, the same
// figures per branch, and the gross pay of the newest twelve months as bars.

#include "app/utils/json.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QComboBox;
class QVBoxLayout;

namespace app {

class AppTopBar;

struct PayrollHistoryMonth {
    double gross = 0, net = 0, tax = 0, si = 0, count = 0;
};
struct PayrollHistoryBranch {
    QString branch;
    double gross = 0, net = 0, tax = 0, si = 0, revenue = 0;
    int staff = 0;
};

// A figure of the archive: a number as is, missing or null 0; any other kind throws.
double payrollHistoryNumber(const Json& row, std::string_view column);
// The answers read by those rules (a non-list answer is empty; a later month wins).
QMap<QString, PayrollHistoryMonth> payrollHistoryMonths(const Json& answer);
QList<PayrollHistoryBranch> payrollHistoryBranches(const Json& answer);
// "Mar 2025"; the one-letter bar label "M".
QString payrollHistoryLabel(const QString& key);
QString payrollHistoryLetter(const QString& key);
// EGP 2.35M / EGP 47K / EGP 850 (the currency word of the language).
QString payrollHistoryFmt(double value);
// "Effective rate 81.4% net", empty when gross is not above 0.
QString payrollHistoryRate(double gross, double net);
// Bar heights (px) of the newest twelve months, oldest first.
QList<int> payrollHistoryBars(
    const QStringList& newestFirst, const QMap<QString, PayrollHistoryMonth>& months);

class PayrollHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit PayrollHistoryScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool branchLoading() const { return _branchLoading; }
    const QStringList& monthKeys() const { return _keys; }
    const QString& selected() const { return _selected; }
    const QList<PayrollHistoryBranch>& branches() const { return _branches; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadBranches(QString month);
    void choose(const QString& month);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _trendChart();

    QMap<QString, PayrollHistoryMonth> _months;
    QStringList _keys;
    QString _selected;
    QList<PayrollHistoryBranch> _branches;
    bool _loading = true;
    bool _branchLoading = false;
    quint64 _branchGeneration = 0;
    QPointer<AppTopBar> _bar;
    QString _barSubtitle;
    QVBoxLayout* _barSlot = nullptr;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
