/*
 * Checks the report specs for hourly sales, live sales, waiters, delivery orders, delivery
 * customers and guest reviews. Some tests hand small rows straight to a result builder and check
 * rows, KPIs, charts and notes. Others run a spec or a drill loader against a loopback backend,
 * which supplies canned answers and records the requests to check. The last test runs the specs
 * against the demo backend instead. The clock, the backend choice and the language source are
 * shared state, so the clock is pinned before each test and the other two are reset after it.
 */
#include "app/demo/demo_store.h"
#include "app/l10n/translations.h"
#include "app/reports/specs/specs_time_people.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/app/reports/specs/report_rpc_loopback.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using app::ReportFilters;
using app::ReportResult;
using app::ReportSpec;
using app::Rows;

namespace {

// Looks a spec up by its id, so the tests that run a report don't depend on its position in the
// list. An unknown id throws, because there is no sensible spec to return by reference.
const ReportSpec& peopleSpecOf(const char* id)
{
    for (const ReportSpec& s : app::kTimePeopleSpecs())
        if (s.id == QLatin1String(id))
            return s;
    throw std::runtime_error("no such report");
}

// Runs the whole path of a report: request, answer, result. The call blocks until the task has
// finished, so a backend must be in place before it, and its recorded requests can be read
// straight after.
ReportResult runPeople(const char* id, const ReportFilters& f)
{
    return testsupport::waitTask(peopleSpecOf(id).run(f, app::ReportView::accountant, 0));
}

// Starts from the custom preset and then overwrites both ends, so the range is exactly the one
// given and does not depend on the clock. Both ends are ISO dates and may be equal for a single
// day.
ReportFilters peopleFilters(const QString& from, const QString& to)
{
    ReportFilters f = ReportFilters::ofPreset(app::DatePreset::custom);
    f.from = from;
    f.to = to;
    return f;
}

// Builds one input row: the net of one branch in one hour of one date. The branch defaults to b1,
// so rows count as several branches only where a test names another one.
Json hourRow(const char* date, int hour, double net, const char* branch = "b1")
{
    return Json { { "date", date }, { "branch_id", branch }, { "hour", hour }, { "net", net } };
}

// Keeps the row order of the result, since that order is what the callers compare.
QList<int> hoursOf(const ReportResult& r)
{
    QList<int> out;
    for (const Json& row : r.rows)
        out << static_cast<int>(app::rowNumber(row, "hour"));
    return out;
}

QStringList kpiTexts(const ReportResult& r)
{
    QStringList out;
    for (const app::ReportKpi& k : r.kpis)
        out << k.value;
    return out;
}

// The capture time and the two figures of yesterday are Json rather than plain types, so that a
// test can pass null, a number or a number written as text. The net is always a number.
Json liveRow(const char* branch, Json capturedAt, double net, Json sameTime, Json close)
{
    return Json { { "branch_name", branch }, { "captured_at", capturedAt }, { "net", net },
        { "gross", net * 1.1 }, { "yesterday_same_time", sameTime }, { "yesterday_close", close } };
}

// Mirrors the nested shape that the request asks for with branches(name). A null name makes the
// whole branches value null, not an object with a null name inside.
Json reviewRow(const char* branch, double rating, Json name)
{
    return Json { { "branch_id", branch }, { "rating", rating }, { "review_time", "2026-03-05T10:00:00Z" },
        { "branches", name.is_null() ? Json(nullptr) : Json { { "name", name } } } };
}

} // namespace

