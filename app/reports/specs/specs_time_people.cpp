/*
 * Builds six report definitions: hourly sales, live sales, waiter sales, Talabat orders, delivery
 * customers and guest reviews. Each spec pairs a column list with a run that starts a coroutine,
 * which awaits the raw rows and hands them to a plain function that turns them into table rows,
 * KPIs, charts and notes. The column keys and the keys in those rows must match, since a cell is
 * found by its key. The hourly and waiter reports also open a drill sheet, whose loader makes its
 * own read when called. Runs share no mutable state, and the filters travel by value through each
 * step.
 */
#include "app/reports/specs/specs_time_people.h"

#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/reports/report_data.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace app {

namespace time_people_specs {

namespace {

// The title "Top 12 waiters by sales" spells this number out, so the two must change together.
constexpr int kPeopleChartBars = 12;
const QColor kPeopleUp(0x2E, 0x7D, 0x57);
const QColor kPeopleDown(0xB9, 0x1C, 0x1C);

// An hour value cut to a whole clock hour.
int wholeHour(const Json& row)
{
    // A row for which wholeInt gives no value counts as hour 0, that is midnight.
    return wholeInt(rowNumber(row, "hour")).value_or(0);
}
// The position of a clock hour in the business day, which opens at 5 AM.
int businessSlot(int hour)
{
    // The inner part brings any integer into 0 to 23, negative ones too, because % keeps the sign
    // in C++. The outer part then shifts the start to 5 AM: 5 gives 0, 23 gives 18, midnight gives
    // 19 and 4 gives 23, the last slot.
    return ((hour % 24 + 24) % 24 - 5 + 24) % 24;
}
// "9 PM"; in Arabic inside a left-to-right isolate, so a right-to-left line does not
// turn it into "PM 9".
QString hourText(int hour)
{
    const QString h = formatCell(Json(hour), ColType::hour);
    // U+2066 opens the left-to-right isolate and U+2069 closes it. They must stay a pair, or the
    // direction would leak into the text that follows, such as the date range in the drill title.
    return appIsArabic() ? QChar(0x2066) + h + QChar(0x2069) : h;
}

// Fills the fields that all six specs set in the same way. Columns, metric definitions, run and,
// where there is one, drill are left for the caller to add, so the result is not yet a usable
// report.
ReportSpec peopleSpec(const char* id, const char* group, int order, const char* title,
    const char* description, platform::ui::Glyph icon, FilterSet filters, DatePreset preset)
{
    ReportSpec s;
    s.id = QString::fromUtf8(id);
    s.group = QString::fromUtf8(group);
    s.order = order;
    s.title = QString::fromUtf8(title);
    s.description = QString::fromUtf8(description);
    s.icon = icon;
    s.filters = std::move(filters);
    s.defaultPreset = preset;
    // The runs ignore the view and page number they are given and return their full row set, so
    // paging cannot be left to the server.
    s.serverPaged = false;
    s.pageSize = 50;
    return s;
}

// Takes the first rows in the order they arrive and does not sort, so the caller must pass them
// ranked already. With fewer than kPeopleChartBars rows it draws as many bars as there are, and
// none for an empty list.
ReportChart firstBars(const char* title, const Rows& rows, std::string_view label, std::string_view value)
{
    ReportChart c;
    c.title = QString::fromUtf8(title);
    const std::size_t n = std::min<std::size_t>(rows.size(), kPeopleChartBars);
    for (std::size_t i = 0; i < n; ++i) {
        c.labels << rowText(rows[i], label);
        c.values << rowNumber(rows[i], value);
    }
    return c;
}

// Passes on the missing value when specRatio has no ratio to give, so callers can show an empty
// cell instead of a false 0%. For example, 25 of 200 gives 12.5.
std::optional<double> percentOf(double a, double b)
{
    const std::optional<double> r = specRatio(a, b);
    return r ? std::optional<double>(*r * 100) : std::nullopt;
}

// A captured_at text as the table and KPI show it: "--" for none or empty, the text
// itself when it is no moment, else the local clock time.
QString clockOf(const Json& v)
{
    return fmtClockTimeIso(v.is_null() ? std::nullopt : std::optional<QString>(toText(v)));
}

// Runs over copies of their arguments: a run outlives the call that started it.
QCoro::Task<ReportResult> hourlyRunTask(ReportFilters f)
{
    const Rows rows = co_await ReportRepo::hourly(f);
    co_return _hourlyResult(rows);
}

// Reads the hourly rows again with the same filters and narrows them to one hour afterwards, so
// the sheet's figures come from the same source as the table.
QCoro::Task<Rows> hourDaysTask(ReportFilters f, int hour)
{
    const Rows rows = co_await ReportRepo::hourly(f);
    co_return _hourByDay(rows, hour);
}

QCoro::Task<ReportResult> liveRunTask(ReportFilters f)
{
    // Only the first day of the filter range is used, which fits the single-day filter of this
    // report; f.to has no effect here.
    const Rows rows = co_await ReportRepo::live(f.from, f.branchParam());
    co_return _liveResult(rows, f.from);
}

QCoro::Task<ReportResult> waiterRunTask(ReportFilters f)
{
    const Rows rows = co_await ReportRepo::waiterSales(f);
    co_return _waiterResult(rows);
}

QCoro::Task<ReportResult> talabatRunTask(ReportFilters f)
{
    const Rows rows = co_await ReportRepo::talabat(f);
    // The language is looked up after the read has finished, so the rows follow the language in
    // force when they are built, not when the run began.
    co_return _talabatResult(rows, appIsArabic());
}

QCoro::Task<ReportResult> customersRunTask()
{
    using platform::backend::SortOrder;
    // Highest spend first, which matters together with the cap of 2000 rows below: when the table
    // holds more, the customers left out are those who spent least, and the KPIs cover only the
    // rows read.
    const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("total_spent"), SortOrder::Descending } };
    const Rows rows = co_await readAllPages(
        platform::backend::BackendClient::instance()
            .from(QStringLiteral("talabat_customers"))
            .select(QStringLiteral(
                "name, phone, area, order_count, total_spent, last_order_date, last_brand, last_branch")),
        pageOrder, true, 2000);
    co_return _customersResult(rows);
}

