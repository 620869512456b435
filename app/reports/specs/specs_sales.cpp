/*
 * Turns sales rows into the reports of the "performance" group. A report's run coroutine awaits
 * its rows and hands them to a plain result function, which fills in KPIs, charts, notes and table
 * rows without reading anything more. The grouping functions at the end do the shared adding up
 * over the keys in salesMeasures, and the table columns find their values in the finished rows by
 * key. The specs are built once, on the first call of kSalesSpecs, and the drill handlers use
 * values kept in a tapped row to open a narrower view.
 */
#include "app/reports/specs/specs_sales.h"

#include "app/data/ref_data.h"
#include "app/reports/report_data.h"
#include "app/reports/report_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace app {

namespace {

const QColor kSalesUp(QStringLiteral("#2E7D57"));
const QColor kSalesDown(QStringLiteral("#B91C1C"));
// Marks a total that is below its target; upOrDown, which compares periods, uses only the other
// two colours.
const QColor kSalesShort(QStringLiteral("#A07808"));

// Read by salesSpec while the specs are being built, so the first call of kSalesSpecs has to come
// after the globals of this file are initialised.
const QString kSalesGroup = QStringLiteral("performance");

// A measure read by the shared number rule; a value that is not finite adds nothing.
double salesNum(const Json& row, const QString& key)
{
    const double v = rowNumber(row, key.toStdString());
    // One NaN or infinity would spread through every sum it is added to and upset the sort
    // comparisons, so it is turned into 0 at this single point.
    return std::isfinite(v) ? v : 0.0;
}

double salesField(const Json& record, const char* key)
{
    return salesNum(record, QString::fromLatin1(key));
}

// a ÷ b, or an empty value when b is 0.
Json salesRatio(double a, double b)
{
    // Null keeps "nothing to compare with" apart from a real 0. comparisonResult depends on this:
    // a null change is not counted among the branches that are up, while a change of 0 is.
    if (b == 0)
        return nullptr;
    return a / b;
}

QString salesMoney(double v)
{
    return fmtEgp(v);
}
QString salesCount(double v)
{
    return fmtNum(v);
}
QString salesPercent(double v)
{
    return fmtNum(v, 1) + QLatin1Char('%');
}

// A business date in the display language, from a calendar date (midday keeps the day).
QString salesDayText(const QDate& d, const QString& pattern)
{
    return fmtDate(QDateTime(d, QTime(12, 0)), pattern);
}

// "d MMM" of a "yyyy-MM-dd" text; the text itself when it is not a date.
QString salesShortDay(const QString& ymd)
{
    try {
        return salesDayText(_day(ymd), QStringLiteral("d MMM"));
    } catch (const ReportDateError&) {
        return ymd;
    }
}

// "MMM yyyy" of a "yyyy-MM" month key; the key itself when it is not a month.
QString salesMonthText(const QString& monthKey)
{
    try {
        // A month key has no day part, so the first of the month is added to make a full date that
        // _day can read; the pattern then leaves the day out again.
        return salesDayText(_day(monthKey + QStringLiteral("-01")), QStringLiteral("MMM yyyy"));
    } catch (const ReportDateError&) {
        return monthKey;
    }
}

// Copies the summed measures into a row under their own names. The totals must come from sumDaily,
// which sets every key of salesMeasures even when there were no rows, so each key read here
// exists.
void addMeasures(Json& record, const Json& totals)
{
    for (const QString& key : salesMeasures())
        record[key.toStdString()] = totals[key.toStdString()];
}

// The optional arguments are positional: a caller that wants accountantOnly without a second line
// or a colour has to pass std::nullopt for both, as _kpis does for gross sales.
ReportKpi salesKpi(QString label, QString value, std::optional<QString> sub = std::nullopt,
    std::optional<QColor> color = std::nullopt, bool accountantOnly = false)
{
    return ReportKpi { std::move(label), std::move(value), std::move(sub), std::move(color), accountantOnly };
}

// Green when the figure held or grew, red when it fell; against a base of 0 the figure
// shows "—" and is green when the current one is 0 or more.
std::optional<QColor> upOrDown(double now, double before)
{
    return now >= before ? kSalesUp : kSalesDown;
}

// pctDelta kept left to right inside an Arabic table cell, so "+12.5%" keeps its sign in front.
QString salesDelta(double now, double before)
{
    const QString d = pctDelta(now, before);
    // U+2066 opens a left-to-right isolate and U+2069 closes it, so both must be added together.
    // With a base of 0 there is no signed percentage to protect, and the text is returned as it
    // is.
    if (!appIsArabic() || before == 0)
        return d;
    return QChar(0x2066) + d + QChar(0x2069);
}

// Charts made here format their values as money, so counts or percentages need another format set
// afterwards. When a previous series is given, callers build it with the same length and order as
// the labels and values.
ReportChart salesChart(QString title, QStringList labels, QList<double> values,
    std::optional<QList<double>> previous = std::nullopt)
{
    ReportChart c;
    c.title = std::move(title);
    c.labels = std::move(labels);
    c.values = std::move(values);
    c.previous = std::move(previous);
    c.format = salesMoney;
    return c;
}

// The trailing arguments are total mode, accountant only, width and sortable, in that order. The
// key must match a key that the result function writes into its rows.
ReportColumn col(const char* key, const char* label, ColType type, TotalMode total = TotalMode::none,
    bool accountantOnly = false, double width = 0, bool sortable = true)
{
    return ReportColumn { QString::fromLatin1(key), QString::fromUtf8(label), type, total, accountantOnly,
        width, sortable };
}

// The texts contain characters such as "÷", "−" and "Σ", which take several bytes in UTF-8;
// reading them as Latin-1 would garble them.
ReportMetricDef def(const char* name, const char* definition, const char* formula)
{
    return ReportMetricDef { QString::fromUtf8(name), QString::fromUtf8(definition),
        QString::fromUtf8(formula) };
}

// The shared definitions come first and the report's own follow. The list is a copy, so the static
// one behind salesBaseMetricDefs stays unchanged.
std::vector<ReportMetricDef> withBaseDefs(std::vector<ReportMetricDef> own)
{
    std::vector<ReportMetricDef> all = salesBaseMetricDefs();
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

// The settings every sales spec shares.
ReportSpec salesSpec(const char* id, const char* title, const char* description, DatePreset preset,
    platform::ui::Glyph icon, int order = 1)
{
    ReportSpec s;
    s.id = QString::fromLatin1(id);
    s.group = kSalesGroup;
    s.title = QString::fromUtf8(title);
    s.description = QString::fromUtf8(description);
    s.icon = icon;
    s.order = order;
    s.filters = { FilterKind::dates, FilterKind::branches };
    s.defaultPreset = preset;
    // The run functions return the complete result whatever page is asked for (see filtersOnly),
    // so paging cannot be left to the data source.
    s.serverPaged = false;
    s.pageSize = 50;
    return s;
}

// ---- Daily Sales ---------------------------------------------------------------------

bool hasNoSplit(const Json& row)
{
    return salesField(row, "food") + salesField(row, "beverage") + salesField(row, "shisha")
        + salesField(row, "dessert")
        == 0;
}

// Works on the rows at two levels: the table, chart and day count use one merged record per date,
// while the totals and the split check use the rows as they were read.
ReportResult dailyResult(const Rows& daily)
{
    ReportResult r;
    const Rows days = byDate(daily);
    const Json totals = sumDaily(daily);
    r.kpis = _kpis(totals, static_cast<int>(days.size()));
    // A single date gives no chart. The KPIs follow the same limit, since _kpis shows a per-day
    // figure only from two days on.
    if (days.size() >= 2) {
        QStringList labels;
        QList<double> values;
        for (const Json& d : days) {
            labels << salesShortDay(rowText(d, "date"));
            values << salesField(d, "net");
        }
        r.charts.push_back(salesChart(QStringLiteral("Net sales by day"), labels, values));
    }
    // Checks the unmerged rows on purpose. If one branch has no split and another has one on the
    // same date, the merged day has a split above 0 and would hide the first branch.
    if (std::any_of(daily.begin(), daily.end(), hasNoSplit))
        r.notes << QStringLiteral("Some days have no category split from the POS; their net sales are computed as amount − service − tax + discount.");
    r.rows = days;
    return r;
}

// The filters are taken by value so that the coroutine frame owns its copy; a reference could
// outlive the caller's object once the coroutine is suspended. The other run functions do the
// same.
QCoro::Task<ReportResult> runDailySales(ReportFilters f)
{
    const Rows daily = co_await ReportRepo::salesDaily(f);
    co_return dailyResult(daily);
}

// ---- Period Sales --------------------------------------------------------------------

struct PeriodReads {
    Rows now;
    Rows prev;
    Rows ly;
};

// The three reads started together; any failure fails the whole.
QCoro::Task<PeriodReads> readThreePeriods(ReportFilters f)
{
    // QCoro tasks start running when they are called, so all three reads are under way before the
    // first co_await. Awaiting each call directly would run them one after the other.
    auto nowTask = ReportRepo::salesDaily(f);
    auto prevTask = ReportRepo::salesDaily(f.previousPeriod());
    auto lyTask = ReportRepo::salesDaily(f.lastYear());
    PeriodReads reads;
    reads.now = co_await std::move(nowTask);
    reads.prev = co_await std::move(prevTask);
    reads.ly = co_await std::move(lyTask);
    co_return reads;
}

// Produces finished text, not numbers, because one column holds money in some rows and counts in
// others. Both changes compare with the current value: now 120 against prev 100 and ly 150 gives a
// change of +20% and a yoy of −20%.
Json periodRow(const QString& label, double now, double prev, double ly, bool money = true)
{
    const auto shown = [money](double v) { return money ? salesMoney(v) : salesCount(v); };
    return Json { { "metric", tl(label).toStdString() }, { "now", shown(now).toStdString() },
        { "prev", shown(prev).toStdString() }, { "change", salesDelta(now, prev).toStdString() },
        { "ly", shown(ly).toStdString() }, { "yoy", salesDelta(now, ly).toStdString() } };
}

ReportResult periodResult(const ReportFilters& f, const PeriodReads& reads)
{
    const Json tNow = sumDaily(reads.now);
    const Json tPrev = sumDaily(reads.prev);
    const Json tLy = sumDaily(reads.ly);
    const Rows dNow = byDate(reads.now);
    const Rows dPrev = byDate(reads.prev);
    const Rows dLy = byDate(reads.ly);

    const auto m = [](const Json& t, const char* key) { return salesField(t, key); };
    // Gives 0 instead of null when there are no covers, since periodRow takes plain numbers. The
    // average is net over covers of the whole period, not a mean of the daily averages.
    const auto avgCheck
        = [&](const Json& t) { return m(t, "covers") == 0 ? 0.0 : m(t, "net") / m(t, "covers"); };
    // Divides by the dates that have rows, not by the calendar length of the range: a net of
    // 90,000 over 30 days of which 25 have rows gives 3,600 per day.
    const auto perDay = [&](const Json& t, const Rows& days) {
        return days.empty() ? 0.0 : m(t, "net") / static_cast<double>(days.size());
    };

    ReportResult r;
    r.rows = {
        periodRow(QStringLiteral("Net sales"), m(tNow, "net"), m(tPrev, "net"), m(tLy, "net")),
        periodRow(QStringLiteral("Gross sales"), m(tNow, "gross"), m(tPrev, "gross"), m(tLy, "gross")),
        periodRow(QStringLiteral("Discount"), m(tNow, "discount"), m(tPrev, "discount"), m(tLy, "discount")),
        periodRow(QStringLiteral("Covers"), m(tNow, "covers"), m(tPrev, "covers"), m(tLy, "covers"), false),
        periodRow(QStringLiteral("Average check"), avgCheck(tNow), avgCheck(tPrev), avgCheck(tLy)),
        periodRow(QStringLiteral("Trading days"), double(dNow.size()), double(dPrev.size()),
            double(dLy.size()), false),
        periodRow(QStringLiteral("Net per day"), perDay(tNow, dNow), perDay(tPrev, dPrev), perDay(tLy, dLy)),
    };

    const double nowNet = m(tNow, "net");
    const double prevNet = m(tPrev, "net");
    const double lyNet = m(tLy, "net");
    r.kpis = {
        salesKpi(QStringLiteral("Net sales"), salesMoney(nowNet), f.rangeLabel()),
        salesKpi(QStringLiteral("vs previous period"), pctDelta(nowNet, prevNet), salesMoney(prevNet),
            upOrDown(nowNet, prevNet)),
        salesKpi(QStringLiteral("vs last year"), pctDelta(nowNet, lyNet), salesMoney(lyNet),
            upOrDown(nowNet, lyNet)),
        salesKpi(QStringLiteral("Covers"), salesCount(m(tNow, "covers")),
            pctDelta(m(tNow, "covers"), m(tPrev, "covers"))),
    };

    if (dNow.size() >= 2) {
        QStringList labels;
        QList<double> values;
        QList<double> previous;
        // The chart is as long as the current period. Missing days of the previous one are filled
        // with 0 so that both series keep the same length, and surplus ones are left out: with 5
        // days now and 7 before, the last 2 earlier days are not drawn.
        for (std::size_t i = 0; i < dNow.size(); ++i) {
            labels << salesShortDay(rowText(dNow[i], "date"));
            values << salesField(dNow[i], "net");
            // Days are paired by position: the i-th trading day of each period.
            previous << (i < dPrev.size() ? salesField(dPrev[i], "net") : 0.0);
        }
        r.charts.push_back(salesChart(
            QStringLiteral("Net sales by day · this vs previous period"), labels, values, previous));
    }
    // Without this note, the zeros in the last-year column could be taken for real sales of 0.
    if (dLy.empty())
        r.notes << QStringLiteral("No sales rows exist for the same dates last year.");
    return r;
}

QCoro::Task<ReportResult> runPeriodSales(ReportFilters f)
{
    const PeriodReads reads = co_await readThreePeriods(f);
    co_return periodResult(f, reads);
}

// ---- Sales by Branch -----------------------------------------------------------------

ReportResult branchResult(const ReportFilters& f, const Rows& daily)
{
    ReportResult r;
    const Rows branches = byBranch(daily);
    // The per-day KPI divides by f.days(), the length given by the filters, whereas dailyResult
    // passes the number of dates that have rows. The table's per_day from byBranch uses each
    // branch's own row count.
    r.kpis = _kpis(sumDaily(daily), f.days());
    r.kpis.push_back(salesKpi(QStringLiteral("Branches"), salesCount(double(branches.size()))));
    QStringList labels;
    QList<double> values;
    for (const Json& b : branches) {
        labels << rowText(b, "branch_name");
        values << salesField(b, "net");
    }
    r.charts.push_back(salesChart(QStringLiteral("Net sales by branch"), labels, values));
    r.rows = branches;
    return r;
}

QCoro::Task<ReportResult> runSalesByBranch(ReportFilters f)
{
    const Rows daily = co_await ReportRepo::salesDaily(f);
    co_return branchResult(f, daily);
}

// ---- Branch Comparison ---------------------------------------------------------------

QHash<QString, Json> byBranchId(const Rows& rows)
{
    // byBranch returns one record per branch id, so no insert replaces an earlier one. The hash
    // loses the order by net sales, which does not matter because it serves only for lookups.
    QHash<QString, Json> out;
    for (const Json& b : byBranch(rows))
        out.insert(rowText(b, "branch_id"), b);
    return out;
}

// The table follows the branches of the current period, in byBranch order with the highest net
// first. A branch with rows only in an earlier period gets no row of its own, but its sales are
// part of that period's total in the KPIs.
ReportResult comparisonResult(const PeriodReads& reads)
{
    const Rows nowRecords = byBranch(reads.now);
    const QHash<QString, Json> prev = byBranchId(reads.prev);
    const QHash<QString, Json> ly = byBranchId(reads.ly);

    ReportResult r;
    int up = 0;
    QStringList labels;
    QList<double> values;
    QList<double> previous;
    for (const Json& b : nowRecords) {
        const QString id = rowText(b, "branch_id");
        const double net = salesField(b, "net");
        // A branch missing from the earlier period counts as 0 there, which makes its percentage
        // null further down instead of an endless growth.
        const auto netOf = [&](const QHash<QString, Json>& index) {
            const auto it = index.constFind(id);
            return it == index.constEnd() ? 0.0 : salesField(*it, "net");
        };
        const double prevNet = netOf(prev);
        const double lyNet = netOf(ly);
        const auto prevIt = prev.constFind(id);
        const double prevCovers = prevIt == prev.constEnd() ? 0.0 : salesField(*prevIt, "covers");
        // The percentages stay numeric so that their columns can be sorted. Net 120,000 against
        // 100,000 gives 20,000 × 100 ÷ 100,000 = 20. The branch id has no column, but
        // salesBranchDrill reads it from the row.
        Json row { { "branch_id", id.toStdString() }, { "branch_name", rowField(b, "branch_name") },
            { "net", net }, { "prev_net", prevNet }, { "change", salesRatio((net - prevNet) * 100, prevNet) },
            { "ly_net", lyNet }, { "yoy", salesRatio((net - lyNet) * 100, lyNet) },
            { "covers", salesField(b, "covers") }, { "prev_covers", prevCovers } };
        // An unchanged branch counts as up. One with no base in the previous period does not,
        // though it is still part of the total after the slash. The null test must come first,
        // because get<double> needs a number.
        if (!row["change"].is_null() && row["change"].get<double>() >= 0)
            ++up;
        labels << rowText(b, "branch_name");
        values << net;
        previous << prevNet;
        r.rows.push_back(std::move(row));
    }

    // Summed from the raw rows of each period, so that the totals do not depend on which branches
    // got a table row.
    const double nowNet = salesField(sumDaily(reads.now), "net");
    const double prevNet = salesField(sumDaily(reads.prev), "net");
    const double lyNet = salesField(sumDaily(reads.ly), "net");
    r.kpis = {
        salesKpi(QStringLiteral("Net sales"), salesMoney(nowNet)),
        salesKpi(QStringLiteral("vs previous period"), pctDelta(nowNet, prevNet), std::nullopt,
            upOrDown(nowNet, prevNet)),
        salesKpi(
            QStringLiteral("vs last year"), pctDelta(nowNet, lyNet), std::nullopt, upOrDown(nowNet, lyNet)),
        salesKpi(QStringLiteral("Branches up"),
            salesCount(up) + QStringLiteral(" / ") + salesCount(double(r.rows.size()))),
    };
    r.charts.push_back(salesChart(
        QStringLiteral("Net sales by branch · this vs previous period"), labels, values, previous));
    return r;
}

QCoro::Task<ReportResult> runBranchComparison(ReportFilters f)
{
    const PeriodReads reads = co_await readThreePeriods(f);
    co_return comparisonResult(reads);
}

// ---- Sales by Day of Week ------------------------------------------------------------

const char* const kWeekdayNames[7]
    = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };

// Merges the rows by date first, so a Monday with three branches counts as one Monday and the
// average is per day over all chosen branches.
ReportResult weekdayResult(const Rows& daily)
{
    const Rows days = byDate(daily);
    std::vector<Rows> perWeekday(7);
    for (const Json& d : days) {
        try {
            // QDate numbers the weekdays from 1 for Monday to 7 for Sunday; less 1, that is the
            // index into both perWeekday and kWeekdayNames.
            perWeekday[static_cast<std::size_t>(_day(rowText(d, "date")).dayOfWeek() - 1)].push_back(d);
        } catch (const ReportDateError&) {
            // A row without a readable date belongs to no weekday.
        }
    }
    ReportResult r;
    QStringList labels;
    QList<double> values;
    for (int w = 0; w < 7; ++w) {
        const Rows& group = perWeekday[static_cast<std::size_t>(w)];
        // Also keeps the division by count below away from 0. Because such weekdays are skipped,
        // the position of a row in the result is not its weekday number.
        if (group.empty())
            continue;
        const Json totals = sumDaily(group);
        // Four Mondays with a net of 200,000 together give an average of 50,000.
        const double count = static_cast<double>(group.size());
        const QString name = tl(QString::fromLatin1(kWeekdayNames[w]));
        Json row { { "weekday", name.toStdString() }, { "days", static_cast<int>(group.size()) },
            { "avg_net", salesField(totals, "net") / count } };
        addMeasures(row, totals);
        row["avg_check"] = salesRatio(salesField(totals, "net"), salesField(totals, "covers"));
        // Charts show only the first word of the translated name; value(0) gives an empty text
        // instead of failing if there is no word.
        labels << name.split(QLatin1Char(' ')).value(0);
        values << salesField(row, "avg_net");
        r.rows.push_back(std::move(row));
    }
    // Taken over all rows, so a day whose date could not be read is still in these totals although
    // it is in no weekday row.
    r.kpis = _kpis(sumDaily(daily), static_cast<int>(days.size()));
    r.charts.push_back(salesChart(QStringLiteral("Average net sales per weekday"), labels, values));
    return r;
}

QCoro::Task<ReportResult> runSalesByWeekday(ReportFilters f)
{
    const Rows daily = co_await ReportRepo::salesDaily(f);
    co_return weekdayResult(daily);
}

// ---- Monthly Sales -------------------------------------------------------------------

ReportResult monthlyResult(const Rows& monthly)
{
    std::map<QString, Rows> months; // ordered by key text: chronological for "yyyy-MM"
    for (const Json& m : monthly)
        months[rowText(m, "month_key")].push_back(m);

    ReportResult r;
    double net = 0;
    double covers = 0;
    QStringList labels;
    QList<double> values;
    for (const auto& [key, rows] : months) {
        double days = 0;
        Json sums { { "covers", 0.0 }, { "gross", 0.0 }, { "discount", 0.0 }, { "net", 0.0 } };
        for (const Json& m : rows) {
            // The largest value among the rows is taken, not the sum, because branches trade on
            // the same days. Rows with 28 and 30 trading days make a month of 30, and a net of
            // 600,000 then gives 20,000 per day.
            days = std::max(days, std::trunc(salesField(m, "trading_days")));
            // Only these four measures are summed here, separately from salesMeasures; a new
            // monthly column needs its key in this list, in the starting object and in the row.
            for (const char* k : { "covers", "gross", "discount", "net" })
                sums[k] = salesField(sums, k) + salesField(m, k);
        }
        const double monthNet = salesField(sums, "net");
        const double monthCovers = salesField(sums, "covers");
        // The month text is for display, while month_key has no column and is kept for
        // salesMonthDrill, which needs the unformatted key. A month with 0 trading days or 0
        // covers gets null for the matching ratio.
        Json row { { "month_key", key.toStdString() }, { "month", salesMonthText(key).toStdString() },
            { "trading_days", static_cast<std::int64_t>(days) }, { "covers", monthCovers },
            { "gross", sums["gross"] }, { "discount", sums["discount"] }, { "net", monthNet },
            { "per_day", salesRatio(monthNet, days) }, { "avg_check", salesRatio(monthNet, monthCovers) } };
        net += monthNet;
        covers += monthCovers;
        labels << rowText(row, "month");
        values << monthNet;
        r.rows.push_back(std::move(row));
    }
    // The average check comes from the summed net and covers. Months of 100,000 over 500 covers
    // and 300,000 over 1,000 covers give 266.67, not 250, the mean of 200 and 300.
    r.kpis = {
        salesKpi(QStringLiteral("Net sales"), salesMoney(net)),
        salesKpi(QStringLiteral("Months"), salesCount(double(months.size()))),
        salesKpi(QStringLiteral("Covers"), salesCount(covers)),
        salesKpi(QStringLiteral("Average check"), covers == 0 ? noValue() : salesMoney(net / covers)),
    };
    r.charts.push_back(salesChart(QStringLiteral("Net sales by month"), labels, values));
    return r;
}

QCoro::Task<ReportResult> runMonthlySales(ReportFilters f)
{
    const Rows monthly = co_await ReportRepo::salesMonthly(f);
    co_return monthlyResult(monthly);
}

// ---- Target vs Actual ----------------------------------------------------------------

QString monthStartOf(const QString& ymd)
{
    const QDate d = _day(ymd);
    return _ymd(QDate(d.year(), d.month(), 1));
}

struct TargetKey {
    QString branchId;
    QString monthKey;
};

// branch id "|" month key → target, in the order the keys first occur; a later row
// with the same key replaces the amount.
struct TargetLookup {
    QHash<QString, double> amount;
    // QHash has no fixed order, so this list keeps the order of first occurrence and makes the
    // order of the added rows repeatable. A key is in it once, however often it occurs in the
    // input.
    std::vector<TargetKey> keys;

