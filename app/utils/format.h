#pragma once

// Display formats for money, plain numbers, dates and clock times. Every screen formats
// through these, so one figure reads the same everywhere. Numbers use Latin digits, ","
// between thousands and "." before decimals in both languages; rounding is halves away
// from zero.
//
// Arabic money texts and clock times carry Unicode direction isolates (U+2066 left to
// right, U+2067 right to left, U+2069 pop), so each reads the same in any line: on its
// own, inside an Arabic sentence, beside English words or drawn as tabular figures.

#include <QDateTime>
#include <QString>

#include <concepts>
#include <functional>
#include <optional>

namespace app {

// Where the display language comes from: the application state's language unless a
// source is installed (tests); an empty source restores the application state.
void setAppLanguageSource(std::function<QString()> source);

// "ar" when the display language is "ar", else "en".
QString appLocale();
// True when appLocale() is "ar".
bool appIsArabic();

// The currency word: "ج.م" in Arabic, else "EGP".
QString egp();

// The amount grouped as "#,##0" (with exactly `decimals` decimals after "." when
// decimals > 0). In Arabic a negative amount carries a left-to-right mark before its
// minus sign.
QString fmtNum(double value, int decimals = 0);
// True when the amount shown with `decimals` places reads as zero (-0.3 at 0 places):
// a sign written before such an amount would show "-EGP 0".
bool fmtShowsZero(double value, int decimals = 0);
// `sign` for an amount that does not read as zero, else nothing: a figure line's "+" or
// "-" before its amount text never makes a "-0".
QString fmtLeadSign(const QString& sign, double value, int decimals = 0);
// The currency word, `gap` and an amount text. In Arabic the whole is a right-to-left
// isolate holding the amount as a left-to-right one ("ج.م" stays one word before the
// amount); in English it is plain.
QString withCurrency(const QString& amount, QChar gap = QChar(0x00A0));
// withCurrency in the language given rather than the display language.
QString withCurrencyIn(bool arabic, const QString& amount, QChar gap = QChar(0x00A0));
// An amount text with the currency word after it as English writes it ("7,500 EGP");
// in Arabic withCurrency's form ("ج.م" before the amount, isolated).
QString withCurrencyAfter(const QString& amount, QChar gap = QLatin1Char(' '));
// withCurrency of fmtNum of the amount.
QString fmtEgp(double value, int decimals = 0);
// A scaled amount with the currency word: `number` in thousands (`unit` 'k' or 'K') or
// millions ('M'), or as it is (no unit). English writes the currency word, `gap` and
// the number with its letter ("EGP 99.5k"); Arabic writes the number, the unit's word and
// the currency word in its reading order ("99.5 ألف ج.م", "1.2 مليون ج.م"), as one
// right-to-left isolate holding the number as a left-to-right one.
QString withCurrencyScaled(const QString& number, QChar unit, QChar gap = QLatin1Char(' '));
// withCurrencyScaled in the language given rather than the display language.
QString withCurrencyScaledIn(bool arabic, const QString& number, QChar unit, QChar gap = QLatin1Char(' '));
// A scaled figure without a currency word: `number` and its letter in English ("47k",
// "1.2M"); in Arabic the number and the unit's word ("47 ألف", "1.2 مليون") as one
// right-to-left isolate holding the number as a left-to-right one.
QString withScale(const QString& number, QChar unit);
// withCurrencyScaled of a short amount text that ends in its unit letter ("99k", "1.2M");
// a text without one takes withCurrency.
QString withCurrencyCompact(const QString& compact, QChar gap = QLatin1Char(' '));
// The finance hub's short money text: the currency word, a space, then the amount in
// millions with one decimal and "M" from 1,000,000 (absolute) up, in thousands without
// decimals and "k" from 1,000 up, else grouped "#,##0".
QString fmtEgpCompact(double value);

// The plural form a count takes. Arabic has CLDR's six forms: zero (0), one (1), two
// (2), few (n % 100 from 3 to 10), many (n % 100 from 11 to 99) and other (the rest:
// 100 to 102, 200, ...); English has one (1) and other. A negative count takes the form
// of its size.
enum class PluralForm { zero, one, two, few, many, other };
PluralForm pluralFormIn(bool arabic, qint64 n);
// The form's name as the translation rows spell it: "zero", "one", "two", "few", "many", "other".
QString pluralFormName(PluralForm form);

// A count and its noun. In English the number, a space and the noun as given ("3 items",
// "1 item(s) out of stock"), or `one` after 1 where given. In Arabic the row
// "<noun> {<form>}" of the count's form, its "%1" replaced by the number ("%1 أصناف",
// "صنفان"); without it the row "<noun> {other}"; without that the number, a space and
// the noun's own row.
// fmtCount in the language given rather than the display language.
QString fmtCountIn(bool arabic, qint64 n, const QString& noun, const QString& one = {});
// (Whole counts only: a fraction is a quantity, not a count.)
template <std::integral N>
QString fmtCount(N n, const QString& noun, const QString& one = {})
{
    return fmtCountIn(appIsArabic(), static_cast<qint64>(n), noun, one);
}

// A text that reads left to right (a phone number, a code, a signed number) kept whole
// inside a right-to-left line: in Arabic between a left-to-right isolate and its pop
// (U+2066 ... U+2069), in English as it is. Empty text stays empty.
QString ltrIsolated(const QString& text);

// A period of days as a chip or a short figure names it: "7 d" in English; in Arabic the
// counted "days" ("7 أيام", "30 يومًا").
QString fmtDaysShort(qint64 days);

// A count of days after its number: "<n> days" in English; in Arabic the word the number
// takes ("يوم" after 1, 2 and whole hundreds, "أيام" after 3 to 10, "يوماً" after 11 to 99,
// by the last two digits).
QString fmtDayCount(qint64 days);

// How long ago a moment was, from the seconds since it: "just now" under a minute, then
// "5m ago", "3h ago", "2d ago" (whole units, rounded down); in Arabic "الآن", "منذ 5 د",
// "منذ 3 س", "منذ 2 يوم" (the day word as fmtDayCount gives it). A moment in the future
// counts as now.
QString fmtTimeAgo(qint64 seconds);

// The date-time formatted with a date pattern ("d MMM yyyy", "MMM yyyy", "d MMM",
// "d MMM, h:mm a") in the application's language: English or Arabic month names,
// Latin digits.
QString fmtDate(const QDateTime& moment, const QString& pattern = QStringLiteral("d MMM yyyy"));
// The time of day as "h:mm a", always in English (3:05 PM); in Arabic a left-to-right
// isolate, so it reads "3:05 PM" inside an Arabic line too.
QString fmtClockTime(const QTime& time);
QString fmtClockTime(const QDateTime& moment);
// "--" for nothing or empty text; the text unchanged when it is not a date-time;
// otherwise its local time (the clock's zone) through fmtClockTime.
QString fmtClockTimeIso(const std::optional<QString>& text);

} // namespace app
