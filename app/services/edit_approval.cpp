#include "app/services/edit_approval.h"

#include "app/utils/values.h"
#include "platform/core/utf8.h"

namespace app {

namespace {

QString& warningText()
{
    static QString w;
    return w;
}

bool sameValue(const Json& a, const Json& b)
{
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
    for (auto it = edited.begin(); it != edited.end(); ++it) {
        const Json& before = field(loaded, it.key());
        if (!sameValue(before, it.value()))
            changes[it.key()] = Json { { "old", before }, { "new", it.value() } };
    }
    return changes;
}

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

EditApproval::Approval EditApproval::approvalOf(const Json& storedEdit)
{
    if (text(storedEdit, "status") != QLatin1String("pending"))
        throw EditApprovalRefused(QStringLiteral("This edit has already been reviewed."));
    Approval a;
    a.table = text(storedEdit, "target_table");
    const QStringList allowed = editableColumns(a.table);
    if (allowed.isEmpty())
        throw EditApprovalRefused(QStringLiteral("Edits of this record type cannot be approved."));
    a.targetId = field(storedEdit, "target_id");
    a.values = Json::object();
    const Json& changes = field(storedEdit, "changes");
    if (changes.is_object()) {
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (allowed.contains(platform::fromUtf8(it.key())))
                a.values[it.key()] = field(it.value(), "new");
        }
    }
    return a;
}

QString EditApproval::alertWarning(const QString& failureWording)
{
    return QStringLiteral("approver alert not posted (") + failureWording
        + QStringLiteral(") — tell the owner/GM directly");
}

} // namespace app
