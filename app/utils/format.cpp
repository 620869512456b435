/*
 * Turns numbers, counts, dates and clock times into display text in English or Arabic. Unless a
 * function is handed the language, it comes from appLocale, which asks the installed source or
 * else the application state on each call. Money goes from fmtNum, which rounds, groups and signs,
 * to the withCurrency functions, which place the currency word and in Arabic wrap the text in
 * direction isolates. Counts go through pluralFormIn to pick a translation row. Dates go through
 * Qt's locale, with the pattern converted before and the digits after.
 */
#include "app/utils/format.h"

#include "app/l10n/language.h"
#include "app/l10n/translations.h"

#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QLocale>

#include <cmath>
#include <utility>

namespace app {

namespace {

std::function<QString()>& languageSource()
{
    // Built on first use, so a source can be installed however early the call comes. It starts
    // empty, which means the application state decides.
    static std::function<QString()> source;
    return source;
}

const QChar kNoBreakSpace(0x00A0);
// An invisible character that holds a minus sign at the left of its number when the line runs
// right to left.
const QChar kLeftToRightMark(0x200E);
const QChar kLeftToRightIsolate(0x2066);
const QChar kRightToLeftIsolate(0x2067);
const QChar kPopIsolate(0x2069);

// `text` kept apart from the direction of the line around it.
QString isolated(QChar isolate, const QString& text)
{
    // The isolate and its pop must stay paired: an unclosed isolate would run on over the rest of
    // the line.
    return isolate + text + kPopIsolate;
}

// Digits grouped by three from the right with ",".
QString groupThousands(const QString& digits)
{
    // Takes bare digits, since a sign or a point would be counted as a digit and shift the commas.
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one before
        // index 1 (6 left) and index 4 (3 left), giving "1,234,567". The test on i keeps "123"
        // from starting with a comma.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// A minus sign as the language writes it before a number.
QString minusSign()
{
    return appIsArabic() ? QString(kLeftToRightMark) + QLatin1Char('-') : QStringLiteral("-");
}

QLocale displayLocale()
{
    // The Arabic locale supplies month names but also its own digits, so fmtDate passes the result
    // through latinDigits.
    return appIsArabic() ? QLocale(QLocale::Arabic, QLocale::Egypt)
                         : QLocale(QLocale::English, QLocale::UnitedStates);
}

// Arabic-Indic and Eastern Arabic-Indic digits to Latin ones.
QString latinDigits(QString s)
{
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // Both digit blocks run in order from zero, so the offset into the block is the digit:
        // U+0663 is 3 past U+0660 and becomes "3".
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    // Qt writes the Arabic locale's own separators in dates ("٫", "٬"); Latin ones here.
    s.replace(QChar(0x066B), QLatin1Char('.'));
    s.replace(QChar(0x066C), QLatin1Char(','));
    return s;
}

// Turns the date-pattern letters callers use into Qt's: "a" (the locale's AM/PM as
// written) and "E"/"EEE"/"EEEE" (weekday names). Quoted text is left as it is.
QString qtDatePattern(const QString& pattern)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // The quotes are copied too, because Qt reads the same quoting. A doubled quote flips
            // the state twice and so leaves it unchanged.
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == QLatin1Char('a')) {
            out += QStringLiteral("Ap");
        } else if (c == QLatin1Char('E')) {
            // The whole run of "E" is read at once, as its length picks the form: "EEEE" gives the
            // full weekday name "dddd", one to three give the short "ddd".
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern.at(i + run) == QLatin1Char('E'))
                ++run;
            out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
            // The loop's own step adds the last one, so the next character read is the first after
            // the run.
            i += run - 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void setAppLanguageSource(std::function<QString()> source)
{
    languageSource() = std::move(source);
}

QString appLocale()
{
    const auto& source = languageSource();
    // The source is called anew each time rather than its answer kept, so a language change shows
    // in the next text formatted.
    const QString language = source ? source() : app::currentLanguage();
    // Any language other than "ar" falls back to English.
    return language == QLatin1String("ar") ? QStringLiteral("ar") : QStringLiteral("en");
}

bool appIsArabic()
{
    return appLocale() == QLatin1String("ar");
}

QString egp()
{
    return appIsArabic() ? QStringLiteral("ج.م") : QStringLiteral("EGP");
}

QString fmtNum(double value, int decimals)
{
    // NaN and infinity are answered first, as they have no digits to round or group.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? minusSign() + QChar(0x221E) : QString(QChar(0x221E));
    const int places = decimals > 0 ? decimals : 0;
    const double rounded = roundHalfAway(value, places);
    // The size is written without its sign, so that groupThousands sees digits alone; the sign is
    // put back at the end. For -1234.5 with 2 places this is "1234.50", split at the point into
    // "1,234" and ".50".
    const QString plain = QString::number(std::fabs(rounded), 'f', places);
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    QString out = groupThousands(dot < 0 ? plain : plain.left(dot));
    if (dot >= 0)
        out += plain.mid(dot);
    // A value that rounds to zero shows no sign.
    if (rounded < 0)
        out.prepend(minusSign());
    return out;
}

bool fmtShowsZero(double value, int decimals)
{
    // Rounds as fmtNum does, so the two agree on what reads as zero. NaN and infinity never count
    // as zero.
    return std::isfinite(value) && roundHalfAway(value, decimals > 0 ? decimals : 0) == 0;
}

QString fmtLeadSign(const QString& sign, double value, int decimals)
{
    return fmtShowsZero(value, decimals) ? QString() : sign;
}

QString withCurrencyIn(bool arabic, const QString& amount, QChar gap)
{
    if (!arabic)
        return QStringLiteral("EGP") + gap + amount;
    // The inner isolate keeps a signed or grouped amount in left-to-right order, while the outer
    // one fixes the currency word's place before it whatever text surrounds them.
    return isolated(kRightToLeftIsolate, QStringLiteral("ج.م") + gap + isolated(kLeftToRightIsolate, amount));
}

QString withCurrency(const QString& amount, QChar gap)
{
    return withCurrencyIn(appIsArabic(), amount, gap);
}

QString withCurrencyAfter(const QString& amount, QChar gap)
{
    return appIsArabic() ? withCurrencyIn(true, amount, gap) : amount + gap + QStringLiteral("EGP");
}

namespace {
// The Arabic word of a scale letter: thousands ('k', 'K') or millions ('M').
QString scaleWord(QChar unit)
{
    if (unit == QLatin1Char('k') || unit == QLatin1Char('K'))
        return QStringLiteral("ألف");
    if (unit == QLatin1Char('M'))
        return QStringLiteral("مليون");
    return {};
}
} // namespace

QString withCurrencyScaled(const QString& number, QChar unit, QChar gap)
{
    return withCurrencyScaledIn(appIsArabic(), number, unit, gap);
}

QString withCurrencyScaledIn(bool arabic, const QString& number, QChar unit, QChar gap)
{
    // Without a unit there is no scale word to place, so Arabic too takes the plain currency form.
    if (!arabic || unit.isNull())
        return withCurrencyIn(arabic, unit.isNull() ? number : number + unit, gap);
    // The gap is not used here: no-break spaces hold the number, scale word and currency word on
    // one line.
    return isolated(kRightToLeftIsolate,
        isolated(kLeftToRightIsolate, number) + kNoBreakSpace + scaleWord(unit) + kNoBreakSpace
            + QStringLiteral("ج.م"));
}

QString withScale(const QString& number, QChar unit)
{
    if (unit.isNull())
        return number;
    if (!appIsArabic())
        return number + unit;
    return isolated(kRightToLeftIsolate, isolated(kLeftToRightIsolate, number) + kNoBreakSpace + scaleWord(unit));
}

QString withCurrencyCompact(const QString& compact, QChar gap)
{
    // A text of one character gives no unit, which also keeps the look at the character before the
    // last within bounds.
    const QChar unit = compact.size() > 1 ? compact.back() : QChar();
    // The letter counts as a unit only right after a digit: "99k" splits into "99" and 'k', while
    // other texts keep their ending and go to withCurrency.
    if ((unit == QLatin1Char('k') || unit == QLatin1Char('K') || unit == QLatin1Char('M'))
        && compact.at(compact.size() - 2).isDigit())
        return withCurrencyScaled(compact.chopped(1), unit, gap);
    return withCurrency(compact, gap);
}

QString fmtEgp(double value, int decimals)
{
    return withCurrency(fmtNum(value, decimals), kNoBreakSpace);
}

PluralForm pluralFormIn(bool arabic, qint64 n)
{
    const qint64 size = n < 0 ? -n : n;
    if (!arabic)
        return size == 1 ? PluralForm::one : PluralForm::other;
    // Zero, one and two are judged on the whole count, the later forms on its last two digits. So
    // 2 is "two" but 102 is "other", while 103 is "few" and 111 is "many".
    if (size <= 2)
        return size == 0 ? PluralForm::zero : size == 1 ? PluralForm::one : PluralForm::two;
    const qint64 lastTwo = size % 100;
    if (lastTwo >= 3 && lastTwo <= 10)
        return PluralForm::few;
    if (lastTwo >= 11)
        return PluralForm::many;
    return PluralForm::other;
}

QString pluralFormName(PluralForm form)
{
    switch (form) {
    case PluralForm::zero: return QStringLiteral("zero");
    case PluralForm::one: return QStringLiteral("one");
    case PluralForm::two: return QStringLiteral("two");
    case PluralForm::few: return QStringLiteral("few");
    case PluralForm::many: return QStringLiteral("many");
    case PluralForm::other: break;
    }
    return QStringLiteral("other");
}

QString fmtCountIn(bool arabic, qint64 n, const QString& noun, const QString& one)
{
    const QString number = QString::number(n);
    if (!arabic)
        return number + QLatin1Char(' ') + (n == 1 && !one.isEmpty() ? one : noun);
    // The exact form is tried first, then "other". For 5 "items" the keys are "items {few}" and
    // "items {other}". A lookup that gives back its own key counts as no row.
    for (const PluralForm form : { pluralFormIn(true, n), PluralForm::other }) {
        const QString key = noun + QStringLiteral(" {") + pluralFormName(form) + QLatin1Char('}');
        const QString row = trL(key, true);
        // A row without "%1" is used as it stands, which lets a dual such as "صنفان" carry the
        // count in the word itself.
        if (row != key)
            return QString(row).replace(QStringLiteral("%1"), number);
    }
    // No plural rows: the noun's own row, kept as some tables hold it (after a space).
    const QString spaced = QLatin1Char(' ') + noun;
    // No space is added here, since the row brings its own.
    if (const QString row = trL(spaced, true); row != spaced)
        return number + row;
    return number + QLatin1Char(' ') + trL(noun, true);
}

QString ltrIsolated(const QString& text)
{
    if (text.isEmpty() || !appIsArabic())
        return text;
    return isolated(kLeftToRightIsolate, text);
}

QString fmtDaysShort(qint64 days)
{
    return appIsArabic() ? fmtCountIn(true, days, QStringLiteral("days")) : QString::number(days) + QStringLiteral(" d");
}

QString fmtDayCount(qint64 days)
{
    const QString number = fmtNum(static_cast<double>(days));
    if (!appIsArabic())
        return number + QStringLiteral(" days");
    const qint64 lastTwo = (days < 0 ? -days : days) % 100;
    QString word;
    // Only the last two digits count, so 103 takes the same word as 3, and 0 falls through to the
    // singular below.
    if (lastTwo >= 3 && lastTwo <= 10)
        word = QStringLiteral("أيام");
    else if (lastTwo >= 11)
        word = QStringLiteral("يوماً");
    else
        word = QStringLiteral("يوم");
    return number + QLatin1Char(' ') + word;
}

QString fmtTimeAgo(qint64 seconds)
{
    const bool arabic = appIsArabic();
    // Negative seconds, a moment still ahead, also land here.
    if (seconds < 60)
        return arabic ? QStringLiteral("الآن") : QStringLiteral("just now");
    if (seconds < 3600) {
        const QString n = QString::number(seconds / 60);
        return arabic ? QStringLiteral("منذ %1 د").arg(n) : n + QStringLiteral("m ago");
    }
    if (seconds < 86400) {
        const QString n = QString::number(seconds / 3600);
        return arabic ? QStringLiteral("منذ %1 س").arg(n) : n + QStringLiteral("h ago");
    }
    const qint64 days = seconds / 86400;
    return arabic ? QStringLiteral("منذ ") + fmtDayCount(days) : QString::number(days) + QStringLiteral("d ago");
}

QString fmtEgpCompact(double value)
{
    // The step is chosen on the size before rounding and the sign stays with the value: -2,400
    // gives "-2" with 'k', and 999,600 gives "1000" with 'k' rather than moving up to 'M'.
    const double size = std::fabs(value);
    if (size >= 1000000.0)
        return withCurrencyScaled(QString::number(roundHalfAway(value / 1000000.0, 1), 'f', 1), QLatin1Char('M'));
    if (size >= 1000.0)
        return withCurrencyScaled(QString::number(roundHalfAway(value / 1000.0), 'f', 0), QLatin1Char('k'));
    return withCurrency(fmtNum(value), QLatin1Char(' '));
}

QString fmtDate(const QDateTime& moment, const QString& pattern)
{
    return latinDigits(displayLocale().toString(moment, qtDatePattern(pattern)));
}

QString fmtClockTime(const QTime& time)
{
    if (!appIsArabic())
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(time, QStringLiteral("h:mm AP"));
    // "3:05 م": the clock figures, then "ص" before noon or "م" after, read right to left.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    // Midnight and noon both have remainder 0 and show as 12. Minutes are padded to two digits, so
    // 15:05 gives "3:05".
    const QString figures = QStringLiteral("%1:%2").arg(hour).arg(time.minute(), 2, 10, QLatin1Char('0'));
    const QString half = time.hour() < 12 ? QStringLiteral("ص") : QStringLiteral("م");
    return isolated(kRightToLeftIsolate, isolated(kLeftToRightIsolate, figures) + kNoBreakSpace + half);
}

QString fmtClockTime(const QDateTime& moment)
{
    return fmtClockTime(moment.time());
}

QString fmtClockTimeIso(const std::optional<QString>& text)
{
    // Nothing to show and unreadable text are kept apart: the first gives dashes, the second stays
    // visible as it came.
    if (!text || text->isEmpty())
        return QStringLiteral("--");
    const QDateTime parsed = parseIsoDateTime(*text);
    if (!parsed.isValid())
        return *text;
    // Converted to the clock's zone before the date is dropped, since the time of day depends on
    // the zone.
    return fmtClockTime(parsed.toTimeZone(platform::clock().localZone()));
}

} // namespace app
