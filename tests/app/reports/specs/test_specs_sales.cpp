/*
 * Checks the sales reports in two layers. The pure helpers that sum, group and build filters get
 * rows directly, and whole reports run against SsBackend, which picks its answer by the function
 * called and the first day asked for. That key is what lets one test give different sales to the
 * current period, the period before and last year. The clock, the language source, the backend and
 * the cached reference data are shared by the process, so they are set in init() or put back in
 * cleanup(). The last test runs the reports on the demo data.
 */
#include "app/data/ref_data.h"
#include "app/demo/demo_store.h"
#include "app/l10n/translations.h"
#include "app/reports/report_export.h"
#include "app/reports/report_models.h"
#include "app/reports/report_table.h"
#include "app/reports/specs/specs_sales.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

#include <functional>
#include <map>

using app::DatePreset;
using app::Json;
using app::ReportFilters;
using app::ReportResult;
using app::Rows;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// The amounts a test does not choose are the same in each row: gross 110, discount 10, charged
// 100. net and covers are Json so that a test can pass text or null. Food is the one category a
// test can set here; when it stays 0 the row has no category split.
Json ssRow(const char* branch, const char* date, Json net, Json covers = 10, double food = 0)
{
    return Json { { "branch_id", branch }, { "branch_name", std::string("Branch ") + branch },
        { "brand_name", "Azure Bistro" }, { "date", date }, { "covers", covers }, { "gross", 110 },
        { "discount", 10 }, { "charged", 100 }, { "service", 12 }, { "tax", 14 }, { "net", net },
        { "food", food }, { "beverage", 0 }, { "shisha", 0 }, { "dessert", 0 } };
}

// Uses the custom preset with the two dates as given. The dates matter twice: they are the
// report's range, and the first one is part of the key under which SsBackend looks for an answer.
ReportFilters ssRange(const char* from, const char* to, QStringList branches = {})
{
    ReportFilters f;
    f.preset = DatePreset::custom;
    f.from = QString::fromLatin1(from);
    f.to = QString::fromLatin1(to);
    f.branchIds = std::move(branches);
    return f;
}

// Throws the id itself when no report has it, so the failure message names the mistyped id.
const app::ReportSpec& ssSpec(const char* id)
{
    for (const app::ReportSpec& s : app::kSalesSpecs())
        if (s.id == QLatin1String(id))
            return s;
    throw std::runtime_error(id);
}

// Runs page 0 in the accountant view and waits for it. A failed read comes out as an exception.
ReportResult ssRun(const char* id, const ReportFilters& f)
{
    return testsupport::waitTask(ssSpec(id).run(f, app::ReportView::accountant, 0));
}

// Finds a KPI by its label, so a check does not depend on its position. The pointer leads into
// r.kpis and is good until r is assigned again; it is null when no label matches.
const app::ReportKpi* ssKpi(const ReportResult& r, const char* label)
{
    for (const app::ReportKpi& k : r.kpis)
        if (k.label == QLatin1String(label))
            return &k;
    return nullptr;
}

// Builds the array explicitly, so an empty list of rows becomes "[]", a valid answer without
// sales.
QByteArray ssDump(const Rows& rows)
{
    Json list = Json::array();
    for (const Json& r : rows)
        list.push_back(r);
    return QByteArray::fromStdString(list.dump());
}

// A loopback backend whose report answers depend on the call's first day: the daily and
// monthly reads are keyed "<function>@<p_from>", the targets and branch tables by name.
struct SsBackend {
    // The handler set in the constructor keeps a pointer to this object, so an SsBackend must stay
    // where it was built and not be copied or moved.
    testsupport::LoopbackHttpServer server;
    std::map<QString, QByteArray> answers;
    // Keys in the same form as in answers. They are checked first, so a key can fail even though
    // rows are stored for it.
    QSet<QString> failing;

    SsBackend()
    {
        server.setHandler([this](const RecordedRequest& r) {
            // The key starts as the last part of the path. A function call also gets its first
            // day, as in "rpt_sales_daily@2026-03-01"; a table read such as "branch_targets" keeps
            // the bare name.
            QString key = r.path.section(QLatin1Char('/'), -1);
            if (r.path.contains(QLatin1String("/rpc/"))) {
                const Json body = testsupport::bodyOf(r);
                key += QLatin1Char('@') + app::rowText(body, "p_from");
            }
            if (failing.contains(key))
                return ScriptedResponse::json(500, R"({"message":"boom"})");
            // A key without an answer counts as a successful read without rows, so a test scripts
            // just the periods that have sales.
            const auto it = answers.find(key);
            return ScriptedResponse::json(200, it == answers.end() ? QByteArray("[]") : it->second);
        });
        testsupport::useLoopbackBackend(server);
    }
    // Replaces what was stored for that first day, so a test can change the sales between two
    // runs.
    void daily(const char* from, const Rows& rows)
    {
        answers[QStringLiteral("rpt_sales_daily@") + from] = ssDump(rows);
    }
    void monthly(const char* from, const Rows& rows)
    {
        answers[QStringLiteral("rpt_sales_monthly@") + from] = ssDump(rows);
    }
};

} // namespace

