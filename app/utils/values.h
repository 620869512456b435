#pragma once

// The one number rule and the one text rule for values read from rows, and the one
// rounding rule (halves away from zero). Every screen reads row values through these.

#include "app/utils/json.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>

namespace app {

// A number keeps its value; text is parsed as a decimal number (0 when it does not
// parse); anything else (missing, null, true, false, lists, maps) is 0.
double toNum(const Json& v);
// Text parsed as a decimal number, or nullopt. Surrounding blanks are ignored.
std::optional<double> parseNum(const QString& text);
// A number a person typed, read strictly: surrounding blanks are ignored, then the
// whole text must be an optional sign, digits and at most one "." with digits after
// it ("1250", "1250.50", "-3", ".5"). Arabic-Indic digits and the Arabic decimal
// separator count as their Western forms. Anything else ("1,250", "12,5", "1e3",
// "abc", "12 5", the empty text) is nullopt, never 0 or a part of the text; the
// caller refuses it with a message and keeps the field's text. Distinct from
// parseNum, the lenient rule for values read from rows.
std::optional<double> parseTypedNumber(const QString& text);

// The value's text form: text as is, numbers as written (a whole real keeps ".0"),
// true/false, null or missing as the empty text, lists and maps as compact JSON.
QString toText(const Json& v);

// The row readers rowField, rowNumber, rowText and rowFlag (formerly field, num, text, flag).
// Column access that never throws: a missing column, or a row that is not a map,
// reads as null.
const Json& rowField(const Json& row, std::string_view column);
inline double rowNumber(const Json& row, std::string_view column)
{
    return toNum(rowField(row, column));
}
inline QString rowText(const Json& row, std::string_view column)
{
    return toText(rowField(row, column));
}
// True when the column holds JSON true.
bool rowFlag(const Json& row, std::string_view column);
// The map elements of a list, in order; other elements are dropped, and anything that
// is not a list gives no rows. `dropped`, when given, counts the elements left out, so
// a screen can say that some rows could not be read (unreadRowsNote).
Rows rowsOf(const Json& list, int* dropped = nullptr);

// Rounds to the nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
double roundHalfAway(double v);
// Rounds to `decimals` places, halves away from zero, judged on the decimal value
// as written (1.005 -> 1.01), not on its nearest binary neighbour.
double roundHalfAway(double v, int decimals);

// The largest magnitude up to which a double holds every whole number: 2^53.
inline constexpr double kMaxExactWhole = 9007199254740992.0;
// The one way a double becomes a 64-bit integer: its whole part (cut toward zero; round
// first where a rule rounds), or nothing when the value is not finite or its magnitude
// passes 2^53 (such a figure is no number any field or column here can hold, and a
// plain cast of it is undefined past 2^63).
std::optional<qint64> wholeNumber(double v);
// wholeNumber(v) when it fits an int (a count, a limit, a year), else nothing.
std::optional<int> wholeInt(double v);
// The digits of wholeNumber(v) ("-12"), or the empty text when there is none.
QString wholeText(double v);

} // namespace app
