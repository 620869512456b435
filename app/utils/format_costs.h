#pragma once

// Money, percentage and month texts of the cost and tax views (sales mix, cost summary,
// VAT). Each variant these views show has its own function; all digits are English in
// both languages and rounding halves away from zero.

#include <QString>

namespace app {

// "#,##0.00": comma grouping, always two decimals ("-1,250.50" for a negative amount).
QString costsMoney2(double value);
// "#,##0": comma grouping, rounded to whole pounds.
QString costsMoney0(double value);
// A fraction as a percentage with one decimal and "%": 0.3142 gives "31.4%".
QString costsPct(double fraction);
// "yyyy-MM" as "Mar 2025"; empty for an empty or malformed month. English in both languages.
QString costsMonthLong(const QString& month);
// "yyyy-MM" as the chip label "Mar 25"; the text itself when malformed.
QString costsMonthChip(const QString& month);

} // namespace app

namespace app {

// Plain decimals for the recipe and portion views: a point and exactly `decimals`
// decimals, no grouping, halves away from zero ("1234.50" for 1234.5 with 2).
QString costsFixed(double value, int decimals);
// A quantity in its shortest form with at least one decimal ("2.0", "0.25", "250.0").
QString costsShortestDecimal(double value);
// A stored value written as received: a whole number without a point ("250"), a
// fraction in its shortest form ("2.5").
QString costsAsReceived(double value);

} // namespace app