    explicit TargetLookup(const Rows& targets)
    {
        for (const Json& t : targets) {
            const QString id = rowText(t, "branch_id");
            // The first seven characters of a "yyyy-MM-dd" text are its "yyyy-MM", the form of
            // month_key in the sales rows. The two must match exactly or a target is not found.
            const QString month = rowText(t, "period").left(7);
            const QString key = id + QLatin1Char('|') + month;
            if (!amount.contains(key))
                keys.push_back({ id, month });
            amount.insert(key, salesNum(t, QStringLiteral("target_amount")));
        }
    }

    // An empty result means that no target was entered, which differs from a target of 0:
    // targetRow shows a gap for the second but not for the first.
    std::optional<double> find(const QString& id, const QString& month) const
    {
        const auto it = amount.constFind(id + QLatin1Char('|') + month);
        if (it == amount.constEnd())
            return std::nullopt;
        return *it;
    }
};

// Builds one table row and keeps unknown values null. With a target of 300,000, a net of 210,000
// and 9 days left, the pct is 70, the gap 90,000 and the need per day 10,000.
Json targetRow(const QString& id, const Json& name, const QString& monthKey, std::optional<double> target,
    double net, double gross, const QDate& today)
{
    const int daysLeft = targetDaysLeft(monthKey, today);
    // Negative once the target is exceeded, whereas the need per day below stops at 0.
    Json gap = target ? Json(*target - net) : Json(nullptr);
    Json need = nullptr;
    // Months other than the current one have 0 days left, so this test also prevents a division by
    // 0 and leaves the need null for them.
    if (target && daysLeft > 0)
        need = std::max(*target - net, 0.0) / daysLeft;
    return Json { { "branch_id", id.toStdString() }, { "branch_name", name },
        { "month", salesMonthText(monthKey).toStdString() },
        { "target", target ? Json(*target) : Json(nullptr) }, { "net", net }, { "gross", gross },
        { "pct", target && *target != 0 ? Json(net / *target * 100) : Json(nullptr) }, { "gap", gap },
        { "days_left", daysLeft }, { "need_per_day", need }, { "month_key", monthKey.toStdString() } };
}

// A branch that has a target for a month of the range but no sales in it still belongs in
// the report, at 0 actual; these rows need the branch names from the branch list.
std::vector<TargetKey> targetsWithoutSales(
    const ReportFilters& f, const Rows& monthly, const TargetLookup& targets)
{
    QSet<QString> sold;
    for (const Json& m : monthly)
        sold.insert(rowText(m, "branch_id") + QLatin1Char('|') + rowText(m, "month_key"));
    // An empty selection means that no branch filter is set, so the branches of all targets
    // qualify.
    const QSet<QString> chosen(f.branchIds.begin(), f.branchIds.end());
    std::vector<TargetKey> out;
    for (const TargetKey& k : targets.keys) {
        if (sold.contains(k.branchId + QLatin1Char('|') + k.monthKey))
            continue;
        if (!chosen.isEmpty() && !chosen.contains(k.branchId))
            continue;
        out.push_back(k);
    }
    return out;
}

// Takes the current date and the branch list as arguments and reads no clock or data itself. The
// branch list may be empty when targetsWithoutSales finds nothing for the same input, because only
// those rows look up a name in it.
ReportResult targetResult(const ReportFilters& f, const Rows& monthly, const TargetLookup& targets,
    const Rows& branchList, const QDate& today)
{
    ReportResult r;
    for (const Json& m : monthly) {
        const QString id = rowText(m, "branch_id");
        const QString month = rowText(m, "month_key");
        r.rows.push_back(targetRow(id, rowField(m, "branch_name"), month, targets.find(id, month),
            salesField(m, "net"), salesField(m, "gross"), today));
    }
    for (const TargetKey& k : targetsWithoutSales(f, monthly, targets)) {
        // Stays null when the list has no branch with this id; the row is added all the same.
        Json name = nullptr;
        for (const Json& b : branchList)
            if (rowText(b, "id") == k.branchId)
                name = rowField(b, "name");
        r.rows.push_back(
            targetRow(k.branchId, name, k.monthKey, targets.find(k.branchId, k.monthKey), 0, 0, today));
    }
    // Puts the highest percentage first. Being stable, the sort leaves equal percentages in the
    // order they were added, so rows with sales come before the added ones without.
    std::stable_sort(r.rows.begin(), r.rows.end(),
        [](const Json& a, const Json& b) { return salesField(a, "pct") > salesField(b, "pct"); });

    double targetSum = 0;
    double actualSum = 0;
    int with = 0;
    int onTarget = 0;
    QStringList labels;
    QList<double> values;
    QList<double> previous;
    for (const Json& row : r.rows) {
        // The KPIs and the chart cover only rows with a target, so that sales without a target do
        // not raise the overall percentage. A target of 150,000 met with 120,000, next to an
        // untargeted net of 80,000, gives 80%, not 133%.
        if (rowField(row, "target").is_null())
            continue;
        ++with;
        targetSum += salesField(row, "target");
        actualSum += salesField(row, "net");
        // A row with a target of 0 has a null pct. It counts in the total after the slash but not
        // as on target.
        if (!rowField(row, "pct").is_null() && salesField(row, "pct") >= 100)
            ++onTarget;
        labels << rowText(row, "branch_name");
        values << salesField(row, "net");
        previous << salesField(row, "target");
    }
    r.kpis = {
        salesKpi(QStringLiteral("Target (branches with one)"), salesMoney(targetSum)),
        salesKpi(QStringLiteral("Actual net"), salesMoney(actualSum)),
        targetSum == 0 ? salesKpi(QStringLiteral("% of target"), noValue())
                       : salesKpi(QStringLiteral("% of target"), salesPercent(actualSum / targetSum * 100),
                           std::nullopt, actualSum >= targetSum ? kSalesUp : kSalesShort),
        salesKpi(
            QStringLiteral("On target"), salesCount(onTarget) + QStringLiteral(" / ") + salesCount(with)),
    };
    if (with > 0) {
        // The second series is the month's target, not an earlier period.
        ReportChart chart = salesChart(QStringLiteral("Actual net vs target"), labels, values, previous);
        chart.seriesLabel = QStringLiteral("Actual net");
        chart.previousLabel = QStringLiteral("Target");
        r.charts.push_back(std::move(chart));
    }
    // Holds if at least one row had no target; with no rows at all both sides are 0 and the note
    // is left out.
    if (with < static_cast<int>(r.rows.size()))
        r.notes << QStringLiteral("Branches without a target for the month show “—”. Targets are entered in Finance → Branch Targets.");
    r.notes << QStringLiteral(
        "Targets are compared on NET sales (the Branch Targets screen itself shows gross).");
    return r;
}

QCoro::Task<ReportResult> runTargetVsActual(ReportFilters f)
{
    // Both reads are started before either is awaited, so they overlap.
    auto monthlyTask = ReportRepo::salesMonthly(f);
    // The limits are moved to the first of their months: a range that starts on the 17th still
    // asks for targets from the 1st.
    auto targetsTask = ReportRepo::targets(monthStartOf(f.from), monthStartOf(f.to));
    const Rows monthly = co_await std::move(monthlyTask);
    const Rows targetRows = co_await std::move(targetsTask);
    const TargetLookup targets(targetRows);
    Rows branchList;
    // The branch list is read only if some row will need a name from it. targetResult repeats this
    // check with the same arguments, so both arrive at the same rows.
    if (!targetsWithoutSales(f, monthly, targets).empty())
        branchList = co_await RefData::branches(false, true);
    co_return targetResult(f, monthly, targets, branchList, _day(cairoBusinessToday()));
}

// ---- Sales Mix -----------------------------------------------------------------------

const char* const kMixCategories[4] = { "food", "beverage", "shisha", "dessert" };
// Paired by index with kMixCategories. Those entries are the measure keys in the rows, and with
// "_pct" added they are also the keys of the share columns, so a change to either list has to be
// made in both and in the columns.
const char* const kMixLabels[4] = { "Food", "Beverage", "Shisha", "Dessert" };

// Category shares are parts of the split, not of net sales, so they add up to 100 even if some
// sales have no category. With a split of 1,000, food at 600 and a net of 1,200, the food share is
// 60 and unsplit is 200.
ReportResult mixResult(const Rows& daily)
{
    ReportResult r;
    for (const Json& b : byBranch(daily)) {
        double split = 0;
        for (const char* c : kMixCategories)
            split += salesField(b, c);
        const double net = salesField(b, "net");
        Json row { { "branch_id", rowField(b, "branch_id") }, { "branch_name", rowField(b, "branch_name") },
            { "net", net } };
        for (const char* c : kMixCategories) {
            row[c] = salesField(b, c);
            // A branch whose POS sent no split has no category shares, not shares of 0.
            row[std::string(c) + "_pct"] = salesRatio(salesField(b, c) * 100, split);
        }
        row["unsplit"] = net - split;
        r.rows.push_back(std::move(row));
    }
    const Json totals = sumDaily(daily);
    // The overall shares are worked out again from the totals, since averaging the branch shares
    // would give small and large branches the same weight.
    double split = 0;
    for (const char* c : kMixCategories)
        split += salesField(totals, c);
    QStringList labels;
    QList<double> values;
    for (int i = 0; i < 4; ++i) {
        const double v = salesField(totals, kMixCategories[i]);
        r.kpis.push_back(salesKpi(QString::fromLatin1(kMixLabels[i]),
            split == 0 ? noValue() : salesPercent(v / split * 100), salesMoney(v)));
        labels << tl(QString::fromLatin1(kMixLabels[i]));
        values << v;
    }
    r.charts.push_back(salesChart(QStringLiteral("Net sales by category"), labels, values));
    // The margin of 0.5 keeps small differences, such as those from rounding, from raising the
    // note.
    if (salesField(totals, "net") - split > 0.5)
        r.notes << QStringLiteral(
            "Days without a POS category split are included in net sales but not in any category.");
    return r;
}

QCoro::Task<ReportResult> runSalesMix(ReportFilters f)
{
    const Rows daily = co_await ReportRepo::salesDaily(f);
    co_return mixResult(daily);
}

// ---- Row taps ------------------------------------------------------------------------

const ReportSpec& dailySalesSpec()
{
    // Relies on buildSalesSpecs adding Daily Sales first. It may be called only when a row is
    // tapped, never while the specs are being built, because kSalesSpecs would then re-enter the
    // initialisation of its own static, which is undefined.
    return kSalesSpecs().front();
}

// The tapped day's sales, one row per branch, in a drill sheet.
ReportSpec::Drill salesDayDrill()
{
    return [](QWidget* context, const Json& row, const ReportFilters& f) {
        const ReportFilters day = salesDayDrillFilters(row, f);
        // The loader holds its own copy of the day's filters, because it may run after this
        // handler has returned and the references to row and f are no longer valid.
        showDrillSheet(
            context, salesDayDrillColumns(), [day]() { return ReportRepo::salesDaily(day); },
            tl(QStringLiteral("By branch")), formatCell(rowField(row, "date"), ColType::date));
    };
}

// Daily Sales for the tapped branch alone.
ReportSpec::Drill salesBranchDrill()
{
    return [](QWidget* context, const Json& row, const ReportFilters& f) {
        // The spec is looked up inside the handler, at the time of the tap; capturing it when the
        // drill is created would call kSalesSpecs during its own construction.
        openReport(context, dailySalesSpec(), salesBranchDrillFilters(row, f));
    };
}

// Daily Sales over the tapped month.
ReportSpec::Drill salesMonthDrill()
{
    return [](QWidget* context, const Json& row, const ReportFilters& f) {
        // Does nothing when the row's month key cannot be read as a month.
        if (std::optional<ReportFilters> month = salesMonthDrillFilters(row, f))
            openReport(context, dailySalesSpec(), *month);
    };
}

// ---- The specs -----------------------------------------------------------------------

// Runs that read only the filters; the view and the page make no difference.
template <typename Fn> ReportSpec::Run filtersOnly(Fn fn)
{
    // Adapts a function of the filters alone to the signature a spec expects. The handler owns a
    // copy of fn, and the run functions copy the filters in turn.
    return [fn](const ReportFilters& f, ReportView, int) { return fn(f); };
}

// Shared by Daily Sales and Sales by Branch, so that both show the same measures in the same
// order. All of them are flagged accountant only.
std::vector<ReportColumn> measureColumnsAccountant()
{
    return {
        col("gross", "Gross", ColType::money, TotalMode::sum, true),
        col("discount", "Discount", ColType::money, TotalMode::sum, true),
        col("charged", "Charged", ColType::money, TotalMode::sum, true),
        col("service", "Service", ColType::money, TotalMode::sum, true),
        col("tax", "Tax", ColType::money, TotalMode::sum, true),
    };
}

// Describes each report's columns, definitions, run function and, where a row can be tapped, drill
// handler. Daily Sales has to stay the first entry because dailySalesSpec takes the front of the
// list.
std::vector<ReportSpec> buildSalesSpecs()
{
    using platform::ui::Glyph;
    std::vector<ReportSpec> specs;

    ReportSpec daily = salesSpec("daily_sales", "Daily Sales",
        "Net sales, covers and average check for every business day in the period.", DatePreset::last30,
        Glyph::Calendar);
    daily.columns = { col("date", "Date", ColType::date, TotalMode::none, false, 130),
        col("branches", "Branches", ColType::int_, TotalMode::none, true, 90),
        col("covers", "Covers", ColType::int_, TotalMode::sum, false, 90) };
    for (ReportColumn& c : measureColumnsAccountant())
        daily.columns.push_back(c);
    daily.columns.push_back(col("net", "Net sales", ColType::money, TotalMode::sum));
    ReportColumn dailyCheck = col("avg_check", "Avg check", ColType::money, TotalMode::avg);
    // An average cannot be totalled by adding or averaging its rows, so the two columns it is made
    // from are named here. Days of 1,000 over 10 covers and 3,000 over 20 give 4,000 ÷ 30 =
    // 133.33, not 125.
    dailyCheck.totalRatio = { QStringLiteral("net"), QStringLiteral("covers") };
    daily.columns.push_back(dailyCheck);
    daily.metricDefs = salesBaseMetricDefs();
    daily.run = filtersOnly(runDailySales);
    daily.drill = salesDayDrill();
    specs.push_back(daily);

    ReportSpec period = salesSpec("period_sales", "Period Sales",
        "The period's totals next to the previous period of the same length and the same dates last year.",
        DatePreset::last30, Glyph::Refresh);
    // These cells hold text that periodRow has already formatted, so they have no total and cannot
    // be sorted; sorting would compare the characters, not the amounts.
    const auto textCol = [](const char* key, const char* label, double width) {
        return col(key, label, ColType::text, TotalMode::none, false, width, false);
    };
    period.columns = { textCol("metric", "Metric", 150), textCol("now", "This period", 140),
        textCol("prev", "Previous period", 140), textCol("change", "Change", 90),
        textCol("ly", "Last year", 140), textCol("yoy", "vs last year", 90) };
    period.metricDefs = withBaseDefs({
        def("Previous period", "The same number of days immediately before the selected range.",
            "prev = [from − days, to − days]"),
        def("Last year", "The same calendar dates one year earlier.", "ly = [from − 1 year, to − 1 year]"),
    });
    period.run = filtersOnly(runPeriodSales);
    specs.push_back(period);

    ReportSpec branch = salesSpec("sales_by_branch", "Sales by Branch",
        "Which branches brought in the sales in the period, with each one's share and daily run-rate.",
        DatePreset::last30, Glyph::Shop);
    branch.columns = { col("branch_name", "Branch", ColType::text, TotalMode::none, false, 180),
        col("brand_name", "Brand", ColType::text, TotalMode::none, true, 120),
        col("days", "Days", ColType::int_, TotalMode::none, false, 70),
        col("covers", "Covers", ColType::int_, TotalMode::sum, false, 90) };
    for (ReportColumn& c : measureColumnsAccountant())
        branch.columns.push_back(c);
    branch.columns.push_back(col("net", "Net sales", ColType::money, TotalMode::sum));
    // Shares may be added up, as together they make 100 of the same total. The changes in Branch
    // Comparison have different bases and therefore get no total.
    branch.columns.push_back(col("share", "Share", ColType::pct, TotalMode::sum, false, 80));
    branch.columns.push_back(col("per_day", "Per day", ColType::money));
    branch.columns.push_back(col("avg_check", "Avg check", ColType::money));
    branch.metricDefs = withBaseDefs({ def(
        "Share", "This branch's part of the period's net sales.", "share = branch net ÷ total net × 100") });
    branch.run = filtersOnly(runSalesByBranch);
    branch.drill = salesBranchDrill();
    specs.push_back(branch);

    ReportSpec comparison = salesSpec("branch_comparison", "Branch Comparison",
        "Each branch's net sales against the previous period and last year.", DatePreset::last30,
        Glyph::City);
    comparison.columns = { col("branch_name", "Branch", ColType::text, TotalMode::none, false, 180),
        col("net", "Net sales", ColType::money, TotalMode::sum),
        col("prev_net", "Previous period", ColType::money, TotalMode::sum),
        col("change", "Change", ColType::pct, TotalMode::none, false, 90),
        col("ly_net", "Last year", ColType::money, TotalMode::sum),
        col("yoy", "vs last year", ColType::pct, TotalMode::none, false, 90),
        col("covers", "Covers", ColType::int_, TotalMode::sum, true, 90),
        col("prev_covers", "Prev covers", ColType::int_, TotalMode::sum, true, 100) };
    comparison.metricDefs = salesBaseMetricDefs();
    comparison.run = filtersOnly(runBranchComparison);
    comparison.drill = salesBranchDrill();
    specs.push_back(comparison);

    ReportSpec weekday = salesSpec("sales_by_weekday", "Sales by Day of Week",
        "Average net sales for each weekday, to see which nights carry the week.", DatePreset::last30,
        Glyph::Calendar);
    weekday.columns = { col("weekday", "Weekday", ColType::text, TotalMode::none, false, 130),
        col("days", "Days", ColType::int_, TotalMode::sum, false, 70),
        col("avg_net", "Avg net / day", ColType::money),
        col("net", "Net sales", ColType::money, TotalMode::sum),
        col("gross", "Gross", ColType::money, TotalMode::sum, true),
        col("discount", "Discount", ColType::money, TotalMode::sum, true),
        col("covers", "Covers", ColType::int_, TotalMode::sum, false, 90),
        col("avg_check", "Avg check", ColType::money) };
    weekday.metricDefs = withBaseDefs(
        { def("Avg net / day", "Net sales of that weekday divided by how many of them fall in the period.",
            "avg = Σ net on that weekday ÷ number of such days") });
    weekday.run = filtersOnly(runSalesByWeekday);
    specs.push_back(weekday);

    ReportSpec monthly = salesSpec("monthly_sales", "Monthly Sales",
        "Net sales month by month, with trading days and the daily run-rate.", DatePreset::thisYear,
        Glyph::Calendar);
    // Trading days get no total here, while the covers and money columns that belong to single
    // months do.
    monthly.columns = { col("month", "Month", ColType::text, TotalMode::none, false, 120),
        col("trading_days", "Trading days", ColType::int_, TotalMode::none, false, 100),
        col("covers", "Covers", ColType::int_, TotalMode::sum, false, 90),
        col("gross", "Gross", ColType::money, TotalMode::sum, true),
        col("discount", "Discount", ColType::money, TotalMode::sum, true),
        col("net", "Net sales", ColType::money, TotalMode::sum), col("per_day", "Per day", ColType::money),
        col("avg_check", "Avg check", ColType::money) };
    monthly.metricDefs
        = withBaseDefs({ def("Trading days", "Business days on which the busiest branch reported sales.",
            "trading days = max over branches of days with a sales row") });
    monthly.run = filtersOnly(runMonthlySales);
    // Depends on the month_key that monthlyResult leaves in the row without a column.
    monthly.drill = salesMonthDrill();
    specs.push_back(monthly);

    ReportSpec target = salesSpec("target_vs_actual", "Target vs Actual",
        "Monthly branch targets against net sales so far, with the daily pace needed to close the gap.",
        DatePreset::thisMonth, Glyph::CheckCircle);
    // The percentage, days left and need per day have no total because they do not add up across
    // branches and months; target, net and gap do.
    target.columns = { col("branch_name", "Branch", ColType::text, TotalMode::none, false, 180),
        col("month", "Month", ColType::text, TotalMode::none, false, 100),
        col("target", "Target", ColType::money, TotalMode::sum),
        col("net", "Actual net", ColType::money, TotalMode::sum),
        col("gross", "Actual gross", ColType::money, TotalMode::sum, true),
        col("pct", "% of target", ColType::pct, TotalMode::none, false, 100),
        col("gap", "Gap", ColType::money, TotalMode::sum),
        col("days_left", "Days left", ColType::int_, TotalMode::none, false, 80),
        col("need_per_day", "Needed / day", ColType::money) };
    target.metricDefs = withBaseDefs({
        def("Target",
            "The month's revenue target entered in Branch Targets (compared on NET sales, as the branch dashboard does).",
            "target = branch_targets.target_amount for the month"),
        def("Needed / day", "What the branch must net on each remaining day of the month, including today.",
            "needed = max(0, target − net) ÷ days left"),
    });
    target.run = filtersOnly(runTargetVsActual);
    specs.push_back(target);

    ReportSpec mix = salesSpec("sales_mix", "Sales Mix",
        "How net sales split between food, beverage, shisha and dessert, per branch.", DatePreset::last30,
        Glyph::Gallery, 2);
    mix.columns = { col("branch_name", "Branch", ColType::text, TotalMode::none, false, 180),
        col("net", "Net sales", ColType::money, TotalMode::sum),
        col("food", "Food", ColType::money, TotalMode::sum),
        col("food_pct", "Food %", ColType::pct, TotalMode::none, false, 80),
        col("beverage", "Beverage", ColType::money, TotalMode::sum),
        col("beverage_pct", "Bev %", ColType::pct, TotalMode::none, false, 80),
        col("shisha", "Shisha", ColType::money, TotalMode::sum),
        col("shisha_pct", "Shisha %", ColType::pct, TotalMode::none, false, 80),
        col("dessert", "Dessert", ColType::money, TotalMode::sum, true),
        col("dessert_pct", "Dessert %", ColType::pct, TotalMode::none, true, 80),
        col("unsplit", "No split", ColType::money, TotalMode::sum, true) };
    mix.metricDefs = withBaseDefs({ def("No split",
        "Net sales on days where the POS sent no category breakdown — counted in net but in no category.",
        "unsplit = net on rows where food+beverage+shisha+dessert = 0") });
    mix.run = filtersOnly(runSalesMix);
    specs.push_back(mix);

    return specs;
}

} // namespace