class TestSpecsSales : public QObject {
    Q_OBJECT

private slots:
    // The reference data is dropped on both sides of a test, because branch names read from one
    // test's backend would otherwise still be there for the next.
    void init()
    {
        testsupport::pinDefaultClock(); // Tuesday 10 March 2026 in Cairo
        app::RefData::invalidate();
    }
    void cleanup()
    {
        // Needed even where a test resets the language itself, since a failed check leaves the
        // test before it gets that far. weekdaysMondayFirst() relies on this line alone.
        app::setAppLanguageSource({});
        testsupport::leaveDemoBackend();
        app::RefData::invalidate();
    }

    void familySettings()
    {
        const auto& specs = app::kSalesSpecs();
        QStringList ids;
        // What the reports of the family have in common is checked in one loop; the differences
        // follow one by one below.
        for (const app::ReportSpec& s : specs) {
            ids << s.id;
            QCOMPARE(s.group, QStringLiteral("performance"));
            QVERIFY(s.offers(app::FilterKind::dates) && s.offers(app::FilterKind::branches));
            // Exactly two filters, so together with the line above it is proven that dates and
            // branches are the whole set.
            QCOMPARE(s.filters.size(), std::size_t(2));
            QVERIFY(s.sortOptions.empty() && !s.serverPaged && !s.categories);
            QCOMPARE(s.pageSize, 50);
            QCOMPARE(s.order, s.id == QLatin1String("sales_mix") ? 2 : 1);
            QVERIFY(s.metricDefs.size() >= 6);
            // The first six definitions must be the common ones in the same order; a report may
            // add its own after them, as period_sales does with "Last year".
            for (std::size_t i = 0; i < 6; ++i)
                QCOMPARE(s.metricDefs[i].name, app::salesBaseMetricDefs()[i].name);
            QVERIFY(bool(s.run));
        }
        QCOMPARE(ids,
            (QStringList { "daily_sales", "period_sales", "sales_by_branch", "branch_comparison",
                "sales_by_weekday", "monthly_sales", "target_vs_actual", "sales_mix" }));
        QCOMPARE(ssSpec("monthly_sales").defaultPreset, DatePreset::thisYear);
        QCOMPARE(ssSpec("target_vs_actual").defaultPreset, DatePreset::thisMonth);
        QCOMPARE(ssSpec("period_sales").metricDefs.back().name, QStringLiteral("Last year"));
        QCOMPARE(ssSpec("daily_sales").columns.size(), std::size_t(10));
        QCOMPARE(ssSpec("sales_by_branch").columns.size(), std::size_t(13));
        // The row taps: daily drill sheet, two openers of Daily Sales and the month opener.
        for (const char* id : { "daily_sales", "sales_by_branch", "branch_comparison", "monthly_sales" })
            QVERIFY2(bool(ssSpec(id).drill), id);
        for (const char* id : { "period_sales", "sales_by_weekday", "target_vs_actual", "sales_mix" })
            QVERIFY2(!ssSpec(id).drill, id);
    }

    void sumDailyReadsEveryMeasureByTheNumberRule()
    {
        // An empty list still gives the 11 measures as 0, so the code that builds the KPIs can
        // read any of them without asking whether it exists.
        const Json empty = app::sumDaily({});
        QCOMPARE(empty.size(), std::size_t(11));
        for (const QString& k : app::salesMeasures())
            QCOMPARE(empty[k.toStdString()], Json(0.0));

        // One row for each way a value can be odd: number as text, plain words, null, a boolean,
        // an array, a thousands comma, and an entry that is not an object at all.
        const Rows rows { Json {
                              { "net", "1250.5" }, { "covers", 3 }, { "gross", "n/a" }, { "tax", nullptr } },
            Json { { "net", 100 }, { "covers", "2" }, { "gross", true }, { "food", Json::array({ 5 }) } },
            Json { { "net", "1,000" } }, Json("not a row") };
        const Json t = app::sumDaily(rows);
        QCOMPARE(t["net"].get<double>(), 1350.5); // "1,000" is not a number: adds 0
        // 3 plus the text "2" gives 5, and the rows without covers add nothing.
        QCOMPARE(t["covers"].get<double>(), 5.0);
        // Neither "n/a" nor true counts as a number. Reading true as 1 would give a total of 1
        // here.
        QCOMPARE(t["gross"].get<double>(), 0.0);
        QCOMPARE(t["food"].get<double>(), 0.0);
    }

    void byBranchGroupsSharesAndLeavesRatiosWithoutBaseEmpty()
    {
        // A row for the same branch whose id arrives as a number instead of text. Grouping has to
        // compare ids as text, or branch 7 would appear twice.
        Json numericId = ssRow("7", "2026-03-02", 300, 0);
        numericId["branch_id"] = 7; // the same branch as "7"
        const Rows rows { ssRow("7", "2026-03-01", 100, 4), ssRow("9", "2026-03-01", 600, 12), numericId };
        const Rows b = app::byBranch(rows);
        QCOMPARE(b.size(), std::size_t(2));
        QCOMPARE(app::rowText(b[0], "branch_id"), QStringLiteral("9")); // highest net first
        QCOMPARE(app::rowText(b[1], "branch_id"), QStringLiteral("7"));
        // Branch 7 has net 100 + 300 = 400 on 2 days and 4 covers: 200 per day, an average check
        // of 100, and a share of 400 / 1000 = 40%.
        QCOMPARE(b[1]["days"], Json(2));
        QCOMPARE(b[1]["net"].get<double>(), 400.0);
        QCOMPARE(b[1]["per_day"].get<double>(), 200.0);
        QCOMPARE(b[1]["avg_check"].get<double>(), 100.0);
        QCOMPARE(b[1]["share"].get<double>(), 40.0);
        QCOMPARE(app::rowText(b[1], "branch_name"), QStringLiteral("Branch 7"));

        // No covers and no net: average check and share have no base.
        const Rows zero = app::byBranch({ ssRow("1", "2026-03-01", 0, 0) });
        QVERIFY(zero[0]["avg_check"].is_null());
        QVERIFY(zero[0]["share"].is_null());
        QCOMPARE(app::formatCell(zero[0]["share"], app::ColType::pct), app::noValue());
    }

