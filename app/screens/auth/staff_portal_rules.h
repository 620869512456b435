#pragma once

// Rules of the staff portal: the checks before a call, the messages of refused and
// failed calls, the bodies of the "staff-portal" function, and how the payslip,
// attendance, leave and shift values read.

#include "app/utils/json.h"

#include <QColor>
#include <QString>

namespace app {

// A phone number may ask for a code once it holds at least 8 digits.
bool portalPhoneUsable(const QString& phone);
// A code may be checked once it has at least 4 characters (trimmed).
bool portalCodeUsable(const QString& code);

// Whether an answer is accepted: a record whose "ok" is exactly true.
bool portalAccepted(const Json& answer);
// The red message of a refused "send" or "verify" (a non-record answer included).
QString portalSendRefusal(const Json& answer);
QString portalVerifyRefusal(const Json& answer);

Json portalSendBody(const QString& phone);
Json portalVerifyBody(const QString& phone, const QString& code);

// "January" .. "December"; "" outside 1..12.
QString englishMonthName(int month);
// The payslip card's period: the month name, a space and the year, trimmed.
QString payslipPeriod(const Json& payslip);
// The currency word, a space and the amount grouped "#,##0".
QString portalAmount(const Json& value);
// A leave balance: no decimals when whole, else one decimal.
QString leaveBalanceText(const Json& value);
// A whole number of days without decimals.
QString portalDays(const Json& value);
// A clock time "HH:mm" (device-local) of an ISO-8601 moment; "—" otherwise.
QString portalClock(const Json& value);
// The number of attendance rows with a clock-in.
int attendanceDays(const Json& attendance);
// The status pill of a leave request: its text ("pending" when empty) and colour.
QString leaveStatusText(const Json& request);
QColor leaveStatusColor(const QString& statusText);
// The employee line under the name: role, department and branch that are not empty,
// joined by " · ".
QString employeeLine(const Json& employee);

} // namespace app
