#pragma once

// Money and percentage texts of the profit-and-loss, breakeven and what-if screens.
// Part of the one formatter module (format.h): Latin digits, "," between thousands,
// halves away from zero; the currency word follows the display language.

#include <QString>

namespace app {

// The currency word, one space and the amount grouped "#,##0": "EGP 125,000", "EGP -5,000".
QString fmtFinanceWhole(double value);
// The currency word, one space and the amount grouped "#,##0.00": "EGP 1,250.50".
QString fmtFinanceCents(double value);
// A value with one decimal and "%": "35.2%", "-12.5%", "0.0%" (a value that rounds to
// zero carries no sign). `signed` puts "+" before values of 0 or more: "+12.5%".
QString fmtPercent1(double percent, bool withPlus = false);
// The what-if planner's short absolute amount: "EGP 1.2M", "EGP 46k", "EGP 1000".
QString fmtWhatIfAbs(double value);
// The what-if planner's signed impact: "+ EGP 12k", "− EGP 1.5M" (U+2212), "+ EGP 0".
QString fmtWhatIfImpact(double value);

// A line of an outlet's monthly breakdown: the word, one space and fmtFinanceWhole:
// fmtFranchiseMonthLine("Sales", 48250) is "Sales EGP 48,250" ("ج.م" in Arabic).
QString fmtFranchiseMonthLine(const QString& word, double value);
// A project's overspend: "+", the currency word, one space and the absolute amount grouped
// "#,##0": "+EGP 1,500".
QString fmtProjectOverspend(double value);

} // namespace app
