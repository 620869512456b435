/*
 * Holds the decisions of the company access flow as free functions without widgets or network
 * calls, so that the screen only shows results and sends bodies. A lookup answer goes through
 * accessAccepted, then sortJoinBranches and presetJoinBranch; the filled form goes through
 * joinFormReason before a body is built. Reason codes from the form check and from refused answers
 * share one table in accessReasonMessage. The functions keep no state apart from constant tables
 * built on first use.
 */
#include "app/screens/auth/company_access_rules.h"

#include "app/core/utils/receipt_photos.h"
#include "app/utils/values.h"

#include <QRegularExpression>
#include <algorithm>

namespace app {

const QStringList& joinPositions()
{
    static const QStringList positions = {
        QStringLiteral("Branch staff"), QStringLiteral("Supervisor"), QStringLiteral("Branch manager"),
        QStringLiteral("Kitchen"),      QStringLiteral("Bar"),        QStringLiteral("Shisha"),
        QStringLiteral("Operations"),   QStringLiteral("HR"),         QStringLiteral("Finance"),
        QStringLiteral("Other"),
    };
    return positions;
}

namespace {

// The suggested flag is tested first, so a back office that is also suggested gets 0 and not 2.
int joinBranchGroup(const Json& b)
{
    if (rowFlag(b, "suggested"))
        return 0;
    if (rowFlag(b, "back_office"))
        return 2;
    return 1;
}

} // namespace

Rows sortJoinBranches(const Json& branches)
{
    Rows out;
    if (branches.is_array()) {
        for (const Json& b : branches) {
            if (b.is_object())
                out.push_back(b);
        }
    }
    // The group decides first and the name only within a group. The sort is stable, so branches
    // with the same group and name keep the order of the answer.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        const int ga = joinBranchGroup(a);
        const int gb = joinBranchGroup(b);
        if (ga != gb)
            return ga < gb;
        // Plain code-unit order: upper case before lower case.
        return QString::compare(rowText(a, "name"), rowText(b, "name"), Qt::CaseSensitive) < 0;
    });
    return out;
}

// Counts while remembering the last match. With two suggested branches id holds the second one,
// but the count of 2 discards it, so the user has to choose.
std::optional<QString> presetJoinBranch(const Rows& sorted)
{
    std::optional<QString> id;
    int suggested = 0;
    for (const Json& b : sorted) {
        if (rowFlag(b, "suggested")) {
            ++suggested;
            id = rowText(b, "id");
        }
    }
    if (suggested != 1)
        return std::nullopt;
    return id;
}

QString joinBranchLabel(const Json& branch, const QString& officeWord)
{
    const QString name = rowText(branch, "name");
    if (rowFlag(branch, "back_office"))
        return name + QStringLiteral(" · ") + officeWord;
    return name;
}

// Only ASCII digits count, and separators are passed over: "(012) 345-6789" gives 10, which is
// just enough for joinFormReason. Digits of other scripts count as 0.
int digitCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++n;
    }
    return n;
}

bool isJoinEmail(const QString& trimmedEmail)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    return pattern.match(trimmedEmail).hasMatch();
}

// The checks run in a fixed order and stop at the first failure, so one message shows at a time.
// Name length is counted after trimming: " Al " has 2 characters and fails, "Ali" has 3 and
// passes.
std::optional<QString> joinFormReason(const QString& fullName, const QString& email, const QString& phone,
                                      const std::optional<QString>& branchId,
                                      const std::optional<QString>& position)
{
    if (fullName.trimmed().size() < 3)
        return QStringLiteral("invalid_name");
    if (!isJoinEmail(email.trimmed()))
        return QStringLiteral("invalid_email");
    if (digitCount(phone) < 10)
        return QStringLiteral("invalid_phone");
    // A missing choice and an empty id are treated alike, so a branch record without a usable id
    // cannot pass as chosen.
    if (!branchId || branchId->isEmpty())
        return QStringLiteral("invalid_branch");
    if (!position || position->isEmpty())
        return QStringLiteral("invalid_position");
    return std::nullopt;
}

