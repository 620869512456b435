#pragma once

// Leave requests, entitlements and balances: the reads of the leave screens, the rules
// they share (types, day count, service allowance, remaining days) and the writes
// (filing a request, deciding one, saving entitlements). Every screen that files or
// decides leave goes through here, so the balance moves with every decision.

#include "app/utils/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

namespace app {

// The six leave types, in the order the forms offer them; stored as written.
const QStringList& kLeaveTypes();
// Whether a new request of the type is paid unless the user changes it.
bool leavePaidDefault(const QString& type);

// Calendar days from `from` to `to`, both ends counted; 0 when `to` lies before `from`.
int leaveDayCount(const QDate& from, const QDate& to);

// The annual allowance for a hire date ("yyyy-MM-dd" or an ISO moment): 30 once the
// whole days from the hire date's local midnight to `now`, over 365, reach 10; 21
// otherwise, and for a missing or unreadable date.
int leaveAnnualEntitlement(const std::optional<QString>& hireDate, const QDateTime& now);

// The first entitlement row of the employee, year and type (employee id compared as
// text, year as a whole number, a missing type as empty text), or none.
std::optional<Json> leaveEntitlementFor(
    const Rows& entitlements, const QString& employeeId, int year, const QString& type);
// entitled_days + carried_over - taken_days of that row; NaN when there is none.
double leaveRemaining(const Rows& entitlements, const QString& employeeId, int year, const QString& type);

// A request's status word, a missing one read as "pending".
QString leaveStatusOf(const Json& request);
// The requests shown under a status filter ("pending", "approved", "rejected", "all").
Rows leaveFiltered(const Rows& requests, const QString& filter);

// The balance rows: a copy of each active employee, in order, with `entitlement`,
// `taken` (approved days, each cut to a whole number, of requests starting in `now`'s
// year) and `balance` added. `approved` holds rows of employee_id and days.
Rows leaveBalanceRows(const Rows& employees, const Rows& approved, const QDateTime& now);

// What the Leave screen loads.
struct LeaveData {
    Rows employees;
    Rows requests;
    Rows entitlements;
};
QCoro::Task<LeaveData> loadLeaveData();
// Every row of leave_entitlements, in pages, ordered by id.
QCoro::Task<Rows> loadLeaveEntitlements();
// The balance rows for the current local year.
QCoro::Task<Rows> loadLeaveBalances();

// A refusal the user can act on (the text is shown as it stands, after tr).
class LeaveRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new request as a form holds it. `daysText` is the Days field as typed.
struct LeaveDraft {
    QString employeeId;
    QString leaveType = QStringLiteral("Annual");
    QDate from;
    QDate to;
    QString daysText;
    bool paid = true;
    QString notes;
};
// The row that filing the draft inserts. Throws LeaveRefused for a missing employee
// or date, or a Days text that is not a plain non-negative number ("1,5", "abc").
Json leaveRequestRow(const LeaveDraft& draft);
// Inserts the request as "pending"; returns the written row.
QCoro::Task<Json> submitLeaveRequest(const LeaveDraft& draft);

// Whether a user of `role` whose own employee id is `deciderEmployeeId` may decide a
// request of `requesterId`: anyone may decide another's request; their own only an owner.
bool leaveMayDecide(const QString& role, const QString& deciderEmployeeId, const QString& requesterId);
// The signed-in user's employee id (matched by the login e-mail), empty when none.
QCoro::Task<QString> leaveSignedInEmployeeId();
// Who is deciding: the role and, unless the role is owner, the own employee id.
struct LeaveDecider {
    QString role;
    QString employeeId;
};
using LeaveDeciderSource = std::function<QCoro::Task<LeaveDecider>()>;
// The signed-in user: the session's role and the employee of the login e-mail.
QCoro::Task<LeaveDecider> leaveSignedInDecider();
// A replacement source for decideLeave (tests); empty means the signed-in user.
LeaveDeciderSource& leaveDeciderSource();

// The change of days taken when `request` moves to `newStatus`.
double leaveTakenChange(const Json& request, const QString& newStatus);
// The entitlement year of a request: the year of from_date, else the current year.
int leaveRequestYear(const Json& request);

enum class LeaveDecisionOutcome {
    Decided, // status and days taken written
    AlreadyDecided, // the request was no longer in the state the user saw; nothing kept
    BalanceChanged, // the days taken changed since the load; nothing written
};
// Records a decision. The entitlement moves first, and only from the days taken as
// loaded (else nothing is written and the caller reloads); the status is written only
// on the row still in its loaded status, and when that write is refused or finds no row
// the entitlement is put back. A step whose answer is lost is read back first
// (write_steps.h); when that fails too nothing more is written, nothing is put back, and
// the move is remembered: a retry of the decision that finds the days taken at the
// value the first try wrote does not count them again. Throws LeaveRefused for a
// self-decision; any other failure throws with a text that says what was and was not
// kept (WriteStepsUnknown for what is not known).
QCoro::Task<LeaveDecisionOutcome> decideLeave(Json request, QString newStatus, Rows entitlements);

// The editor's write: one upsert per leave type of `entitledTexts` (same order as
// kLeaveTypes). Throws LeaveRefused, before writing anything, for a text that is not a
// plain non-negative number.
QCoro::Task<void> saveLeaveEntitlements(QString employeeId, int year, QStringList entitledTexts);

} // namespace app
