/*
 * Holds the staff portal's decisions as functions without state: what may be sent, what an answer
 * means and how its values read on screen. A call goes through a usable check, a body builder,
 * portalAccepted and, if that says no, the matching refusal text. The remaining functions format
 * single values or rows, and give a fallback for the missing or unexpected values they test for.
 */
#include "app/screens/auth/staff_portal_rules.h"
#include "app/theme/area_colors.h"

#include "app/screens/auth/company_access_rules.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QStringList>
#include <cmath>

namespace app {

bool portalPhoneUsable(const QString& phone)
{
    // Only digits count, so separators do not help to reach the limit: "12-34-56-7" has 7 and is
    // refused.
    return digitCount(phone.trimmed()) >= 8;
}

bool portalCodeUsable(const QString& code)
{
    return code.trimmed().size() >= 4;
}

bool portalAccepted(const Json& answer)
{
    if (!answer.is_object())
        return false;
    const Json& ok = rowField(answer, "ok");
    // The type is tested before the value is read, so the text "true" or the number 1 is not an
    // acceptance.
    return ok.is_boolean() && ok.get<bool>();
}

QString portalSendRefusal(const Json& answer)
{
    // An answer that is no record leaves the reason empty and so ends in the general message, as
    // does any reason not listed here.
    const QString reason = answer.is_object() ? rowText(answer, "reason") : QString();
    if (reason == QLatin1String("not_found"))
        return QStringLiteral("No employee found with this number");
    if (reason == QLatin1String("too_many"))
        return QStringLiteral("Too many codes requested — wait 15 minutes");
    return QStringLiteral("Could not send code");
}

QString portalVerifyRefusal(const Json& answer)
{
    const QString reason = answer.is_object() ? rowText(answer, "reason") : QString();
    if (reason == QLatin1String("expired"))
        return QStringLiteral("Code expired — request a new one");
    // The same "too_many" means something else here than after a send: wrong entries, not codes
    // requested.
    if (reason == QLatin1String("too_many"))
        return QStringLiteral("Too many wrong codes — request a new one");
    return QStringLiteral("Wrong code");
}

Json portalSendBody(const QString& phone)
{
    Json b = Json::object();
    b["action"] = "send";
    b["phone"] = phone.trimmed().toStdString();
    return b;
}

Json portalVerifyBody(const QString& phone, const QString& code)
{
    Json b = Json::object();
    b["action"] = "verify";
    // Trimmed the same way as in the send body, so both calls name the same phone text.
    b["phone"] = phone.trimmed().toStdString();
    b["code"] = code.trimmed().toStdString();
    return b;
}

QString englishMonthName(int month)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(names[month - 1]);
}

QString payslipPeriod(const Json& payslip)
{
    const Json& m = rowField(payslip, "pay_mnth");
    const double month = toNum(m);
    // A fraction must be ruled out before the cast, as int(3.5) would be 3 and read as March.
    // Without a month name the trim drops the leading space: month 3 of 2024 gives "March 2024",
    // month 13 gives "2024".
    const QString name = (month == std::floor(month)) ? englishMonthName(int(month)) : QString();
    return (name + QLatin1Char(' ') + rowText(payslip, "pay_yr")).trimmed();
}

QString portalAmount(const Json& value)
{
    return egp() + QLatin1Char(' ') + fmtNum(toNum(value));
}

QString leaveBalanceText(const Json& value)
{
    const double v = toNum(value);
    // Wholeness is tested before rounding, so 12 reads without decimals while 2.96 rounds up and
    // reads "3.0".
    if (v == std::floor(v))
        return fmtNum(v);
    return QString::number(roundHalfAway(v, 1), 'f', 1);
}

QString portalDays(const Json& value)
{
    return QString::number(roundHalfAway(toNum(value)), 'f', 0);
}

QString portalClock(const Json& value)
{
    const QString raw = toText(value);
    if (raw.trimmed().isEmpty())
        return QStringLiteral("—");
    const QDateTime moment = parseIsoDateTime(raw);
    if (!moment.isValid())
        return QStringLiteral("—");
    // The moment is moved to the local zone before the date is dropped: 22:30 UTC reads "00:30" in
    // a zone two hours ahead.
    return moment.toTimeZone(platform::clock().localZone()).toString(QStringLiteral("HH:mm"));
}

int attendanceDays(const Json& attendance)
{
    int n = 0;
    if (!attendance.is_array())
        return 0;
    for (const Json& row : attendance) {
        if (!rowText(row, "clock_in").isEmpty())
            ++n;
    }
    return n;
}

QString leaveStatusText(const Json& request)
{
    const QString s = rowText(request, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

QColor leaveStatusColor(const QString& statusText)
{
    if (statusText == QLatin1String("approved"))
        return colmera::markForest.current();
    if (statusText == QLatin1String("rejected"))
        return colmera::markRed.current();
    // Amber covers "pending" and every other status; the match is exact, so "Approved" with a
    // capital is amber too.
    return colmera::markAmber.current();
}

QString employeeLine(const Json& employee)
{
    QStringList parts;
    // The order of the keys is the order on screen. Empty values are skipped before joining, so
    // role "Cook" and branch "Nile" without a department give "Cook · Nile", with no doubled
    // separator.
    for (const char* key : {"role", "department", "branch_name"}) {
        const QString v = rowText(employee, key);
        if (!v.isEmpty())
            parts << v;
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace app
