#pragma once

// Staff turnover: the exits of `staff_terminations` by year, month, branch and reason,
// with the leavers of each branch and the year's hires beside them. Every exit row is
// read once per load; filters, counts and groups are worked out on the device.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// Year (characters 1-4) and month (6-7) of `ter_date`; 0 when missing or malformed.
int turnoverYearOf(const Json& row);
int turnoverMonthOf(const Json& row);
// The years above 2000 of the rows, each once, newest first.
QList<int> turnoverYearOptions(const Rows& rows);
// The trimmed non-empty branch names, each once, in ascending order.
QStringList turnoverBranchOptions(const Rows& rows);
// The period a load starts on: the previous calendar month of `today`; its year when it
// is an option, else the newest option, else today's year; the month stays that month.
std::pair<int, int> turnoverDefaultPeriod(const QDate& today, const QList<int>& yearOptions);

struct TurnoverFilters {
    QSet<QString> reasons { QStringLiteral("resignation"), QStringLiteral("termination") };
    QSet<QString> branches;
    int year = 0;
    std::optional<int> month;
};
bool turnoverMatchesNoMonth(const Json& row, const TurnoverFilters& f);
Rows turnoverFiltered(const Rows& rows, const TurnoverFilters& f);

struct TurnoverFigures {
    int leavers = 0;
    int resignations = 0;
    int terminations = 0;
    int resignationPct = 0; // each rounded, halves up; 0 without leavers
    int terminationPct = 0;
    int amberParts = 0; // of the 100-part split bar
};
TurnoverFigures turnoverFigures(const Rows& filtered);
// part / whole × 100 rounded to a whole number, halves up; 0 when whole is 0.
int turnoverPercent(int part, int whole);
// Counts of the rows that match without the month filter, per month (index 0 = January).
std::array<int, 12> turnoverMonthly(const Rows& rows, const TurnoverFilters& f);

struct TurnoverBranchGroup {
    QString name;
    int resignations = 0;
    int terminations = 0;
    Rows rows; // newest exit date first
};
// Groups by branch name as stored, the largest first; ties keep first appearance.
std::vector<TurnoverBranchGroup> turnoverByBranch(const Rows& filtered);

// The employees indexed by their whole-number `ihalvern_id`; a later one replaces an
// earlier one. Throws when a number is not a whole number.
std::map<qint64, Json> turnoverEmployeeIndex(const Rows& employees);
// The year -> hires map of the RPC's answer; throws when it is neither a list nor null,
// or a value is not a number.
std::map<int, int> turnoverHires(const Json& answer);
// The leaver's shown name: the entry's name, else its Arabic name, else "Unknown employee".
QString turnoverLeaverName(const Json& row, const std::map<qint64, Json>& index);
// "Mar 2025", or "2025" for all months.
QString turnoverPeriodText(int year, std::optional<int> month);

class TurnoverScreen : public QWidget {
    Q_OBJECT
public:
    explicit TurnoverScreen(QWidget* parent = nullptr);

    QCoro::Task<LoadOutcome> _load();
    bool loading() const { return _loading; }
    const Rows& exitRows() const { return _rows; }
    const std::map<qint64, Json>& employeesByNumber() const { return _employees; }
    TurnoverFilters& filters() { return _filters; }
    const QStringList& branchOptions() const { return _branchOptions; }
    const QList<int>& yearOptions() const { return _yearOptions; }
    int hiresOfYear() const;
    QString subtitle() const;
    void _toggleReason(const QString& reason);
    void _toggleBranch(const QString& branch);
    void _tapMonth(int month);
    void _showBranchDetail(const TurnoverBranchGroup& group);
    void rebuild();

signals:
    void loaded();

private:
    QWidget* _filterPanel();
    QWidget* _branchRow(const TurnoverBranchGroup& g);
    QWidget* _leaverCard(const Json& row);

    bool _loading = true;
    Rows _rows;
    std::map<int, int> _hires;
    std::map<qint64, Json> _employees;
    QStringList _branchOptions;
    QList<int> _yearOptions;
    TurnoverFilters _filters;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
