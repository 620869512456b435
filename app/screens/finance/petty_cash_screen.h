#pragma once

// The petty-cash register: the newest requests of head office and the branches in a
// Pending and a History tab with the pending and approved totals; owners and managers
// approve (with the amount allowed) or reject pending requests. Anyone files a new request
// through the sheet, whose quick line ("350 gas") fills the amount and the reason.

#include "app/screens/finance/finance_hub_kit.h"
#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

#include "platform/ui/bottom_sheet.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QTabBar;

namespace app {

// --- rules, callable without a widget

struct PettyQuickEntry {
    std::optional<double> amount;
    QString reason;
};
// Reads a quick line: the first run of ASCII digits, commas and dots that starts with a
// digit is the amount (commas dropped; none when it does not read, as in "1.2.3", or is
// past any money field, as "99999999999999999999"); the rest,
// blanks folded, is the reason, or the whole line when nothing is left.
PettyQuickEntry pettyParseQuickEntry(const QString& line);
// What the amount field shows for a quick-line amount: the whole pounds (1200.75 -> "1201"),
// empty for a figure past 2^53.
QString pettyQuickAmountText(double amount);

// The approved amount from the dialog's text: empty keeps the requested amount; a text
// that is not a plain number, or a number of 0 or less, is refused (none).
std::optional<double> pettyApprovedAmount(const QString& typed, double requested);
// The dialog's prefill: whole amounts without decimals (350), others as written (350.5).
QString pettyPrefill(double requested);

struct PettyTotals {
    double pending = 0;
    double approved = 0;
    int pendingCount = 0;
};
// Pending: rows whose status is exactly "pending"; approved: approved rows, by their
// approved amount where there is one.
PettyTotals pettyTotalsOf(const Rows& rows);
// "EGP 1.2k": the currency word and the amount in thousands with one decimal.
QString pettyThousands(double value);
QString pettyCategoryLabel(const QString& key);
QColor pettyStatusColor(const QString& status);
// The receipt's object name: "petty_cash_", the milliseconds, "_" and the safe tail of
// the picked name ("receipt.jpg" when it has none).
QString pettyReceiptObjectName(qint64 epochMs, const QString& pickedName);

// --- the request sheet

class PettyCashScreen;
class NumberField;

class PettyRequestSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    PettyRequestSheet(PettyCashScreen* screen, const Rows& branches);

    QLineEdit* quickField() const { return _quick; }
    QLineEdit* amountField() const;
    NumberField* amountBox() const { return _amount; }
    QPlainTextEdit* descriptionField() const { return _description; }
    QComboBox* branchPicker() const { return _branch; }
    QPushButton* submitButton() const { return _submit; }
    const QString& direction() const { return _direction; }
    void setDirection(const QString& direction);
    void setCategory(const QString& key);
    void setPhoto(const QByteArray& bytes, const QString& name);
    bool submitting() const { return _submitting; }
    QCoro::Task<> submit();

signals:
    void submitFinished(bool saved);

private:
    void rebuildChoices();
    void pickPhoto(bool camera);

    QPointer<PettyCashScreen> _screen;
    QString _direction = QStringLiteral("Branch");
    std::optional<QString> _category;
    std::optional<QByteArray> _photo;
    QString _photoName;
    bool _submitting = false;
    QLineEdit* _quick = nullptr;
    NumberField* _amount = nullptr;
    QPlainTextEdit* _description = nullptr;
    QComboBox* _branch = nullptr;
    QWidget* _branchBox = nullptr;
    QWidget* _directionRow = nullptr;
    QWidget* _categoryRow = nullptr;
    QWidget* _photoRow = nullptr;
    QPushButton* _submit = nullptr;
};

// --- the register

class PettyCashScreen : public QWidget {
    Q_OBJECT
public:
    // Asks for the approved amount (prefilled); none when the user cancels. Tests replace it.
    using ApprovalPrompt
        = std::function<std::optional<QString>(QWidget*, double requested, const QString& prefill)>;
    static ApprovalPrompt& approvalPrompt();

    explicit PettyCashScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    int unreadRows() const { return _unreadRows; }
    const Rows& branches() const { return _branches; }
    double pendingTotal() const { return _pendingTotal; }
    double approvedTotal() const { return _approvedTotal; }
    bool canDecide() const;
    PettyRequestSheet* sheet() const { return _sheet; }

    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _approve(Json row);
    QCoro::Task<> _reject(Json row);
    QCoro::Task<> _viewReceipt(QString path);
    PettyRequestSheet* _newRequest();
    void setTab(int index);

signals:
    void loaded();
    void decided();

private:
    void rebuild();
    CashDecisionFlow _decisionFlow(const QString& failureWords);
    QWidget* _buildList(const Rows& rows, bool decisions, QWidget* parent);
    QWidget* _card(const Json& row, bool decisions, QWidget* parent);
    QWidget* _statBox(const QString& value, const QString& caption, const QColor& color, QWidget* parent);

    Rows _rows;
    int _unreadRows = 0; // rows of the answer that were no rows (see rowsOf)
    Rows _branches;
    bool _loading = true;
    double _pendingTotal = 0;
    double _approvedTotal = 0;
    int _tab = 0;
    ScreenLoad _loads;
    QSet<QString> _deciding;
    QPointer<PettyRequestSheet> _sheet;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
