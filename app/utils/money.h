#pragma once

// The one money rule: amounts are compared, summed for a decision and stored in whole
// piastres (1/100 EGP). A double that holds 750.45 - 250.45 is -500.00000000000006 and
// 1,250.35 - 600.10 - 650.25 is -1.1e-13; taken to piastres they are -50000 and 0, so a
// threshold, a balance, a zero check and a variance decide on the amount as written.
// Every such decision in the program goes through these functions, never through `==`,
// `<` or a tolerance on a raw double.

#include "app/utils/json.h"

#include <QtGlobal>
#include <string_view>

namespace app {

// EGP to whole piastres, halves away from zero, judged on the decimal value as written
// (1.005 -> 101, -0.005 -> -1). Not a number, or past what a double holds exactly, is 0.
qint64 toPiastres(double egp);
// Whole piastres back to EGP (never -0).
double fromPiastres(qint64 piastres);
// The amount as it is stored: rounded to the piastre (-500.00000000000006 -> -500).
double moneyRound(double egp);

// -1, 0 or 1 as a is below, equal to or above b, both taken to piastres.
int moneyCompare(double a, double b);
// True when the amount is 0 to the piastre.
bool moneyIsZero(double egp);
// -1, 0 or 1: the amount's sign to the piastre (-0.004 is 0).
int moneySign(double egp);

// A running sum kept in piastres: each amount is rounded to the piastre as it is added,
// so the sum of lines equals the total the lines show.
class MoneySum {
public:
    MoneySum& add(double egp)
    {
        _piastres += toPiastres(egp);
        return *this;
    }
    MoneySum& subtract(double egp)
    {
        _piastres -= toPiastres(egp);
        return *this;
    }
    MoneySum& operator+=(double egp) { return add(egp); }
    MoneySum& operator-=(double egp) { return subtract(egp); }
    qint64 piastres() const { return _piastres; }
    double value() const { return fromPiastres(_piastres); }

private:
    qint64 _piastres = 0;
};

// The amounts of one column over rows (read by the number rule), summed in piastres.
double moneySum(const Rows& rows, std::string_view column);
// The amount a minus b, exact to the piastre (750.45 - 250.45 = 500).
double moneyMinus(double a, double b);

} // namespace app