// Each private slot other than init and cleanup is a test of its own, which Qt Test finds through
// the meta-object.
class TestSpecsTimePeople : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so that today, and the presets counted back from it, come out the
    // same on each run.
    void init() { testsupport::pinDefaultClock(); }
    // Runs after each test, including a failed one. A failing QCOMPARE returns from the test at
    // once, so resets placed at the end of a test body could be skipped and leak the demo backend
    // or Arabic into the next test.
    void cleanup()
    {
        testsupport::leaveDemoBackend();
        app::setAppLanguageSource({});
    }

    void listOrderAndShape()
    {
        const auto& specs = app::kTimePeopleSpecs();
        QStringList ids, groups;
        QList<int> orders;
        for (const ReportSpec& s : specs) {
            ids << s.id;
            groups << s.group;
            orders << s.order;
            QVERIFY(!s.serverPaged);
            QCOMPARE(s.pageSize, 50);
            QVERIFY(s.sortOptions.empty());
        }
        // The position checks further down index into specs, so the id order has to hold first. If
        // this fails, the test returns before any of those indexes is used.
        QCOMPARE(ids,
            QStringList({ "hourly_sales", "live_now", "waiter_sales", "talabat", "delivery_customers",
                "guest_reviews" }));
        QCOMPARE(groups, QStringList({ "pos", "pos", "staff", "delivery", "customer", "customer" }));
        QCOMPARE(orders, QList<int>({ 1, 1, 2, 3, 3, 3 }));
        QCOMPARE(specs[0].defaultPreset, app::DatePreset::last7);
        // The live report compares one day with the day before it, so it offers a single day and
        // no date range.
        QVERIFY(specs[1].offers(app::FilterKind::singleDay) && !specs[1].offers(app::FilterKind::dates));
        QVERIFY(!specs[3].offers(app::FilterKind::branches) && specs[3].offers(app::FilterKind::search));
        QCOMPARE(specs[4].filters, app::FilterSet { app::FilterKind::search });
        QVERIFY(specs[0].drill && !specs[1].drill && specs[2].drill && !specs[3].drill && !specs[4].drill
            && !specs[5].drill);
        QVERIFY(!specs[1].columns[1].sortable);
    }

    // The business day runs 5 AM to 4 AM: hour 0 follows hour 23.
    void hourlyBusinessDayOrder()
    {
        const ReportResult r = app::time_people_specs::_hourlyResult(
            { hourRow("2026-03-01", 4, 10), hourRow("2026-03-01", 0, 20), hourRow("2026-03-01", 23, 30),
                hourRow("2026-03-01", 5, 40), hourRow("2026-03-02", 5.9, 5) });
        // Sorting by the plain number would give 0, 4, 5, 23. The expected order starts at 5 and
        // puts 0 and 4 after 23.
        QCOMPARE(hoursOf(r), QList<int>({ 5, 23, 0, 4 }));
        QCOMPARE(r.charts.at(0).labels, QStringList({ "5 AM", "11 PM", "12 AM", "4 AM" }));
        // Values follow the order of the labels. The 5 AM bar is 40 + 5 = 45, summed over two
        // dates, which is also why its Days figure is 2.
        QCOMPARE(r.charts.at(0).values, QList<double>({ 45, 30, 20, 10 }));
        QCOMPARE(r.rows[0]["days"], Json(2));
    }

    // Equal greatest nets: the one earlier in the business day is the peak.
    void hourlyPeakTie()
    {
        const ReportResult r = app::time_people_specs::_hourlyResult(
            { hourRow("2026-03-01", 1, 50), hourRow("2026-03-01", 23, 50), hourRow("2026-03-01", 12, 20) });
        // Hours 1 and 23 both have 50. Hour 23 comes first in a day that starts at 5, so it wins
        // although 1 is the smaller number. Its share is 50 of 120, or 41.7%.
        QCOMPARE(r.kpis[1].value, QStringLiteral("11 PM"));
        QCOMPARE(r.kpis[1].sub.value_or(QString()), QStringLiteral("41.7% of sales"));
    }

    void hourlyWithoutRows()
    {
        const ReportResult r = app::time_people_specs::_hourlyResult({});
        // With no rows the total is a real zero, but there is no peak hour and no daily average to
        // name, so those two show a dash.
        QCOMPARE(kpiTexts(r), QStringList({ app::fmtEgp(0), QStringLiteral("—"), QStringLiteral("—") }));
        QCOMPARE(r.kpis[0].sub.value_or(QString()), QStringLiteral("0 days"));
        QVERIFY(!r.kpis[1].sub);
        // The chart is still present with no values in it, unlike the live and review reports,
        // which leave the chart out when there are no rows.
        QCOMPARE(r.charts.size(), std::size_t(1));
        QVERIFY(r.charts[0].values.isEmpty());
        QCOMPARE(r.notes.size(), 2);
        QVERIFY(!r.totals);
    }

    // An hour seen on 3 of 7 days has Days 3 and an average over all 7.
    void hourlyAverageOverEveryDate()
    {
        Rows rows;
        // The branch alternates by day, b1 on odd days and b2 on even ones, so hour 20 is seen in
        // two branches. The qPrintable buffer lives until the end of the full expression, which is
        // long enough for hourRow to build its row from it.
        for (int d = 1; d <= 7; ++d)
            rows.push_back(
                hourRow(qPrintable(QStringLiteral("2026-03-0%1").arg(d)), 20, 100, d % 2 ? "b1" : "b2"));
        for (int d = 1; d <= 3; ++d)
            rows.push_back(hourRow(qPrintable(QStringLiteral("2026-03-0%1").arg(d)), 9, 70));
        const ReportResult r = app::time_people_specs::_hourlyResult(rows);
        QCOMPARE(hoursOf(r), QList<int>({ 9, 20 }));
        QCOMPARE(r.rows[0]["days"], Json(3));
        // Hour 9 sold 3 x 70 = 210. Divided by all 7 dates that is 30; dividing by its own 3 days
        // would give 70.
        QCOMPARE(r.rows[0]["avg_per_day"], Json(30.0));
        QCOMPARE(r.rows[0]["branches"], Json(1));
        QCOMPARE(r.rows[1]["branches"], Json(2));
        QCOMPARE(r.kpis[0].sub.value_or(QString()), QStringLiteral("7 days"));
        // The total is 7 x 100 + 3 x 70 = 910, and over 7 dates that makes 130 a day.
        QCOMPARE(r.kpis[2].value, app::fmtEgp(130));

        const ReportResult zero = app::time_people_specs::_hourlyResult(
            { hourRow("2026-03-01", 9, 0), hourRow("2026-03-01", 10, 0) });
        // With a total of zero a share would be a division by zero, so it is null and not 0%.
        QVERIFY(zero.rows[0]["share"].is_null() && zero.rows[1]["share"].is_null());
    }

    void hourDrillByDay()
    {
        testsupport::ReportRpcLoopback backend;
        // Four rows cover the cases: one plain match, two branches on the same date, an hour with
        // a fraction (21.5 counts as 21), and a row of hour 22 that must be dropped.
        backend.answer("rpt_hourly", R"([{"date":"2026-03-01","branch_id":"a","hour":21,"net":10},
            {"date":"2026-03-03","branch_id":"a","hour":21.5,"net":5},{"date":"2026-03-03","branch_id":"b","hour":21,"net":7},
            {"date":"2026-03-02","branch_id":"a","hour":22,"net":99}])");
        const ReportFilters f = peopleFilters("2026-03-01", "2026-03-03");
        const app::DrillSheetParts d = app::time_people_specs::_hourDrill(Json { { "hour", 21 } }, f);
        QCOMPARE(d.title, QStringLiteral("9 PM · ") + f.rangeLabel());
        QCOMPARE(d.subtitle, QStringLiteral("By day"));
        // The request goes out only when the loader is called; the title and subtitle above are
        // ready without it.
        const Rows rows = testsupport::waitTask(d.loader());
        // Two dates are left, newest first. The later one adds up two branches, 5 + 7 = 12. The
        // date that had only hour 22 gets no row at all, not a row with zero.
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0]["date"], Json("2026-03-03"));
        QCOMPARE(rows[0]["net"], Json(12.0));
        QCOMPARE(rows[0]["branches"], Json(2));
        QCOMPARE(rows[1]["date"], Json("2026-03-01"));
        QCOMPARE(backend.lastCall("rpt_hourly")["p_to"], Json("2026-03-03"));
    }

    void liveAgainstYesterday()
    {
        const QString today = app::cairoBusinessToday();
        // One row per case: full figures for yesterday, a missing same-time figure with a close of
        // zero, and a same-time figure given as text with no capture time and no close.
        const Rows rows { liveRow("Downtown", "2026-03-10T08:45:00Z", 1200, 1000, 5000),
            liveRow("Marina", "2026-03-10T08:30:00Z", 600, nullptr, 0),
            liveRow("City Walk", nullptr, 300, "400", nullptr) };
        ReportResult r = app::time_people_specs::_liveResult(rows, today);
        // Downtown is at 1200 against 1000, so +20%, and at 1200 of 5000, so 24% of yesterday's
        // close.
        QCOMPARE(r.rows[0]["vs_same_time"], Json(20.0));
        QCOMPARE(r.rows[0]["of_close"], Json(24.0));
        QVERIFY(r.rows[1]["vs_same_time"].is_null());
        // A close of zero gives no percentage, just like a missing one, since it can't be divided
        // by.
        QVERIFY(r.rows[1]["of_close"].is_null());
        // The text "400" is read as a number: 300 against 400 is -25%.
        QCOMPARE(r.rows[2]["vs_same_time"], Json(-25.0));
        QCOMPARE(r.rows[2]["as_of"], Json("--"));
        QCOMPARE(r.rows[0]["as_of"],
            Json(app::fmtClockTimeIso(QStringLiteral("2026-03-10T08:45:00Z")).toStdString()));
        // Marina has no snapshot 24 hours back: it counts in the net, not in the comparison.
        QCOMPARE(r.kpis[0].value, app::fmtEgp(2100));
        QCOMPARE(r.kpis[0].sub.value_or(QString()),
            QStringLiteral("as of ") + app::fmtClockTimeIso(QStringLiteral("2026-03-10T08:45:00Z")));
        // Only branches with a same-time figure are compared: (1200 + 300) / (1000 + 400) = 1.071,
        // so +7.1%. With Marina's 600 left in the sum it would read +50%.
        QCOMPARE(r.kpis[1].value, QStringLiteral("+7.1%"));
        QCOMPARE(r.kpis[1].color.value_or(QColor()), QColor(0x2E, 0x7D, 0x57));
        QCOMPARE(r.kpis[2].value, app::fmtEgp(5000));
        QCOMPARE(r.kpis[3].value, QStringLiteral("3"));
        // The chart needs one previous value per branch to stay lined up with its bars, so
        // Marina's missing figure is drawn as 0 here while the table cell stays null.
        QCOMPARE(r.charts.at(0).previous.value_or(QList<double>()), QList<double>({ 1000, 0, 400 }));
        QCOMPARE(r.notes.size(), 1);

        // A capture time that isn't a timestamp is shown as it stands. The day is not today, which
        // adds a second note.
        r = app::time_people_specs::_liveResult({ liveRow("Downtown", "x", 900, 1000, 1) }, "2026-03-01");
        QCOMPARE(r.kpis[1].value, QStringLiteral("-10.0%"));
        QCOMPARE(r.kpis[1].color.value_or(QColor()), QColor(0xB9, 0x1C, 0x1C));
        QCOMPARE(r.rows[0]["as_of"], Json("x"));
        QCOMPARE(r.notes.size(), 2);

        // No change counts as a gain: it has a plus sign and the same colour as a rise. An empty
        // capture time leaves the "as of" line out.
        r = app::time_people_specs::_liveResult({ liveRow("Downtown", "", 900, 900, 1) }, today);
        QCOMPARE(r.kpis[1].value, QStringLiteral("+0.0%"));
        QCOMPARE(r.kpis[1].color.value_or(QColor()), QColor(0x2E, 0x7D, 0x57));
        QVERIFY(!r.kpis[0].sub);

        // Without any same-time figure there is nothing to compare, so the KPI shows a dash and
        // has no colour, neither rise nor fall.
        r = app::time_people_specs::_liveResult({ liveRow("Downtown", nullptr, 900, nullptr, 1) }, today);
        QCOMPARE(r.kpis[1].value, QStringLiteral("—"));
        QVERIFY(!r.kpis[1].color);

        r = app::time_people_specs::_liveResult({}, today);
        QVERIFY(r.charts.empty());
    }

    void liveRequest()
    {
        // The answer does not matter here; the test reads only the recorded arguments.
        testsupport::ReportRpcLoopback backend;
        ReportFilters f = peopleFilters("2026-03-08", "2026-03-08");
        runPeople("live_now", f);
        // The whole argument object is compared, so an extra argument would fail too. With no
        // branch chosen, p_branches is sent as an explicit null and not as an empty array.
        QCOMPARE(
            backend.lastCall("rpt_live"), Json({ { "p_day", "2026-03-08" }, { "p_branches", nullptr } }));
        f.branchIds = QStringList { "b2" };
        runPeople("live_now", f);
        QCOMPARE(backend.lastCall("rpt_live")["p_branches"], Json::array({ "b2" }));
    }

    void waiterSales()
    {
        const ReportResult none = app::time_people_specs::_waiterResult({});
        // Without waiters, the count and the revenue are zero, while the average per waiter and
        // the best waiter have no value and show a dash.
        QCOMPARE(
            kpiTexts(none), QStringList({ "0", app::fmtEgp(0), QStringLiteral("—"), QStringLiteral("—") }));
        QVERIFY(!none.kpis[3].sub);
        QVERIFY(none.charts.at(0).values.isEmpty());
        QCOMPARE(none.notes.size(), 1);

        // The second waiter has no employee id, carries the code as the name, and has 0 days,
        // which covers the division by days as well.
        const Rows rows { Json { { "waiter_name", "Omar Adel" }, { "waiter_code", "W101" },
                              { "branch_name", "Downtown" }, { "days", 4 }, { "revenue", 1000 },
                              { "employee_id", "e1" } },
            Json { { "waiter_name", "W299" }, { "waiter_code", "W299" }, { "days", 0 }, { "revenue", 200 },
                { "employee_id", nullptr } } };
        const ReportResult r = app::time_people_specs::_waiterResult(rows);
        // 1000 over 4 days is 250 a day; 0 days gives null.
        QCOMPARE(r.rows[0]["per_day"], Json(250.0));
        QVERIFY(r.rows[1]["per_day"].is_null());
        // Two waiters with 1200 between them average 600 each, and the top one is named, with the
        // revenue in the line below.
        QCOMPARE(kpiTexts(r), QStringList({ "2", app::fmtEgp(1200), app::fmtEgp(600), "Omar Adel" }));
        QCOMPARE(r.kpis[3].sub.value_or(QString()), app::fmtEgp(1000));
        QCOMPARE(r.notes.size(), 2);

        testsupport::ReportRpcLoopback backend;
        ReportFilters f = peopleFilters("2026-03-01", "2026-03-10");
        f.branchIds = QStringList { "b1", "b2" };
        const app::DrillSheetParts d = app::time_people_specs::_waiterDrill(rows[1], f);
        QCOMPARE(d.title, QStringLiteral("W299"));
        QCOMPARE(d.subtitle, QStringLiteral(" · ") + f.rangeLabel());
        QCOMPARE(app::time_people_specs::_waiterDrill(rows[0], f).subtitle,
            QStringLiteral("Downtown · ") + f.rangeLabel());
        // In Arabic the English branch name and the Arabic range are isolated from each other.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        // The expected text must be built while the Arabic source is still set, because the range
        // label follows the language too. Each part sits between U+2068 and U+2069, so its
        // direction can't reorder the other part.
        QCOMPARE(app::time_people_specs::_waiterDrill(rows[0], f).subtitle,
            QStringLiteral("\u2068Downtown\u2069 · \u2068") + f.rangeLabel() + QChar(0x2069));
        app::setAppLanguageSource({});
        // The loader was made from the second waiter before the language changes; running it now
        // shows that it kept that waiter's code along with the branches and dates of the filter.
        testsupport::waitTask(d.loader());
        const Json call = backend.lastCall("rpt_waiter_items");
        QCOMPARE(call["p_waiter_code"], Json("W299"));
        QCOMPARE(call["p_branches"], Json::array({ "b1", "b2" }));
        QCOMPARE(call["p_from"], Json("2026-03-01"));
    }

    void talabatOrders()
    {
        const Json a { { "order_date", "2026-10-09" }, { "pay_way", "Cash" }, { "orders", 3 },
            { "total", 300 } };
        const Json b { { "order_date", "2026-10-09" }, { "pay_way", "Bitcoin" }, { "orders", 1 },
            { "total", 60 } };
        ReportResult r = app::time_people_specs::_talabatResult({ a, b }, false);
        // The average is per order and not per row: 360 over 3 + 1 = 4 orders is 90. Averaging the
        // two rows would give 180.
        QCOMPARE(kpiTexts(r), QStringList({ "4", app::fmtEgp(360), app::fmtEgp(90) }));
        // Both rows fall on one date, and a single date gets no chart.
        QVERIFY(r.charts.empty());
        QCOMPARE(r.rows[0]["pay_way"], Json("Cash"));

        Json c = a;
        c["order_date"] = "2026-10-10";
        // The rows are passed with the later date first, to show that the chart sorts its dates
        // itself: 300 + 60 = 360 on the 9th, then 300 on the 10th.
        r = app::time_people_specs::_talabatResult({ c, a, b }, true);
        QCOMPARE(r.rows[0]["pay_way"], Json(app::trL(QStringLiteral("Cash"), true).toStdString()));
        // Guards the check above: if the translation were missing, both sides would be the plain
        // word and that comparison would prove nothing.
        QVERIFY(app::trL(QStringLiteral("Cash"), true) != QStringLiteral("Cash"));
        // A payment way outside the translated ones comes through unchanged.
        QCOMPARE(r.rows[2]["pay_way"], Json("Bitcoin"));
        QCOMPARE(r.charts.at(0).values, QList<double>({ 360, 300 }));
        QCOMPARE(r.charts.at(0).labels, QStringList({ "9 Oct", "10 Oct" }));

        c["order_date"] = "10/10/2026";
        // A date that is not in ISO form makes the builder throw; the row is not quietly skipped
        // or put in the wrong place on the chart.
        QVERIFY_THROWS_EXCEPTION(std::exception, app::time_people_specs::_talabatResult({ c, a }, false));
        QCOMPARE(app::time_people_specs::_talabatResult({}, false).kpis[2].value, QStringLiteral("—"));

        // Branches never reach the delivery-platform report.
        testsupport::ReportRpcLoopback backend;
        ReportFilters f = peopleFilters("2026-03-01", "2026-03-10");
        f.branchIds = QStringList { "b1" };
        runPeople("talabat", f);
        QCOMPARE(
            backend.lastCall("rpt_talabat"), Json({ { "p_from", "2026-03-01" }, { "p_to", "2026-03-10" } }));
    }

    void deliveryCustomers()
    {
        testsupport::ReportRpcLoopback backend;
        // The customers come from a plain table read, so the answer is set by path and not by
        // function name. The rows hold one order, two orders and none.
        backend.answers.insert(QStringLiteral("/rest/v1/talabat_customers"),
            R"([{"name":"A","order_count":1,"total_spent":100},{"name":"B","order_count":2,"total_spent":300},
                {"name":"C","order_count":0,"total_spent":0}])");
        const ReportResult r = runPeople("delivery_customers", peopleFilters("2026-03-01", "2026-03-01"));
        // Only B ordered more than once, so the repeat count is 1 of 3 customers, or 33%. The
        // spending adds up to 100 + 300 = 400.
        QCOMPARE(kpiTexts(r), QStringList({ "3", "1", app::fmtEgp(400) }));
        QCOMPARE(r.kpis[1].sub.value_or(QString()), QStringLiteral("33%"));
        QCOMPARE(r.rows[1]["avg_order"], Json(150.0));
        // B's 300 over 2 orders is 150; C has no orders, so the average is null.
        QVERIFY(r.rows[2]["avg_order"].is_null());
        const QUrlQuery q = backend.to(QStringLiteral("/rest/v1/talabat_customers")).last().query();
        // Up to 2,000 customers, in pages of 1,000 in a total order.
        QCOMPARE(q.queryItemValue("order"), QStringLiteral("total_spent.desc.nullslast,id.asc.nullslast"));
        QCOMPARE(q.queryItemValue("limit"), QStringLiteral("1000"));
        // The report covers all customers: the date range given to the run must not become a
        // filter on the creation date.
        QVERIFY(!q.hasQueryItem("created_at"));
        QVERIFY(!app::time_people_specs::_customersResult({}).kpis[1].sub);
    }

    void guestReviews()
    {
        const ReportResult r = app::time_people_specs::_reviewsResult(
            { reviewRow("a", 5, "Marina"), reviewRow("a", 4, "Marina"), reviewRow("a", 3, "Marina"),
                reviewRow("b", 2, nullptr), reviewRow("c", 5, "Downtown"), reviewRow("c", 5, "Downtown"),
                reviewRow("c", 1, "Downtown"), reviewRow("c", 4, "Downtown") });
        QCOMPARE(r.rows.size(), std::size_t(3));
        // The order follows the number of reviews, 4, 3 and 1, and not the rating: Marina averages
        // 4.0 and still comes after Downtown with 15 / 4 = 3.75.
        QCOMPARE(r.rows[0]["branch_name"], Json("Downtown"));
        QCOMPARE(r.rows[0]["five"], Json(2));
        QCOMPARE(r.rows[0]["low"], Json(1));
        QCOMPARE(r.rows[0]["avg_rating"], Json(3.75));
        QCOMPARE(r.rows[1]["branch_name"], Json("Marina"));
        QCOMPARE(r.rows[1]["five"], Json(1));
        // Marina's one low review is the rating of 3, so 3 still counts as low and 4 does not.
        QCOMPARE(r.rows[1]["low"], Json(1));
        // A review whose branch has no name keeps its own row under a dash, so it still counts in
        // the totals.
        QCOMPARE(r.rows[2]["branch_name"], Json("—"));
        QCOMPARE(r.rows[2]["low_pct"], Json(100.0));
        // The mean over all reviews, not over branches.
        QCOMPARE(kpiTexts(r), QStringList({ "8", "3.63", "3" }));
        QCOMPARE(r.charts.at(0).formatValue(1234), QStringLiteral("1,234"));

        const ReportResult none = app::time_people_specs::_reviewsResult({});
        QCOMPARE(none.kpis[1].value, QStringLiteral("—"));
        QVERIFY(none.charts.empty());
        QVERIFY(none.notes.isEmpty());
    }

    // The chosen branches go into the request so the cap of 5,000 counts their reviews
    // only; the read stops at the cap or at a short page.
    void reviewsRequestAndCap()
    {
        testsupport::ReportRpcLoopback backend;
        // The same full page of 1,000 rows answers each request, so a short page never comes and
        // only the cap can end the read.
        QByteArray page = "[";
        for (int i = 0; i < 1000; ++i)
            page
                += QByteArray(i ? "," : "") + R"({"branch_id":"b1","rating":4,"branches":{"name":"Marina"}})";
        page += "]";
        backend.answers.insert(QStringLiteral("/rest/v1/guest_reviews"), page);
        ReportFilters f = peopleFilters("2026-03-01", "2026-03-10");
        f.branchIds = QStringList { "b1", "b 2" };
        const ReportResult r = runPeople("guest_reviews", f);
        const QList<testsupport::RecordedRequest> calls
            = backend.to(QStringLiteral("/rest/v1/guest_reviews"));
        // Five pages of 1,000 reach the cap of 5,000. The last one starts at offset 4000, and no
        // sixth request is made to look for more.
        QCOMPARE(calls.size(), 5);
        QCOMPARE(r.kpis[0].value, QStringLiteral("5,000"));
        const QUrlQuery q = calls.first().query();
        // The id with a space has to be quoted inside the list, while b1 needs no quotes.
        QCOMPARE(q.queryItemValue("branch_id", QUrl::FullyDecoded), QStringLiteral("in.(b1,\"b 2\")"));
        // Both bounds use the same query key, so all its values are read. The upper bound is the
        // last second of the end date; a bare date would cut off the reviews of that day.
        QCOMPARE(q.allQueryItemValues("review_time", QUrl::FullyDecoded),
            QStringList({ "gte.2026-03-01T00:00:00Z", "lte.2026-03-10T23:59:59Z" }));
        QCOMPARE(q.queryItemValue("select", QUrl::FullyDecoded),
            QStringLiteral("branch_id,rating,review_time,branches(name)"));
        QCOMPARE(calls.last().query().queryItemValue("offset"), QStringLiteral("4000"));

        // Drops the five requests recorded so far, so the count below covers the second run only.
        backend.server.clear();
        backend.answers.insert(
            QStringLiteral("/rest/v1/guest_reviews"), R"([{"branch_id":"b1","rating":5}])");
        f.branchIds.clear();
        runPeople("guest_reviews", f);
        const QList<testsupport::RecordedRequest> again
            = backend.to(QStringLiteral("/rest/v1/guest_reviews"));
        // One row is less than a full page, so the read stops after a single request. With no
        // branch chosen, the filter is left out altogether, since an empty list would match
        // nothing.
        QCOMPARE(again.size(), 1);
        QVERIFY(!again.first().query().hasQueryItem("branch_id"));
    }

    // The demo answers of every report here.
    void demoAnswers()
    {
        testsupport::useDemoBackend();
        const ReportFilters week = ReportFilters::ofPreset(app::DatePreset::last7);
        const ReportResult hourly = runPeople("hourly_sales", week);
        QVERIFY(hourly.rows.size() >= 15);
        // The demo week opens at 9, the first row in business-day order.
        QCOMPARE(static_cast<int>(app::rowNumber(hourly.rows.front(), "hour")), 9);
        QCOMPARE(hourly.kpis[0].sub.value_or(QString()), QStringLiteral("7 days"));

        const QString today = app::cairoBusinessToday();
        // The live report takes a single day, so both ends of the range are the same date.
        const ReportResult live = runPeople("live_now", peopleFilters(today, today));
        QCOMPARE(live.rows.size(), std::size_t(3));
        QCOMPARE(live.notes.size(), 1);
        QVERIFY(app::rowNumber(live.rows[0], "net") > 0);
        QVERIFY(!live.rows[0]["vs_same_time"].is_null());
        const QString past = app::cairoBusinessDaysAgo(3);
        const ReportResult before = runPeople("live_now", peopleFilters(past, past));
        QCOMPARE(before.notes.size(), 2);
        // A day that is over has its full net, which must be more than what today has reached by
        // the pinned time.
        QVERIFY(app::rowNumber(before.rows[0], "net") > app::rowNumber(live.rows[0], "net"));

        const ReportFilters month = ReportFilters::ofPreset(app::DatePreset::last30);
        const ReportResult waiters = runPeople("waiter_sales", month);
        QCOMPARE(waiters.rows.size(), std::size_t(9));
        QCOMPARE(waiters.notes.size(), 2);
        // The demo data must include a waiter without an employee id, who then appears under the
        // code in place of a name.
        const auto unmatched = std::find_if(waiters.rows.begin(), waiters.rows.end(),
            [](const Json& w) { return w["employee_id"].is_null(); });
        QVERIFY(unmatched != waiters.rows.end());
        QCOMPARE((*unmatched)["waiter_name"], (*unmatched)["waiter_code"]);
        const Rows mix
            = testsupport::waitTask(app::time_people_specs::_waiterDrill(waiters.rows[0], month).loader());
        double mixSales = 0;
        for (const Json& m : mix)
            mixSales += app::rowNumber(m, "revenue");
        // The items of the drill must add up to the revenue in the waiter's row, or the sheet
        // would contradict the table. QCOMPARE on doubles allows a tiny relative difference, so
        // rounding in the sum does no harm.
        QCOMPARE(mixSales, app::rowNumber(waiters.rows[0], "revenue"));

        QVERIFY(!runPeople("talabat", month).rows.empty());
        const ReportResult guests = runPeople("delivery_customers", month);
        // Every delivery guest of the demo, none dropped.
        QCOMPARE(guests.rows.size(), app::DemoStore::tables().rows("talabat_customers").size());
        QVERIFY(!guests.rows[0]["order_count"].is_null() && !guests.rows[0]["last_order_date"].is_null());
        // The biggest spenders come first, the same order that the request asks for.
        QVERIFY(app::rowNumber(guests.rows[0], "total_spent") >= app::rowNumber(guests.rows[1], "total_spent"));

        const ReportResult reviews = runPeople("guest_reviews", month);
        QCOMPARE(reviews.kpis[0].value, QStringLiteral("10"));
        QCOMPARE(reviews.rows.size(), std::size_t(3));
        // Accepts either name at the top, so the check does not fix which demo branch leads.
        QVERIFY(app::rowText(reviews.rows[0], "branch_name").startsWith("Azure")
            || app::rowText(reviews.rows[0], "branch_name").startsWith("Coast"));
        ReportFilters marina = month;
        marina.branchIds = QStringList { QStringLiteral("de300000-0000-0000-0000-000000000102") };
        const ReportResult one = runPeople("guest_reviews", marina);
        // Choosing one branch must leave one row, which shows that the demo backend applies the
        // branch filter too.
        QCOMPARE(one.rows.size(), std::size_t(1));
        QCOMPARE(one.rows[0]["branch_name"], Json("Azure Bistro Marina"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included at the end of it.
// Without that include the meta-object code of Q_OBJECT is not defined and the program does not
// link.
QUILLORA_TEST(TestSpecsTimePeople)
#include "test_specs_time_people.moc"
