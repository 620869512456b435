#pragma once

// Maker-checker for edits of employee and branch records. A user who may change such
// records directly has the edit applied at once; anybody else files it as a pending
// edit, field by field with old and new values, and an alert tells the approvers.

#include "app/utils/json.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

namespace app {

// Why an approval was refused: the edit is no longer pending, is gone, or names a table
// that edits are not filed for.
class EditApprovalRefused : public std::runtime_error {
public:
    explicit EditApprovalRefused(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromUtf8(what()); }
};

class EditApproval {
public:
    EditApproval() = delete;

    // Files or applies an edit. Nothing when no value changed (nothing written); true
    // when applied at once (`mayApplyDirectly`); false when filed for approval.
    static QCoro::Task<std::optional<bool>> submit(
        Json loaded, bool mayApplyDirectly, QString label, Json edited, QString table, Json recordId);
    // Applies a pending edit and marks it approved. The edit is read back from the
    // backend by its `id`: only a "pending" edit of "employees" or "branches" is
    // applied, and only to the columns the edit forms of those records change.
    // Throws EditApprovalRefused ("no row was changed") when the marking finds the edit
    // no longer pending.
    static QCoro::Task<void> approve(Json pendingEdit);
    // Marks a pending edit rejected; the target record is not touched. Refused the same
    // way when the edit is no longer pending.
    static QCoro::Task<void> reject(Json pendingEdit);

    // Empty after every submit with changes except one whose approver alert failed.
    static QString lastWarning();

    // The change set: each column of `edited` whose value differs from `loaded` as
    // {"old": loaded value, "new": edited value}. Two numbers compare as numbers;
    // otherwise both sides compare as text (missing or null as empty text).
    static Json changeSet(const Json& loaded, const Json& edited);
    // The columns an approved edit may change, per table; empty for other tables.
    static QStringList editableColumns(const QString& table);
    // The English word of a column an edit changes, as the forms label it ("manager_phone"
    // of a branch: "Manager phone"); a column without one reads as its name in words
    // ("shift_start": "Shift start"). Shown through the translation tables.
    static QString fieldWord(const QString& table, const QString& column);

    struct Approval {
        QString table;
        Json targetId;
        Json values; // column -> new value, editable columns only
    };
    // What approving the stored `pending_edits` row writes. Throws EditApprovalRefused
    // when the row is not pending or names another table.
    static Approval approvalOf(const Json& storedEdit);

    // The warning text for a failed approver alert, from the failure's wording.
    static QString alertWarning(const QString& failureWording);

    // What an edit form tells the user after `submit`: "No changes" for nothing, "Saved"
    // for true, "Sent for owner/GM approval" for false (with " — " and `warning` when
    // that is not empty).
    static QString outcomeText(const std::optional<bool>& submitted, const QString& warning = lastWarning());
    // The snack-bar colour of an edit sent for approval.
    static QColor sentForApprovalColor() { return QColor(0xBF, 0x5B, 0x21); }
};

} // namespace app