QCoro::Task<ReportResult> reviewsRunTask(ReportFilters f)
{
    const Rows rows = co_await _readReviews(f);
    co_return _reviewsResult(rows);
}

ReportSpec hourlySalesSpec()
{
    ReportSpec s = peopleSpec("hourly_sales", "pos", 1, "Hourly Sales",
        "When the money comes in: net sales by hour of the business day, averaged over the period.",
        platform::ui::Glyph::Clock, { FilterKind::dates, FilterKind::branches }, DatePreset::last7);
    // The first argument is the key under which _hourlyResult stores the cell. Hours, day counts
    // and branch counts have no total, because the same day or branch occurs in many hours and
    // would be counted repeatedly.
    s.columns = {
        specColumn("hour", "Hour", ColType::hour, TotalMode::none, false, 90),
        specColumn("net", "Net sales", ColType::money, TotalMode::sum),
        specColumn("share", "Share", ColType::pct, TotalMode::sum, false, 80),
        specColumn("avg_per_day", "Avg per day", ColType::money),
        specColumn("days", "Days", ColType::int_, TotalMode::none, true, 70),
        specColumn("branches", "Branches", ColType::int_, TotalMode::none, true, 80),
    };
    s.metricDefs = {
        { "Net sales (hour)",
            "The change in each branch's running net total between the snapshots taken in that hour.",
            "hour net = Σ (snapshot net − previous snapshot net) for snapshots in the hour" },
        { "Avg per day", "The hour's net sales divided by the number of business days with snapshots.",
            "avg = hour net ÷ days" },
    };
    // The filters arrive as a reference but hourlyRunTask takes them by value, so the coroutine
    // keeps its own copy while it waits for the read.
    s.run = [](const ReportFilters& f, ReportView, int) { return hourlyRunTask(f); };
    s.drill = [](QWidget* context, const Json& row, const ReportFilters& f) {
        openDrillSheet(context, _hourDrill(row, f));
    };
    return s;
}