// The single list of summed keys. sumDaily, byBranch and byDate follow it through addMeasures or
// directly, so a key added here appears in their records without further changes. The list is
// created on the first call and kept.
const QStringList& salesMeasures()
{
    static const QStringList keys = { QStringLiteral("covers"), QStringLiteral("gross"),
        QStringLiteral("discount"), QStringLiteral("charged"), QStringLiteral("service"),
        QStringLiteral("tax"), QStringLiteral("net"), QStringLiteral("food"), QStringLiteral("beverage"),
        QStringLiteral("shisha"), QStringLiteral("dessert") };
    return keys;
}

const std::vector<ReportMetricDef>& salesBaseMetricDefs()
{
    static const std::vector<ReportMetricDef> defs = {
        def("Net sales", "What guests paid for food, drinks and shisha, before service charge and tax.",
            "net = food + beverage + shisha + dessert revenue (POS); else amount − service − tax + discount"),
        def("Gross sales", "List-price value of everything sold, before any discount.",
            "gross = amount + discount"),
        def("Charged", "What was actually billed after discounts (the tax and service-charge base).",
            "charged = amount"),
        def("Discount", "Money given back to guests at the till.", "discount = sales.discount_amount"),
        def("Covers", "Guests served, as counted by the POS.", "covers = sales.covers"),
        def("Average check", "Net sales per guest.", "avg check = net ÷ covers"),
    };
    return defs;
}

