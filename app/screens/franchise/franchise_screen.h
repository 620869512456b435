#pragma once

// Company branches and franchised outlets on one screen: today's revenue of the own
// branches with their covers and share of the network, and each franchised outlet's latest
// month, HQ-billed expenses, current account, petty-cash float and monthly breakdown. The
// outlets' figures come from tables of their own and never mix with the branches'.

#include "app/utils/json.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// "2025-03" is "Mar 2025"; the month is held to 0..12 and month 0 has no name (" 2025").
QString franchiseMonthLabel(const QString& key);

struct FranchiseDay {
    double revenue = 0;
    qint64 covers = 0;
};
// The business day's figures per branch id (as text): amount plus discount_amount, and
// covers. A covers value that is present and not a whole number throws.
QHash<QString, FranchiseDay> franchiseDayByBranch(const Rows& sales);
double franchiseNetworkTotal(const QHash<QString, FranchiseDay>& day);
// A branch's share of the network: revenue ÷ total, 0 when the total is not above 0.
double franchiseShare(double revenue, double total);

using FranchiseMonthMap = QMap<QString, double>; // "yyyy-MM" → amount
// The sum of `amountColumn` per outlet id (franchise_branch_id as text) and month (the
// first seven characters of `dateColumn`). A date shorter than seven characters, or an
// amount that is present and not a number, throws.
QHash<QString, FranchiseMonthMap> franchiseByMonth(
    const Rows& rows, const char* dateColumn, const char* amountColumn);

struct FranchiseOutletFigures {
    QString latestMonth; // empty when the outlet has no month
    double latestSales = 0;
    double latestExpenses = 0;
    double balance = 0;
    double petty = 0;
    QStringList monthsNewestFirst;
};
FranchiseOutletFigures franchiseOutletFigures(const FranchiseMonthMap& sales,
    const FranchiseMonthMap& expenses, std::optional<double> balance, std::optional<double> petty);

class FranchiseScreen : public QWidget {
    Q_OBJECT
public:
    explicit FranchiseScreen(QWidget* parent = nullptr);

    int tab() const { return _tab; }
    void setTab(int tab);
    bool loading() const { return _loading; }
    bool loadingFin() const { return _loadingFin; }
    const Rows& branches() const { return _branches; }
    const QHash<QString, FranchiseDay>& today() const { return _today; }
    const Rows& franchises() const { return _franchises; }
    FranchiseOutletFigures figuresOf(const QString& outletId) const;
    bool isExpanded(const QString& outletId) const { return _expanded.contains(outletId); }
    void toggleExpanded(const QString& outletId);
    QString subtitle() const;

    QCoro::Task<> _load();
    QCoro::Task<> _loadFinancials();

signals:
    void loaded();
    void financialsLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _rebuild();
    // Reads the shown tab again: today's branches, or the outlets' financials.
    void _reloadTab();
    // The page of each tab; its cards are made as `scroll` shows them, the first
    // `keepCards` at once (those a rebuild in place had made).
    QWidget* _buildToday(double total, QScrollArea* scroll, int keepCards);
    QWidget* _buildFinancials(QScrollArea* scroll, int keepCards);
    QWidget* _franchiseCard(const Json& outlet);
    QWidget* _stat(const QString& value, const QString& label, const QColor& color, QWidget* parent);
    QWidget* _tabBtn(const QString& label, int index, QWidget* parent);

    int _tab = 0;
    Rows _branches;
    QHash<QString, FranchiseDay> _today;
    bool _loading = true;
    bool _loadingFin = true;
    Rows _franchises;
    QHash<QString, FranchiseMonthMap> _salesByMonth;
    QHash<QString, FranchiseMonthMap> _expByMonth;
    QHash<QString, double> _balances;
    QHash<QString, double> _petty;
    QSet<QString> _expanded;
    bool _started = false;
    quint64 _todayGeneration = 0;
    quint64 _finGeneration = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _top = nullptr;
    QWidget* _tabs = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
