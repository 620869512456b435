/*
 * Builds the finance texts in two styles: whole or two-decimal amounts grouped by fmtNum, and
 * short amounts scaled by financeScaled. Both take the currency word from the withCurrency
 * helpers. financeScaled drops the sign, so a caller that needs one adds it in front.
 */
#include "app/utils/format_finance.h"

#include "app/utils/format.h"
#include "app/utils/values.h"

#include <cmath>

namespace app {

namespace {

// The absolute amount scaled to "EGP 1.2M", "EGP 46k" or "EGP 999" (Arabic: "1.2 مليون ج.م").
QString financeScaled(double value)
{
    const double a = std::fabs(value);
    // The unit is chosen before rounding, so 999,999 stays in thousands and reads 1000k.
    if (a >= 1000000)
        return withCurrencyScaled(QString::number(roundHalfAway(a / 1000000, 1), 'f', 1), QLatin1Char('M'));
    if (a >= 1000)
        return withCurrencyScaled(QString::number(roundHalfAway(a / 1000), 'f', 0), QLatin1Char('k'));
    return withCurrencyScaled(QString::number(roundHalfAway(a), 'f', 0), QChar());
}

} // namespace

QString fmtFinanceWhole(double value)
{
    return withCurrency(fmtNum(value, 0), QLatin1Char(' '));
}

QString fmtFinanceCents(double value)
{
    return withCurrency(fmtNum(value, 2), QLatin1Char(' '));
}

QString fmtPercent1(double percent, bool withPlus)
{
    double r = roundHalfAway(percent, 1);
    if (r == 0)
        r = 0; // no "-0.0"
    QString out = QString::number(r, 'f', 1) + QLatin1Char('%');
    // The sign is judged after rounding: -0.04 has become 0 by now and gives "+0.0%".
    if (withPlus && r >= 0)
        out.prepend(QLatin1Char('+'));
    return out;
}

QString fmtWhatIfAbs(double value)
{
    return financeScaled(value);
}

QString fmtWhatIfImpact(double value)
{
    // An impact that shows as 0 takes the "+" of no loss, never "- EGP 0".
    const QString sign = value >= 0 || fmtShowsZero(value) ? QStringLiteral("+") : QString(QChar(0x2212));
    // The sign must come from here because financeScaled formats the magnitude: -12000 gives the
    // minus, a space and "EGP 12k".
    return sign + QLatin1Char(' ') + financeScaled(value);
}

QString fmtFranchiseMonthLine(const QString& word, double value)
{
    return word + QLatin1Char(' ') + fmtFinanceWhole(value);
}

QString fmtProjectOverspend(double value)
{
    return QLatin1Char('+') + withCurrency(fmtNum(std::fabs(value), 0), QLatin1Char(' '));
}

} // namespace app