// Adds up each measure over all rows. The result holds every key, at 0 when there are no rows, so
// callers can read any measure without testing for it. Positions in sums match positions in
// salesMeasures.
Json sumDaily(const Rows& rows)
{
    std::vector<double> sums(static_cast<std::size_t>(salesMeasures().size()), 0.0);
    for (const Json& row : rows)
        for (qsizetype i = 0; i < salesMeasures().size(); ++i)
            sums[static_cast<std::size_t>(i)] += salesNum(row, salesMeasures()[i]);
    Json totals = Json::object();
    for (qsizetype i = 0; i < salesMeasures().size(); ++i)
        totals[salesMeasures()[i].toStdString()] = sums[static_cast<std::size_t>(i)];
    return totals;
}

// Groups the rows by branch id and returns one record per branch, highest net first. Names come
// from the first row of a branch.
Rows byBranch(const Rows& rows)
{
    // The hash stores positions in this vector, not pointers to its elements, because adding a
    // group can move the existing ones in memory.
    std::vector<std::pair<QString, Rows>> groups;
    QHash<QString, std::size_t> index;
    for (const Json& row : rows) {
        const QString id = rowText(row, "branch_id");
        auto it = index.constFind(id);
        if (it == index.constEnd()) {
            it = index.insert(id, groups.size());
            groups.emplace_back(id, Rows {});
        }
        groups[*it].second.push_back(row);
    }
    const double totalNet = salesField(sumDaily(rows), "net");
    Rows out;
    for (const auto& [id, group] : groups) {
        const Json totals = sumDaily(group);
        const double net = salesField(totals, "net");
        // Counts rows, so it equals the number of days as long as the input has one row per branch
        // and day. It is at least 1, since a group is created only together with its first row,
        // and so the division for per_day is always possible.
        const int days = static_cast<int>(group.size());
        Json record { { "branch_id", id.toStdString() },
            { "branch_name", rowField(group.front(), "branch_name") },
            { "brand_name", rowField(group.front(), "brand_name") }, { "days", days } };
        addMeasures(record, totals);
        record["avg_check"] = salesRatio(net, salesField(totals, "covers"));
        record["per_day"] = net / days;
        // The base is the net of all rows passed in: 30,000 of 120,000 is a share of 25. With a
        // total of 0 the share is null.
        record["share"] = salesRatio(net * 100, totalNet);
        out.push_back(std::move(record));
    }
    // Branches with equal net keep the order in which they first occurred, which a plain sort
    // would not guarantee.
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return salesField(a, "net") > salesField(b, "net"); });
    return out;
}

