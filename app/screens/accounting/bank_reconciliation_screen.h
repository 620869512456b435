#pragma once

// The tenant's bank accounts with a book balance for each and their total, a sheet that
// registers an account, and the statement view where each line of an account's latest
// statement is ticked matched or unmatched. Statements reach the backend by other means;
// the screens only read them and set each line's matched flag.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// "•••• " and the last four characters of an account number; empty for an empty number.
// The full number is never shown.
QString bankMaskedNumber(const QString& accountNo);
// The tile's second line: the bank and the masked number, empty parts dropped, joined by
// two spaces.
QString bankAccountLine(const QString& bank, const QString& accountNo);

struct BankBooks {
    QHash<QString, Json> latestStatement; // account id → its newest statement
    QHash<QString, double> bookBalance; // account id → book balance
    double total() const;
};
// Each account's latest statement (statements come newest first) and book balance:
// opening plus its matched lines when it has any, else the latest statement's closing
// balance when present, else the opening balance. Figures are read strictly: a value that
// is present and not a number throws.
BankBooks bankBooks(const Rows& accounts, const Rows& statements, const Rows& lines);

// The account to insert, or none: `refusal` empty for a blank name (nothing happens), else
// the English message for an opening balance that is not a plain number ("1,000").
struct BankAccountDraft {
    std::optional<Json> row;
    QString refusal;
};
BankAccountDraft bankAccountDraft(const QString& name, const QString& bank, const QString& accountNo,
    const QString& typedOpening, const std::optional<QString>& branchId);

int bankMatchedCount(const Rows& lines);
// The signed sum of the lines not matched.
double bankUnmatchedTotal(const Rows& lines);
// "manual-" and the epoch milliseconds.
QString bankMatchedRef(qint64 epochMs);

class BankReconciliationScreen : public QWidget {
    Q_OBJECT
public:
    explicit BankReconciliationScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& accounts() const { return _accounts; }
    const BankBooks& books() const { return _books; }
    double _totalBalance() const { return _books.total(); }
    static QString _egp(double value);

    QCoro::Task<LoadOutcome> _load();
    // Inserts the account; true when it was saved (the list then reloads).
    QCoro::Task<bool> _saveAccount(Json row);
    void _addAccount();
    // The view opened for the account's latest statement, or nullptr (a snack says why).
    QWidget* _openAccount(const Json& account);

signals:
    void loaded();

private:
    void _rebuild();
    // The end of a load: drawn again, `failure` told when there is one, `loaded` sent.
    void _settle(const QString& failure = {});
    QWidget* _summaryCard(QWidget* parent);
    QWidget* _emptyState(QWidget* parent);
    QWidget* _accountTile(const Json& account, QWidget* parent);

    bool _loading = true;
    Rows _accounts;
    BankBooks _books;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

// The lines of one statement, each ticked matched or unmatched by a tap.
class ReconcileView : public QWidget {
    Q_OBJECT
public:
    ReconcileView(
        Json account, Json statement, std::function<QString(double)> moneyText, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& lines() const { return _lines; }
    bool inFlight(const QString& lineId) const { return _inFlight.contains(lineId); }
    int _matchedCount() const { return bankMatchedCount(_lines); }
    double _unmatchedTotal() const { return bankUnmatchedTotal(_lines); }

    QCoro::Task<LoadOutcome> _load();
    // Flips the line and saves it; a tap on a line whose save is still running is ignored.
    QCoro::Task<> _toggle(QString lineId);

signals:
    void loaded();
    void toggled();

private:
    void _rebuild();
    // The end of a load: drawn again, `failure` told when there is one, `loaded` sent.
    void _settle(const QString& failure = {});
    QWidget* _lineTile(const Json& line, QWidget* parent);

    Json account;
    Json statement;
    std::function<QString(double)> moneyText;
    bool _loading = true;
    Rows _lines;
    QSet<QString> _inFlight;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
