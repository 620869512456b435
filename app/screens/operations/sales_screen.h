#pragma once

// The group's sales overview: net sale, gross revenue, covers and trading days by month,
// by branch and by business day, read from the two sales views, with a year picker
// and, for any day, the split of its payments, comps, categories and delivery orders.
// It always covers the whole tenant; the branch selected in the application plays no
// part.

#include "app/data/day_breakdown.h"
#include "app/utils/json.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QComboBox;

namespace app {

// --- the rules of the sales screen, callable without a widget

// The money text of the sales screens: the currency word, a space and the amount
// grouped without decimals.
QString salesMoney(double value);
// Whole numbers grouped ("#,##0") and amounts with two decimals ("#,##0.00").
QString salesFmt(double value);
QString salesFmtDec(double value);
// The year picker's choices: the business day's year back to 2020, newest first.
QStringList salesYearChoices(const QDate& businessDay);
// The monthly rows whose `month_key` begins with the year, in their order.
Rows salesFilteredMonthly(const Rows& monthly, const QString& year);

// One branch over every monthly row read.
struct SalesBranchTotal {
    QString branchName; // "?" where the rows have none
    QString brandName; // of the branch's first row in read order
    double revenue = 0;
    double netSale = 0;
    qint64 covers = 0; // each value cut to a whole number
    qint64 days = 0;
};
// One total per branch name, largest net sale first.
QList<SalesBranchTotal> salesBranchTotals(const Rows& monthly);

// One month of the overview, summed over its branch rows.
struct SalesMonth {
    QString monthKey;
    double revenue = 0;
    double netSale = 0;
    qint64 covers = 0;
    qint64 tradingDays = 0; // the busiest branch's count
};

// The Overview tab's figures for the selected year.
struct SalesOverview {
    QList<SalesMonth> months; // newest first
    double gross = 0;
    double net = 0;
    qint64 covers = 0;
    double avgPerCover = 0; // 0 when covers is below 1
    double chartTop = 1; // the largest month net, 1 without months
    QString priorYear;
    int monthCount = 0; // distinct months of the selected year
    double priorNet = 0; // the same months of the year before
    double change = 0; // percent; 0 without a prior net
    // "▲ 12.5% vs 2025 (same 4 mo)", or "No 2025 data to compare".
    QString comparison;
    bool rising() const { return change >= 0; }
};
SalesOverview salesOverviewOf(const Rows& yearRows, const Rows& allMonthly, const QString& year);

// One branch of the By Branch tab.
struct SalesBranchRank {
    QString name;
    QString brand; // from the first branch total of the same name; may be empty
    double netSale = 0;
    double revenue = 0;
    double share = 0; // net sale / total, not held to 0..1; 0 when the total is not above 0
};
// The year's branches, largest net sale first.
QList<SalesBranchRank> salesBranchRanking(const Rows& yearRows, const QList<SalesBranchTotal>& totals);

// The daily rows grouped by `date`, newest first by text; each keeps its rows in load
// order. Rows without a date are left out (a card reads its day as a date).
QList<QPair<QString, Rows>> salesDays(const Rows& daily);

// One day summed over its branch rows.
struct SalesDaySums {
    double net = 0;
    double gross = 0;
    qint64 covers = 0;
};
SalesDaySums salesDaySums(const Rows& dayRows);
// The day as "EEE dd MMM" in the interface language ("Mon 05 Jan").
QString salesDayTitle(const QString& day);

// "Mar 2026" and "Mar" of "2026-03"; any other key unchanged (both in English).
QString salesMonthLong(const QString& monthKey);
QString salesMonthShort(const QString& monthKey);

// The lines of the breakdown view, in order: a section title has no amount.
struct SalesBreakdownLine {
    QString label;
    std::optional<double> amount; // none: a section title
};
QList<SalesBreakdownLine> salesBreakdownLines(const DayBreakdown& b);
// Whether the breakdown ends with the delivery note.
bool salesBreakdownHasDelivery(const DayBreakdown& b);

// The day's split, read from the day's sales, signed receipts and delivery orders and
// the point-of-sale comps (given at most `compsTimeoutMs`). Each source that cannot be
// read counts as empty, so this never fails for a failed read.
QCoro::Task<DayBreakdown> fetchDayBreakdown(QString day, int compsTimeoutMs);

// --- the screen

class SalesDateCard;

class SalesScreen : public QWidget {
    Q_OBJECT
public:
    // How long the point-of-sale comps may take; tests shorten it.
    struct Timings {
        int compsTimeoutMs = 12000;
    };
    static Timings& timings();

    explicit SalesScreen(QWidget* parent = nullptr);
    ~SalesScreen() override;

    // State, for tests.
    bool loading() const { return _loading; }
    const QString& year() const { return _year; }
    const QStringList& years() const { return _years; }
    const Rows& monthly() const { return _monthly; }
    const Rows& daily() const { return _daily; }
    const QList<SalesBranchTotal>& branchTotals() const { return _branchTotals; }
    QList<SalesDateCard*> dateCards() const;
    QTabBar* tabBar() const { return _tabBar; }
    QComboBox* yearPicker() const { return _yearPicker; }

    Rows _filteredMonthly() const;
    QCoro::Task<> _load();
    void setYear(const QString& year);

signals:
    // After every load, good or failed.
    void loaded();

private:
    void rebuildFrame();
    void rebuildBody();
    void rebuildYearTabs();
    QWidget* _overviewTab();
    QWidget* _branchTab();
    QWidget* _dailyTab();

    bool _loading = true;
    QString _year;
    QStringList _years;
    Rows _monthly;
    Rows _daily;
    QList<SalesBranchTotal> _branchTotals;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QTabBar* _tabBar = nullptr;
    QStackedWidget* _stack = nullptr;
    QComboBox* _yearPicker = nullptr;
    int _tabIndex = 0;
};

// One business day of the Daily tab: the day's totals over its branches; opened, the
// day's breakdown (fetched once, on the first opening) above one line per branch.
class SalesDateCard : public QWidget {
    Q_OBJECT
public:
    SalesDateCard(QString day, Rows rows, QWidget* parent = nullptr);

    const QString& day() const { return _day; }
    bool expanded() const { return _expanded; }
    bool requested() const { return _requested; }
    const std::optional<DayBreakdown>& breakdown() const { return _breakdown; }
    void setExpanded(bool expanded);
    void _onExpansionChanged(bool expanded);

signals:
    // When the breakdown has arrived and is shown.
    void breakdownShown();

private:
    QCoro::Task<> _fetch();
    void rebuildDetails();

    QString _day;
    Rows _rows;
    bool _expanded = false;
    bool _requested = false;
    bool _failed = false;
    std::optional<DayBreakdown> _breakdown;
    QWidget* _details = nullptr;
    QVBoxLayout* _detailsCol = nullptr;
};

} // namespace app
