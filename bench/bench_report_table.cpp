// The report table with 10,000 and 100,000 rows and the screen's page of 50, paired with
// a bare QTableView over a QStandardItemModel holding the same cell texts: opening it
// (rows handed over, built, laid out, the visible part painted), and going to the end
// (the last page; the view scrolled to the bottom), each in a window of 1000 x 700
// whose visible part is grabbed.

#include "app/reports/report_models.h"
#include "app/reports/report_table.h"
#include "bench/bench_pair.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>

#include <map>

namespace {

QApplication& tableBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_report_table";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static one would go after Qt's own globals at exit and crash there.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

const std::vector<app::ReportColumn>& tableColumns()
{
    static const std::vector<app::ReportColumn> cols {
        { QStringLiteral("date"), QStringLiteral("Date"), app::ColType::date },
        { QStringLiteral("branch"), QStringLiteral("Branch"), app::ColType::text },
        { QStringLiteral("net"), QStringLiteral("Net"), app::ColType::money, app::TotalMode::sum },
        { QStringLiteral("covers"), QStringLiteral("Covers"), app::ColType::int_, app::TotalMode::sum },
        { QStringLiteral("share"), QStringLiteral("Share"), app::ColType::pct },
        { QStringLiteral("avg"), QStringLiteral("Avg"), app::ColType::money2, app::TotalMode::avg },
    };
    return cols;
}

const app::Rows& tableRows(int count)
{
    static std::map<int, app::Rows> bySize;
    app::Rows& rows = bySize[count];
    if (rows.empty()) {
        app::Rows& out = rows;
        out.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            out.push_back(app::Json { { "date",
                                          QStringLiteral("2025-%1-%2")
                                              .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                              .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                              .toStdString() },
                { "branch", "Branch " + std::to_string(i % 7) }, { "net", 1000.0 + (i * 37) % 9000 },
                { "covers", i % 300 }, { "share", (i % 1000) / 10.0 }, { "avg", 250.5 + i % 50 } });
    }
    return rows;
}

// The report table as a screen holds it: inside the page's scroll area.
void reportTable(const app::Rows& rows, bool toEnd, bool onePage)
{
    app::ReportTable::Options o;
    o.columns = tableColumns();
    o.rows = rows; // the screen hands over its own copy of the result rows
    o.pageSize = onePage ? int(rows.size()) : 50;
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* table = new app::ReportTable(std::move(o));
    page.setWidget(table);
    page.resize(1000, 700);
    page.show();
    QApplication::processEvents();
    if (toEnd) {
        table->goToPage(table->pageCount() - 1);
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(page.grab());
}

void bareTableView(const app::Rows& rows, bool toEnd)
{
    const auto& cols = tableColumns();
    QStandardItemModel model(int(rows.size()), int(cols.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(cols.size()); ++c)
            model.setItem(r, c,
                new QStandardItem(app::formatCell(
                    rows[std::size_t(r)][cols[std::size_t(c)].key.toStdString()], cols[std::size_t(c)].type)));
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    if (toEnd) {
        view.scrollToBottom();
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(view.grab());
}

void BM_ReportTableVsTableView(benchmark::State& state)
{
    tableBenchApp();
    const app::Rows& rows = tableRows(int(state.range(0)));
    const bool toEnd = state.range(1) == 1;
    const bool onePage = state.range(1) == 2;
    quillora_bench::runPaired(
        state, [&] { reportTable(rows, toEnd, onePage); }, [&] { bareTableView(rows, toEnd); });
}
// (rows, 0 = first paint / 1 = to the end / 2 = every row on one page, first paint)
BENCHMARK(BM_ReportTableVsTableView)
    ->Args({ 10000, 0 })->Args({ 10000, 1 })->Args({ 10000, 2 })->Iterations(11)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTableVsTableView)
    ->Args({ 100000, 0 })->Args({ 100000, 1 })->Iterations(5)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
