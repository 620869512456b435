/*
 * Checks the product reports from the inside out. Hand-built rows go straight into the
 * app::product_specs helpers, which makes ranks, shares, margins and notes checkable without a
 * backend. Whole runs then go through a scripted loopback backend that keeps the arguments of the
 * calls, and at the end through the demo backend, first as plain runs and then as taps in a real
 * report screen. The clock, the preference store and the backend in use are shared by the whole
 * process, so init() and cleanup() set them again around each test.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/reports/report_screen.h"
#include "app/reports/report_table.h"
#include "app/reports/specs/specs_products.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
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

// Searches the product list by id and hands back a reference into that list, not a copy. An
// unknown id throws, so a mistyped id fails the test at once instead of running some other report.
const ReportSpec& productSpec(const char* id)
{
    for (const ReportSpec& s : app::kProductSpecs())
        if (s.id == QLatin1String(id))
            return s;
    throw std::runtime_error("no such report");
}

// Starts the report's run in the accountant view and blocks until its task ends; an error in the
// task comes out here as an exception. Pages count from 0, so page 2 is the third page.
ReportResult runProduct(const char* id, const ReportFilters& f, int page = 0)
{
    return testsupport::waitTask(productSpec(id).run(f, app::ReportView::accountant, page));
}

// Starts from the custom preset and then sets both ends of the range, so the dates a test expects
// in the backend call are exactly the ones it wrote.
ReportFilters productFilters(const QString& from, const QString& to)
{
    ReportFilters f = ReportFilters::ofPreset(app::DatePreset::custom);
    f.from = from;
    f.to = to;
    return f;
}

// An rpt_sales_items row with the totals of a whole result of `count` items.
Json itemRow(const char* name, double units, double revenue, Json profit, double totalRevenue = 1000,
    int count = 3, double totalUnits = 30)
{
    // The cost is worked out from the other two figures: revenue 250 and profit 100 give cost 150.
    // A null profit gives a null cost as well, which is how an item without costing looks to the
    // report.
    return Json { { "item_code", std::string("C-") + name }, { "item_name", name }, { "category", "Food" },
        { "units", units }, { "revenue", revenue }, { "gross_profit", profit },
        { "cost", profit.is_null() ? Json(nullptr) : Json(revenue - app::toNum(profit)) },
        { "total_count", count }, { "total_units", totalUnits }, { "total_revenue", totalRevenue } };
}

// Collects the KPI values in display order, so one comparison checks the texts, their order and
// how many there are.
QStringList kpiValues(const ReportResult& r)
{
    QStringList out;
    for (const app::ReportKpi& k : r.kpis)
        out << k.value;
    return out;
}

// Keeps the row order, so comparing the result with a list also checks the sorting.
QStringList itemNames(const ReportResult& r)
{
    QStringList out;
    for (const Json& row : r.rows)
        out << app::rowText(row, "item_name");
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one.
// derivedMeasures() runs once for each row that derivedMeasures_data() adds.
class TestSpecsProducts : public QObject {
    Q_OBJECT
private slots:
    // Presets such as last30 are counted from today, so the clock is pinned before a test builds
    // its filters. The new in-memory store keeps choices saved by an earlier test out of this one.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }
    // Runs after a failed check too. A failing QCOMPARE returns from the test at once, so anything
    // that must be undone belongs here and not at the end of a test body.
    void cleanup()
    {
        // The demo is left while its backend is still in place; only then is the backend itself
        // taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }

    // The order of the list is part of what is tested: the checks below address the specs by
    // position, and drillTargets() expects Best Sellers at the front.
    void listOrderAndShape()
    {
        const auto& specs = app::kProductSpecs();
        QStringList ids;
        for (const ReportSpec& s : specs) {
            ids << s.id;
            QCOMPARE(s.group, QStringLiteral("products"));
            QCOMPARE(s.order, 1);
            QCOMPARE(s.defaultPreset, app::DatePreset::last30);
            QVERIFY(s.run);
        }
        // Comparing the ids first gives the indexes below their meaning: 0 and 1 are the item
        // reports, 2 the groups and 3 the items without sales.
        QCOMPARE(ids, QStringList({ "best_sellers", "sales_items", "item_groups", "items_no_sales" }));
        // The two item reports get one page at a time from the backend; the other two hold their
        // whole result.
        QVERIFY(
            specs[0].serverPaged && specs[1].serverPaged && !specs[2].serverPaged && !specs[3].serverPaged);
        QCOMPARE(specs[0].pageSize, 50);
        QCOMPARE(specs[1].pageSize, 100);
        QCOMPARE(specs[0].sortOptions.front().first, QStringLiteral("revenue"));
        QCOMPARE(specs[1].sortOptions.front().first, QStringLiteral("name"));
        QCOMPARE(specs[1].sortOptions.back().first, QStringLiteral("least"));
        // categories and drill are callables, so these conditions ask whether a report has one
        // set, not what it returns.
        QVERIFY(specs[0].categories && specs[1].categories && !specs[2].categories && !specs[3].categories);
        QVERIFY(specs[0].drill && specs[1].drill && specs[2].drill && !specs[3].drill);
        QVERIFY(specs[3].offers(app::FilterKind::search) && !specs[2].offers(app::FilterKind::search));
        // The rank column neither sorts nor totals; the item code is for the accountant.
        QCOMPARE(specs[0].columns.front().key, QStringLiteral("rank"));
        QVERIFY(!specs[0].columns.front().sortable);
        QVERIFY(specs[0].columns[1].accountantOnly);
    }

    // Unless a row says otherwise the item has revenue 250 out of 1000, profit 100 and 4 units.
    // That gives share 250 / 1000 = 25%, margin 100 / 250 = 40% and average price 250 / 4 = 62.5.
    void derivedMeasures_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<Json>("row");
        QTest::addColumn<qint64>("rank");
        QTest::addColumn<Json>("share");
        QTest::addColumn<Json>("margin");
        QTest::addColumn<Json>("avgPrice");
        // The rank is page × page size + 1 for the first row, so page 0 starts at 1.
        QTest::newRow("costed, first page")
            << 0 << 50 << itemRow("A", 4, 250, 100) << qint64(1) << Json(25.0) << Json(40.0) << Json(62.5);
        // 1 × 50 + 1 = 51: the numbering goes on from the page before.
        QTest::newRow("page 1 of best sellers starts at 51")
            << 1 << 50 << itemRow("A", 4, 250, 100) << qint64(51) << Json(25.0) << Json(40.0) << Json(62.5);
        // 2 × 100 + 1 = 201, which shows that the page size passed in is used and not a fixed 50.
        QTest::newRow("page 2 of the item report starts at 201")
            << 2 << 100 << itemRow("A", 4, 250, 100) << qint64(201) << Json(25.0) << Json(40.0) << Json(62.5);
        // An unknown profit has to stay null. A margin of 0 would claim that the item was sold at
        // cost.
        QTest::newRow("uncosted: no margin") << 0 << 50 << itemRow("A", 4, 250, nullptr) << qint64(1)
                                             << Json(25.0) << Json(nullptr) << Json(62.5);
        QTest::newRow("no units: no average price")
            << 0 << 50 << itemRow("A", 0, 250, 100) << qint64(1) << Json(25.0) << Json(40.0) << Json(nullptr);
        // A revenue of 0 is a valid numerator but not a valid base: share 0 / 1000 and price 0 / 2
        // are 0, while the margin would divide by 0 and is null.
        QTest::newRow("no revenue: no margin")
            << 0 << 50 << itemRow("A", 2, 0, 0) << qint64(1) << Json(0.0) << Json(nullptr) << Json(0.0);
        // The share is measured against the total the backend sent with the row, not against a sum
        // of the rows at hand, so a total of 0 leaves it without a base.
        QTest::newRow("total revenue 0: no share") << 0 << 50 << itemRow("A", 4, 250, 100, 0) << qint64(1)
                                                   << Json(nullptr) << Json(40.0) << Json(62.5);
        // Numbers sent as text must give the same figures as real numbers. This row also lacks the
        // name, cost and count fields, which the derived measures do not need.
        QTest::newRow("numbers as text") << 0 << 50
                                         << Json { { "units", "4" }, { "revenue", "250" },
                                                { "gross_profit", "100" }, { "total_revenue", "1000" } }
                                         << qint64(1) << Json(25.0) << Json(40.0) << Json(62.5);
    }
    void derivedMeasures()
    {
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(Json, row);
        QFETCH(qint64, rank);
        QFETCH(Json, share);
        QFETCH(Json, margin);
        QFETCH(Json, avgPrice);
        // The same row goes in twice, so the one thing that may differ between the two results is
        // the rank.
        const Rows out = app::product_specs::_withDerived({ row, row }, page, pageSize);
        QCOMPARE(out.size(), std::size_t(2));
        QCOMPARE(out[0]["rank"].get<qint64>(), rank);
        QCOMPARE(out[1]["rank"].get<qint64>(), rank + 1);
        QCOMPARE(out[0]["share"], share);
        QCOMPARE(out[0]["margin"], margin);
        QCOMPARE(out[0]["avg_price"], avgPrice);
        // The rows given stay as they were.
        QVERIFY(!row.contains("rank"));
    }

    // The whole-result totals travel on the rows, so an empty answer brings none. They must then
    // read as 0, and the margin, with no costed revenue to divide by, as a dash.
    void itemsResultWithoutRows()
    {
        const ReportResult r = app::product_specs::_itemsResult({}, 0, 50);
        QCOMPARE(kpiValues(r), QStringList({ "0", "0", app::fmtEgp(0), QStringLiteral("—") }));
        QCOMPARE(r.kpis[3].sub.value_or(QString()), QStringLiteral("0 / 0 costed"));
        QVERIFY(r.kpis[3].accountantOnly && !r.kpis[0].accountantOnly);
        QVERIFY(r.charts.empty());
        QCOMPARE(r.notes, QStringList { app::product_specs::posNote() });
        // The fallback of -1 tells a count that was not set apart from a count of 0.
        QCOMPARE(r.totalCount.value_or(-1), 0);
    }

    void itemsResultFigures()
    {
        // Two rows stand for a page out of a result of 7 items and 55 units, so a figure summed
        // from the page (2 items, 15 units) would not pass for a total.
        Rows rows { itemRow("A", 10, 600, 240, 1000, 7, 55), itemRow("B", 5, 300, 60, 1000, 7, 55) };
        ReportResult r = app::product_specs::_itemsResult(rows, 0, 50);
        // Whole-result totals from the first row; margin over the costed rows of the page.
        QCOMPARE(kpiValues(r), QStringList({ "7", "55", app::fmtEgp(1000), "33.3%" }));
        QCOMPARE(r.kpis[3].sub.value_or(QString()), QStringLiteral("2 / 2 costed"));
        QCOMPARE(r.notes.size(), 1);
        QCOMPARE(r.totals->at("units"), Json(55.0));
        QCOMPARE(r.totals->at("revenue"), Json(1000.0));
        // The rows carry whole-result totals for units and revenue but not for cost, so no cost
        // total may appear that would really cover this page alone.
        QVERIFY(!r.totals->contains("cost"));
        QCOMPARE(r.totalCount.value_or(-1), 7);

        // Item C adds revenue 100 without a profit. The margin must stay 300 / 900 = 33.3%; with
        // C's revenue in the base it would drop to 30%. The cost coverage line and a second note
        // tell the reader about the gap.
        rows.push_back(itemRow("C", 1, 100, nullptr, 1000, 7, 55));
        r = app::product_specs::_itemsResult(rows, 0, 50);
        QCOMPARE(r.kpis[3].sub.value_or(QString()), QStringLiteral("2 / 3 costed"));
        QCOMPARE(r.kpis[3].value, QStringLiteral("33.3%"));
        QCOMPARE(r.notes.size(), 2);
        QVERIFY(r.notes[1].contains("costed recipe"));
        QVERIFY(r.rows[2]["margin"].is_null());
    }

    // The chart takes the first 12 rows in the order the backend sorted them, valued by
    // revenue whatever the sort; the item report has none.
    void itemsChartFollowsThePage()
    {
        // Units fall from 100 while revenue rises from 10, so the rows are in units order and in
        // the reverse of revenue order. The first 12 rows then have revenues 10 to 21; a chart
        // that sorted again by revenue would start at 24.
        Rows rows;
        for (int i = 0; i < 15; ++i)
            rows.push_back(itemRow(qPrintable(QStringLiteral("I%1").arg(i)), 100 - i, 10 + i, 1));
        const ReportResult best = app::product_specs::_itemsResult(rows, 0, 50);
        QCOMPARE(best.charts.size(), std::size_t(1));
        QCOMPARE(best.charts[0].title, QStringLiteral("Top items by revenue"));
        QCOMPARE(best.charts[0].labels.size(), 12);
        QCOMPARE(best.charts[0].labels.front(), QStringLiteral("I0"));
        QCOMPARE(best.charts[0].values.front(), 10.0);
        QCOMPARE(best.charts[0].values.back(), 21.0);
        // The last argument switches the chart off, which is how the item report uses the same
        // helper.
        QVERIFY(app::product_specs::_itemsResult(rows, 0, 100, false).charts.empty());
    }

    void groupsResult()
    {
        // The cost percentage divides by the costed revenue: 150 / 500 = 30% for Food, where the
        // full revenue of 750 would give 20%. Shisha has no costed revenue, so its percentage is
        // null. The share does use the full revenue: 750 / 1000 = 75%.
        const Rows rows { Json { { "category", "Food" }, { "items", 3 }, { "units", 30 }, { "revenue", 750 },
                              { "costed_revenue", 500 }, { "cost", 150 } },
            Json { { "category", "Shisha" }, { "items", 2 }, { "units", 12 }, { "revenue", 250 },
                { "costed_revenue", 0 }, { "cost", 0 } } };
        const ReportResult r = app::product_specs::_groupsResult(rows);
        QCOMPARE(kpiValues(r), QStringList({ "2", "42", app::fmtEgp(1000), "Food" }));
        QCOMPARE(r.kpis[3].sub.value_or(QString()), QStringLiteral("75.0%"));
        QCOMPARE(r.rows[0]["share"], Json(75.0));
        QCOMPARE(r.rows[0]["food_cost_pct"], Json(30.0));
        QVERIFY(r.rows[1]["food_cost_pct"].is_null());
        QCOMPARE(r.charts.at(0).labels, QStringList({ "Food", "Shisha" }));
        QCOMPARE(r.notes.size(), 2);
        // The rows are the complete result, so there are no backend totals or count to carry
        // along.
        QVERIFY(!r.totals && !r.totalCount);

        // Without groups there is no top group to name and no share line under it, but the chart
        // stays in the result with no values.
        const ReportResult none = app::product_specs::_groupsResult({});
        QCOMPARE(none.kpis[3].value, QStringLiteral("—"));
        QVERIFY(!none.kpis[3].sub);
        QCOMPARE(none.charts.size(), std::size_t(1));
        QVERIFY(none.charts[0].values.isEmpty());
    }

    // The paged reads send the page as limit and offset, the search only when there is
    // one, "revenue" when no sort is chosen, and the chosen group.
    void serverPagingParameters()
    {
        testsupport::ReportRpcLoopback backend;
        // One row comes back, yet the count says 260: the total must be read from the row's
        // total_count and not from the size of the answer.
        backend.answer("rpt_sales_items", R"([{"item_code":"A1","item_name":"Apple","revenue":10,"units":1,
            "gross_profit":null,"total_count":260,"total_units":900,"total_revenue":20000}])");
        ReportFilters f = productFilters("2026-03-01", "2026-03-10");
        f.category = QStringLiteral("Shisha");
        ReportResult r = runProduct("best_sellers", f, 2);
        // The arguments recorded for the latest call of that function. The offset is page × page
        // size, 2 × 50 = 100, and the first rank follows from it as 101.
        Json call = backend.lastCall("rpt_sales_items");
        QCOMPARE(call["p_limit"], Json(50));
        QCOMPARE(call["p_offset"], Json(100));
        QCOMPARE(call["p_sort"], Json("revenue"));
        // An unset search or branch choice goes out as null, not as empty text or an empty list.
        QVERIFY(call["p_search"].is_null());
        QVERIFY(call["p_branches"].is_null());
        QCOMPARE(call["p_category"], Json("Shisha"));
        QCOMPARE(call["p_from"], Json("2026-03-01"));
        QCOMPARE(call["p_to"], Json("2026-03-10"));
        QCOMPARE(r.rows[0]["rank"], Json(101));
        QCOMPARE(r.totalCount.value_or(-1), 260);

        // The second run reverses the choices: no group, but a search, a sort and branches. Page 1
        // of 100 rows gives the same offset of 100 as page 2 of 50 did, with a limit of 100.
        f.category.reset();
        f.search = QStringLiteral("lat");
        f.sort = QStringLiteral("name");
        f.branchIds = QStringList { "b1", "b2" };
        r = runProduct("sales_items", f, 1);
        call = backend.lastCall("rpt_sales_items");
        QCOMPARE(call["p_limit"], Json(100));
        QCOMPARE(call["p_offset"], Json(100));
        QCOMPARE(call["p_search"], Json("lat"));
        QCOMPARE(call["p_sort"], Json("name"));
        QVERIFY(call["p_category"].is_null());
        QCOMPARE(call["p_branches"], Json::array({ "b1", "b2" }));
        QCOMPARE(r.rows[0]["rank"], Json(101));
        QVERIFY(r.charts.empty());
    }

    // A backend error has to reach the caller as an exception. An empty report in its place would
    // look like a period without sales.
    void failedReadFailsTheRun()
    {
        testsupport::ReportRpcLoopback backend;
        backend.handler
            = [](const testsupport::RecordedRequest&) -> std::optional<testsupport::ScriptedResponse> {
            return testsupport::ScriptedResponse::json(500, R"({"message":"boom"})");
        };
        QVERIFY_THROWS_EXCEPTION(
            std::exception, runProduct("item_groups", productFilters("2026-03-01", "2026-03-10")));
    }

    void drillTargets()
    {
        testsupport::ReportRpcLoopback backend;
        backend.answer(
            "rpt_item_days", R"([{"date":"2026-03-10","branch_name":"Marina","units":3,"revenue":90}])");
        ReportFilters f = productFilters("2026-03-01", "2026-03-10");
        f.branchIds = QStringList { "b1" };
        f.search = QStringLiteral("sea");
        const Json row { { "item_code", "F101" }, { "item_name", "Grilled Sea Bass" },
            { "category", "Food" } };
        // Building the drill parts does not fetch the days; the loader does that when it is
        // called, so the backend call is inspected after the loader has been awaited.
        const app::DrillSheetParts d = app::product_specs::_itemDrill(row, f);
        QCOMPARE(d.title, QStringLiteral("Grilled Sea Bass"));
        QCOMPARE(d.subtitle, QStringLiteral("F101 · ") + f.rangeLabel());
        QStringList keys;
        for (const app::ReportColumn& c : d.columns)
            keys << c.key;
        QCOMPARE(keys, QStringList({ "date", "branch_name", "units", "revenue" }));
        const Rows days = testsupport::waitTask(d.loader());
        QCOMPARE(days.size(), std::size_t(1));
        const Json call = backend.lastCall("rpt_item_days");
        QCOMPARE(call["p_item_code"], Json("F101"));
        QCOMPARE(call["p_from"], Json("2026-03-01"));
        QCOMPARE(call["p_branches"], Json::array({ "b1" }));

        // A group opens Best Sellers with that group, by revenue, keeping dates, branches
        // and search.
        f.sort = QStringLiteral("units");
        // The incoming sort is "units" and has to give way to "revenue", while the row's category
        // becomes the group filter.
        const ReportFilters g = app::product_specs::_groupDrillFilters(row, f);
        QCOMPARE(g.category.value_or(QString()), QStringLiteral("Food"));
        QCOMPARE(g.sort, QStringLiteral("revenue"));
        QCOMPARE(g.from, f.from);
        QCOMPARE(g.to, f.to);
        QCOMPARE(g.branchIds, f.branchIds);
        QCOMPARE(g.search, f.search);
        QCOMPARE(app::kProductSpecs().front().id, QStringLiteral("best_sellers"));
    }

    void categoriesInBackendOrder()
    {
        // "Shisha" before "Food" is not alphabetical, so the list shows that the names are not
        // sorted again. The null category stays in as empty text, and the chosen group "Food" does
        // not shorten the list.
        testsupport::ReportRpcLoopback backend;
        backend.answer("rpt_item_groups", R"([{"category":"Shisha"},{"category":"Food"},{"category":null}])");
        ReportFilters f = productFilters("2026-03-01", "2026-03-10");
        f.category = QStringLiteral("Food");
        const QStringList names = testsupport::waitTask(productSpec("best_sellers").categories(f));
        QCOMPARE(names, QStringList({ "Shisha", "Food", "" }));
    }

    // The demo answers: paging, sorting, the group filter, the search and the items that
    // stopped selling.
    void demoAnswers()
    {
        testsupport::useDemoBackend();
        const ReportFilters f = ReportFilters::ofPreset(app::DatePreset::last30);
        const ReportResult first = runProduct("best_sellers", f);
        QCOMPARE(first.rows.size(), std::size_t(50));
        const int count = first.totalCount.value_or(0);
        // The checks on the second page need a result of more than one page but less than two, so
        // that page 1 holds the remaining count - 50 rows.
        QVERIFY2(count > 50 && count < 100, qPrintable(QString::number(count)));
        for (std::size_t i = 1; i < first.rows.size(); ++i)
            QVERIFY(app::rowNumber(first.rows[i - 1], "revenue") >= app::rowNumber(first.rows[i], "revenue"));
        const ReportResult second = runProduct("best_sellers", f, 1);
        QCOMPARE(second.rows.size(), std::size_t(count - 50));
        QCOMPARE(second.rows.front()["rank"], Json(51));
        // The total covers the whole result, so it must be the same on both pages although their
        // rows differ.
        QCOMPARE(
            app::rowNumber(second.rows.front(), "total_revenue"), app::rowNumber(first.rows.front(), "total_revenue"));

        ReportFilters byUnits = f;
        byUnits.sort = QStringLiteral("units");
        const ReportResult units = runProduct("best_sellers", byUnits);
        for (std::size_t i = 1; i < units.rows.size(); ++i)
            QVERIFY(app::rowNumber(units.rows[i - 1], "units") >= app::rowNumber(units.rows[i], "units"));
        // The chart follows the chosen sort: its first label is the item with the most units, even
        // though its bars show revenue.
        QCOMPARE(units.charts.at(0).labels.front(), app::rowText(units.rows.front(), "item_name"));

        ReportFilters shisha = f;
        shisha.category = QStringLiteral("Shisha");
        for (const Json& row : runProduct("best_sellers", shisha).rows)
            QCOMPARE(app::rowText(row, "category"), QStringLiteral("Shisha"));

        // Upper case on purpose: the search must ignore case. Sorting by name makes the expected
        // list a fixed one.
        ReportFilters latte = f;
        latte.search = QStringLiteral("LATTE");
        latte.sort = QStringLiteral("name");
        // Parts of words count: "Platter" holds "latte".
        QCOMPARE(itemNames(runProduct("sales_items", latte)),
            QStringList({ "Iced Latte", "Latte", "Mezze Platter" }));

        const ReportResult groups = runProduct("item_groups", f);
        QStringList names;
        for (const Json& row : groups.rows)
            names << app::rowText(row, "category");
        QVERIFY(names.contains("Uncategorised") && names.contains("Hot Drinks"));
        // The group choices offered by the item report must match the rows of the group report, in
        // the same order.
        const QStringList offered = testsupport::waitTask(productSpec("sales_items").categories(f));
        QCOMPARE(offered, names);

        // Stopped 40, 60, 70, 95 and 150 days ago; the one stopped 240 days ago is older
        // than the prior 180 days.
        const ReportResult none = runProduct("items_no_sales", f);
        // The 30 days of the range and the 180 before it reach back 210 days, so an item stopped
        // 150 days ago is listed and one stopped 240 days ago is not. The codes are sorted here
        // because the report's own row order is not what this checks.
        QStringList codes;
        for (const Json& row : none.rows)
            codes << app::rowText(row, "item_code");
        codes.sort();
        QCOMPARE(codes, QStringList({ "D506", "F113", "F114", "H307", "S209" }));
        QCOMPARE(none.kpis[0].value, QStringLiteral("5"));

        // One branch has fewer sales than all three.
        ReportFilters one = f;
        one.branchIds = QStringList { QStringLiteral("de300000-0000-0000-0000-000000000103") };
        QVERIFY(app::rowNumber(runProduct("best_sellers", one).rows.front(), "total_revenue")
            < app::rowNumber(first.rows.front(), "total_revenue"));
    }

    // In the report screen: a group row opens Best Sellers on that group, and an item
    // row there opens the item's days in the drill sheet.
    void drillsFromTheScreen()
    {
        testsupport::useDemoBackend();
        // Enters the demo in the app state as well as in the backend; cleanup() sees isDemo() and
        // leaves it again.
        testsupport::waitTask(app::AppState::instance().enterDemo());
        platform::ui::Navigator nav;
        nav.resize(1100, 800);
        auto* groups = new app::ReportScreen(productSpec("item_groups"));
        nav.push(groups);
        nav.show();
        // The screen loads asynchronously, so the test keeps the event loop running until loading
        // ends or 5 seconds have passed.
        QVERIFY(QTest::qWaitFor([&] { return !groups->loading(); }, 5000));
        QVERIFY(!groups->error());
        // Taken from the sorted rows, because tapRow(0) means the first row as shown, which need
        // not be the first row of the result.
        const QString first = app::rowText(groups->sortedRows().front(), "category");
        groups->table()->tapRow(0);
        // The cast gives null if the top screen is not a report, and the comparison with groups
        // catches a tap that opened nothing.
        auto* best = qobject_cast<app::ReportScreen*>(nav.top());
        QVERIFY(best && best != groups);
        QCOMPARE(best->spec().id, QStringLiteral("best_sellers"));
        QCOMPARE(best->filters().category.value_or(QString()), first);
        QCOMPARE(best->filters().sort, QStringLiteral("revenue"));
        QCOMPARE(best->filters().from, groups->filters().from);
        QVERIFY(QTest::qWaitFor([&] { return !best->loading(); }, 5000));
        // Checked first, because the loop below would pass without testing anything if there were
        // no rows.
        QVERIFY(!best->result()->rows.empty());
        for (const Json& row : best->result()->rows)
            QCOMPARE(app::rowText(row, "category"), first);

        best->table()->tapRow(0);
        // Declared outside the lambda so that the sheet found while waiting can still be used
        // afterwards.
        platform::ui::BottomSheet* sheet = nullptr;
        // The sheet alone is not enough: its days are loaded separately, so the wait also asks for
        // the table inside it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                sheet = best->window()->findChild<platform::ui::BottomSheet*>(QStringLiteral("drillSheet"));
                return sheet && sheet->findChild<app::ReportTable*>() != nullptr;
            },
            3000));
        QVERIFY(sheet->findChild<app::ReportTable*>()->rowCount() > 0);
        // Closes the sheet before nav, a local object, is destroyed at the end of the test.
        sheet->reject();
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the class would have no meta-object code to link with.
QUILLORA_TEST(TestSpecsProducts)
#include "test_specs_products.moc"
