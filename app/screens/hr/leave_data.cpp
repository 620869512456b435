/*
 * Reads leave requests and entitlements, computes balances from them, and writes new requests,
 * decisions and entitlement edits through one shared backend client. The loaders return plain rows
 * that the pure helpers filter, match by employee, year and type, and turn into remaining days.
 * Filing a request only inserts a pending row; the days taken move when decideLeave runs. That
 * coroutine checks who is deciding, moves the entitlement, then writes the status, and puts the
 * entitlement back if the status is known not to have landed. Moves whose outcome stayed unknown
 * are kept in a process-wide table by request id, which a retry consults before it touches the
 * balance again.
 */
#include "app/screens/hr/leave_data.h"

#include "app/app_state.h"
#include "app/data/ref_data.h"
#include "app/data/finance_reads.h"
#include "app/utils/errors.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/l10n/translations.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace app {

namespace {

platform::backend::BackendClient& leaveDb()
{
    return platform::backend::BackendClient::instance();
}

// Json holds text as UTF-8 std::string, so Qt text passes through here before it is stored in a
// row.
std::string leaveU8(const QString& s)
{
    return platform::toUtf8(s);
}

QDate leaveDateOf(const QString& text)
{
    // Only the first ten characters are parsed, so a full ISO moment such as 2024-03-05T22:30:00Z
    // gives 2024-03-05 as written, with no time zone conversion. Unreadable text gives an invalid
    // QDate, which callers must test for.
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    return d;
}

QString leaveNowIso()
{
    return platform::clock().nowUtc().toString(Qt::ISODateWithMs);
}

// A typed day count: a plain number, not negative.
std::optional<double> leaveTypedDays(const QString& text)
{
    const std::optional<double> v = parseTypedNumber(text);
    // A NaN passes the `< 0` test because comparisons with NaN are false, so the finite check is
    // what stops it, along with infinity. Zero is accepted.
    if (!v || *v < 0 || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// Restores the entitlement a decision moved, when the status write did not land.
struct LeaveUndo {
    QString updatedId; // an existing row moved to `newTaken`; restore `oldTaken`
    double oldTaken = 0;
    double newTaken = 0;
    QString insertedId; // a row the decision created; remove it
};

// At most one branch runs, and with both ids empty nothing is written, which is the case for a
// decision that moved no days. The undo record is taken by value so that it lives as long as the
// coroutine.
QCoro::Task<void> leaveUndo(LeaveUndo undo)
{
    if (!undo.updatedId.isEmpty()) {
        Json values { { "taken_days", undo.oldTaken } };
        co_await leaveDb()
            .from(QStringLiteral("leave_entitlements"))
            .update(std::move(values))
            .eq(QStringLiteral("id"), undo.updatedId)
            .eq(QStringLiteral("taken_days"), undo.newTaken)
            .execute();
    } else if (!undo.insertedId.isEmpty()) {
        co_await leaveDb()
            .from(QStringLiteral("leave_entitlements"))
            .remove()
            .eq(QStringLiteral("id"), undo.insertedId)
            .execute();
    }
}

// A balance move whose decision did not settle (its own or its status's outcome not
// known): the entitlement and the days taken it wrote, by request id. A retry of the
// same decision that finds the loaded count at that value does not move it again.
struct LeaveMoved {
    QString employeeId;
    int year = 0;
    QString type;
    QString newStatus;
    double oldTaken = 0;
    double newTaken = 0;
};

QHash<QString, LeaveMoved>& leaveMovesUnsettled()
{
    // The table lives in memory for the life of the process, so a restart forgets it. Entries are
    // added when an outcome is unknown and removed once the request is decided or its days are put
    // back.
    static QHash<QString, LeaveMoved> moves;
    return moves;
}

// The stored days taken of an entitlement row; nothing when the row is gone.
QCoro::Task<std::optional<double>> leaveTakenNow(QString entitlementId)
{
    const Json rows = co_await leaveDb()
                          .from(QStringLiteral("leave_entitlements"))
                          .select(QStringLiteral("taken_days"))
                          .eq(QStringLiteral("id"), entitlementId)
                          .execute();
    const Rows found = rowsOf(rows);
    // An empty optional differs from a stored zero: compared with an expected value it is unequal,
    // so a row that is gone never counts as holding that value.
    if (found.empty())
        co_return std::nullopt;
    co_return rowNumber(found.front(), "taken_days");
}

QString leaveBalanceNotKnown()
{
    return app::tr(QStringLiteral("Not known: whether the days taken were updated. The request's status was not changed; "
                                  "deciding it again will not count the days twice."));
}

} // namespace

const QStringList& kLeaveTypes()
{
    // The order matters beyond display, because saveLeaveEntitlements pairs its texts with these
    // types by position.
    static const QStringList types { QStringLiteral("Annual"), QStringLiteral("Casual"),
        QStringLiteral("Sick"), QStringLiteral("Unpaid"), QStringLiteral("Maternity"),
        QStringLiteral("Other") };
    return types;
}

bool leavePaidDefault(const QString& type)
{
    return type != QLatin1String("Sick") && type != QLatin1String("Unpaid");
}

int leaveDayCount(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return 0;
    // daysTo excludes the start day, so one is added: 3 March to 5 March is 2 + 1 = 3 days, and a
    // single day gives 1. Weekends are counted like other days.
    return static_cast<int>(from.daysTo(to)) + 1;
}

int leaveAnnualEntitlement(const std::optional<QString>& hireDate, const QDateTime& now)
{
    if (!hireDate)
        return 21;
    const QDate hired = leaveDateOf(hireDate->trimmed());
    if (!hired.isValid())
        return 21;
    // The hire date starts at midnight in the time zone of `now`, so both ends of the subtraction
    // share one zone.
    const QDateTime start(hired, QTime(0, 0), now.timeZone());
    const qint64 serviceDays = start.msecsTo(now) / 86400000; // truncates toward zero
    // Years are blocks of 365 days, so leap days bring the change slightly before the tenth
    // anniversary. Someone hired on 2014-01-01 reaches 3650 days on 2023-12-30, giving 3650 / 365
    // = 10 and 30 days of leave; at 3649 days the division gives 9 and the result is 21. A hire
    // date in the future gives zero or negative years and also 21.
    const qint64 years = serviceDays / 365;
    return years < 10 ? 21 : 30;
}

std::optional<Json> leaveEntitlementFor(
    const Rows& entitlements, const QString& employeeId, int year, const QString& type)
{
    for (const Json& e : entitlements) {
        if (rowText(e, "employee_id") == employeeId && wholeInt(rowNumber(e, "year")) == year
            && rowText(e, "leave_type") == type)
            return e;
    }
    return std::nullopt;
}

double leaveRemaining(const Rows& entitlements, const QString& employeeId, int year, const QString& type)
{
    const std::optional<Json> e = leaveEntitlementFor(entitlements, employeeId, year, type);
    // NaN keeps "no entitlement row" apart from a real balance of 0. It compares unequal even to
    // itself, so callers have to test it with isnan.
    if (!e)
        return std::numeric_limits<double>::quiet_NaN();
    // With 21 entitled, 3 carried over and 5 taken the result is 19. It is not clamped, so more
    // days taken than granted gives a negative number.
    return rowNumber(*e, "entitled_days") + rowNumber(*e, "carried_over") - rowNumber(*e, "taken_days");
}

QString leaveStatusOf(const Json& request)
{
    const QString s = rowText(request, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

Rows leaveFiltered(const Rows& requests, const QString& filter)
{
    if (filter == QLatin1String("all"))
        return requests;
    Rows out;
    // Comparing through leaveStatusOf puts requests without a status under "pending". The order of
    // the input is kept.
    for (const Json& r : requests)
        if (leaveStatusOf(r) == filter)
            out.push_back(r);
    return out;
}

Rows leaveBalanceRows(const Rows& employees, const Rows& approved, const QDateTime& now)
{
    // The approved days are summed per employee first, so each employee then needs just one
    // lookup. Two approved requests of 3 and 2 days give 5, and with an allowance of 21 the
    // balance becomes 16.
    QHash<QString, int> taken;
    for (const Json& a : approved)
        taken[rowText(a, "employee_id")] += wholeInt(rowNumber(a, "days")).value_or(0);
    Rows out;
    out.reserve(employees.size());
    for (const Json& e : employees) {
        Json row = e;
        const Json& hire = rowField(e, "hire_date");
        // A hire date that is null or not a string is passed on as missing, which leads to the
        // 21-day allowance.
        const std::optional<QString> hireText
            = hire.is_string() ? std::optional<QString>(toText(hire)) : std::nullopt;
        const int entitlement = leaveAnnualEntitlement(hireText, now);
        // An employee without approved leave is not in the hash and gets 0, so the balance equals
        // the full allowance.
        const int t = taken.value(rowText(e, "id"), 0);
        row["entitlement"] = entitlement;
        row["taken"] = t;
        row["balance"] = entitlement - t;
        out.push_back(std::move(row));
    }
    return out;
}

QCoro::Task<Rows> loadLeaveEntitlements()
{
    // Pages are cut by row position, so the fixed order by id is needed to keep rows from being
    // repeated or skipped between pages.
    co_return co_await fetchAllRows([](int first, int last) {
        return leaveDb()
            .from(QStringLiteral("leave_entitlements"))
            .select(
                QStringLiteral("id, employee_id, year, leave_type, entitled_days, carried_over, taken_days"))
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    });
}

QCoro::Task<LeaveData> loadLeaveData()
{
    LeaveData data;
    data.employees = co_await RefData::activeEmployees();
    // Only the 300 most recently created requests are read, with the employee's name and role
    // embedded in each row. The entitlements below are read in full, so a balance can be found for
    // whichever of these requests is decided.
    const Json requests = co_await leaveDb()
                              .from(QStringLiteral("leave_requests"))
                              .select(QStringLiteral("id, employee_id, leave_type, from_date, to_date, days, "
                                                     "status, paid, notes, employees(name, role)"))
                              .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                              .limit(300)
                              .execute();
    data.requests = rowsOf(requests);
    data.entitlements = co_await loadLeaveEntitlements();
    co_return data;
}

QCoro::Task<Rows> loadLeaveBalances()
{
    const Rows employees = co_await RefData::activeEmployees();
    // The clock is read once, so the year of the query and the service years in leaveBalanceRows
    // come from the same moment.
    const QDateTime now = platform::clock().nowLocal();
    const int year = now.date().year();
    const QString from = QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
    const QString to = QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0'));
    auto approvedQuery = leaveDb().from(QStringLiteral("leave_requests"));
    approvedQuery.select(QStringLiteral("employee_id, days"))
        .eq(QStringLiteral("status"), QStringLiteral("approved"))
        .gte(QStringLiteral("from_date"), from)
        .lt(QStringLiteral("from_date"), to);
    const Rows approved = co_await readAllPages(std::move(approvedQuery));
    co_return leaveBalanceRows(employees, approved, now);
}

Json leaveRequestRow(const LeaveDraft& draft)
{
    if (draft.employeeId.isEmpty())
        throw LeaveRefused("Choose an employee");
    if (!draft.from.isValid() || !draft.to.isValid())
        throw LeaveRefused("Choose the From and To dates");
    // The days are taken from the typed text and not worked out from the dates, which lets a half
    // day such as 1.5 be stored.
    const std::optional<double> days = leaveTypedDays(draft.daysText);
    if (!days)
        throw LeaveRefused("Days must be a plain number, such as 3 or 1.5");
    const QString notes = draft.notes.trimmed();
    const QString type = draft.leaveType.isEmpty() ? QStringLiteral("Annual") : draft.leaveType;
    Json row;
    row["employee_id"] = leaveU8(draft.employeeId);
    row["leave_type"] = leaveU8(type);
    row["from_date"] = leaveU8(draft.from.toString(Qt::ISODate));
    row["to_date"] = leaveU8(draft.to.toString(Qt::ISODate));
    row["days"] = *days;
    row["paid"] = draft.paid;
    // Notes that are blank after trimming are stored as null instead of empty text.
    row["notes"] = notes.isEmpty() ? Json(nullptr) : Json(leaveU8(notes));
    row["status"] = "pending";
    return row;
}

QCoro::Task<Json> submitLeaveRequest(const LeaveDraft& draft)
{
    // The draft is turned into a row before the first co_await, so the caller's reference is not
    // used after the coroutine suspends. A LeaveRefused from here means nothing was sent.
    Json row = leaveRequestRow(draft);
    const Json written
        = co_await leaveDb()
              .from(QStringLiteral("leave_requests"))
              .insert(std::move(row))
              .select(QStringLiteral("id, employee_id, leave_type, from_date, to_date, days, status"))
              .execute();
    const Rows rows = rowsOf(written);
    // If the answer holds no row, the caller gets an empty object and must not count on an id
    // being present.
    co_return rows.empty() ? Json::object() : rows.front();
}

bool leaveMayDecide(const QString& role, const QString& deciderEmployeeId, const QString& requesterId)
{
    if (role == QLatin1String("owner"))
        return true;
    // The empty id is tested on its own, so a user without an employee row is not taken for the
    // requester when the requester id is empty too.
    return deciderEmployeeId.isEmpty() || deciderEmployeeId != requesterId;
}

QCoro::Task<QString> leaveSignedInEmployeeId()
{
    const QString email = leaveDb().auth().currentSession().email();
    // Without a login e-mail there is nothing to match, so the query is skipped.
    if (email.isEmpty())
        co_return QString();
    const Json rows = co_await leaveDb()
                          .from(QStringLiteral("employees"))
                          .select(QStringLiteral("id"))
                          .eq(QStringLiteral("email"), email)
                          .limit(1)
                          .execute();
    const Rows found = rowsOf(rows);
    co_return found.empty() ? QString() : rowText(found.front(), "id");
}

LeaveDeciderSource& leaveDeciderSource()
{
    // The reference leads to one shared, changeable function object. Assigning to it changes who
    // decides for later decideLeave calls until it is assigned again.
    static LeaveDeciderSource source;
    return source;
}

QCoro::Task<LeaveDecider> leaveSignedInDecider()
{
    LeaveDecider d;
    d.role = AppState::instance().role();
    // leaveMayDecide accepts an owner before it looks at the employee id, so the lookup is saved
    // for that role.
    if (d.role != QLatin1String("owner"))
        d.employeeId = co_await leaveSignedInEmployeeId();
    co_return d;
}

// For a 3-day request, pending to approved gives 3, approved to rejected gives -3, and pending to
// rejected or approved to approved gives 0. A zero makes decideLeave skip the entitlement step.
double leaveTakenChange(const Json& request, const QString& newStatus)
{
    const bool wasApproved = rowText(request, "status") == QLatin1String("approved");
    const double days = rowNumber(request, "days");
    const bool toApproved = newStatus == QLatin1String("approved");
    if (toApproved && !wasApproved)
        return days;
    if (!toApproved && wasApproved)
        return -days;
    return 0;
}

int leaveRequestYear(const Json& request)
{
    const QDate from = leaveDateOf(rowText(request, "from_date"));
    return from.isValid() ? from.year() : platform::clock().nowLocal().date().year();
}

// The arguments are taken by value because they are read after suspension points, when the
// caller's own objects may be gone. `entitlements` must be the rows the user was looking at, since
// the count in them is what the write is checked against.
QCoro::Task<LeaveDecisionOutcome> decideLeave(Json request, QString newStatus, Rows entitlements)
{
    const QString requestId = rowText(request, "id");
    const QString employeeId = rowText(request, "employee_id");

    // Nobody but an owner decides their own request.
    LeaveDecider decider;
    if (const LeaveDeciderSource& source = leaveDeciderSource())
        decider = co_await source();
    else
        decider = co_await leaveSignedInDecider();
    // This stands ahead of the writes, so a refused decision leaves both tables untouched.
    if (!leaveMayDecide(decider.role, decider.employeeId, employeeId))
        throw LeaveRefused("You cannot decide your own leave request");

    const QString typeText = rowText(request, "leave_type");
    const QString type = typeText.isEmpty() ? QStringLiteral("Annual") : typeText;
    const int year = leaveRequestYear(request);
    const double change = leaveTakenChange(request, newStatus);

    // 1. The entitlement moves first, so an approved request never stands beside an
    //    unchanged balance.
    LeaveUndo undo;
    LeaveMoved moved { employeeId, year, type, newStatus, 0, 0 };
    if (change != 0) {
        const std::optional<Json> row = leaveEntitlementFor(entitlements, employeeId, year, type);
        // Say 5 days were taken and a 3-day approval wrote 8, but the status answer was lost. The
        // table then holds old 5 and new 8; a retry that loads 8 takes the first branch and goes
        // straight to the status, instead of writing 11. The iterator is used before the next
        // co_await, so no other decision can change the hash under it.
        const auto earlier = leaveMovesUnsettled().constFind(requestId);
        if (row && earlier != leaveMovesUnsettled().cend() && earlier->newStatus == newStatus
            && earlier->employeeId == employeeId && earlier->year == year && earlier->type == type
            && !rowField(*row, "taken_days").is_null() && rowNumber(*row, "taken_days") == earlier->newTaken) {
            // An earlier try of this decision moved the balance and did not know whether
            // its status landed: the balance stands at the value that try wrote, so it is
            // not moved a second time.
            moved = *earlier;
            // The undo is filled from the earlier try, so if the status fails this time the count
            // still returns to the value before that try.
            undo.updatedId = rowText(*row, "id");
            undo.oldTaken = earlier->oldTaken;
            undo.newTaken = earlier->newTaken;
        } else if (!row) {
            // With no entitlement row, one is created with 0 entitled days to hold the count.
            // Approving 3 days stores 3; withdrawing an approval has nothing to subtract from, so
            // it stores 0 and not a negative count.
            Json values;
            values["employee_id"] = leaveU8(employeeId);
            values["year"] = year;
            values["leave_type"] = leaveU8(type);
            values["entitled_days"] = 0;
            values["taken_days"] = change > 0 ? change : 0.0;
            values["carried_over"] = 0;
            moved.newTaken = change > 0 ? change : 0.0;
            try {
                // The insert reads its rows back by their ids itself when its answer is lost.
                const Json written = co_await leaveDb()
                                         .from(QStringLiteral("leave_entitlements"))
                                         .insert(std::move(values))
                                         .select(QStringLiteral("id"))
                                         .execute();
                const Rows rows = rowsOf(written);
                if (!rows.empty())
                    undo.insertedId = rowText(rows.front(), "id");
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                // A definite failure is rethrown as it is, because no row was created. Only an
                // unknown outcome is remembered, before the throw, so that the retry can recognise
                // the row if it did land.
                if (!writeOutcomeUnknown(failure))
                    throw;
                leaveMovesUnsettled().insert(requestId, moved);
                throw WriteStepsUnknown(failure, leaveBalanceNotKnown());
            }
        } else {
            const QString rowId = rowText(*row, "id");
            // Null and a number need different filters below, since an equality test against null
            // matches no row in SQL.
            const bool wasNull = rowField(*row, "taken_days").is_null();
            const double oldTaken = rowNumber(*row, "taken_days");
            // The count stops at 0: with 2 taken and a change of -3 it becomes 0. The old value is
            // stored beside it because subtracting the change again would give 3 and not the
            // original 2.
            const double newTaken = std::max(0.0, oldTaken + change);
            moved.oldTaken = oldTaken;
            moved.newTaken = newTaken;
            // Written only while the stored count is still the one loaded: a decision
            // taken meanwhile for the same employee, type and year is not counted over.
            // A lost answer is read back: the count stands at the value written, or not.
            const WriteStepWork moveBalance = [rowId, wasNull, oldTaken, newTaken]() -> QCoro::Task<Json> {
                    Json values = Json::object();
                    values["taken_days"] = newTaken;
                    auto q = leaveDb()
                                 .from(QStringLiteral("leave_entitlements"))
                                 .update(std::move(values))
                                 .eq(QStringLiteral("id"), rowId);
                    if (wasNull)
                        q.is(QStringLiteral("taken_days"), platform::backend::IsValue::Null);
                    else
                        q.eq(QStringLiteral("taken_days"), oldTaken);
                    // Asking for the id makes the update answer with the rows it changed, which is
                    // how an update that matched nothing is told from one that worked.
                    q.select(QStringLiteral("id"));
                    co_return co_await q.execute();
                };
            const WriteStepCheck balanceMoved = [rowId, newTaken]() -> QCoro::Task<bool> {
                    co_return co_await leaveTakenNow(rowId) == std::optional<double>(newTaken);
                };
            const WriteStep balance = co_await runWriteStep(moveBalance, balanceMoved);
            if (balance.unknown()) {
                leaveMovesUnsettled().insert(requestId, moved);
                throw WriteStepsUnknown(balance.failure, leaveBalanceNotKnown());
            }
            if (!balance.ok())
                throwWriteStepFailure(balance);
            // After a read-back the value itself has been confirmed, so the answer is not
            // consulted. Otherwise an empty answer means the stored count was no longer the loaded
            // one, and the method ends before the status is touched.
            if (!balance.readBack && rowsOf(balance.answer).empty())
                co_return LeaveDecisionOutcome::BalanceChanged;
            undo.updatedId = rowId;
            undo.oldTaken = oldTaken;
            undo.newTaken = newTaken;
        }
    }

    // 2. The status, only on the row still in the state the user saw. A lost answer is
    //    read back: the status stands, or the balance goes back; unreadable, nothing is
    //    put back (the days moved are remembered, so a retry does not count them twice).
    const QString shownStatus = rowText(request, "status");
    // The moment is fixed outside the lambda, so running the step more than once would write the
    // same decision time.
    const QString decidedAt = leaveNowIso();
    const WriteStepWork writeStatus = [requestId, shownStatus, newStatus, decidedAt]() -> QCoro::Task<Json> {
            Json values;
            values["status"] = leaveU8(newStatus);
            values["decided_at"] = leaveU8(decidedAt);
            auto q = leaveDb().from(QStringLiteral("leave_requests")).update(std::move(values));
            q.eq(QStringLiteral("id"), requestId);
            // The filter uses the raw status, not leaveStatusOf, because a row with no stored
            // status would not match the word "pending".
            if (shownStatus.isEmpty())
                q.is(QStringLiteral("status"), platform::backend::IsValue::Null);
            else
                q.eq(QStringLiteral("status"), shownStatus);
            q.select(QStringLiteral("id"));
            co_return co_await q.execute();
        };
    const WriteStepCheck statusHolds = [requestId, newStatus]() -> QCoro::Task<bool> {
            const Json rows = co_await leaveDb()
                                  .from(QStringLiteral("leave_requests"))
                                  .select(QStringLiteral("status"))
                                  .eq(QStringLiteral("id"), requestId)
                                  .execute();
            const Rows found = rowsOf(rows);
            co_return !found.empty() && rowText(found.front(), "status") == newStatus;
        };
    const WriteStep status = co_await runWriteStep(writeStatus, statusHolds);
    if (status.unknown()) {
        // A decision that moved no days has nothing that could be counted twice, so it is not
        // remembered.
        if (change != 0)
            leaveMovesUnsettled().insert(requestId, moved);
        throw WriteStepsUnknown(status.failure,
            app::tr(QStringLiteral("Not known: whether the request's status was saved.")),
            change != 0 ? app::tr(QStringLiteral("The days taken were updated; they will not be counted again."))
                        : QString());
    }
    if (status.ok() && (status.readBack || !rowsOf(status.answer).empty())) {
        // A stale entry could match a later decision on the same request by chance and skip a
        // balance move that is needed, so it is dropped once the decision stands.
        leaveMovesUnsettled().remove(requestId);
        co_return LeaveDecisionOutcome::Decided;
    }

    // 3. The status is known not to have landed: the entitlement, known to have moved,
    //    goes back.
    const WriteStepWork putBack = [undo]() -> QCoro::Task<Json> {
            co_await leaveUndo(undo);
            co_return Json(nullptr);
        };
    const WriteStepCheck putBackHolds = [undo]() -> QCoro::Task<bool> {
            // An updated row is back when it holds the old count; an inserted one is back when it
            // can no longer be found.
            if (!undo.updatedId.isEmpty())
                co_return co_await leaveTakenNow(undo.updatedId) == std::optional<double>(undo.oldTaken);
            co_return !undo.insertedId.isEmpty() && !(co_await leaveTakenNow(undo.insertedId));
        };
    const WriteStep back = co_await runWriteStep(putBack, putBackHolds);
    if (back.unknown()) {
        leaveMovesUnsettled().insert(requestId, moved);
        throw WriteStepsUnknown(back.failure,
            app::tr(QStringLiteral("Not known: whether the days taken were put back. The status was not saved; "
                                   "check the employee's entitlement.")));
    }
    // The status failed and the put-back failed as well, so the days stay moved, and the error
    // carries both the refusal and that leftover.
    if (!back.ok())
        throw RefusedPartLeft(writeStepRefusal(back),
            QStringLiteral(" — the status was not saved and the days taken could not be put back; check the "
                           "employee's entitlement"));
    leaveMovesUnsettled().remove(requestId);
    // A refused status write is reported only now, after the entitlement has been restored. If the
    // write was accepted but matched no row, the request had left the status the user saw, and
    // that is an outcome for the caller, not an error.
    if (status.refused())
        throwWriteStepFailure(status);
    co_return LeaveDecisionOutcome::AlreadyDecided;
}

QCoro::Task<void> saveLeaveEntitlements(QString employeeId, int year, QStringList entitledTexts)
{
    const QStringList& types = kLeaveTypes();
    QList<double> days;
    // All texts are checked before the first write, so one bad entry stops the whole save. A list
    // shorter than the types is filled up with empty text instead of being read past its end.
    for (int i = 0; i < types.size(); ++i) {
        const std::optional<double> v
            = leaveTypedDays(i < entitledTexts.size() ? entitledTexts[i] : QString());
        if (!v)
            throw LeaveRefused(platform::toUtf8(
                QStringLiteral("%1: days must be a plain number, such as 21").arg(types[i])));
        days.push_back(*v);
    }
    for (int i = 0; i < types.size(); ++i) {
        Json row;
        row["employee_id"] = leaveU8(employeeId);
        row["year"] = year;
        row["leave_type"] = leaveU8(types[i]);
        row["entitled_days"] = days[i];
        // The upsert replaces the row with the same key or creates it, so saving the same texts
        // again gives the same entitlement. The row sends no taken_days, the count that decisions
        // move. The writes run one after another, and an exception ends the loop with the earlier
        // types already saved.
        co_await leaveDb()
            .from(QStringLiteral("leave_entitlements"))
            .upsert(std::move(row), QStringLiteral("tenant_id,employee_id,year,leave_type"))
            .execute();
    }
}

} // namespace app
