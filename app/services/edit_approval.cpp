/*
 * Carries an edit of a record either straight into its table or through an approval. submit
 * reduces the edit to its changed fields, then updates the record or stores a pending row with old
 * and new values and posts an alert. approve reads that row again, keeps the permitted columns,
 * writes them to the record and marks the row last; reject only marks it. The order in approve
 * matters: if the marking fails, the edit is still pending and can be approved again. A failed
 * alert is kept as a process-wide warning that lastWarning returns.
 */
#include "app/services/edit_approval.h"

#include "app/app_state.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/l10n/translations.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QHash>

namespace app {

namespace {

QString& warningText()
{
    static QString w;
    return w;
}

platform::backend::BackendClient& db()
{
    return platform::backend::BackendClient::instance();
}

// The review columns: status, the signed-in reviewer and now (UTC).
Json reviewColumns(const char* status)
{
    const auto& session = db().auth().currentSession();
    Json row = Json::object();
    row["status"] = status;
    // Without a valid session the reviewer columns are written as explicit nulls, not left out of
    // the update.
    row["reviewed_by"] = session.isValid() ? Json(platform::toUtf8(session.userId())) : Json();
    row["reviewed_by_name"] = session.isValid() ? Json(platform::toUtf8(session.email())) : Json();
    row["reviewed_at"] = platform::toUtf8(platform::clock().nowUtc().toUTC().toString(Qt::ISODateWithMs));
    return row;
}

// The marking asks for the changed rows back: none means the edit was decided (or
// removed) meanwhile, which is no success. An answer without a body (a server that
// sends no rows back) cannot be counted and passes.
void requireMarked(const Json& marked)
{
    if (marked.is_array() && marked.empty())
        throw EditApprovalRefused(QStringLiteral("no row was changed"));
}

bool sameValue(const Json& a, const Json& b)
{
    // Two numbers compare by value, so 5000 and 5000.0 are no change. Any other pair compares by
    // its text, so a number and a string count as equal when toText writes them alike.
    if (a.is_number() && b.is_number())
        return toNum(a) == toNum(b);
    return toText(a) == toText(b);
}

} // namespace

QString EditApproval::lastWarning()
{
    return warningText();
}

Json EditApproval::changeSet(const Json& loaded, const Json& edited)
{
    Json changes = Json::object();
    if (!edited.is_object())
        return changes;
    // Only the edited keys are walked: a column that is in the loaded row but absent from the edit
    // is not a change. A salary going from 5000 to 5500 becomes {"salary": {"old": 5000, "new":
    // 5500}}.
    for (auto it = edited.begin(); it != edited.end(); ++it) {
        const Json& before = rowField(loaded, it.key());
        if (!sameValue(before, it.value()))
            changes[it.key()] = Json { { "old", before }, { "new", it.value() } };
    }
    return changes;
}

// The allow-list for approvals: approvalOf copies only these columns, and an empty list means the
// table cannot be approved at all. A column that should become approvable has to be added here.
QStringList EditApproval::editableColumns(const QString& table)
{
    if (table == QLatin1String("employees"))
        return { QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("role"),
            QStringLiteral("national_id"), QStringLiteral("hire_date"), QStringLiteral("insurance_no"),
            QStringLiteral("department"), QStringLiteral("branch_name"), QStringLiteral("salary") };
    if (table == QLatin1String("branches"))
        return { QStringLiteral("name"), QStringLiteral("location"), QStringLiteral("phone"),
            QStringLiteral("manager_phone") };
    return {};
}

QString EditApproval::fieldWord(const QString& table, const QString& column)
{
    static const QHash<QString, QString> employee {
        { QStringLiteral("name"), QStringLiteral("Name") },
        { QStringLiteral("phone"), QStringLiteral("Phone") },
        { QStringLiteral("role"), QStringLiteral("Role") },
        { QStringLiteral("national_id"), QStringLiteral("National ID") },
        { QStringLiteral("hire_date"), QStringLiteral("Hire Date") },
        { QStringLiteral("insurance_no"), QStringLiteral("Insurance No.") },
        { QStringLiteral("department"), QStringLiteral("Department") },
        { QStringLiteral("branch_name"), QStringLiteral("Branch") },
        { QStringLiteral("salary"), QStringLiteral("Salary") },
    };
    static const QHash<QString, QString> branch {
        { QStringLiteral("name"), QStringLiteral("Branch name") },
        { QStringLiteral("location"), QStringLiteral("Location") },
        { QStringLiteral("phone"), QStringLiteral("Branch phone") },
        { QStringLiteral("manager_phone"), QStringLiteral("Manager phone") },
    };
    // Any table other than branches uses the employee words.
    const QHash<QString, QString>& words = table == QLatin1String("branches") ? branch : employee;
    if (const auto it = words.constFind(column); it != words.constEnd())
        return it.value();
    // A column without an entry is made readable from its own name: "bank_account" becomes "Bank
    // account".
    QString word = column.trimmed();
    word.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

// Checks a stored edit and extracts what may be written, without touching the database. Both
// refusals are thrown here, before approve has changed anything.
EditApproval::Approval EditApproval::approvalOf(const Json& storedEdit)
{
    if (rowText(storedEdit, "status") != QLatin1String("pending"))
        throw EditApprovalRefused(QStringLiteral("This edit has already been reviewed."));
    Approval a;
    a.table = rowText(storedEdit, "target_table");
    const QStringList allowed = editableColumns(a.table);
    if (allowed.isEmpty())
        throw EditApprovalRefused(QStringLiteral("Edits of this record type cannot be approved."));
    a.targetId = rowField(storedEdit, "target_id");
    a.values = Json::object();
    const Json& changes = rowField(storedEdit, "changes");
    if (changes.is_object()) {
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // Keeps only the new value of a permitted column: {"salary": {"old": 5000, "new":
            // 5500}} becomes {"salary": 5500}. If nothing is left, the values stay an empty object
            // and approve goes straight to the marking.
            if (allowed.contains(platform::fromUtf8(it.key())))
                a.values[it.key()] = rowField(it.value(), "new");
        }
    }
    return a;
}

// Reads the three answers of submit: no value for no changes, true for written directly, false for
// stored as pending. The warning is added only in the last case.
QString EditApproval::outcomeText(const std::optional<bool>& submitted, const QString& warning)
{
    if (!submitted)
        return QStringLiteral("No changes");
    if (*submitted)
        return QStringLiteral("Saved");
    QString out = QStringLiteral("Sent for owner/GM approval");
    if (!warning.isEmpty())
        out += QStringLiteral(" — ") + warning;
    return out;
}

QString EditApproval::alertWarning(const QString& failureWording)
{
    return QStringLiteral("approver alert not posted (") + failureWording
        + QStringLiteral(") — tell the owner/GM directly");
}

// The arguments are taken by value because the coroutine still needs them after it suspends, when
// the caller's own objects may be gone.
QCoro::Task<std::optional<bool>> EditApproval::submit(
    Json loaded, bool mayApplyDirectly, QString label, Json edited, QString table, Json recordId)
{
    const Json changes = changeSet(loaded, edited);
    if (changes.empty())
        co_return std::nullopt;
    // Cleared before any write, so a warning from an earlier submit is not shown with this one.
    warningText().clear();

    if (mayApplyDirectly) {
        // The direct update sends just the new values of the changed columns, so unchanged columns
        // are not overwritten.
        Json values = Json::object();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            values[it.key()] = it.value()["new"];
        co_await db().from(table).update(values).eq(QStringLiteral("id"), recordId).execute();
        co_return true;
    }

    const auto& session = db().auth().currentSession();
    const std::string tenant = platform::toUtf8(AppState::tenantId());
    Json pending = Json::object();
    pending["tenant_id"] = tenant;
    pending["target_table"] = platform::toUtf8(table);
    pending["target_id"] = recordId;
    pending["target_label"] = platform::toUtf8(label);
    pending["changes"] = changes;
    pending["status"] = "pending";
    pending["requested_by"] = session.isValid() ? Json(platform::toUtf8(session.userId())) : Json();
    pending["requested_by_name"] = session.isValid() ? Json(platform::toUtf8(session.email())) : Json();
    // A failure here passes to the caller, and no alert is posted for an edit that was not stored.
    co_await db().from(QStringLiteral("pending_edits")).insert(pending).execute();

    Json alert = Json::object();
    alert["tenant_id"] = tenant;
    alert["type"] = "edit_approval";
    alert["message"] = platform::toUtf8(QStringLiteral("Edit pending approval: ") + label);
    alert["ref_table"] = "pending_edits";
    // The edit is already stored at this point. Letting the exception out would report it as
    // failed and invite a second submission, so the failure becomes a warning and the answer stays
    // false.
    try {
        co_await db().from(QStringLiteral("alerts")).insert(alert).execute();
    } catch (...) {
        warningText() = alertWarning(friendlyError(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<void> EditApproval::approve(Json pendingEdit)
{
    const Json id = rowField(pendingEdit, "id");
    // The edit as stored, not as the caller holds it: its status, table and changes.
    const Json stored = co_await db()
                            .from(QStringLiteral("pending_edits"))
                            .select(QStringLiteral("id,status,target_table,target_id,changes"))
                            .eq(QStringLiteral("id"), id)
                            .limit(1)
                            .execute();
    // Covers a missing id as well as an answer without rows; nothing has been written yet.
    if (id.is_null() || !stored.is_array() || stored.empty())
        throw EditApprovalRefused(QStringLiteral("This edit no longer exists."));
    const Approval a = approvalOf(stored.front());
    // Each step's lost answer is read back before the next: the change applied goes on
    // to the marking; an outcome that stays unknown stops with what is not known.
    if (!a.values.empty()) {
        const WriteStepWork apply = rowUpdate(a.table, toText(a.targetId), a.values);
        // The check reads the record back to see whether it holds the new values, which settles
        // the step when the answer to the update was lost.
        const WriteStepCheck applied = rowHolds(a.table, toText(a.targetId), a.values);
        const WriteStep change = co_await runWriteStep(apply, applied);
        if (change.unknown())
            throw WriteStepsUnknown(change.failure,
                app::tr(QStringLiteral("Not known: whether the edit was applied. It stays pending.")));
        if (change.refused())
            throwWriteStepFailure(change);
    }
    const Json review = reviewColumns("approved");
    // The captured id and review live in the lambda object, not in the coroutine it starts, so
    // that object must outlive the task; it is a local of approve, which awaits the step to its
    // end. The filter on "pending" makes the update match no row once the edit has been decided.
    const WriteStepWork mark = [id, review]() -> QCoro::Task<Json> {
        co_return co_await db()
            .from(QStringLiteral("pending_edits"))
            .update(review)
            .eq(QStringLiteral("id"), id)
            .eq(QStringLiteral("status"), QStringLiteral("pending"))
            .select(QStringLiteral("id"))
            .execute();
    };
    const WriteStepCheck approved
        = rowHolds(QStringLiteral("pending_edits"), toText(id), Json { { "status", "approved" } });
    const WriteStep marked = co_await runWriteStep(mark, approved);
    if (marked.unknown())
        throw WriteStepsUnknown(marked.failure,
            app::tr(QStringLiteral("Not known: whether the edit was marked approved. Its change was applied.")));
    if (marked.refused())
        // Said with what was written: approving again marks it (the change is the same).
        throw std::runtime_error((writeStepFailure(marked) + QLatin1Char(' ')
            + app::tr(QStringLiteral("The change was applied; the edit stays pending: approve it again.")))
                                     .toStdString());
    // When the outcome came from reading the row back, there is no answer of the update to count;
    // the check has already found the row approved.
    if (!marked.readBack)
        requireMarked(marked.answer);
}

// Needs no read beforehand, since the target record is not touched and the update itself filters
// on the pending status. If the edit was decided in the meantime, the answer is an empty array and
// requireMarked throws.
QCoro::Task<void> EditApproval::reject(Json pendingEdit)
{
    // Only an edit still pending changes its status: a decided edit keeps its decision.
    const Json marked = co_await db()
                            .from(QStringLiteral("pending_edits"))
                            .update(reviewColumns("rejected"))
                            .eq(QStringLiteral("id"), rowField(pendingEdit, "id"))
                            .eq(QStringLiteral("status"), QStringLiteral("pending"))
                            .select(QStringLiteral("id"))
                            .execute();
    requireMarked(marked);
}

} // namespace app
