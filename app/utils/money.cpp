#include "app/utils/money.h"

#include "app/utils/values.h"

#include <cmath>

namespace app {

qint64 toPiastres(double egp)
{
    if (!std::isfinite(egp))
        return 0;
    // Round the decimal text to two places first (1.005 reads as 1.005, not as its
    // binary neighbour 1.00499...); the scaled value is then within a hair of a whole.
    return wholeNumber(std::round(roundHalfAway(egp, 2) * 100.0)).value_or(0);
}

double fromPiastres(qint64 piastres)
{
    if (piastres == 0)
        return 0.0;
    return double(piastres) / 100.0;
}

double moneyRound(double egp)
{
    return fromPiastres(toPiastres(egp));
}

int moneyCompare(double a, double b)
{
    const qint64 x = toPiastres(a), y = toPiastres(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool moneyIsZero(double egp)
{
    return toPiastres(egp) == 0;
}

int moneySign(double egp)
{
    return moneyCompare(egp, 0);
}

double moneySum(const Rows& rows, std::string_view column)
{
    MoneySum sum;
    for (const Json& r : rows)
        sum += rowNumber(r, column);
    return sum.value();
}

double moneyMinus(double a, double b)
{
    return fromPiastres(toPiastres(a) - toPiastres(b));
}

} // namespace app
