#pragma once

// The short money texts of the executive screens: the currency word ("ج.م" in Arabic,
// else "EGP"), a blank, then the amount in millions or thousands with one decimal.

#include <QString>

namespace app {

// The summary, best sellers and branch detail form: judged on the absolute amount,
// "M" from 1,000,000 and "k" from 1,000 with one decimal, else the whole amount; the
// sign stays (EGP 1.2M, EGP 12.5k, EGP 950, EGP -2.4k, 999.6 gives EGP 1000).
QString fmtEgpTenths(double value);
// The month analytics and waiter sales form: the same steps judged on the signed
// amount, so a negative amount is always written whole (-1,500 gives EGP -1500).
QString fmtEgpTenthsSigned(double value);
// A number with `decimals` decimals, halves away from zero, no grouping ("12.5", "-3").
QString fmtPlain(double value, int decimals = 0);

} // namespace app