QString accessReasonMessage(const QString& reason)
{
    static const QList<QPair<QString, QString>> messages = {
        {QStringLiteral("not_found"), QStringLiteral("No company found with that name. Check the spelling or ask your manager.")},
        {QStringLiteral("too_many"), QStringLiteral("Too many attempts. Please wait a few minutes and try again.")},
        {QStringLiteral("invalid_phone"), QStringLiteral("Enter a valid mobile number.")},
        {QStringLiteral("invalid_name"), QStringLiteral("Enter your full name.")},
        {QStringLiteral("invalid_email"), QStringLiteral("Enter a valid email address.")},
        {QStringLiteral("invalid_position"), QStringLiteral("Choose your position.")},
        {QStringLiteral("invalid_branch"), QStringLiteral("Choose your branch.")},
        {QStringLiteral("bad_code"), QStringLiteral("Wrong code.")},
        {QStringLiteral("expired"), QStringLiteral("Code expired — request a new one.")},
        {QStringLiteral("already_pending"), QStringLiteral("You already have a request waiting for approval.")},
        {QStringLiteral("no_request"), QStringLiteral("No request found for this number.")},
        {QStringLiteral("requests_disabled"), QStringLiteral("This company is not accepting account requests.")},
        {QStringLiteral("sms_failed"), QStringLiteral("Could not send the SMS. Please try again.")},
        {QStringLiteral("network"), QStringLiteral("No connection. Check your internet and try again.")},
    };
    // Codes are compared exactly. An unknown or empty code falls through to the general message,
    // so a new code on the server side still yields a readable text.
    for (const auto& [code, message] : messages) {
        if (code == reason)
            return message;
    }
    return QStringLiteral("Something went wrong. Please try again.");
}

bool accessAccepted(const std::optional<Json>& answer)
{
    if (!answer || !answer->is_object())
        return false;
    // The type is tested before the value is read, so a "true" in quotes or the number 1 counts as
    // refused.
    const Json& ok = rowField(*answer, "ok");
    return ok.is_boolean() && ok.get<bool>();
}

// Does not look at "ok" itself; the screen calls it only after accessAccepted has returned false.
// No answer gives an empty reason, which accessReasonMessage turns into the general text.
QString accessRefusalReason(const std::optional<Json>& answer)
{
    if (!answer || !answer->is_object())
        return {};
    return rowText(*answer, "reason");
}

Json accessLookupBody(const QString& name)
{
    Json b = Json::object();
    b["action"] = "lookup";
    b["name"] = name.trimmed().toStdString();
    return b;
}

// The phone is trimmed in the same way here and in the submit and status bodies, so the same typed
// text sends the same number in each step.
Json accessSendOtpBody(const QString& tenantId, const QString& phone, const QString& purpose)
{
    Json b = Json::object();
    b["action"] = "send_otp";
    b["tenant_id"] = tenantId.toStdString();
    b["phone"] = phone.trimmed().toStdString();
    b["purpose"] = purpose.toStdString();
    return b;
}

// Typed texts are trimmed, while the tenant, branch and position values come from records or menus
// and go out unchanged. A null alias is still sent, as a null value under its key.
Json accessSubmitBody(const QString& tenantId, const QString& phone, const QString& code,
                      const QString& fullName, const QString& email, const QString& branchId,
                      const QString& position, const QString& employeeCode, const Json& alias)
{
    Json b = Json::object();
    b["action"] = "submit";
    b["tenant_id"] = tenantId.toStdString();
    b["phone"] = phone.trimmed().toStdString();
    b["code"] = code.trimmed().toStdString();
    b["full_name"] = fullName.trimmed().toStdString();
    b["email"] = email.trimmed().toStdString();
    b["branch_id"] = branchId.toStdString();
    b["position"] = position.toStdString();
    b["employee_code"] = employeeCode.trimmed().toStdString();
    b["alias"] = alias;
    return b;
}

Json accessStatusBody(const QString& tenantId, const QString& phone, const QString& code)
{
    Json b = Json::object();
    b["action"] = "status";
    b["tenant_id"] = tenantId.toStdString();
    b["phone"] = phone.trimmed().toStdString();
    b["code"] = code.trimmed().toStdString();
    return b;
}

// Following the results leads out step by step: "status_code" to "status_phone" to "company" to
// "find", and then the empty text, on which the screen is left. A new step without an entry here
// would also leave the screen at once.
QString joinBackStep(const QString& step)
{
    if (step == QLatin1String("company"))
        return QStringLiteral("find");
    if (step == QLatin1String("request") || step == QLatin1String("sent") || step == QLatin1String("status")
        || step == QLatin1String("status_phone"))
        return QStringLiteral("company");
    if (step == QLatin1String("request_code"))
        return QStringLiteral("request");
    if (step == QLatin1String("status_code"))
        return QStringLiteral("status_phone");
    return {};
}

// The check and the parse both use the trimmed text, so blanks around an address do not reject it.
std::optional<QUrl> companyLogoLink(const QString& address)
{
    const QString link = address.trimmed();
    if (!core::isSecurePhotoLink(link))
        return std::nullopt;
    return QUrl(link, QUrl::StrictMode);
}

QString companyInitial(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // One whole character, also outside the basic plane.
    const int len = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(len).toUpper();
}

// A missing or unknown status counts as "waiting", so the status page has a view for whatever
// value arrives.
QString joinStatusKind(const Json& statusAnswer)
{
    const QString s = rowText(statusAnswer, "status");
    if (s == QLatin1String("approved") || s == QLatin1String("rejected") || s == QLatin1String("expired"))
        return s;
    return QStringLiteral("waiting");
}

} // namespace app
