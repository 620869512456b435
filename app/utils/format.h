#pragma once

// Display formats for money, plain numbers, dates and clock times. Every screen formats
// through these, so one figure reads the same everywhere. Numbers use Latin digits, ","
// between thousands and "." before decimals in both languages; rounding is halves away
// from zero.

#include <QDateTime>
#include <QString>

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
// The currency word, a no-break space (U+00A0) and fmtNum of the amount.
QString fmtEgp(double value, int decimals = 0);
// The finance hub's short money text: the currency word, a space, then the amount in
// millions with one decimal and "M" from 1,000,000 (absolute) up, in thousands without
// decimals and "k" from 1,000 up, else grouped "#,##0".
QString fmtEgpCompact(double value);

// The date-time formatted with a date pattern ("d MMM yyyy", "MMM yyyy", "d MMM",
// "d MMM, h:mm a") in the application's language: English or Arabic month names,
// Latin digits.
QString fmtDate(const QDateTime& moment, const QString& pattern = QStringLiteral("d MMM yyyy"));
// The time of day as "h:mm a", always in English (3:05 PM).
QString fmtClockTime(const QDateTime& moment);
// "--" for nothing or empty text; the text unchanged when it is not a date-time;
// otherwise its local time (the clock's zone) through fmtClockTime.
QString fmtClockTimeIso(const std::optional<QString>& text);

} // namespace app
