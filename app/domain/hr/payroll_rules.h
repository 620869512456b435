#pragma once

// The arithmetic of the monthly payroll, free of widgets: month texts and ranges, the
// draft rows a run prepares, the editor's gross and net, filters and totals, the cash
// hand-out by cashier, the choice of one bank account per employee and the bank export
// plan. Sums are kept in whole piastres so a month's totals equal the sum of its rows.

#include "app/utils/json.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// An amount in EGP as whole piastres (halves away from zero) and back.
qint64 payrollPiastres(double egp);
double payrollFromPiastres(qint64 piastres);
// A row's amount column: a number as is, a missing value 0 (the shared number rule).
double payrollAmount(const Json& row, std::string_view column);
// Whole pounds, no grouping ("1250", "-300").
QString payrollWhole(double egp);
// The currency word of the language, a space and the whole-pound amount.
QString payrollMoney(double egp);

// "yyyy-MM" of a date; the month after `month` ("2025-12" -> "2026-01"); the first day
// of the month and of the next one ("2025-12-01", "2026-01-01"). Empty when unreadable.
QString payrollMonthOf(const QDate& day);
QString payrollNextMonth(const QString& month);
QPair<QString, QString> payrollMonthRange(const QString& month);
// The years a month picker offers: from 2020 up to the business date's year.
QPair<int, int> payrollPickerYears(const QDate& businessToday);

// Open advances (approved, not stamped): employee id -> sum and -> ids.
struct PayrollAdvances {
    QMap<QString, qint64> sum; // piastres
    QMap<QString, QStringList> ids;
    double of(const QString& employeeId) const { return payrollFromPiastres(sum.value(employeeId)); }
};
PayrollAdvances payrollOpenAdvances(const Rows& advances);
// Employee id -> the sum of the amounts (overtime logs of the month), in piastres.
QMap<QString, qint64> payrollSumByEmployee(const Rows& rows);

// Why a run cannot be prepared, or nothing.
enum class PayrollRefusal { None, SalariesHidden };

// The draft rows for the active employees (in their order) whose id is not empty and not
// in `existing`. A run is refused when any of those employees' private fields are hidden
// from the user: rows with a salary of 0 would be written for them.
struct PayrollRun {
    PayrollRefusal refusal = PayrollRefusal::None;
    Rows rows;
    QStringList employeeIds; // of the prepared rows, in order
    QStringList advanceIds; // the open advances the rows deduct
};
PayrollRun payrollPrepareRun(const Rows& employees, const QSet<QString>& existing, const QString& month,
    const QMap<QString, qint64>& overtime, const PayrollAdvances& advances);

// The editor: gross = base + allowances + overtime + bonus; net = gross - deductions -
// employee insurance - income tax. Computed in piastres.
struct PayrollPay {
    double gross = 0;
    double net = 0;
};
PayrollPay payrollEditorPay(const Json& row, double overtime, double bonus, double deductions);
// The values an editor save writes. A row already "paid" stays paid; any other becomes
// "pending".
Json payrollEditorUpdate(const Json& row, double overtime, double bonus, double deductions);
// A field's text: the amount in whole pounds.
QString payrollFieldText(double amount);
// What a field holds on save: the stored amount while the field still shows the text it
// opened with (so 123.6 shown as "124" stays 123.6), else the typed number.
std::optional<double> payrollFieldValue(const QString& typed, double stored);
// A field's number: empty text is 0; text that is not a number in full ("1,250", "abc")
// gives nothing, and the save is refused.
std::optional<double> payrollFieldNumber(const QString& text);

// The filters "All", "Draft", "Pending", "Paid", "Cash".
Rows payrollFiltered(const Rows& rows, const QString& filter);
// Sum of the rows' column, exact to the piastre.
double payrollTotal(const Rows& rows, std::string_view column);
// A row's status as shown ("draft" when missing).
QString payrollStatus(const Json& row);

// Cash hand-out: rows grouped by the embedded employee's cash recipient, largest first.
struct PayrollCashGroup {
    QString recipientId;
    QString cashierName; // "Unknown Cashier" when no active employee has the id
    Rows rows;
    double total = 0;
};
QList<PayrollCashGroup> payrollCashGroups(const Rows& rows, const QMap<QString, Json>& employeesById);

// One account per employee: the first read, replaced by a later one marked primary.
QMap<QString, Json> payrollChosenAccounts(const Rows& accounts);

// The one rule of where a payroll row's pay goes, read by the row's badge and by the bank
// files alike: "cash" for a cash-paid employee; else the bank of the employee's chosen
// account when it is "QNB" or "CIB"; else empty (no bank file can carry it).
QString payrollPayChannel(const Json& row, const QMap<QString, Json>& chosen);

// What a bank export writes and its summary.
struct PayrollBankPlan {
    std::vector<std::vector<Json>> qnb;
    std::vector<std::vector<Json>> cib;
    int cash = 0;
    int unknown = 0;
    // Who the unknown ones are, in list order.
    QStringList unknownNames;
    // "Exported — QNB: 2 · CIB: 3 · cash: 4 (excluded) · 1 unknown: Hana Adel"
    QString summary() const;
};
PayrollBankPlan payrollBankPlan(const Rows& rows, const QMap<QString, Json>& chosen);

// An account number as a list shows it: all but the last four characters hidden.
QString payrollMaskedAccount(const QString& account);

// Salary advances: a reason of only question marks and blanks shows as empty; the top
// bar's "<n> pending · EGP <sum> total".
QString salaryAdvancesCleanReason(const Json& reason);
QString salaryAdvancesSubtitle(const Rows& advances);
QString salaryAdvancesStatus(const Json& row);

} // namespace app
