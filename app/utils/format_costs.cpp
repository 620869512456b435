/*
 * Formats amounts, percentages, months and quantities for the cost and tax views. The money and
 * percentage functions share one grouping routine, and the month functions share one parser that
 * answers 0 for a malformed month. The plain decimals further down add no grouping.
 */
#include "app/utils/format_costs.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include <QDateTime>
#include <QLocale>
#include <array>
#include <cmath>

namespace app {

namespace {

QString formatCostsGrouped(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Halves away from zero, on the scaled value.
    const double rounded = std::round(std::abs(value) * scale) / scale;
    // The C locale gives a point and no grouping, so commas are added by hand from the right:
    // "1250.50" splits into "1250" and ".50", and one insert at index 1 gives "1,250".
    QString s = QLocale::c().toString(rounded, 'f', decimals);
    const int dot = s.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    // Tested after rounding, so -0.001 with 2 decimals shows "0.00" without a sign.
    const bool negative = value < 0 && rounded > 0;
    return (negative ? QStringLiteral("-") : QString()) + whole + frac;
}

// The short month name in the application's language ("Mar", "مارس").
QString formatCostsMonthName(int month)
{
    // Only the month shows, so year and day are arbitrary. Noon stays clear of clock changes that
    // can skip midnight.
    return fmtDate(QDateTime(QDate(2000, month, 1), QTime(12, 0)), QStringLiteral("MMM"));
}

// The month number 1..12 of "yyyy-MM", or 0.
int formatCostsMonthOf(const QString& month)
{
    // Longer text passes, so a full date such as "2025-03-14" gives 3, while "2025-3" is too short
    // and gives 0.
    if (month.size() < 7 || month.at(4) != QLatin1Char('-'))
        return 0;
    bool okYear = false, okMonth = false;
    month.left(4).toInt(&okYear);
    const int m = month.mid(5, 2).toInt(&okMonth);
    return okYear && okMonth && m >= 1 && m <= 12 ? m : 0;
}

} // namespace

QString costsMoney2(double value)
{
    return formatCostsGrouped(value, 2);
}

QString costsMoney0(double value)
{
    return formatCostsGrouped(value, 0);
}

QString costsPct(double fraction)
{
    return formatCostsGrouped(fraction * 100.0, 1) + QLatin1Char('%');
}

QString costsMonthLong(const QString& month)
{
    const int m = formatCostsMonthOf(month);
    if (m == 0)
        return {};
    return formatCostsMonthName(m) + QLatin1Char(' ')
        + month.left(4);
}

QString costsMonthChip(const QString& month)
{
    const int m = formatCostsMonthOf(month);
    if (m == 0)
        return month;
    // The last two digits of the year: "2025-03" gives "25".
    return formatCostsMonthName(m) + QLatin1Char(' ')
        + month.mid(2, 2);
}

} // namespace app

namespace app {

namespace {

QString formatCostsShortest(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    // The fewest digits that read back as the same value, without an exponent: 2.5 gives "2.5" and
    // 250 gives "250".
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString costsFixed(double value, int decimals)
{
    double rounded = roundHalfAway(value, decimals);
    // Negative zero compares equal to 0, so this swaps it for a plain zero.
    if (rounded == 0)
        rounded = 0; // no "-0.00"
    return QLocale::c().toString(rounded, 'f', decimals);
}

QString costsShortestDecimal(double value)
{
    QString s = formatCostsShortest(value);
    // A whole number comes without a point, so 2 becomes "2.0" while 0.25 stays as it is.
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".0");
    return s;
}

QString costsAsReceived(double value)
{
    return formatCostsShortest(value);
}

} // namespace app
