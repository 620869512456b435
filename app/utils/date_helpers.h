#pragma once

// The Cairo business day: the calendar date of the current UTC time moved back three
// hours, so the day turns at 03:00 UTC. Every date sent to the backend or shown as
// "today" comes from here; "now" comes from platform::clock().

#include <QDateTime>
#include <QString>

namespace app {

// The business clock: the current instant in UTC minus 10,800 seconds, as a UTC date-time.
QDateTime cairoBusinessNow();
// The business date, "yyyy-MM-dd".
QString cairoBusinessToday();
// The business date n days before today, "yyyy-MM-dd" (a negative n gives a later date).
QString cairoBusinessDaysAgo(int n);
// The business month, "yyyy-MM".
QString cairoBusinessMonth();
// The first day of the business month, "yyyy-MM-01".
QString cairoBusinessMonthStart();
// The business date a moment falls in.
QDate cairoBusinessDateOf(const QDateTime& moment);
// The moment a business date opens: 03:00 UTC of that date.
QDateTime cairoBusinessDayOpen(const QDate& day);

// Reads an ISO-8601 date-time as the backend writes it ("2025-01-05T14:30:00Z",
// "2025-01-05 14:30:00.123456+00", a bare date). Text with an offset or "Z" is an
// instant; text without one is a local time in the clock's local zone. An invalid
// QDateTime when the text is not a date-time.
QDateTime parseIsoDateTime(const QString& text);

} // namespace app
