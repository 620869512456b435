#pragma once

// Funds review: approved petty cash, cheques not yet cleared and unpaid sales invoices
// as five figures, a net cash position that leaves receivables out, petty cash by
// branch, the pending cheques and the open invoices. Read only.

#include "app/utils/json.h"
#include "app/utils/money.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// A petty-cash request's money: the approved amount where the approver set one, else
// the requested amount.
double fundsPettyAmount(const Json& row);

struct FundsBranchCash {
    QString name;
    double amount = 0;
};
// Approved petty cash per embedded branch name ("Unknown" without one), largest first.
QList<FundsBranchCash> fundsPettyByBranch(const Rows& petty);
double fundsPettyTotal(const Rows& petty);

// Cheques in ("Received") and out ("Issued"); other directions count in neither. With
// `skipCleared`, cleared cheques are left out.
struct FundsChequeTotals {
    double in = 0;
    double out = 0;
};
FundsChequeTotals fundsChequeTotals(const Rows& cheques, bool skipCleared);
double fundsAmountSum(const Rows& rows);

// The value text of a cheque row: "+ EGP 1,250.00" for received, "- EGP ..." otherwise.
QString fundsChequeValue(const Json& cheque);
QColor fundsChequeColor(const Json& cheque);
// "Due <date in pattern> · <bank>" of a cheque (empty date when none).
QString fundsDueLine(
    const QString& dueIso, const QString& pattern, const QString& tail, const QString& noDate = {});
// The money of these screens: "#,##0.00".
QString fundsMoney(double value);

// Shared builders of the funds and treasury screens.
QWidget* fundsFigureCard(
    const QString& label, const QString& value, const QString& caption, const QColor& color, QWidget* parent);
QWidget* fundsListRow(
    const QString& title, const QString& value, const QColor& color, const QString& sub, QWidget* parent);
QWidget* fundsSectionHeader(const QString& title, QWidget* parent);
// The reads of both screens. Approved petty cash (`columns`), at most 1,000 rows.
QCoro::Task<Rows> fundsApprovedPetty(QString columns);
// The cheques, latest due first, at most 300; with `skipCleared` the cleared ones stay out.
QCoro::Task<Rows> fundsChequeRows(bool skipCleared);
// The sales invoices not yet paid, latest due first, at most 200.
QCoro::Task<Rows> fundsUnpaidInvoices();
// Swaps the screen's body: while `loading` a spinner (and null back); else a scrolling
// column, already the body in `screenColumn`, whose layout is returned.
QVBoxLayout* fundsBodyColumn(QVBoxLayout* screenColumn, QWidget*& body, bool loading, QWidget* owner);

class FundsScreen : public QWidget {
    Q_OBJECT
public:
    explicit FundsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    double pettyTotal() const { return _pettyTotal; }
    double chequesIn() const { return _chequesIn; }
    double chequesOut() const { return _chequesOut; }
    double receivables() const { return _receivables; }
    double net() const { return MoneySum().add(_pettyTotal).add(_chequesIn).subtract(_chequesOut).value(); }
    const QList<FundsBranchCash>& byBranch() const { return _byBranch; }

    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void _rebuild();

    bool _loading = true;
    double _pettyTotal = 0, _chequesIn = 0, _chequesOut = 0, _receivables = 0;
    Rows _cheques;
    Rows _invoices;
    QList<FundsBranchCash> _byBranch;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
