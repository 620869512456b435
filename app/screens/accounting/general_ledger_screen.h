#pragma once

// The accountant's view of the backend's ledger: the current period with the trial
// balance and its check, the statement totals, every journal entry with its amount and
// state, and the chart of accounts by type. Posts sales and payroll through one call and
// records new journal entry headers.

#include "app/utils/json.h"
#include "app/widgets/data_status.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// The balance bar: balanced only when the trial balance was read and the unrounded
// difference is below 0.005.
struct LedgerBalance {
    bool balanced = false;
    QString text; // English, before translation of its words
};
LedgerBalance ledgerBalance(double debit, double credit, bool trialBalanceOk);
// Each entry with "_total": the sum of the debits of its lines (credits are not used).
Rows ledgerEntryTotals(const Rows& entries, const Rows& lines);
// "January" .. "December" for 1..12 (through tr), the empty text otherwise.
QString ledgerMonthName(int month);
// "Assets", "Liabilities", "Equity", "Income", "Expenses" (through tr); other text unchanged.
QString ledgerTypeLabel(const QString& type);
// "No open period", or the month name, a space and the year: "June 2025".
QString ledgerPeriodTitle(const std::optional<Json>& period);
// The id of the period among `periods` whose year and month are those of `date`.
std::optional<QString> ledgerPeriodIdFor(const Rows& periods, const QDate& date);
// The journal entry row to insert: the date, the trimmed memo, not posted, the branch
// when one is chosen and the period of the entry's own date when there is one.
Json ledgerEntryRow(const QDate& date, const QString& memo, const std::optional<QString>& branchId,
    const std::optional<QString>& periodId);

class GeneralLedgerScreen : public QWidget {
    Q_OBJECT
public:
    explicit GeneralLedgerScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool syncing() const { return _syncing; }
    const Rows& accounts() const { return _accounts; }
    const Rows& entries() const { return _entries; }
    const std::optional<Json>& period() const { return _period; }
    double totalDebit() const { return _totalDebit; }
    double totalCredit() const { return _totalCredit; }
    const DataStatus& dataStatus() const { return _dataStatus; }

    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _syncFromSource();
    void _openNewEntrySheet();
    QCoro::Task<bool> _saveEntry(QDate date, QString memo);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _summaryHeader(QWidget* parent);
    QWidget* _statementsCard(QWidget* parent);
    QWidget* _buildEntries(QWidget* parent, QScrollArea* scroll);
    QWidget* _buildChartOfAccounts(QWidget* parent);

    bool _loading = true;
    Rows _accounts;
    Rows _entries;
    std::optional<Json> _period;
    double _totalDebit = 0;
    double _totalCredit = 0;
    double _pnlRevenue = 0;
    double _pnlExpense = 0;
    double _bsAssets = 0;
    double _bsLiabilities = 0;
    double _bsEquity = 0;
    DataStatus _dataStatus;
    bool _syncing = false;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
