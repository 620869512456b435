#include "app/utils/format_exec.h"

#include "app/utils/format.h"
#include "app/utils/values.h"

#include <cmath>

namespace app {

namespace {

QString execTenths(double value, double judged)
{
    QString amount;
    if (judged >= 1'000'000)
        amount = fmtPlain(value / 1'000'000, 1) + QLatin1Char('M');
    else if (judged >= 1'000)
        amount = fmtPlain(value / 1'000, 1) + QLatin1Char('k');
    else
        amount = fmtPlain(value, 0);
    return withCurrency(amount, QLatin1Char(' '));
}

} // namespace

QString fmtPlain(double value, int decimals)
{
    const double r = roundHalfAway(value, decimals);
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
