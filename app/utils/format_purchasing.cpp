/*
 * Turns purchasing amounts and month keys into display text. The plain amounts go through
 * purchasingGrouped, which rounds, groups and signs the digits. The compact amounts pick a unit
 * first and fall back to the grouped form below 1,000.
 */
#include "app/utils/format_purchasing.h"

#include "app/utils/format.h"
#include "app/utils/values.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace app {

namespace {

// Grouped digits with a plain minus, the same text in both languages.
QString purchasingGrouped(double value, int decimals)
{
    // Rounding comes before the split, so a carry reaches the whole part: 1.999 with two decimals
    // becomes 2.00.
    const double r = roundHalfAway(value, decimals);
    const double whole = std::trunc(std::fabs(r));
    QString digits = QString::number(whole, 'f', 0);
    // Commas go in from the right, so earlier positions stay valid: 1234567 becomes 1234,567 and
    // then 1,234,567.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    // Testing the rounded value keeps a minus off zero: -0.4 without decimals gives "0".
    QString out = (r < 0 ? QStringLiteral("-") : QString()) + digits;
    if (decimals > 0) {
        const QString frac = QString::number(std::fabs(r) - whole, 'f', decimals);
        out += frac.mid(frac.indexOf(QLatin1Char('.')));
    }
    return out;
}

} // namespace

QString purchasingAmount(double value)
{
    return purchasingGrouped(value, 0);
}

QString purchasingAmount2(double value)
{
    return purchasingGrouped(value, 2);
}

QString purchasingMoney(double value)
{
    return withCurrency(purchasingAmount(value), QLatin1Char(' '));
}

QString purchasingCompact(double value)
{
    const double a = std::fabs(value);
    if (a >= 1000000)
        return QString::number(roundHalfAway(value / 1000000, 1), 'f', 1) + QLatin1Char('M');
    if (a >= 1000)
        return QString::number(roundHalfAway(value / 1000), 'f', 0) + QLatin1Char('K');
    return purchasingAmount(value);
}

QString purchasingCompactMoney(double value)
{
    const QString compact = purchasingCompact(value);
    // The last character tells a scaled amount from a plain one, which ends in a digit.
    const QChar unit = compact.back();
    if (unit == QLatin1Char('M') || unit == QLatin1Char('K'))
        return withCurrencyScaled(compact.chopped(1), unit);
    return withCurrency(compact, QLatin1Char(' '));
}

QString purchasingMonthAbbrev(int month)
{
    if (month < 1 || month > 12)
        return {};
    return fmtDate(QDateTime(QDate(2000, month, 1), QTime(12, 0)), QStringLiteral("MMM"));
}

QString purchasingMonthLabel(const QString& monthKey)
{
    const QStringList parts = monthKey.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return monthKey;
    bool ok = false;
    int m = parts.at(1).toInt(&ok);
    if (!ok)
        m = 1;
    // The clamp keeps the month in the range purchasingMonthAbbrev accepts, so the label never
    // lacks its month: "2025-00" reads as January.
    m = std::clamp(m, 1, 12);
    return purchasingMonthAbbrev(m) + QLatin1Char(' ') + parts.at(0);
}

} // namespace app
