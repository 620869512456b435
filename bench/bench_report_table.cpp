// Opening the report table with 10,000 rows (built, laid out and painted once) beside a
// bare QTableView over a QStandardItemModel holding the same cell texts.

#include "app/reports/report_models.h"
#include "app/reports/report_table.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kTableRows = 10000;

QApplication& tableBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_report_table";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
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

const app::Rows& tableRows()
{
    static const app::Rows rows = [] {
        app::Rows out;
        out.reserve(kTableRows);
        for (int i = 0; i < kTableRows; ++i)
            out.push_back(app::Json { { "date",
                                          QStringLiteral("2025-%1-%2")
                                              .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                              .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                              .toStdString() },
                { "branch", "Branch " + std::to_string(i % 7) }, { "net", 1000.0 + (i * 37) % 9000 },
                { "covers", i % 300 }, { "share", (i % 1000) / 10.0 }, { "avg", 250.5 + i % 50 } });
        return out;
    }();
    return rows;
}

void BM_ReportTableOpen(benchmark::State& state)
{
    tableBenchApp();
    const app::Rows& rows = tableRows();
    for (auto _ : state) {
        app::ReportTable::Options o;
        o.columns = tableColumns();
        o.rows = rows;
        o.pageSize = int(state.range(0));
        app::ReportTable table(std::move(o));
        table.resize(1000, 700);
        table.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(table.grab());
    }
}
// The screen's page of 50 rows, and every row on one page.
BENCHMARK(BM_ReportTableOpen)->Arg(50)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareTableViewBaseline(benchmark::State& state)
{
    tableBenchApp();
    const app::Rows& rows = tableRows();
    const auto& cols = tableColumns();
    for (auto _ : state) {
        QStandardItemModel model(int(rows.size()), int(cols.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < int(cols.size()); ++c)
                model.setItem(r, c,
                    new QStandardItem(
                        app::formatCell(rows[std::size_t(r)][cols[std::size_t(c)].key.toStdString()],
                            cols[std::size_t(c)].type)));
        QTableView view;
        view.setModel(&model);
        view.resize(1000, 700);
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_BareTableViewBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
