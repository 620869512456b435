/*
 * Writes short money texts in millions, thousands or whole amounts, with the two public forms
 * differing in the figure they pass to choose the step.
 */
#include "app/utils/format_exec.h"

#include "app/utils/format.h"
#include "app/utils/values.h"

#include <cmath>

namespace app {

namespace {

QString execTenths(double value, double judged)
{
    // The step follows `judged`, the digits follow `value`: -2,400 judged by size gives "-2.4"
    // with 'k', judged by sign it is written whole.
    if (judged >= 1'000'000)
        return withCurrencyScaled(fmtPlain(value / 1'000'000, 1), QLatin1Char('M'));
    if (judged >= 1'000)
        return withCurrencyScaled(fmtPlain(value / 1'000, 1), QLatin1Char('k'));
    return withCurrency(fmtPlain(value, 0), QLatin1Char(' '));
}

} // namespace

QString fmtPlain(double value, int decimals)
{
    const double r = roundHalfAway(value, decimals);
    // Replaces a negative zero, so -0.3 without decimals gives "0", not "-0".
    return QString::number(r == 0 ? 0.0 : r, 'f', decimals);
}

QString fmtEgpTenths(double value)
{
    return execTenths(value, std::abs(value));
}

QString fmtEgpTenthsSigned(double value)
{
    return execTenths(value, value);
}

} // namespace app
