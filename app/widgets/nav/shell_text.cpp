/*
 * Gives the shell its words, amounts and moments. Text passes through untouched, while a timestamp
 * is rewritten step by step into a form Qt can parse.
 */
#include "app/widgets/nav/shell_text.h"

#include "app/screens/home/daily_report.h"
#include "platform/clock/clock.h"

#include <QRegularExpression>

namespace app {

// ADAPTER: English only until the translation tables are on this branch.
QString shellTr(const QString& english)
{
    return english;
}
bool shellArabic()
{
    return false;
}

QString shellFmtNum(double value)
{
    return DailyReport::amount(value);
}

QString shellFmtEgp(double value)
{
    return (shellArabic() ? QStringLiteral("ج.م") : QStringLiteral("EGP")) + QChar(0x00A0)
        + shellFmtNum(value);
}

QDateTime shellParseMoment(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    // "+00" offsets become "+00:00"; fractions beyond milliseconds are cut.
    static const QRegularExpression shortOffset(QStringLiteral("([+-]\\d{2})$"));
    t.replace(shortOffset, QStringLiteral("\\1:00"));
    // With the steps above, "2024-05-01 10:20:30.123456+00" ends as
    // "2024-05-01T10:20:30.123+00:00".
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    t.replace(longFraction, QStringLiteral("\\1"));
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    // Text without an offset parses as local time; the same date and wall time are then read in
    // the clock's zone, with no conversion of the hour.
    if (d.isValid() && d.timeSpec() == Qt::LocalTime)
        d = QDateTime(d.date(), d.time(), platform::clock().localZone());
    return d;
}

} // namespace app
