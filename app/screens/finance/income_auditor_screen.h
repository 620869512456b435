#pragma once

// The daily income audit: for a branch and a day, what the point of sale took against
// the cash counted, stored once per branch and day with its gap and verdict; a gap above
// EGP 100 raises a finance alert. Lists the audits of the chosen day with their totals.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

#include "platform/ui/bottom_sheet.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class NumberField;

// --- rules, callable without a widget

// "discrepancy" when the gap is above 100 either way, else "ok".
QString incomeAuditStatus(double variance);
// True when the variance is more than EGP 100 either way, to the piastre (exactly 100 is not).
bool incomeAuditIsDiscrepancy(double variance);
// "Cash variance of EGP 150 at Marina" (the gap without sign, whole pounds).
QString incomeAuditAlertMessage(double variance, const QString& branchName);
// The card's variance figure: currency, the whole-pound gap and " over" / " short".
QString incomeAuditVarianceText(double variance);
// The date chip: day/month/year without leading zeros.
QString incomeAuditDateText(QDate day);

struct IncomeAuditTotals {
    int audited = 0;
    int discrepancies = 0; // rows whose status is exactly "discrepancy"
    double totalVariance = 0; // sum of the absolute gaps
};
IncomeAuditTotals incomeAuditTotalsOf(const Rows& audits);

// Both typed amounts read strictly; none (and the reason) when either does not read.
struct IncomeAuditAmounts {
    std::optional<double> apex;
    std::optional<double> cash;
    bool ok() const { return apex && cash; }
};
IncomeAuditAmounts incomeAuditParse(const QString& apex, const QString& cash);

class IncomeAuditorScreen;

// The audit form: branch, the two amounts and notes.
class IncomeAuditSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    IncomeAuditSheet(IncomeAuditorScreen* screen, const Rows& branches);

    QComboBox* branchPicker() const { return _branch; }
    QLineEdit* apexField() const;
    QLineEdit* cashField() const;
    NumberField* apexNumber() const { return _apex; }
    NumberField* cashNumber() const { return _cash; }
    QLineEdit* notesField() const { return _notes; }
    QPushButton* submitButton() const { return _submit; }
    bool submitting() const { return _submitting; }
    QCoro::Task<> submit();

signals:
    void submitFinished(bool saved);

private:
    QPointer<IncomeAuditorScreen> _screen;
    bool _submitting = false;
    QComboBox* _branch = nullptr;
    NumberField* _apex = nullptr;
    NumberField* _cash = nullptr;
    QLineEdit* _notes = nullptr;
    QPushButton* _submit = nullptr;
};

class IncomeAuditorScreen : public QWidget {
    Q_OBJECT
public:
    explicit IncomeAuditorScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& audits() const { return _audits; }
    const Rows& branches() const { return _branches; }
    QDate date() const { return _date; }
    const std::optional<QString>& branchFilter() const { return _branchFilter; }
    QString branchChipText() const;
    IncomeAuditSheet* sheet() const { return _sheet; }

    QCoro::Task<LoadOutcome> _load();
    IncomeAuditSheet* _addAudit();
    // What the date picker and the branch sheet do once a choice is made.
    void _setDate(QDate day);
    void _setBranchFilter(std::optional<QString> branchId);
    QString _branchName(const QString& id) const;

signals:
    void loaded();

private:
    void rebuild();
    void _pickDate();
    void _openBranchSheet();
    QWidget* _header(QWidget* parent);
    QWidget* _stat(const QString& value, const QString& label, const QColor& color, QWidget* parent);
    QWidget* _row2(const QString& label, const QString& value, std::optional<QColor> color, QWidget* parent);
    QWidget* _card(const Json& row, QWidget* parent);

    bool _loading = true;
    Rows _audits;
    Rows _branches;
    QDate _date;
    std::optional<QString> _branchFilter;
    ScreenLoad _loads;
    QPointer<IncomeAuditSheet> _sheet;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