ReportSpec liveNowSpec()
{
    ReportSpec s = peopleSpec("live_now", "pos", 1, "Sales Right Now",
        "Each branch's running net for the business day at the latest POS snapshot, against the same time yesterday.",
        platform::ui::Glyph::Refresh, { FilterKind::singleDay, FilterKind::branches }, DatePreset::last30);
    // _liveResult adds as_of, vs_same_time and of_close; the other keys must already be in the
    // rows that were read. The two percentages have no total, since percentages of different
    // branches do not add up.
    s.columns = {
        specColumn("branch_name", "Branch", ColType::text, TotalMode::none, false, 170),
        specColumn("as_of", "As of", ColType::text, TotalMode::none, false, 90, false),
        specColumn("net", "Net so far", ColType::money, TotalMode::sum),
        specColumn("gross", "Gross so far", ColType::money, TotalMode::sum, true),
        specColumn("yesterday_same_time", "Yesterday, same time", ColType::money, TotalMode::sum, false, 150),
        specColumn("vs_same_time", "vs same time", ColType::pct, TotalMode::none, false, 100),
        specColumn("yesterday_close", "Yesterday close", ColType::money, TotalMode::sum, false, 130),
        specColumn("of_close", "% of yesterday", ColType::pct, TotalMode::none, false, 110),
    };
    s.metricDefs = {
        { "Net so far", "The branch's running net total at its latest 15-minute snapshot.",
            "net = latest sales_intraday.net for the day" },
        { "Yesterday, same time", "The snapshot taken 24 hours before this one.",
            "latest snapshot of yesterday with captured_at ≤ now − 24 h" },
        { "Yesterday close", "Yesterday's final net sales from the daily POS sync.",
            "rpt_net_sale(sales row of yesterday)" },
    };
    s.run = [](const ReportFilters& f, ReportView, int) { return liveRunTask(f); };
    return s;
}

ReportSpec waiterSalesSpec()
{
    ReportSpec s = peopleSpec("waiter_sales", "staff", 2, "Waiter Sales",
        "Sales rung up per waiter (POS waiter code), with days worked and items sold — tap a waiter for their item mix.",
        platform::ui::Glyph::City, { FilterKind::dates, FilterKind::branches, FilterKind::search },
        DatePreset::last30);
    // Only per_day is computed here, in _waiterResult; the other keys must come with the rows that
    // were read. Days have no total because several waiters work on the same day.
    s.columns = {
        specColumn("waiter_name", "Waiter", ColType::text, TotalMode::none, false, 200),
        specColumn("waiter_code", "Code", ColType::text, TotalMode::none, true, 80),
        specColumn("branch_name", "Branch", ColType::text, TotalMode::none, false, 160),
        specColumn("days", "Days", ColType::int_, TotalMode::none, false, 70),
        specColumn("revenue", "Sales", ColType::money, TotalMode::sum),
        specColumn("per_day", "Per day", ColType::money),
        specColumn("units", "Units", ColType::int_, TotalMode::sum, false, 90),
        specColumn("items", "Distinct items", ColType::int_, TotalMode::none, true, 100),
    };
    s.metricDefs = {
        { "Sales", "Item revenue of the checks the waiter rang up (POS waiter feed).",
            "sales = Σ waiter_sales.revenue" },
        { "Per day", "Sales divided by the days the waiter has sales on.", "per day = sales ÷ days" },
        { "Waiter",
            "Matched to the employee whose code equals the POS waiter code; unmatched codes show the code itself.",
            "employees.ihalvern_id = waiter code" },
    };
    s.run = [](const ReportFilters& f, ReportView, int) { return waiterRunTask(f); };
    s.drill = [](QWidget* context, const Json& row, const ReportFilters& f) {
        openDrillSheet(context, _waiterDrill(row, f));
    };
    return s;
}

ReportSpec talabatSpec()
{
    ReportSpec s = peopleSpec("talabat", "delivery", 3, "Talabat Orders",
        "Delivery orders by day, brand, store and payment way, with fees and totals.",
        platform::ui::Glyph::Megaphone, { FilterKind::dates, FilterKind::search }, DatePreset::last30);
    // The keys are those of the rows as read. _talabatResult adds no column and only replaces the
    // pay_way text in Arabic.
    s.columns = {
        specColumn("order_date", "Date", ColType::date, TotalMode::none, false, 120),
        specColumn("brand", "Brand", ColType::text, TotalMode::none, false, 120),
        specColumn("branch", "Store", ColType::text, TotalMode::none, false, 160),
        specColumn("pay_way", "Payment", ColType::text, TotalMode::none, false, 130),
        specColumn("orders", "Orders", ColType::int_, TotalMode::sum, false, 80),
        specColumn("subtotal", "Subtotal", ColType::money, TotalMode::sum, true),
        specColumn("fees", "Fees", ColType::money, TotalMode::sum, true),
        specColumn("total", "Total", ColType::money, TotalMode::sum),
    };
    s.metricDefs = {
        { "Total", "Order total as scanned from the Talabat order sheet.", "total = Σ talabat_orders.total" },
        { "Fees", "Service and delivery fees charged on the order.", "fees = service_fee + delivery_fee" },
    };
    s.run = [](const ReportFilters& f, ReportView, int) { return talabatRunTask(f); };
    return s;
}

