#pragma once

// The monthly payroll: one row per employee for the chosen month, draft rows generated
// from salaries, the month's overtime and approved advances, filters by status and cash
// payment with the month's totals, the cash hand-out by cashier, the entry editor, the
// salary bank files and the payroll register.

#include "app/domain/hr/payroll_rules.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class AppTopBar;

class PayrollScreen : public QWidget {
    Q_OBJECT
public:
    explicit PayrollScreen(QWidget* parent = nullptr);

    // Where the bank files go: the export folder unless a test points it elsewhere.
    bool loading() const { return _loading; }
    bool generating() const { return _generating; }
    const QString& month() const { return _month; }
    const QString& filter() const { return _filterLabel; }
    const Rows& rows() const { return _rows; }
    const PayrollAdvances& openAdvances() const { return _advances; }
    Rows _filtered() const;
    double _totalNet() const;
    double _totalGross() const;

    void setFilter(const QString& label);
    void setMonth(const QString& month);

    QCoro::Task<> _load();
    // The first load: on the latest month up to this one that has rows.
    QCoro::Task<> _openOnLatestMonth();
    // True when rows were written (or none were needed).
    QCoro::Task<bool> _generatePayroll();
    // Writes the bank files; returns the summary shown (or the message).
    QCoro::Task<QString> _exportBankFiles();
    // Saves an edited row; true on success.
    QCoro::Task<bool> saveEntry(Json row, QString overtime, QString bonus, QString deductions);
    platform::ui::BottomSheet* _editEntry(const Json& row);
    void _pickMonth();

signals:
    void loaded();
    void generated(bool ok);

private:
    void rebuild();
    void _makeBar();
    QWidget* _rowCard(const Json& row);
    QWidget* _buildCashDistribution(const Rows& rows);
    QWidget* _cashierGroupCard(const PayrollCashGroup& group);

    QString _month;
    // True once a month was chosen (the picker or setMonth); the first load then keeps it.
    bool _monthChosen = false;
    QString _filterLabel = QStringLiteral("All");
    Rows _employees;
    QMap<QString, Json> _employeesById;
    Rows _rows;
    PayrollAdvances _advances;
    QMap<QString, qint64> _overtime;
    // Each employee's chosen bank account: the row badges say where the bank files put the pay.
    QMap<QString, Json> _chosenAccounts;
    bool _loading = true;
    bool _generating = false;
    bool _saving = false;
    quint64 _generation = 0;
    QPointer<AppTopBar> _bar;
    QVBoxLayout* _barSlot = nullptr;
    QPushButton* _monthChip = nullptr;
    QPushButton* _generate = nullptr;
    QWidget* _chips = nullptr;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
