#pragma once

// Supplier payment runs: the runs with their bill counts, totals and statuses, and a
// sheet that batches bills not yet paid into a new draft run.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"
#include "platform/ui/bottom_sheet.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// What a run pays on a bill: its total, never below 0. The bill row holds no paid
// amount (the backend nets part payments in its aging view), so a run pays the total.
double paymentOpenBalance(const Json& bill);
// True for a run whose status (any letter case) releases its bills: cancelled or failed.
bool paymentRunReleases(const QString& status);
// True for a run still counted under "Pending": not paid, completed or done.
bool paymentRunPending(const QString& status);
// The ids (as text) of the bills held by lines of runs that do not release them.
QSet<QString> paymentTakenBills(const Rows& lines, const Rows& runs);
// Runs with "_count", the number of their lines.
Rows paymentRunsWithCounts(const Rows& runs, const Rows& lines);

// What Save writes, fixed when Save is pressed.
struct PaymentRunDraft {
    QString runDate;
    QString method;
    double total = 0;
    Rows lines; // supplier_id, bill_id, amount (run_id added once the run exists)
};
PaymentRunDraft paymentDraftOf(
    const Rows& bills, const QSet<QString>& selected, const QString& method, const QString& runDate);

class NewRunSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    NewRunSheet(QWidget* host, std::function<QCoro::Task<>()> onCreated);

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const Rows& bills() const { return _bills; }
    const QSet<QString>& selected() const { return _selected; }
    const QString& method() const { return _method; }
    double _selectedTotal() const;
    void toggle(const QString& billId);
    void setMethod(const QString& method);

    QCoro::Task<> _loadBills();
    QCoro::Task<> _save();

signals:
    void billsLoaded();
    void saveFinished(bool ok);

private:
    void rebuild();

    std::function<QCoro::Task<>()> _onCreated;
    bool _loading = true;
    bool _saving = false;
    std::optional<QString> _error;
    Rows _bills;
    QSet<QString> _selected;
    QString _method = QStringLiteral("bank");
};

class PaymentsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PaymentsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& runs() const { return _runs; }
    const std::optional<QString>& error() const { return _error; }
    QCoro::Task<LoadOutcome> _load();
    NewRunSheet* _openNewRunSheet();

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    Rows _runs;
    std::optional<QString> _error;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