    void byDateSortsDatesAndCountsBranches()
    {
        // The later date comes first in the input, so the order of the result is the helper's
        // work. On 1 March two branches make 200 with 10 covers, a check of 20; on 5 March there
        // are no covers and the check is null.
        const Rows d = app::byDate({ ssRow("1", "2026-03-05", 100, 0), ssRow("2", "2026-03-01", 50, 5),
            ssRow("1", "2026-03-01", 150, 5) });
        QCOMPARE(d.size(), std::size_t(2));
        QCOMPARE(app::rowText(d[0], "date"), QStringLiteral("2026-03-01"));
        QCOMPARE(d[0]["branches"], Json(2));
        QCOMPARE(d[0]["avg_check"].get<double>(), 20.0);
        QVERIFY(d[1]["avg_check"].is_null());
    }

    void standardKpis()
    {
        // Net 900 over 30 covers gives a check of 30, and over the 2 days passed in it gives 450
        // per day. The day count is an argument because the reports do not agree on what counts as
        // a day.
        Json t = app::sumDaily({ ssRow("1", "2026-03-01", 900, 30), ssRow("1", "2026-03-02", 0, 0) });
        auto k = app::_kpis(t, 2);
        QCOMPARE(k.size(), std::size_t(5));
        QCOMPARE(k[0].value, app::fmtEgp(900));
        QCOMPARE(*k[0].sub, app::fmtEgp(450) + QStringLiteral(" / day"));
        QCOMPARE(k[2].value, app::fmtEgp(30));
        QVERIFY(!k[0].accountantOnly && !k[1].accountantOnly && !k[2].accountantOnly);
        QVERIFY(k[3].accountantOnly && k[4].accountantOnly);
        QCOMPARE(*k[4].sub, QStringLiteral("9.1% of gross")); // 20 of 220
        for (const app::ReportKpi& one : k)
            QVERIFY(!one.color);

        // Without a base the value is a dash or the line below it is absent. A day count of 0 must
        // not lead to a division either.
        k = app::_kpis(app::sumDaily({}), 1);
        QVERIFY(!k[0].sub); // one day or none: no per-day line
        QCOMPARE(k[2].value, app::noValue());
        QVERIFY(!k[4].sub); // no gross: no share of it
        QVERIFY(!app::_kpis(app::sumDaily({}), 0)[0].sub);
    }