ReportSpec deliveryCustomersSpec()
{
    ReportSpec s = peopleSpec("delivery_customers", "customer", 3, "Delivery Customers",
        "Repeat delivery guests by orders and spend, with their last order and area.",
        platform::ui::Glyph::Pin, { FilterKind::search }, DatePreset::last30);
    s.columns = {
        specColumn("name", "Customer", ColType::text, TotalMode::none, false, 170),
        specColumn("phone", "Phone", ColType::text, TotalMode::none, true, 130),
        specColumn("area", "Area", ColType::text, TotalMode::none, false, 130),
        specColumn("order_count", "Orders", ColType::int_, TotalMode::sum, false, 80),
        specColumn("total_spent", "Spent", ColType::money, TotalMode::sum),
        specColumn("avg_order", "Avg order", ColType::money),
        specColumn("last_order_date", "Last order", ColType::text, TotalMode::none, false, 110),
        specColumn("last_brand", "Last brand", ColType::text, TotalMode::none, true, 120),
    };
    s.metricDefs
        = { { "Orders / Spent", "Running counts kept per phone number as Talabat orders are scanned.",
            "talabat_customers.order_count / total_spent" } };
    // The filters are dropped, so the read and the KPIs made from it cover the same customers
    // whatever is searched for. The figures are running totals with no period of their own, hence
    // no date filter.
    s.run = [](const ReportFilters&, ReportView, int) { return customersRunTask(); };
    return s;
}

ReportSpec guestReviewsSpec()
{
    ReportSpec s = peopleSpec("guest_reviews", "customer", 3, "Guest Reviews by Branch",
        "Google review volume and average rating per branch in the period.", platform::ui::Glyph::CheckCircle,
        { FilterKind::dates, FilterKind::branches }, DatePreset::last30);
    // All of these cells are made by _reviewsResult, as the rows that were read are single
    // reviews. The average and the percentage have no total, because adding them over branches
    // would mean nothing.
    s.columns = {
        specColumn("branch_name", "Branch", ColType::text, TotalMode::none, false, 180),
        specColumn("reviews", "Reviews", ColType::int_, TotalMode::sum, false, 90),
        specColumn("avg_rating", "Avg rating", ColType::num2, TotalMode::none, false, 100),
        specColumn("five", "5★", ColType::int_, TotalMode::sum, false, 70),
        specColumn("low", "≤3★", ColType::int_, TotalMode::sum, false, 70),
        specColumn("low_pct", "≤3★ %", ColType::pct, TotalMode::none, false, 80),
    };
    s.metricDefs = { { "Avg rating", "Mean star rating of the reviews posted in the period.",
        "avg = Σ rating ÷ reviews" } };
    s.run = [](const ReportFilters& f, ReportView, int) { return reviewsRunTask(f); };
    return s;
}

} // namespace

// Shared by the hourly and the live report, which both rest on the snapshots, so that they show
// the same text.
QString snapshotNote()
{
    return QStringLiteral(
        "Hourly figures come from the 15-minute POS snapshots that started on 9 Oct 2026; earlier dates have no hourly data.");
}