// Merges all branches of a date into one record, in date order. Dates without rows are not filled
// in, so the size of the result is the number of days with sales rows.
Rows byDate(const Rows& rows)
{
    std::map<QString, Rows> dates; // text order is date order for "yyyy-MM-dd"
    for (const Json& row : rows)
        dates[rowText(row, "date")].push_back(row);
    Rows out;
    for (const auto& [date, group] : dates) {
        const Json totals = sumDaily(group);
        // The branch count is the number of rows on that date, which assumes one row per branch
        // and day.
        Json record { { "date", date.toStdString() }, { "branches", static_cast<int>(group.size()) } };
        addMeasures(record, totals);
        record["avg_check"] = salesRatio(salesField(totals, "net"), salesField(totals, "covers"));
        out.push_back(std::move(record));
    }
    return out;
}

// Builds the KPI row shared by the daily, branch and weekday reports from the output of sumDaily.
// The caller decides what counts as a day.
std::vector<ReportKpi> _kpis(const Json& totals, int days)
{
    const double net = salesField(totals, "net");
    const double covers = salesField(totals, "covers");
    const double gross = salesField(totals, "gross");
    const double discount = salesField(totals, "discount");
    std::optional<QString> perDay;
    // For one day the figure would repeat the net sales, and for 0 days it would divide by 0.
    if (days >= 2)
        perDay = salesMoney(net / days) + QStringLiteral(" / ") + tl(QStringLiteral("day"));
    std::optional<QString> ofGross;
    // A discount of 10,000 on a gross of 200,000 reads as 5%. Without gross sales there is no
    // percentage and the second line is left out.
    if (gross != 0)
        ofGross = fmtNum(discount / gross * 100, 1) + QStringLiteral("% ") + tl(QStringLiteral("of gross"));
    return {
        salesKpi(QStringLiteral("Net sales"), salesMoney(net), perDay),
        salesKpi(QStringLiteral("Covers"), salesCount(covers)),
        salesKpi(QStringLiteral("Average check"), covers == 0 ? noValue() : salesMoney(net / covers)),
        salesKpi(QStringLiteral("Gross sales"), salesMoney(gross), std::nullopt, std::nullopt, true),
        salesKpi(QStringLiteral("Discount"), salesMoney(discount), ofGross, std::nullopt, true),
    };
}