    // Today counts as a day that can still bring sales, so 10 March leaves 31 - 10 + 1 = 22 days.
    void daysLeftInMonth_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("left");
        QTest::newRow("today counts") << "2026-03"
                                      << "2026-03-10" << 22;
        QTest::newRow("last day") << "2026-03"
                                  << "2026-03-31" << 1;
        QTest::newRow("first day") << "2026-04"
                                   << "2026-04-01" << 30;
        QTest::newRow("february") << "2026-02"
                                  << "2026-02-28" << 1;
        // 29 - 28 + 1 = 2, while the same day in 2026 leaves 1.
        QTest::newRow("leap february") << "2028-02"
                                       << "2028-02-28" << 2;
        QTest::newRow("past month") << "2026-02"
                                    << "2026-03-10" << 0;
        // The month number matches but the year does not, so the comparison must include the year.
        QTest::newRow("same month last year") << "2025-03"
                                              << "2026-03-10" << 0;
        // A month that has not begun gives 0 as well, not its full length.
        QTest::newRow("future month") << "2026-04"
                                      << "2026-03-10" << 0;
    }
    void daysLeftInMonth()
    {
        QFETCH(QString, month);
        QFETCH(QString, today);
        QFETCH(int, left);
        // Today is passed in rather than read from the clock, which is what allows the rows above
        // to use any date.
        QCOMPARE(app::targetDaysLeft(month, QDate::fromString(today, Qt::ISODate)), left);
    }

    void drillFilters()
    {
        const ReportFilters f = ssRange("2026-01-01", "2026-03-10", { "a", "b" });
        // The numeric id 5 becomes the text "5" and replaces the branches chosen before; the date
        // range is kept.
        const ReportFilters branch = app::salesBranchDrillFilters(Json { { "branch_id", 5 } }, f);
        QCOMPARE(branch.branchIds, QStringList { "5" });
        QCOMPARE(branch.from, f.from);
        QCOMPARE(branch.preset, f.preset);

        // The month replaces the range with its first and last day, so the length of February has
        // to come from the calendar: 29 days in 2028.
        const auto feb = app::salesMonthDrillFilters(Json { { "month_key", "2028-02" } }, f);
        QVERIFY(feb);
        QCOMPARE(feb->from, QStringLiteral("2028-02-01"));
        QCOMPARE(feb->to, QStringLiteral("2028-02-29"));
        QCOMPARE(feb->branchIds, f.branchIds);
        QCOMPARE(feb->preset, DatePreset::custom);
        // December is the month whose successor lies in the next year, which makes its last day
        // worth a check of its own.
        QCOMPARE(app::salesMonthDrillFilters(Json { { "month_key", "2026-12" } }, f)->to,
            QStringLiteral("2026-12-31"));
        // Without a month key there is no range to open, so the result is empty rather than a copy
        // of the old filters.
        QVERIFY(!app::salesMonthDrillFilters(Json { { "month_key", nullptr } }, f));

        // A single day is a range with the same date at both ends.
        const ReportFilters day = app::salesDayDrillFilters(Json { { "date", "2026-03-04" } }, f);
        QCOMPARE(day.from, QStringLiteral("2026-03-04"));
        QCOMPARE(day.to, QStringLiteral("2026-03-04"));
        QCOMPARE(day.branchIds, f.branchIds);
    }

    void dailySalesChartAndSplitNote()
    {
        SsBackend b;
        // The dates arrive in reverse, so the order in the rows and the chart is the report's
        // work. Food equals net in both rows, which means the sales are fully split and no note is
        // due.
        b.daily(
            "2026-03-01", { ssRow("1", "2026-03-02", 300, 10, 300), ssRow("2", "2026-03-01", 100, 5, 100) });
        ReportResult r = ssRun("daily_sales", ssRange("2026-03-01", "2026-03-10"));
        QCOMPARE(r.rows.size(), std::size_t(2));
        QCOMPARE(app::rowText(r.rows[0], "date"), QStringLiteral("2026-03-01"));
        QCOMPARE(r.charts.size(), std::size_t(1));
        QCOMPARE(r.charts[0].values, (QList<double> { 100, 300 }));
        QCOMPARE(r.charts[0].labels.front(), QStringLiteral("1 Mar"));
        QVERIFY(r.notes.isEmpty());
        // 400 over the 2 days with sales gives 200; the ten days of the range would give 40.
        QCOMPARE(*r.kpis[0].sub, app::fmtEgp(200) + QStringLiteral(" / day")); // days with sales, not 10
        QVERIFY(!r.totals && !r.totalCount);

        // One day, and with food 0 its net of 300 has no category, which brings the note.
        b.daily("2026-03-01", { ssRow("1", "2026-03-02", 300, 10, 0) });
        r = ssRun("daily_sales", ssRange("2026-03-01", "2026-03-10"));
        QVERIFY(r.charts.empty()); // one day: no chart
        QCOMPARE(r.notes.size(), 1);

        // An answer that is not a list: no rows, zero totals, "—" for the check.
        b.answers[QStringLiteral("rpt_sales_daily@2026-03-01")] = R"({"oops":1})";
        r = ssRun("daily_sales", ssRange("2026-03-01", "2026-03-10"));
        QVERIFY(r.rows.empty() && r.charts.empty());
        QCOMPARE(ssKpi(r, "Average check")->value, app::noValue());
    }

    // The total "Avg check" is net ÷ covers over the shown days, as the KPI says, in the
    // table and in the files alike: 2,964,750 ÷ 11,542 = 256.9 gives 257, never the mean
    // of the daily checks.
    void dailyAvgCheckTotalIsNetOverCovers()
    {
        SsBackend b;
        // The daily checks are 250 and about 272.4, so their mean would be about 261. The two days
        // differ enough in covers to keep that apart from the right 257.
        b.daily("2026-03-01",
            { ssRow("1", "2026-03-01", 2000000, 8000), ssRow("1", "2026-03-02", 964750, 3542) });
        const ReportResult r = ssRun("daily_sales", ssRange("2026-03-01", "2026-03-10"));
        QCOMPARE(ssKpi(r, "Average check")->value, app::fmtEgp(257));
        const app::ReportSpec& daily = ssSpec("daily_sales");
        const auto check = std::find_if(daily.columns.begin(), daily.columns.end(),
            [](const app::ReportColumn& c) { return c.key == QLatin1String("avg_check"); });
        QVERIFY(check != daily.columns.end());
        // The column total as the table shows it; the export below has to arrive at the same
        // figure.
        const Json total = app::totalFor(*check, r.rows, r.totals);
        QCOMPARE(qRound(total.get<double>()), 257);
        // The job gets the same columns, rows and totals as the screen, so a difference in the
        // total could come only from the export itself.
        app::ReportExportJob job;
        job.columns = daily.columns;
        job.rows = r.rows;
        job.totals = r.totals;
        // avg_check is the last column of this report, so the last cell of the total row is the
        // one to compare.
        const QStringList screenTotals = app::ReportExport::totalRow(job).value();
        QCOMPARE(screenTotals.last(), app::formatCell(total, app::ColType::money));
        // Searches the CSV for its total line and trims the line end, so that endsWith() sees the
        // last cell. The comma and quotes in the expected text pin the whole cell, not just its
        // last digits.
        const QString csv = QString::fromUtf8(app::ReportExport::csvBytes(job));
        QString totalLine;
        for (const QString& line : csv.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("Total")))
                totalLine = line.trimmed();
        QVERIFY2(totalLine.endsWith(QStringLiteral(",\"257\"")), qPrintable(csv));
    }

    void periodSalesComparesThreeReadsWithColours()
    {
        SsBackend b;
        // 1–10 March; previous period 19–28 February; last year 1–10 March 2025.
        b.daily("2026-03-01", { ssRow("1", "2026-03-01", 600, 20), ssRow("1", "2026-03-02", 400, 20) });
        b.daily("2026-02-19", { ssRow("1", "2026-02-20", 1000, 50) });
        // The range has 10 days, so the period before is the 10 days up to 28 February and its
        // read starts on the 19th. Last year's read has no scripted answer and comes back empty.
        ReportResult r = ssRun("period_sales", ssRange("2026-03-01", "2026-03-10"));
        // The rows are measures, not days, and their cells are finished text: that is why they are
        // compared with fmtEgp() results and not with numbers.
        QCOMPARE(r.rows.size(), std::size_t(7));
        QCOMPARE(app::rowText(r.rows[0], "now"), app::fmtEgp(1000));
        QCOMPARE(app::rowText(r.rows[0], "change"), QStringLiteral("+0.0%"));
        QCOMPARE(app::rowText(r.rows[0], "yoy"), app::noValue());
        QCOMPARE(app::rowText(r.rows[3], "now"), QStringLiteral("40")); // covers as a number
        QCOMPARE(app::rowText(r.rows[4], "ly"), app::fmtEgp(0)); // no covers last year: 0, not a division
        QCOMPARE(app::rowText(r.rows[5], "now"), QStringLiteral("2"));
        QCOMPARE(app::rowText(r.rows[6], "prev"), app::fmtEgp(1000));
        QCOMPARE(
            ssKpi(r, "vs previous period")->color, std::optional<QColor>(QColor("#2E7D57"))); // equal: up
        QCOMPARE(ssKpi(r, "vs last year")->value, app::noValue());
        // A base of 0: the dash is green when the current net is 0 or more.
        QCOMPARE(ssKpi(r, "vs last year")->color, std::optional<QColor>(QColor("#2E7D57")));
        // 40 covers now against 50 before is -20%.
        QCOMPARE(*ssKpi(r, "Covers")->sub, QStringLiteral("-20.0%"));
        QCOMPARE(r.charts.size(), std::size_t(1));
        // The current period has two days with sales and the one before has one. Its single day is
        // set against the first point although it was the second day of its period, and the
        // missing point is filled with 0.
        QCOMPARE(*r.charts[0].previous, (QList<double> { 1000, 0 })); // paired by position
        QCOMPARE(r.notes, QStringList { "No sales rows exist for the same dates last year." });

        // With 2000 last year, the current 1000 is -50%: the colour turns red, and the note about
        // missing rows goes away.
        b.daily("2025-03-01", { ssRow("1", "2025-03-05", 2000, 20) });
        r = ssRun("period_sales", ssRange("2026-03-01", "2026-03-10"));
        QCOMPARE(ssKpi(r, "vs last year")->color, std::optional<QColor>(QColor("#B91C1C")));
        QCOMPARE(ssKpi(r, "vs last year")->value, QStringLiteral("-50.0%"));
        QVERIFY(r.notes.isEmpty());

        // In Arabic the change keeps its sign in front: held left to right.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        r = ssRun("period_sales", ssRange("2026-03-01", "2026-03-10"));
        // The change text stands between the Unicode marks that open and close a left-to-right
        // isolate. Without them the sign could move to the other side of the number in
        // right-to-left text.
        QCOMPARE(app::rowText(r.rows[0], "yoy"), QChar(0x2066) + app::pctDelta(1000, 2000) + QChar(0x2069));
        // Equal values of any size give the same change text, so 1 against 1 stands for 1000
        // against 1000.
        QCOMPARE(app::rowText(r.rows[0], "change"), QChar(0x2066) + app::pctDelta(1, 1) + QChar(0x2069));
        app::setAppLanguageSource({});

        // One failed read fails the whole run.
        b.failing.insert(QStringLiteral("rpt_sales_daily@2025-03-01"));
        bool failed = false;
        try {
            ssRun("period_sales", ssRange("2026-03-01", "2026-03-10"));
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void branchComparisonRowsAndCounts()
    {
        SsBackend b;
        // Branches 1 and 2 sold in both periods, 3 only now and 4 only before, which covers the
        // ways a branch can match or miss.
        b.daily("2026-03-01",
            { ssRow("1", "2026-03-01", 500, 10), ssRow("2", "2026-03-01", 300, 10),
                ssRow("3", "2026-03-01", 100, 10) });
        b.daily("2026-02-19",
            { ssRow("1", "2026-02-20", 400, 8), ssRow("2", "2026-02-20", 600, 8),
                ssRow("4", "2026-02-20", 900, 8) });
        const ReportResult r = ssRun("branch_comparison", ssRange("2026-03-01", "2026-03-10"));
        QCOMPARE(r.rows.size(), std::size_t(3)); // branch 4 sold only before: no row
        // 500 against 400 is +25%, and 300 against 600 is -50%.
        QCOMPARE(r.rows[0]["change"].get<double>(), 25.0);
        QCOMPARE(r.rows[1]["change"].get<double>(), -50.0);
        QVERIFY(r.rows[2]["change"].is_null()); // nothing before: no base
        // The earlier amounts are 0, as nothing was sold, while the change is null, as it cannot
        // be worked out.
        QCOMPARE(r.rows[2]["prev_net"].get<double>(), 0.0);
        QCOMPARE(r.rows[2]["prev_covers"].get<double>(), 0.0);
        QVERIFY(r.rows[0]["yoy"].is_null());
        // Branch 1 is the one that rose. Branch 3 counts among the three but, having no base, not
        // as up.
        QCOMPARE(ssKpi(r, "Branches up")->value, QStringLiteral("1 / 3"));
        // 900 now against 1,900 before, branch 4 included.
        QCOMPARE(ssKpi(r, "vs previous period")->color, std::optional<QColor>(QColor("#B91C1C")));
        QCOMPARE(ssKpi(r, "vs last year")->color, std::optional<QColor>(QColor("#2E7D57"))); // base 0
        QCOMPARE(*r.charts[0].previous, (QList<double> { 400, 600, 0 }));
    }

    void salesByBranchPerDayOverTheRange()
    {
        SsBackend b;
        b.daily("2026-03-01", { ssRow("1", "2026-03-01", 500, 10), ssRow("2", "2026-03-02", 500, 10) });
        const ReportResult r = ssRun("sales_by_branch", ssRange("2026-03-01", "2026-03-10"));
        // 1000 / 10 = 100. Daily Sales divides by days with sales, which would give 500 here, so
        // the two reports must not share a day count.
        QCOMPARE(*r.kpis[0].sub, app::fmtEgp(100) + QStringLiteral(" / day")); // ten calendar days
        QCOMPARE(r.kpis.back().value, QStringLiteral("2"));
        QCOMPARE(r.rows[0]["share"].get<double>(), 50.0);

        // Replaces the rows with none to look at the empty report.
        b.daily("2026-03-01", {});
        const ReportResult none = ssRun("sales_by_branch", ssRange("2026-03-01", "2026-03-10"));
        QCOMPARE(none.charts.size(), std::size_t(1)); // always there, empty
        QVERIFY(none.charts[0].values.isEmpty());
    }

    void weekdaysMondayFirst()
    {
        SsBackend b;
        // Tue 3, Tue 10 and Sun 8 March 2026.
        b.daily("2026-03-01",
            { ssRow("1", "2026-03-10", 300, 10), ssRow("1", "2026-03-03", 100, 10),
                ssRow("2", "2026-03-03", 100, 0), ssRow("1", "2026-03-08", 50, 0) });
        ReportResult r = ssRun("sales_by_weekday", ssRange("2026-03-01", "2026-03-10"));
        // Weekdays without sales get no row, so the week is not filled up to seven.
        QCOMPARE(r.rows.size(), std::size_t(2));
        QCOMPARE(app::rowText(r.rows[0], "weekday"), QStringLiteral("Tuesday"));
        QCOMPARE(r.rows[0]["days"], Json(2));
        QCOMPARE(r.rows[0]["avg_net"].get<double>(), 250.0);
        QCOMPARE(app::rowText(r.rows[1], "weekday"), QStringLiteral("Sunday"));
        QVERIFY(r.rows[1]["avg_check"].is_null());
        QCOMPARE(r.charts[0].labels, (QStringList { "Tuesday", "Sunday" }));
        QCOMPARE(*r.kpis[0].sub, app::fmtEgp(183.33) + QStringLiteral(" / day")); // 550 over three dates

        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        r = ssRun("sales_by_weekday", ssRange("2026-03-01", "2026-03-10"));
        // This check alone would also pass if the word had no translation and came back in
        // English; the next one rules that out.
        QCOMPARE(app::rowText(r.rows[0], "weekday"), app::trL(QStringLiteral("Tuesday"), true));
        QVERIFY(app::rowText(r.rows[0], "weekday") != QLatin1String("Tuesday"));
    }

    void monthlySalesGroupsMonths()
    {
        SsBackend b;
        // The trading days are Json because the test sends them as a fraction, as text and as
        // null.
        const auto month = [](const char* key, const char* branch, Json days, double net, double covers) {
            return Json { { "month_key", key }, { "branch_id", branch }, { "branch_name", branch },
                { "trading_days", days }, { "covers", covers }, { "gross", net + 10 }, { "discount", 10 },
                { "net", net } };
        };
        // Two branches share February, and the months arrive out of order.
        b.monthly("2026-01-01",
            { month("2026-02", "1", 20.7, 1000, 10), month("2026-01", "1", "31", 3100, 0),
                month("2026-02", "2", 28, 2000, 40), month("2026-03", "1", nullptr, 0, 0) });
        const ReportResult r = ssRun("monthly_sales", ssRange("2026-01-01", "2026-03-10"));
        QCOMPARE(r.rows.size(), std::size_t(3));
        QCOMPARE(app::rowText(r.rows[0], "month_key"), QStringLiteral("2026-01"));
        QCOMPARE(app::rowText(r.rows[0], "month"), QStringLiteral("Jan 2026"));
        QVERIFY(r.rows[0]["avg_check"].is_null());
        // The days of the branches overlap, so they are not added: the larger of 20.7 and 28 is
        // taken. The month then makes 3000 / 28 per day.
        QCOMPARE(r.rows[1]["trading_days"].get<double>(), 28.0); // the busiest branch
        QCOMPARE(r.rows[1]["net"].get<double>(), 3000.0);
        QCOMPARE(r.rows[1]["per_day"].get<double>(), 3000.0 / 28);
        QVERIFY(r.rows[2]["per_day"].is_null()); // no trading days
        QCOMPARE(ssKpi(r, "Months")->value, QStringLiteral("3"));
        // Net 3100 + 1000 + 2000 = 6100 over 10 + 40 = 50 covers gives 122. It is worked out from
        // the totals, so January counts with its net although it has no check of its own.
        QCOMPARE(ssKpi(r, "Average check")->value, app::fmtEgp(6100.0 / 50));
    }

    void targetVsActualKeepsTargetsWithoutSales()
    {
        SsBackend b;
        const auto month = [](const char* branch, double net) {
            return Json { { "month_key", "2026-03" }, { "branch_id", branch },
                { "branch_name", std::string("Branch ") + branch }, { "trading_days", 9 }, { "covers", 10 },
                { "gross", net + 100 }, { "discount", 100 }, { "net", net } };
        };
        b.monthly("2026-03-01", { month("1", 5500), month("2", 9000), month("3", 700) });
        // Branch 1 has two targets for the month, the later one as text; 4 and 5 have a target but
        // no sales, and 5 has a target of 0. Branch 3, which sold, is not in the list.
        b.answers[QStringLiteral("branch_targets")] = R"([
            {"branch_id":"1","period":"2026-03-01","target_amount":1000},
            {"branch_id":"1","period":"2026-03-01","target_amount":"11000"},
            {"branch_id":"2","period":"2026-03-01","target_amount":9000},
            {"branch_id":"4","period":"2026-03-01","target_amount":2200},
            {"branch_id":"5","period":"2026-03-01","target_amount":0}])";
        b.answers[QStringLiteral("branches")]
            = R"([{"id":"4","name":"Quiet Branch","is_active":true},{"id":"5","name":"Zero Branch","is_active":false}])";
        ReportResult r = ssRun("target_vs_actual", ssRange("2026-03-01", "2026-03-10"));

        // Three branches with sales and two that are known just from their targets.
        QCOMPARE(r.rows.size(), std::size_t(5));
        QCOMPARE(app::rowText(r.rows[0], "branch_id"), QStringLiteral("2")); // 100% first
        const Json& one = r.rows[1];
        QCOMPARE(one["target"].get<double>(), 11000.0); // the later row replaces
        // 5500 of 11000 is 50%, which leaves a gap of 5500. Over the 22 days left, today included,
        // that needs 250 per day.
        QCOMPARE(one["pct"].get<double>(), 50.0);
        QCOMPARE(one["gap"].get<double>(), 5500.0);
        QCOMPARE(one["days_left"], Json(22));
        QCOMPARE(one["need_per_day"].get<double>(), 250.0);
        QCOMPARE(app::rowText(one, "month"), QStringLiteral("Mar 2026"));
        // A target and no sales: in the report at 0 actual, named from the branch list.
        std::map<QString, Json> byId;
        for (const Json& row : r.rows)
            byId[app::rowText(row, "branch_id")] = row;
        const Json quiet = byId[QStringLiteral("4")];
        const Json zero = byId[QStringLiteral("5")];
        const Json noTarget = byId[QStringLiteral("3")];
        QCOMPARE(app::rowText(quiet, "branch_name"), QStringLiteral("Quiet Branch"));
        QCOMPARE(quiet["net"].get<double>(), 0.0);
        QCOMPARE(quiet["pct"].get<double>(), 0.0);
        // The full target of 2200 is still open: 2200 / 22 = 100 per day.
        QCOMPARE(quiet["need_per_day"].get<double>(), 100.0);
        QVERIFY(zero["pct"].is_null()); // a target of 0 has no percentage
        QCOMPARE(zero["gap"].get<double>(), 0.0);
        // Branch 3 sold without a target: dashes and the note.
        QVERIFY(noTarget["target"].is_null() && noTarget["gap"].is_null() && noTarget["pct"].is_null());
        QVERIFY(noTarget["need_per_day"].is_null());
        QCOMPARE(noTarget["net"].get<double>(), 700.0);
        QCOMPARE(r.notes.size(), 2);

        // 11000 + 9000 + 2200 + 0 = 22200. The actual next to it is 5500 + 9000 = 14500: the 700
        // of branch 3 is left out, because sales without a target would make the percentage look
        // better than it is.
        QCOMPARE(ssKpi(r, "Target (branches with one)")->value, app::fmtEgp(22200));
        QCOMPARE(ssKpi(r, "Actual net")->value, app::fmtEgp(14500));
        QCOMPARE(ssKpi(r, "% of target")->color, std::optional<QColor>(QColor("#A07808")));
        // Branch 2 reached its target. Branch 5 is one of the four with a target, but a target of
        // 0 does not count as reached even though its gap is 0.
        QCOMPARE(ssKpi(r, "On target")->value, QStringLiteral("1 / 4"));
        QCOMPARE(r.charts.size(), std::size_t(1));
        // The four branches with a target; branch 3 has nothing to be compared with.
        QCOMPARE(r.charts[0].labels.size(), 4);
        // The second series is the target: the legend names it so.
        QCOMPARE(r.charts[0].seriesLabel, QStringLiteral("Actual net"));
        QCOMPARE(r.charts[0].previousLabel, QStringLiteral("Target"));

        // A branch choice keeps other branches' targets out.
        b.monthly("2026-03-01", { month("1", 5500) });
        r = ssRun("target_vs_actual", ssRange("2026-03-01", "2026-03-10", { "1" }));
        QCOMPARE(r.rows.size(), std::size_t(1));
        QCOMPARE(r.notes.size(), 1);

        // No targets at all: "—" without a colour and no chart.
        b.answers[QStringLiteral("branch_targets")] = "[]";
        r = ssRun("target_vs_actual", ssRange("2026-02-01", "2026-02-28"));
        QCOMPARE(ssKpi(r, "% of target")->value, app::noValue());
        QVERIFY(!ssKpi(r, "% of target")->color);
        QVERIFY(r.charts.empty());
    }

    void targetVsActualAsksForTheMonthStarts()
    {
        SsBackend b;
        // Nothing is scripted, so the report is empty; what matters here is the request it sends.
        ssRun("target_vs_actual", ssRange("2026-01-15", "2026-03-10"));
        bool asked = false;
        for (const RecordedRequest& req : b.server.requests()) {
            if (!req.path.endsWith(QLatin1String("/branch_targets")))
                continue;
            asked = true;
            // Decoded first, because the characters of the condition may be percent-encoded in the
            // raw query.
            const QString query = QString::fromUtf8(QByteArray::fromPercentEncoding(req.rawQuery));
            // A target is stored under the first day of its month. Asking from 15 January on would
            // miss January's target, so the start moves back to the 1st, and the end becomes the
            // 1st of the last month.
            QVERIFY2(query.contains(QLatin1String("period=gte.2026-01-01")), qPrintable(query));
            QVERIFY2(query.contains(QLatin1String("period=lte.2026-03-01")), qPrintable(query));
        }
        // Makes sure that the loop found a targets request; without one its checks would not have
        // run.
        QVERIFY(asked);
    }

    void salesMixShares()
    {
        SsBackend b;
        // Branch 1 is fully split: 600 food, 300 beverage (sent as text) and 100 shisha make up
        // its net of 1000. Branch 2 has 400 without any split.
        Json split = ssRow("1", "2026-03-01", 1000, 10, 600);
        split["beverage"] = "300";
        split["shisha"] = 100;
        b.daily("2026-03-01", { split, ssRow("2", "2026-03-01", 400, 10, 0) });
        ReportResult r = ssRun("sales_mix", ssRange("2026-03-01", "2026-03-10"));
        QCOMPARE(r.rows.size(), std::size_t(2));
        QCOMPARE(r.rows[0]["food_pct"].get<double>(), 60.0);
        QCOMPARE(r.rows[0]["beverage_pct"].get<double>(), 30.0);
        QCOMPARE(r.rows[0]["unsplit"].get<double>(), 0.0);
        // No split from the POS: no shares rather than shares of 0.
        QVERIFY(r.rows[1]["food_pct"].is_null());
        QCOMPARE(r.rows[1]["unsplit"].get<double>(), 400.0);
        // The base is the split sales, 600 / 1000 = 60%. With the unsplit 400 in the base it would
        // be 42.9%, and the shares would no longer add up to 100%.
        QCOMPARE(r.kpis[0].value, QStringLiteral("60.0%"));
        QCOMPARE(*r.kpis[0].sub, app::fmtEgp(600));
        QCOMPARE(r.charts[0].values, (QList<double> { 600, 300, 100, 0 }));
        QCOMPARE(r.notes.size(), 1);

        // With no split at all there is no base left, so the KPI is a dash and not 0%.
        b.daily("2026-03-01", { ssRow("2", "2026-03-01", 400, 10, 0) });
        r = ssRun("sales_mix", ssRange("2026-03-01", "2026-03-10"));
        QCOMPARE(r.kpis[0].value, app::noValue());
    }

    void everyReportHasDemoRows()
    {
        testsupport::useDemoBackend();
        // Runs each report as it opens by default, with its own preset, and in the simple view,
        // where the other tests use the accountant view.
        for (const app::ReportSpec& s : app::kSalesSpecs()) {
            const ReportResult r = testsupport::waitTask(
                s.run(ReportFilters::ofPreset(s.defaultPreset), app::ReportView::simple, 0));
            QVERIFY2(!r.rows.empty(), qPrintable(s.id));
            QVERIFY2(!r.kpis.empty(), qPrintable(s.id));
        }
        // The demo group's targets meet this month's sales.
        const ReportResult t = ssRun("target_vs_actual", ReportFilters::ofPreset(DatePreset::thisMonth));
        QCOMPARE(t.rows.size(), std::size_t(3));
        for (const Json& row : t.rows) {
            QVERIFY(!row["target"].is_null());
            QCOMPARE(row["days_left"], Json(22));
        }
        // Most days carry a category split; the oldest City Walk days do not.
        const ReportResult mix = ssRun("sales_mix", ReportFilters::ofPreset(DatePreset::last30));
        // A row keeps its shares when part of its days has no split; the note tells the reader
        // about those days.
        QVERIFY(!mix.rows[0]["food_pct"].is_null());
        QCOMPARE(mix.notes.size(), 1);
    }
};

// Registers the class with the test runner; the .moc include has to come after the class, since
// the generated code refers to its full definition.
QUILLORA_TEST(TestSpecsSales)
#include "test_specs_sales.moc"