// Folds the rows into one bucket per clock hour, then walks the buckets in business-day order to
// build table and chart together. Two passes are needed because an hour's share depends on the
// total of all hours.
ReportResult _hourlyResult(const Rows& rows)
{
    // Dates and branches are sets, so a date that appears once per branch still counts as one day,
    // and a branch that appears on many days counts as one branch.
    struct Bucket {
        int hour = 0;
        double net = 0;
        std::set<QString> dates;
        std::set<QString> branches;
    };
    std::map<int, Bucket> buckets;
    std::set<QString> allDates;
    for (const Json& r : rows) {
        Bucket& b = buckets[wholeHour(r)];
        b.hour = wholeHour(r);
        b.net += rowNumber(r, "net");
        b.dates.insert(rowText(r, "date"));
        b.branches.insert(rowText(r, "branch_id"));
        allDates.insert(rowText(r, "date"));
    }
    double total = 0;
    for (const auto& [h, b] : buckets)
        total += b.net;
    // Counts the dates that have any row at all, not those of one hour. If an hour sold 600 on two
    // of three dates, its average is 600 ÷ 3 = 200 while its days cell shows 2.
    const auto days = static_cast<double>(allDates.size());

    // Points into the map instead of copying the sets. This holds because no bucket is added or
    // removed from here on.
    std::vector<const Bucket*> ordered;
    for (const auto& [h, b] : buckets)
        ordered.push_back(&b);
    // The map runs from hour 0 upwards, which would put the hours after midnight first. Sorting by
    // slot moves 0 to 4 behind 23, so a night's trade reads as one stretch.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const Bucket* a, const Bucket* b) { return businessSlot(a->hour) < businessSlot(b->hour); });

    ReportResult res;
    ReportChart chart;
    chart.title = QStringLiteral("Net sales by hour (business day starts 5 AM)");
    std::optional<std::size_t> peak;
    for (const Bucket* b : ordered) {
        res.rows.push_back(
            Json { { "hour", b->hour }, { "net", b->net }, { "share", specCell(percentOf(b->net, total)) },
                { "avg_per_day", specCell(specRatio(b->net, days)) },
                { "days", static_cast<std::int64_t>(b->dates.size()) },
                { "branches", static_cast<std::int64_t>(b->branches.size()) } });
        // The strict comparison gives a tie to the hour that comes earlier in the business day.
        // The peak is kept as an index because res.rows may move its elements as it grows, which
        // would break a pointer.
        if (!peak || b->net > rowNumber(res.rows[*peak], "net"))
            peak = res.rows.size() - 1;
        chart.labels << hourText(b->hour);
        chart.values << b->net;
    }

    ReportKpi peakKpi { QStringLiteral("Peak hour"), noValue(), {}, {}, false };
    if (peak) {
        const Json& p = res.rows[*peak];
        peakKpi.value = hourText(wholeHour(p));
        const std::optional<double> share = rnOrNull(rowField(p, "share"));
        peakKpi.sub
            = (share ? fmtNum(*share, 1) : noValue()) + QStringLiteral("% ") + tl(QStringLiteral("of sales"));
    }
    // Uses the same day count as the rows, so this figure equals the sum of the hourly averages.
    const std::optional<double> perDay = specRatio(total, days);
    res.kpis = {
        { QStringLiteral("Net sales (snapshots)"), specMoney(total), fmtDayCount(static_cast<qint64>(days)),
            {}, false },
        peakKpi,
        { QStringLiteral("Avg per day"), perDay ? specMoney(*perDay) : noValue(), {}, {}, false },
    };
    res.charts.push_back(chart);
    res.notes << snapshotNote()
              << QStringLiteral("Snapshot totals can differ slightly from the daily close (late POS corrections after the last snapshot).");
    return res;
}

Rows _hourByDay(const Rows& rows, int hour)
{
    // Sorted by descending text, which for dates written as yyyy-MM-dd puts the newest day first.
    std::map<QString, std::pair<double, std::int64_t>, std::greater<>> days;
    for (const Json& r : rows) {
        if (wholeHour(r) != hour)
            continue;
        // The first access to a date creates a pair of zeros to add to. The second number counts
        // rows, so it stands for branches on the condition that the read gives one row per branch,
        // date and hour.
        auto& [net, branches] = days[rowText(r, "date")];
        net += rowNumber(r, "net");
        ++branches;
    }
    Rows out;
    for (const auto& [date, d] : days)
        out.push_back(Json { { "date", date.toStdString() }, { "branches", d.second }, { "net", d.first } });
    return out;
}

DrillSheetParts _hourDrill(const Json& row, const ReportFilters& filters)
{
    const int hour = wholeHour(row);
    DrillSheetParts d;
    d.title = hourText(hour) + QStringLiteral(" · ") + filters.rangeLabel();
    d.subtitle = tl(QStringLiteral("By day"));
    d.columns = {
        specColumn("date", "Date", ColType::date, TotalMode::none, false, 130),
        specColumn("branches", "Branches", ColType::int_, TotalMode::none, false, 90),
        specColumn("net", "Net sales", ColType::money, TotalMode::sum),
    };
    // Captures copies, since the loader is called after this function has returned and its
    // reference to the filters may no longer hold.
    d.loader = [filters, hour]() { return hourDaysTask(filters, hour); };
    return d;
}

