#pragma once

// Overtime in one list: what the server derives from the clock punches of the last 30
// days (marked Auto, read-only) and the entries HR logs by hand, which payroll pays.

#include "app/screens/hr/hr_kit.h"
#include "app/utils/json.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QDialog;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The pay of logged overtime: salary / 26 / 8 * hours * 1.5, at full precision.
double overtimeAmount(double monthlySalary, double hours);
// The typed hours, or none unless a plain number above 0.
std::optional<double> overtimeHours(const QString& typed);
// The merged list: punch-derived entries (from a result that may not be a list) and
// logged rows, sorted by date text, latest first; undated entries come last.
Rows overtimeMerge(const Json& punches, const Rows& logs);

class OvertimeScreen : public HrRegisterScreen {
    Q_OBJECT
public:
    explicit OvertimeScreen(QWidget* parent = nullptr);

    const Rows& entries() const { return _rows; }
    QCoro::Task<LoadOutcome> _load() override;
    QCoro::Task<QDialog*> _add();
    // The dialog's save; true when the row was written.
    QCoro::Task<bool> _save(QString employeeId, QString hoursText, QString reason, QPointer<QDialog> dialog);
    QCoro::Task<bool> _delete(QString id);
    const Rows& dialogEmployees() const { return _dialogEmployees; }
    // The cards of the list made so far (they are made as the list is scrolled).
    std::size_t shownCards() const;

private:
    void rebuild() override;
    // The card of entry `e` in the list page `host`.
    QWidget* _card(const Json& e, QWidget* host);

    bool _saving = false;
    Rows _dialogEmployees;
    QPointer<QScrollArea> _scroll;
};

} // namespace app