// Counts today as a remaining day: on the 22nd of a month with 30 days, 30 − 22 + 1 = 9. The
// result is at least 1 in the current month and 0 in any other, past or future, and targetRow uses
// that 0 to leave out the daily need.
int targetDaysLeft(const QString& monthKey, const QDate& today)
{
    if (monthKey != _ymd(today).left(7))
        return 0;
    return today.daysInMonth() - today.day() + 1;
}

ReportFilters salesBranchDrillFilters(const Json& row, const ReportFilters& f)
{
    ReportFilters::Changes c;
    // Replaces the whole branch selection with the tapped branch; the other filter values are left
    // to f, so the report opens for the same period.
    c.branchIds = QStringList { rowText(row, "branch_id") };
    return f.copyWith(c);
}

std::optional<ReportFilters> salesMonthDrillFilters(const Json& row, const ReportFilters& f)
{
    try {
        const QDate first = _day(rowText(row, "month_key") + QStringLiteral("-01"));
        ReportFilters::Changes c;
        c.preset = DatePreset::custom;
        c.from = _ymd(first);
        // The first of the next month less one day is the last day of this one, whatever its
        // length. Starting from day 1 matters, because QDate shortens later days when the next
        // month has fewer.
        c.to = _ymd(first.addMonths(1).addDays(-1));
        return f.copyWith(c);
    } catch (const ReportDateError&) {
        return std::nullopt;
    }
}

