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
