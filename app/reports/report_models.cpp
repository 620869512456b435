/*
 * Holds the date arithmetic and display text that report filters, tables and exports are built on.
 * A preset becomes a pair of "yyyy-MM-dd" texts, and filters carry those texts rather than dates;
 * each calculation parses them with _day, works on a QDate, and either writes the result back with
 * _ymd or shows it through fmtDay. A malformed date therefore surfaces as ReportDateError when a
 * label, a day count or a shifted range is asked for, not when the filter is filled. Cell values
 * take a separate path, where formatCell picks the text by column type.
 */
#include "app/reports/report_models.h"

#include "app/l10n/translations.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include <cmath>

namespace app {

namespace {

QDate monthStart(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

// A calendar date in "d MMM yyyy" of the display language; midday keeps it on its day
// in any zone.
QString fmtDay(const QDate& d)
{
    return fmtDate(QDateTime(d, QTime(12, 0)));
}

// Reads the digits of one field of a date text; -1 when they are not all digits.
int dateField(const QString& text, int at, int length)
{
    // The caller must have checked that the text reaches at + length. With four digits at most, as
    // _day asks for, the value cannot overflow an int.
    int value = 0;
    for (int i = at; i < at + length; ++i) {
        const QChar c = text.at(i);
        // A plain range test, so digits of other scripts, such as Arabic-Indic ones, are refused
        // too.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

// Built once on the first call and handed out by reference. A new preset has to be added here by
// hand, as well as in presetLabel and presetRange.
const std::vector<DatePreset>& allDatePresets()
{
    static const std::vector<DatePreset> all = {
        DatePreset::today,
        DatePreset::yesterday,
        DatePreset::last7,
        DatePreset::last30,
        DatePreset::thisMonth,
        DatePreset::lastMonth,
        DatePreset::last90,
        DatePreset::thisYear,
        DatePreset::lastYear,
        DatePreset::custom,
    };
    return all;
}

QString presetLabel(DatePreset preset)
{
    switch (preset) {
    case DatePreset::today:
        return QStringLiteral("Today");
    case DatePreset::yesterday:
        return QStringLiteral("Yesterday");
    case DatePreset::last7:
        return QStringLiteral("Last 7 days");
    case DatePreset::last30:
        return QStringLiteral("Last 30 days");
    case DatePreset::thisMonth:
        return QStringLiteral("This month");
    case DatePreset::lastMonth:
        return QStringLiteral("Last month");
    case DatePreset::last90:
        return QStringLiteral("Last 90 days");
    case DatePreset::thisYear:
        return QStringLiteral("This year");
    case DatePreset::lastYear:
        return QStringLiteral("Last year");
    case DatePreset::custom:
        return QStringLiteral("Custom");
    }
    return {};
}

// The exports branch on this too: a type that gives false here is written to CSV and Excel as a
// number instead of text.
bool isTextLike(ColType type)
{
    return type == ColType::text || type == ColType::date;
}

QString exportKindLabel(ExportKind kind)
{
    switch (kind) {
    case ExportKind::csv:
        return QStringLiteral("CSV");
    case ExportKind::xlsx:
        return QStringLiteral("Excel");
    case ExportKind::pdf:
        return QStringLiteral("PDF / Print");
    }
    return {};
}

double ReportColumn::preferredWidth() const
{
    if (width > 0)
        return width;
    return type == ColType::text ? 180 : 110;
}

QString ReportChart::formatValue(double v) const
{
    return format ? format(v) : fmtEgp(v);
}

std::pair<QString, QString> presetRange(DatePreset preset)
{
    return presetRange(preset, _day(cairoBusinessToday()));
}

std::pair<QString, QString> presetRange(DatePreset preset, const QDate& t)
{
    QDate from = t;
    QDate to = t;
    switch (preset) {
    case DatePreset::today:
        break;
    case DatePreset::yesterday:
        from = to = t.addDays(-1);
        break;
    case DatePreset::last7:
        // Today counts as one of the days, so seven days reach back six: 10 May gives 4 May to 10
        // May. The 30 and 90 day presets follow the same pattern.
        from = t.addDays(-6);
        break;
    case DatePreset::last30:
    // Custom has no dates of its own here, so it starts from the last 30 days.
    case DatePreset::custom:
        from = t.addDays(-29);
        break;
    case DatePreset::thisMonth:
        from = monthStart(t);
        break;
    case DatePreset::lastMonth:
        // The end comes first because the start is derived from it: 15 March 2026 gives 28
        // February, then 1 February. This also crosses a year's start correctly.
        to = monthStart(t).addDays(-1);
        from = monthStart(to);
        break;
    case DatePreset::last90:
        from = t.addDays(-89);
        break;
    case DatePreset::thisYear:
        from = QDate(t.year(), 1, 1);
        break;
    case DatePreset::lastYear:
        from = QDate(t.year() - 1, 1, 1);
        to = QDate(t.year() - 1, 12, 31);
        break;
    }
    return { _ymd(from), _ymd(to) };
}

QString _ymd(const QDate& date)
{
    // Zero padding keeps every field at the fixed position where _day reads it.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate _day(const QString& text)
{
    // The length is tested first, so the fixed positions below exist. Characters after the tenth
    // are ignored, which lets a date with a time behind it give its day.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        throw ReportDateError("Not a date: " + text.toStdString());
    const int y = dateField(text, 0, 4);
    const int m = dateField(text, 5, 2);
    const int d = dateField(text, 8, 2);
    // Like a calendar date: a day past the month's end runs on into the next month.
    if (y < 0 || m < 1 || m > 12 || d < 0)
        throw ReportDateError("Not a date: " + text.toStdString());
    // Counting from the first of the month is what lets the day run on: "2026-02-31" is 1 February
    // plus 30 days, 3 March.
    return QDate(y, m, 1).addDays(d - 1);
}

QString pctDelta(double now, double previous)
{
    if (previous == 0)
        return noValue();
    const double p = (now - previous) / previous * 100;
    const double shown = roundHalfAway(p, 1);
    // A tiny fall can round to negative zero, which passes the >= 0 test and gets a "+"; passing a
    // plain 0 keeps a minus sign out of the number. 99.99 against 100 is such a case.
    return (shown >= 0 ? QStringLiteral("+") : QString()) + fmtNum(shown == 0 ? 0 : shown, 1)
        + QLatin1Char('%');
}

// The language is read at the call, so a stored result does not follow a later switch.
QString tl(const QString& text)
{
    return trL(text, appIsArabic());
}

std::optional<double> rnOrNull(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parseNum(toText(value));
    return std::nullopt;
}

QString formatCell(const Json& value, ColType type)
{
    // Tested before the type, so a null in a number column shows the dash and not a figure.
    if (value.is_null())
        return noValue();
    switch (type) {
    case ColType::text:
        return toText(value);
    case ColType::int_:
        return fmtNum(toNum(value));
    case ColType::num2:
        return fmtNum(toNum(value), 2);
    case ColType::money:
        return fmtEgp(toNum(value));
    case ColType::money2:
        return fmtEgp(toNum(value), 2);
    case ColType::pct:
        return fmtNum(toNum(value), 1) + QLatin1Char('%');
    case ColType::date: {
        const QString s = toText(value);
        if (s.size() < 10)
            return s;
        try {
            return fmtDay(_day(s.left(10)));
        } catch (const ReportDateError&) {
        }
        return s; // a text that only looks long enough stays as written
    }
    case ColType::hour: {
        const int h = wholeInt(toNum(value)).value_or(0);
        // On the 12-hour clock 0 gives "12 AM", 12 gives "12 PM" and 13 gives "1 PM".
        const int shown = h % 12 == 0 ? 12 : h % 12;
        const QString clock
            = QString::number(shown) + (h > 11 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
        // Inside an Arabic line the Latin run keeps its order ("9 AM"), as clock times do.
        return appIsArabic() ? QChar(0x2066) + clock + QChar(0x2069) : clock;
    }
    }
    return toText(value);
}

ReportFilters ReportFilters::ofPreset(DatePreset preset, QStringList branchIds, QString sort)
{
    ReportFilters f;
    f.preset = preset;
    // The dates are fixed at this moment; the filter does not move on when the business day
    // changes.
    std::tie(f.from, f.to) = presetRange(preset);
    f.branchIds = std::move(branchIds);
    f.sort = std::move(sort);
    return f;
}

// Fields are replaced independently: changing only the preset leaves the old dates in place, so a
// caller must pass matching dates with it.
ReportFilters ReportFilters::copyWith(const Changes& c) const
{
    ReportFilters f = *this;
    if (c.preset)
        f.preset = *c.preset;
    if (c.from)
        f.from = *c.from;
    if (c.to)
        f.to = *c.to;
    if (c.branchIds)
        f.branchIds = *c.branchIds;
    if (c.category)
        f.category = *c.category;
    if (c.search)
        f.search = *c.search;
    if (c.sort)
        f.sort = *c.sort;
    return f;
}

Json ReportFilters::branchParam() const
{
    if (branchIds.isEmpty())
        return nullptr;
    Json list = Json::array();
    for (const QString& id : branchIds)
        list.push_back(id.toStdString());
    return list;
}

QString ReportFilters::rangeLabel() const
{
    const auto shown = [](const QString& d) { return fmtDay(_day(d)); };
    if (from == to)
        return shown(from);
    return shown(from) + QStringLiteral(" \u2013 ") + shown(to);
}

int ReportFilters::days() const
{
    // Both ends count: 1 May to 3 May is a distance of 2, so 3 days. previousPeriod relies on this
    // as its shift.
    return static_cast<int>(_day(from).daysTo(_day(to))) + 1;
}

ReportFilters ReportFilters::lastYear() const
{
    // Same month and day numbers a year back, run on like a calendar date (29 Feb → 1 Mar).
    const auto back = [](const QString& d) {
        const QDate day = _day(d);
        // Built from the first of the month because 29 February does not exist in the year before
        // a leap year, and QDate would be invalid.
        return _ymd(QDate(day.year() - 1, day.month(), 1).addDays(day.day() - 1));
    };
    ReportFilters f = *this;
    f.preset = DatePreset::custom;
    f.from = back(from);
    f.to = back(to);
    return f;
}

ReportFilters ReportFilters::previousPeriod() const
{
    const int n = days();
    ReportFilters f = *this;
    f.preset = DatePreset::custom;
    // Moving both ends by the full length leaves no gap or overlap: 10 to 12 May is 3 days, giving
    // 7 to 9 May.
    f.from = _ymd(_day(from).addDays(-n));
    f.to = _ymd(_day(to).addDays(-n));
    return f;
}

} // namespace app
