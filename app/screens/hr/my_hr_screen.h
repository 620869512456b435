#pragma once

// The signed-in employee's own page: the latest payslip from the payroll archive, this
// month's attendance, leave balances and recent requests (with a new request), and the
// coming shifts. The account is matched to an employee by its login e-mail.

#include "app/utils/json.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

struct LeaveDraft;

// "EGP 12,500" (or "ج.م 12,500" in Arabic): whole number, Western digits.
QString myHrMoney(double v, bool arabic);
// "HH:mm" in local time; "—" for a missing, empty or unreadable value.
QString myHrTime(const Json& v);
// No decimals for a whole number, else one.
QString myHrBalance(double v);
// "January 2026"; only the year when the month lies outside 1 to 12.
QString myHrPeriod(const Json& payslip);
// Loaded attendance rows with a non-empty clock-in.
int myHrDaysPresent(const Rows& attendance);
// "Annual · 2026-03-03→2026-03-05" (the arrow part only when the to date differs).
QString myHrRequestLine(const Json& request);
QString myHrStatus(const Json& request);
QColor myHrStatusColor(const QString& status);

class MyHrScreen : public QWidget {
    Q_OBJECT
public:
    explicit MyHrScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const std::optional<Json>& employee() const { return _employee; }
    const std::optional<Json>& payslip() const { return _payslip; }
    const std::optional<Json>& balance() const { return _balance; }
    const Rows& attendance() const { return _attendance; }
    const Rows& leaves() const { return _leaves; }
    const Rows& shifts() const { return _shifts; }

    QCoro::Task<> _load();
    platform::ui::BottomSheet* _requestLeave();
    QCoro::Task<bool> _submitLeave(LeaveDraft draft, QPointer<platform::ui::BottomSheet> sheet);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _card(const QString& title, QWidget* trailing, QWidget* content, QWidget* parent);
    QWidget* _headerCard(QWidget* parent);
    QWidget* _payslipCard(QWidget* parent);
    QWidget* _attendanceCard(QWidget* parent);
    QWidget* _leaveCard(QWidget* parent);
    QWidget* _shiftsCard(QWidget* parent);
    QWidget* _notLinked();

    bool _loading = true;
    bool _submitting = false;
    std::optional<Json> _employee;
    std::optional<Json> _payslip;
    std::optional<Json> _balance;
    Rows _attendance;
    Rows _leaves;
    Rows _shifts;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
