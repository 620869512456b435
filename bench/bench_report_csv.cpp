// The report screen's CSV export (ReportExport::csvBytes: every cell read from the result
// rows, rounded for its column and written) paired with the document kit's CSV writer
// given the same cells already as texts (CsvWriter::addRows), at 10,000, 100,000 and
// 1,000,000 rows of six columns: a day, a branch name, money, a count, a percentage and
// money with piastres. Both make the file's bytes in memory; "ratio" = ours / kit. The
// growth exponents of both (time ~ rows^k) are printed at the end.

#include "app/reports/report_export.h"
#include "bench/bench_pair.h"
#include "platform/documents/csv_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace docs = platform::documents;

std::vector<app::ReportColumn> csvColumns()
{
    return {
        { QStringLiteral("date"), QStringLiteral("Date"), app::ColType::date },
        { QStringLiteral("branch"), QStringLiteral("Branch"), app::ColType::text },
        { QStringLiteral("net"), QStringLiteral("Net"), app::ColType::money },
        { QStringLiteral("covers"), QStringLiteral("Covers"), app::ColType::int_ },
        { QStringLiteral("share"), QStringLiteral("Share"), app::ColType::pct },
        { QStringLiteral("avg"), QStringLiteral("Avg"), app::ColType::money2 },
    };
}

struct CsvCase {
    app::ReportExportJob job;
    QList<QStringList> cells; // the texts the export writes for the rows
};

const CsvCase& csvCase(int count)
{
    static std::map<int, CsvCase> bySize;
    CsvCase& c = bySize[count];
    if (!c.job.rows.empty())
        return c;
    c.job.title = QStringLiteral("Bench");
    c.job.filters.from = QStringLiteral("2025-01-01");
    c.job.filters.to = QStringLiteral("2025-12-31");
    c.job.columns = csvColumns();
    app::Rows rows;
    rows.reserve(std::size_t(count));
    c.cells.reserve(count);
    const auto figure = [](double v) { return QString::number(v, 'g', 15); };
    for (int i = 0; i < count; ++i) {
        const QString day = QStringLiteral("2025-%1-%2")
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        const QString branch
            = i % 17 == 0 ? QStringLiteral("Branch \"%1\", Marina").arg(i % 7) : QStringLiteral("Branch %1").arg(i % 7);
        const double net = 1000.0 + (i * 37) % 9000 + (i % 100) / 100.0;
        const int covers = i % 300;
        const double share = (i % 1000) / 10.0 + 0.04;
        const double avg = 250.5 + i % 50 + (i % 1000) / 1000.0;
        rows.push_back(app::Json { { "date", day.toStdString() }, { "branch", branch.toStdString() },
            { "net", net }, { "covers", covers }, { "share", share }, { "avg", avg } });
        c.cells << QStringList { day, branch, figure(std::round(net)), figure(covers),
            figure(std::round(share * 10) / 10), figure(std::round(avg * 100) / 100) };
    }
    c.job.rows = std::move(rows);
    return c;
}

// The medians of ours and the kit by rows, for the growth exponents.
quillora_bench::Growth& growth()
{
    static quillora_bench::Growth g { { "ours", "kit" }, {} };
    return g;
}

void BM_ReportCsvVsKit(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const CsvCase& c = csvCase(rows);
    quillora_bench::runPaired(
        state,
        [&] {
            const QByteArray bytes = app::ReportExport::csvBytes(c.job);
            benchmark::DoNotOptimize(bytes.data());
        },
        [&] {
            docs::CsvWriter csv({ true, docs::CsvWriter::LineEnd::Lf, docs::CsvWriter::Quoting::Always });
            csv.addRows(c.cells);
            benchmark::DoNotOptimize(csv.bytes().data());
        });
    growth().medians[rows] = { state.counters["ours_ms"], state.counters["ref_ms"] };
}
BENCHMARK(BM_ReportCsvVsKit)->Arg(10000)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportCsvVsKit)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillora_bench::benchmarkMain(argc, argv, [] { growth().print("the CSV export"); });
}
