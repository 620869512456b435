#pragma once

// Amount and month texts of the purchasing hub, its spend dashboard and the central
// kitchen's item master. English digits in both languages; rounding halves away from
// zero.

#include <QString>

namespace app {

// "#,##0": grouped whole pounds (1234.6 gives "1,235").
QString purchasingAmount(double value);
// "#,##0.00": grouped with two decimals (45.5 gives "45.50").
QString purchasingAmount2(double value);
// The currency word ("ج.م" in Arabic, else "EGP"), a blank and purchasingAmount.
QString purchasingMoney(double value);
// The short amount, without a currency word: from 1,000,000 (absolute) up the amount in
// millions with one decimal and "M" (2,400,000 gives "2.4M"); from 1,000 up in thousands
// without decimals and "K" (999,999 gives "1000K"); else purchasingAmount (950).
QString purchasingCompact(double value);
// purchasingCompact with the currency word: "EGP 2.4M", "EGP 950"; in Arabic the unit
// and the currency as words ("2.4 مليون ج.م").
QString purchasingCompactMoney(double value);
// "yyyy-MM" as "Mar 2025": the month held to 1..12 (13 gives Dec, 00 and text give Jan);
// a key without exactly two parts comes back unchanged.
QString purchasingMonthLabel(const QString& monthKey);
// The month's abbreviation "Jan".."Dec" of a month number, empty outside 1..12.
QString purchasingMonthAbbrev(int month);

} // namespace app