ReportFilters salesDayDrillFilters(const Json& row, const ReportFilters& f)
{
    // Used as both ends of the range, which makes it a single day. The text is taken from the row
    // as it stands and is not checked here for being a date.
    const QString day = rowText(row, "date");
    ReportFilters::Changes c;
    c.from = day;
    c.to = day;
    return f.copyWith(c);
}

// Column keys for the rows of ReportRepo::salesDaily, which the day sheet shows without grouping.
// Values that byDate and byBranch calculate, such as avg_check, are therefore not among them.
const std::vector<ReportColumn>& salesDayDrillColumns()
{
    static const std::vector<ReportColumn> columns = {
        col("branch_name", "Branch", ColType::text, TotalMode::none, false, 180),
        col("covers", "Covers", ColType::int_, TotalMode::sum, false, 90),
        col("gross", "Gross", ColType::money, TotalMode::sum),
        col("discount", "Discount", ColType::money, TotalMode::sum),
        col("net", "Net sales", ColType::money, TotalMode::sum),
    };
    return columns;
}

// Initialised once on the first call, also when threads compete for it. The returned reference
// stays valid afterwards, which the drill handlers use when they open Daily Sales.
const std::vector<ReportSpec>& kSalesSpecs()
{
    static const std::vector<ReportSpec> specs = buildSalesSpecs();
    return specs;
}

} // namespace app
