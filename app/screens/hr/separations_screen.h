#pragma once

// Offboarding requests raised in the app: filed for an active employee, then approved
// (the employee is deactivated with the last working day as separation date) or
// rejected by an owner or manager. Leavers from before the app are on Staff Turnover.

#include "app/screens/hr/hr_kit.h"
#include "app/utils/json.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

const QStringList& kSeparationReasons();
// The status word, a missing one read as "pending".
QString separationStatusOf(const Json& row);
QColor separationStatusColor(const QString& status);
// Whether the role may decide requests at all (owner or manager).
bool separationRoleMayDecide(const QString& role);
// Rows of the Pending tab (status exactly "pending") and of Archived (all others).
Rows separationPending(const Rows& rows);
Rows separationArchived(const Rows& rows);

// A decision that was not made; the text says why and what stays as it was.
class SeparationNotDecided : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
enum class SeparationOutcome { Decided, AlreadyDecided };
// Records a decision on a request still pending. An approval deactivates the employee
// first and moves the request only after that succeeded; when the request then cannot
// be moved, the employee is put back. Throws SeparationNotDecided for a refusal (a
// self-decision, a role that may not decide, an employee that cannot be updated).
QCoro::Task<SeparationOutcome> decideSeparation(Json request, QString newStatus);

// What the new-request sheet holds.
struct SeparationDraft {
    QString employeeId;
    QString reason = QStringLiteral("Resignation");
    std::optional<QDate> lastWorkingDay;
    QString notes;
};
Json separationRequestRow(const SeparationDraft& draft);

class SeparationScreen : public HrCaseScreen {
    Q_OBJECT
public:
    explicit SeparationScreen(QWidget* parent = nullptr);

    int tab() const { return _tab; }
    void setTab(int i);

    QCoro::Task<LoadOutcome> _load() override;
    QCoro::Task<bool> _updateStatus(Json row, QString status);
    platform::ui::BottomSheet* _newRequest();
    QCoro::Task<bool> _submit(SeparationDraft draft, QPointer<platform::ui::BottomSheet> sheet);

private:
    void rebuild() override;
    QWidget* _list(const Rows& rows, bool mayDecide);
    QWidget* _emptyState();

    int _tab = 0;
};

} // namespace app
