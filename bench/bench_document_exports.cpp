// 100,000 report rows of 12 columns through the document kit, each beside its baseline
// measured in the same run: the CSV writer beside one QFile::write of the same bytes,
// the workbook writer beside libxlsxwriter writing the same cells directly, and the
// PDF writer's pages per second. The report screen's own CSV (cells through
// formatCell) is measured too.

#include "app/reports/report_export.h"
#include "platform/documents/csv_writer.h"
#include "platform/documents/pdf_writer.h"
#include "platform/documents/xlsx_writer.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 12;

QApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "bench_document_exports";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Odd columns are texts (one with a comma and a quote now and then, one Arabic), even
// ones numbers written as text.
const QList<QStringList>& benchCells()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        out.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            QStringList row;
            row.reserve(kCols);
            for (int c = 0; c < kCols; ++c) {
                if (c == 0)
                    row << QStringLiteral("2025-%1-%2")
                               .arg(1 + r % 12, 2, 10, QLatin1Char('0'))
                               .arg(1 + r % 28, 2, 10, QLatin1Char('0'));
                else if (c == 1)
                    row << (r % 17 == 0 ? QStringLiteral("Branch \"%1\", Marina").arg(r % 5)
                                        : QStringLiteral("Branch %1").arg(r % 5));
                else if (c == 3)
                    row << QStringLiteral("فرع الزمالك %1").arg(r % 9);
                else if (c % 2 == 1)
                    row << QStringLiteral("Item %1").arg((r * 31 + c) % 997);
                else
                    row << QString::number(((r * 7919 + c * 104729) % 500000) / 100.0, 'f', 2);
            }
            out << row;
        }
        return out;
    }();
    return rows;
}

QByteArray benchCsvBytes()
{
    platform::documents::CsvWriter csv({ true, platform::documents::CsvWriter::LineEnd::Lf,
        platform::documents::CsvWriter::Quoting::Always });
    for (const QStringList& row : benchCells())
        csv.addRow(row);
    return csv.bytes();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

void BM_CsvKit(benchmark::State& state)
{
    benchCells();
    QTemporaryDir dir;
    for (auto _ : state) {
        const QByteArray bytes = benchCsvBytes();
        writeFile(dir.filePath(QStringLiteral("kit.csv")), bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_CsvKit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvOneWriteBaseline(benchmark::State& state)
{
    const QByteArray bytes = benchCsvBytes();
    QTemporaryDir dir;
    for (auto _ : state)
        writeFile(dir.filePath(QStringLiteral("raw.csv")), bytes);
}
BENCHMARK(BM_CsvOneWriteBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cells with numbers as numbers (even columns) and texts as texts.
void BM_XlsxKit(benchmark::State& state)
{
    const auto& cells = benchCells();
    // Numbers reach the writer as numbers (a report row holds them so); texts as QString.
    std::vector<double> numbers;
    numbers.reserve(std::size_t(kRows) * kCols);
    for (const QStringList& row : cells)
        for (int c = 0; c < kCols; ++c)
            numbers.push_back(row.at(c).toDouble());
    for (auto _ : state) {
        platform::documents::XlsxWriter book;
        for (int r = 0; r < kRows; ++r) {
            const QStringList& row = cells.at(r);
            for (int c = 0; c < kCols; ++c) {
                if (c % 2 == 0 && c > 0)
                    book.setNumber(r, c, numbers[std::size_t(r) * kCols + std::size_t(c)]);
                else
                    book.setText(r, c, row.at(c));
            }
        }
        const QByteArray bytes = book.finish();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_XlsxKit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Raw libxlsxwriter: the cells prepared beforehand as UTF-8 and doubles, written with
// the library's calls into a file, then the file read back like the kit does.
void rawXlsx(benchmark::State& state, bool constantMemory)
{
    const auto& cells = benchCells();
    std::vector<std::string> texts;
    std::vector<double> numbers;
    texts.reserve(std::size_t(kRows) * kCols);
    numbers.reserve(std::size_t(kRows) * kCols);
    for (const QStringList& row : cells)
        for (int c = 0; c < kCols; ++c) {
            texts.push_back(row.at(c).toStdString());
            numbers.push_back(row.at(c).toDouble());
        }
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));
    const QByteArray tmp = QFile::encodeName(dir.path());
    for (auto _ : state) {
        lxw_workbook_options options {};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        options.tmpdir = const_cast<char*>(tmp.constData());
        lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const std::size_t i = std::size_t(r) * kCols + std::size_t(c);
                if (c % 2 == 0 && c > 0)
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), numbers[i], nullptr);
                else
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), texts[i].c_str(), nullptr);
            }
        workbook_close(wb);
        QFile f(QFile::decodeName(path));
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        benchmark::DoNotOptimize(bytes.data());
    }
}
void BM_XlsxRawConstantMemoryBaseline(benchmark::State& state)
{
    rawXlsx(state, true);
}
BENCHMARK(BM_XlsxRawConstantMemoryBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void BM_XlsxRawDefaultBaseline(benchmark::State& state)
{
    rawXlsx(state, false);
}
BENCHMARK(BM_XlsxRawDefaultBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdfKit(benchmark::State& state)
{
    benchApp();
    const auto& cells = benchCells();
    const int rows = int(state.range(0));
    const QList<QStringList> slice = cells.mid(0, rows);
    int pages = 0;
    for (auto _ : state) {
        platform::documents::PdfWriter::Options options;
        options.pageSize = QPageSize::A4;
        options.orientation = QPageLayout::Landscape;
        platform::documents::PdfWriter pdf(options);
        platform::documents::PdfTable table;
        for (int c = 0; c < kCols; ++c)
            table.headers << QStringLiteral("Column %1").arg(c + 1);
        table.rows = slice;
        table.pointSize = 7;
        table.padX = 3;
        table.cellPadY = 2;
        pdf.addTable(table);
        pages = pdf.pageCount();
        const QByteArray bytes = pdf.finish();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"]
        = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfKit)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The report screen's CSV of the same rows: every cell through formatCell first.
void BM_ReportExportCsv(benchmark::State& state)
{
    app::ReportExportJob job;
    job.title = QStringLiteral("Bench");
    job.filters.from = QStringLiteral("2025-01-01");
    job.filters.to = QStringLiteral("2025-12-31");
    for (int c = 0; c < kCols; ++c)
        job.columns.push_back(
            app::ReportColumn { QStringLiteral("c%1").arg(c), QStringLiteral("Column %1").arg(c),
                c % 2 == 0 && c > 0 ? app::ColType::money2 : app::ColType::text });
    const auto& cells = benchCells();
    job.rows.reserve(kRows);
    for (const QStringList& row : cells) {
        app::Json j = app::Json::object();
        for (int c = 0; c < kCols; ++c) {
            const std::string key = "c" + std::to_string(c);
            if (c % 2 == 0 && c > 0)
                j[key] = row.at(c).toDouble();
            else
                j[key] = row.at(c).toStdString();
        }
        job.rows.push_back(std::move(j));
    }
    for (auto _ : state) {
        const QByteArray bytes = app::ReportExport::csvBytes(job);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReportExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