// Keeps each branch row as read, in the same order, and adds the derived cells to a copy. The sums
// for the KPIs are gathered in the same loop.
ReportResult _liveResult(const Rows& rows, const QString& day)
{
    ReportResult res;
    // netSum covers every branch, while base and compared cover only branches that have a figure
    // for yesterday. With A at 1200 against 1000 and B at 500 against nothing, the KPI sets 1200
    // against 1000; using 1700 would show growth that did not happen.
    double netSum = 0, base = 0, compared = 0, closes = 0;
    QString latest;
    ReportChart chart;
    chart.title = QStringLiteral("Net so far vs same time yesterday");
    QList<double> previous;
    for (const Json& row : rows) {
        Json r = row;
        const double net = rowNumber(r, "net");
        const Json& same = rowField(row, "yesterday_same_time");
        const std::optional<double> sameNum = rnOrNull(same);
        const std::optional<double> closeNum = rnOrNull(rowField(row, "yesterday_close"));
        r["as_of"] = clockOf(rowField(row, "captured_at")).toStdString();
        // The change relative to yesterday: 900 now against 1000 then gives −100 ÷ 1000, so −10. A
        // branch without a figure for yesterday gets an empty cell, not a 0% change.
        r["vs_same_time"] = specCell(sameNum ? percentOf(net - *sameNum, *sameNum) : std::optional<double>());
        // A plain share, not a change: 900 so far against a close of 3000 gives 30.
        r["of_close"] = specCell(closeNum ? percentOf(net, *closeNum) : std::optional<double>());
        netSum += net;
        if (!same.is_null()) {
            base += toNum(same);
            compared += net;
        }
        closes += rowNumber(row, "yesterday_close");
        const QString at = rowText(row, "captured_at");
        // Compares the moments as text, which finds the latest only while all of them share one
        // format and one time offset.
        if (!at.isEmpty() && at > latest)
            latest = at;
        chart.labels << rowText(row, "branch_name");
        chart.values << net;
        // Added for every branch, even one with no figure for yesterday, so that the list stays in
        // step with labels and values; skipping one would shift the later bars to the wrong
        // branch.
        previous << toNum(same);
        res.rows.push_back(std::move(r));
    }
    ReportKpi netKpi { QStringLiteral("Net so far"), specMoney(netSum), {}, {}, false };
    if (!latest.isEmpty())
        netKpi.sub = tl(QStringLiteral("as of")) + QLatin1Char(' ') + clockOf(Json(latest.toStdString()));
    ReportKpi vs { QStringLiteral("vs same time yesterday"), pctDelta(compared, base), {}, {}, false };
    // With nothing to compare against, the KPI keeps its default colour. An equal figure counts as
    // up.
    if (base != 0)
        vs.color = compared >= base ? kPeopleUp : kPeopleDown;
    res.kpis = {
        netKpi,
        vs,
        { QStringLiteral("Yesterday close"), specMoney(closes), {}, {}, false },
        { QStringLiteral("Branches reporting"), specCount(static_cast<double>(rows.size())), {}, {}, false },
    };
    if (!rows.empty()) {
        chart.previous = previous;
        res.charts.push_back(chart);
    }
    res.notes << snapshotNote();
    if (day != cairoBusinessToday())
        res.notes << QStringLiteral(
            "For a past day this shows the LAST snapshot of that day, which is close to (not always equal to) the daily close.");
    return res;
}

// Adds sales per day to each row and otherwise keeps the rows and their order. For example, sales
// of 9000 over 6 days give 1500 per day.
ReportResult _waiterResult(const Rows& rows)
{
    ReportResult res;
    double sales = 0;
    int unmatched = 0;
    for (const Json& row : rows) {
        Json r = row;
        r["per_day"] = specCell(specRatio(rowNumber(r, "revenue"), rowNumber(r, "days")));
        sales += rowNumber(r, "revenue");
        // The count only decides whether the note about unmatched codes appears; it is not shown
        // as a number.
        unmatched += rowField(row, "employee_id").is_null() ? 1 : 0;
        res.rows.push_back(std::move(r));
    }
    const std::optional<double> avg = specRatio(sales, static_cast<double>(rows.size()));
    ReportKpi top { QStringLiteral("Top waiter"), noValue(), {}, {}, false };
    // The first row is taken as the top waiter without a search, and the chart below takes the
    // first rows too. Both depend on the read returning the rows by falling revenue.
    if (!rows.empty()) {
        top.value = rowText(rows.front(), "waiter_name");
        top.sub = specMoney(rowNumber(rows.front(), "revenue"));
    }
    res.kpis = {
        { QStringLiteral("Waiters"), specCount(static_cast<double>(rows.size())), {}, {}, false },
        { QStringLiteral("Sales"), specMoney(sales), {}, {}, false },
        { QStringLiteral("Avg per waiter"), avg ? specMoney(*avg) : noValue(), {}, {}, false },
        top,
    };
    res.charts.push_back(firstBars("Top 12 waiters by sales", res.rows, "waiter_name", "revenue"));
    res.notes << QStringLiteral(
        "Waiter sales are item revenue from the POS waiter feed; tips and service charge are not reported per waiter.");
    if (unmatched > 0)
        res.notes << QStringLiteral(
            "Some waiter codes have no matching employee code — set the code on the employee profile to show the name.");
    return res;
}

