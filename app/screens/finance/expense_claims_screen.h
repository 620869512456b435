#pragma once

// Expense claims: what staff spent for the business and ask back, with the pending and
// approved totals, a status filter, filing on behalf of an employee, and approval or
// rejection of pending claims by owners and managers. A decision is final.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QPointer>
#include <QSet>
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

QColor claimStatusColor(const QString& status);
// The claims under a filter label: all under "All", else those whose status is the label
// in lower case.
Rows claimsFiltered(const Rows& claims, const QString& filter);
struct ClaimTotals {
    int pendingCount = 0;
    double pending = 0;
    double approved = 0;
};
// By exact status: rows without a status count in neither.
ClaimTotals claimTotalsOf(const Rows& claims);

// --- the filing sheet

class ExpenseClaimsScreen;

class ClaimSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    ClaimSheet(ExpenseClaimsScreen* screen, const Rows& employees);

    QComboBox* employeePicker() const { return _employee; }
    QComboBox* categoryPicker() const { return _category; }
    QLineEdit* amountField() const;
    NumberField* amountBox() const { return _amount; }
    QLineEdit* descriptionField() const { return _description; }
    QPushButton* submitButton() const { return _submit; }
    bool submitting() const { return _submitting; }
    QCoro::Task<> submit();

signals:
    void submitFinished(bool saved);

private:
    QPointer<ExpenseClaimsScreen> _screen;
    bool _submitting = false;
    QComboBox* _employee = nullptr;
    QComboBox* _category = nullptr;
    NumberField* _amount = nullptr;
    QLineEdit* _description = nullptr;
    QPushButton* _submit = nullptr;
};

// --- the screen

class ExpenseClaimsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseClaimsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& claims() const { return _claims; }
    const Rows& employees() const { return _employees; }
    const QString& filter() const { return _filter; }
    bool isApprover() const;
    ClaimSheet* sheet() const { return _sheet; }

    void setFilter(const QString& label);
    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _updateStatus(QString id, QString status);
    ClaimSheet* _addClaim();

signals:
    void loaded();
    void decided();

private:
    void rebuild();
    QWidget* _card(const Json& claim, QWidget* parent);

    bool _loading = true;
    QString _filter = QStringLiteral("All");
    Rows _claims;
    Rows _employees;
    ScreenLoad _loads;
    QSet<QString> _deciding;
    QPointer<ClaimSheet> _sheet;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _topBar = nullptr;
};

} // namespace app
