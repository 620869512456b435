/*
 * Derives business dates and months by moving UTC time back three hours and reading the calendar
 * date, and parses ISO date-time text. The today, days-ago and month functions all start from
 * cairoBusinessNow, so they turn over at the same instant. parseIsoDateTime stands apart and needs
 * the clock only for its local zone.
 */
#include "app/utils/date_helpers.h"

#include "platform/clock/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace app {

namespace {

constexpr qint64 kBusinessDayShiftSecs = 3 * 60 * 60;

QString isoDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QDateTime cairoBusinessNow()
{
    // A shifted value to read a date from, not a real instant: compared with true timestamps it is
    // three hours off.
    return platform::clock().nowUtc().toUTC().addSecs(-kBusinessDayShiftSecs);
}

QDate cairoBusinessDateOf(const QDateTime& moment)
{
    // 02:59 UTC on 5 January becomes 23:59 on the 4th; 03:00 becomes 00:00 on the 5th.
    return moment.toUTC().addSecs(-kBusinessDayShiftSecs).date();
}

QDateTime cairoBusinessDayOpen(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(kBusinessDayShiftSecs);
}

QString cairoBusinessToday()
{
    return isoDate(cairoBusinessNow().date());
}

QString cairoBusinessDaysAgo(int n)
{
    return isoDate(cairoBusinessNow().addDays(-static_cast<qint64>(n)).date());
}

QString cairoBusinessMonth()
{
    const QDate d = cairoBusinessNow().date();
    return QStringLiteral("%1-%2").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0'));
}

QString cairoBusinessMonthStart()
{
    return cairoBusinessMonth() + QStringLiteral("-01");
}

QDateTime parseIsoDateTime(const QString& text)
{
    // date, optional time with optional fraction, optional zone (Z, +hh, +hhmm, +hh:mm)
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
                       R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks only digit counts, so 2025-02-30 gets this far and is turned away here.
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        // Padding and cutting to three digits gives milliseconds without rounding: "5" becomes
        // 500, "123456" becomes 123.
        if (m.hasCaptured(7))
            ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
        time = QTime(
            m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return {};
    }
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, platform::clock().localZone());
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, QTimeZone::utc());
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    // "+05:30" gives 5 * 3600 + 30 * 60 = 19800 seconds; "-03" has no minutes and gives -10800.
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
}

} // namespace app