DrillSheetParts _waiterDrill(const Json& row, const ReportFilters& filters)
{
    DrillSheetParts d;
    d.title = rowText(row, "waiter_name");
    d.subtitle = drillSubtitle(rowText(row, "branch_name"), filters.rangeLabel());
    d.columns = {
        specColumn("item_name", "Item", ColType::text, TotalMode::none, false, 220),
        specColumn("units", "Units", ColType::int_, TotalMode::sum, false, 80),
        specColumn("revenue", "Sales", ColType::money, TotalMode::sum),
    };
    // Copied out of the row because the loader runs later, when the row may be gone. The items are
    // looked up by code, as the name shown in the title need not be unique.
    const QString code = rowText(row, "waiter_code");
    d.loader = [code, filters]() { return ReportRepo::waiterItems(code, filters); };
    return d;
}

// The language comes in as an argument, so the result depends on the parameters for the pay_way
// translation. Brand and store names stay as they were read.
ReportResult _talabatResult(const Rows& rows, bool arabic)
{
    ReportResult res;
    double orders = 0, value = 0;
    // Several rows can share a date, one for each brand, store and payment way, so their totals
    // are added up. The map keeps the dates in text order, which makes the chart run from oldest
    // to newest.
    std::map<QString, double> perDay;
    for (const Json& row : rows) {
        Json r = row;
        if (arabic)
            r["pay_way"] = trL(rowText(row, "pay_way"), true).toStdString();
        orders += rowNumber(r, "orders");
        value += rowNumber(r, "total");
        perDay[rowText(r, "order_date")] += rowNumber(r, "total");
        res.rows.push_back(std::move(r));
    }
    // Divides the summed value by the summed orders, which weights each row by its size. Two
    // orders worth 300 and one worth 90 give 390 ÷ 3 = 130.
    const std::optional<double> avg = specRatio(value, orders);
    res.kpis = {
        { QStringLiteral("Orders"), specCount(orders), {}, {}, false },
        { QStringLiteral("Order value"), specMoney(value), {}, {}, false },
        { QStringLiteral("Average order"), avg ? specMoney(*avg) : noValue(), {}, {}, false },
    };
    // One day alone shows no trend, so the chart needs at least two dates. The date texts are
    // therefore parsed only in that case.
    if (perDay.size() > 1) {
        ReportChart c;
        c.title = QStringLiteral("Order value by day");
        for (const auto& [date, total] : perDay) {
            // _day refuses a text that is not "yyyy-MM-dd", which fails the run.
            c.labels << fmtDate(QDateTime(_day(date), QTime(12, 0)), QStringLiteral("d MMM"));
            c.values << total;
        }
        res.charts.push_back(c);
    }
    res.notes << QStringLiteral(
        "Talabat orders are scanned from the partner portal, not fed by the POS; orders with an unreadable date are excluded.");
    return res;
}

ReportResult _customersResult(const Rows& rows)
{
    ReportResult res;
    int repeat = 0;
    double spend = 0;
    for (const Json& row : rows) {
        Json r = row;
        r["avg_order"] = specCell(specRatio(rowNumber(r, "total_spent"), rowNumber(r, "order_count")));
        // A customer is a repeat customer from the second order on.
        repeat += rowNumber(r, "order_count") > 1 ? 1 : 0;
        spend += rowNumber(r, "total_spent");
        res.rows.push_back(std::move(r));
    }
    ReportKpi repeatKpi { QStringLiteral("Repeat customers"), specCount(repeat), {}, {}, false };
    // The share is of the customers read: 3 repeat customers out of 12 give 25%. When percentOf
    // has no value, the line under the KPI stays empty.
    if (const std::optional<double> share = percentOf(repeat, static_cast<double>(rows.size())))
        repeatKpi.sub = fmtNum(*share) + QLatin1Char('%');
    res.kpis = {
        { QStringLiteral("Customers"), specCount(static_cast<double>(rows.size())), {}, {}, false },
        repeatKpi,
        { QStringLiteral("Lifetime spend"), specMoney(spend), {}, {}, false },
    };
    res.notes << QStringLiteral(
        "Delivery customers only (Talabat scans). Dine-in guests are not identified by the POS, so there is no dine-in customer report.");
    return res;
}

// The period runs from the start of the first day to 23:59:59 of the last, both in UTC, so these
// are calendar days and not business days that open at 5 AM. The nested branches(name) brings the
// branch name along with each review, where _reviewsResult picks it up.
QCoro::Task<Rows> _readReviews(ReportFilters filters)
{
    // The branch choice goes into the request, so that the cap counts only the chosen
    // branches' reviews; pages of the REST layer's size, by id, up to the cap.
    auto q = platform::backend::BackendClient::instance()
                 .from(QStringLiteral("guest_reviews"))
                 .select(QStringLiteral("branch_id, rating, review_time, branches(name)"))
                 .gte(QStringLiteral("review_time"), filters.from + QStringLiteral("T00:00:00Z"))
                 .lte(QStringLiteral("review_time"), filters.to + QStringLiteral("T23:59:59Z"));
    // An empty choice means all branches, so no condition is added for it.
    if (!filters.branchIds.isEmpty())
        q.in(QStringLiteral("branch_id"), filters.branchIds);
    co_return co_await readAllPages(std::move(q), {}, true, kReviewCap);
}

// Groups single reviews by branch, ranks the branches by number of reviews, then builds the rows,
// chart and overall sums in one walk over the ranked list.
ReportResult _reviewsResult(const Rows& rows)
{
    struct Bucket {
        QString branchId;
        QString name;
        std::int64_t reviews = 0;
        double sum = 0;
        std::int64_t five = 0;
        std::int64_t low = 0;
    };
    std::vector<Bucket> buckets;
    // Maps a branch id to its position in buckets. Positions stay right while the vector grows,
    // but the sort below reorders it, so the index must not be used after that.
    std::map<QString, std::size_t> index;
    for (const Json& r : rows) {
        const QString id = rowText(r, "branch_id");
        auto it = index.find(id);
        if (it == index.end()) {
            const QString name = rowText(rowField(r, "branches"), "name");
            // The position is taken before push_back, when the size still equals the place the new
            // bucket will get. Swapping the two steps would make each entry point one past its
            // bucket.
            it = index.emplace(id, buckets.size()).first;
            buckets.push_back({ id, name.isEmpty() ? noValue() : name });
        }
        Bucket& b = buckets[it->second];
        const double rating = rowNumber(r, "rating");
        ++b.reviews;
        b.sum += rating;
        // A rating between 3 and 5, such as 4, counts in neither group, so five and low together
        // can be less than the number of reviews.
        b.five += rating >= 5 ? 1 : 0;
        b.low += rating <= 3 ? 1 : 0;
    }
    // Branches with the same number of reviews keep the order in which they first appeared in the
    // rows.
    std::stable_sort(buckets.begin(), buckets.end(),
        [](const Bucket& a, const Bucket& b) { return a.reviews > b.reviews; });

    ReportResult res;
    std::int64_t reviews = 0, low = 0;
    double sum = 0;
    ReportChart chart;
    chart.title = QStringLiteral("Reviews by branch");
    chart.format = [](double v) { return fmtNum(v); };
    for (const Bucket& b : buckets) {
        const auto n = static_cast<double>(b.reviews);
        res.rows.push_back(
            Json { { "branch_id", b.branchId.toStdString() }, { "branch_name", b.name.toStdString() },
                { "reviews", b.reviews }, { "avg_rating", specCell(specRatio(b.sum, n)) }, { "five", b.five },
                { "low", b.low }, { "low_pct", specCell(percentOf(static_cast<double>(b.low), n)) } });
        reviews += b.reviews;
        low += b.low;
        sum += b.sum;
        chart.labels << b.name;
        chart.values << n;
    }
    // Averages over reviews, not over branches. Ten reviews averaging 4 and two averaging 5 give
    // 50 ÷ 12, about 4.17, where the mean of the two branch averages would be 4.5.
    const std::optional<double> avg = specRatio(sum, static_cast<double>(reviews));
    res.kpis = {
        { QStringLiteral("Reviews"), specCount(static_cast<double>(reviews)), {}, {}, false },
        { QStringLiteral("Average rating"), avg ? fmtNum(*avg, 2) : noValue(), {}, {}, false },
        { QStringLiteral("Low (≤3★)"), specCount(static_cast<double>(low)), {}, {}, false },
    };
    if (!buckets.empty())
        res.charts.push_back(chart);
    return res;
}

} // namespace time_people_specs

const std::vector<ReportSpec>& kTimePeopleSpecs()
{
    using namespace time_people_specs;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The filters of a run reach the specs only as arguments to run and drill, which is why
    // one list can serve all runs.
    static const std::vector<ReportSpec> specs { hourlySalesSpec(), liveNowSpec(), waiterSalesSpec(),
        talabatSpec(), deliveryCustomersSpec(), guestReviewsSpec() };
    return specs;
}

} // namespace app
