// 100,000 report rows of 12 columns through the document kit, each paired with its
// reference in the same run ("ratio" = kit / reference, medians): the CSV writer
// (bytes made and written) beside one fwrite of the same bytes; the workbook writer
// beside libxlsxwriter writing the same cells directly in constant-memory mode; the
// PDF writer beside a bare QPdfWriter drawing the same table with QPainter, per page.
// The report screen's own CSV (cells through formatCell) is measured alone.

#include "app/reports/report_export.h"
#include "bench/bench_pair.h"
#include "platform/documents/csv_writer.h"
#include "platform/documents/pdf_writer.h"
#include "platform/documents/xlsx_writer.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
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
    // Never destroyed: a static one would go after Qt's own globals at exit and crash there.
    static auto* app = new QApplication(argc, argv);
    return *app;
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
    csv.addRows(benchCells());
    return csv.bytes();
}

void fwriteFile(const QString& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f || std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f) != std::size_t(bytes.size()))
        std::abort();
    std::fclose(f);
}

void BM_CsvKitVsOneFwrite(benchmark::State& state)
{
    benchCells();
    const QByteArray same = benchCsvBytes();
    QTemporaryDir dir;
    quillora_bench::runPaired(
        state,
        [&] {
            // As an export saves it: the records go to the file as they are made.
            QFile f(dir.filePath(QStringLiteral("kit.csv")));
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
            platform::documents::CsvWriter csv({ true, platform::documents::CsvWriter::LineEnd::Lf,
                platform::documents::CsvWriter::Quoting::Always });
            csv.streamTo(&f);
            csv.addRows(benchCells());
            if (!csv.finish())
                std::abort();
        },
        [&] { fwriteFile(dir.filePath(QStringLiteral("raw.csv")), same); });
}
BENCHMARK(BM_CsvKitVsOneFwrite)->Iterations(90)->UseManualTime()->Unit(benchmark::kMillisecond);

// What any writer of these cells pays before it encodes a letter: each cell is a text of
// its own in memory, and every one of its UTF-16 units has to be read once. The floor
// reads them all (a sum the compiler cannot drop) and then makes the same one fwrite;
// its ratio to the bare fwrite is the least a CSV writer fed these cells can reach.
void BM_CsvCellReadingFloor(benchmark::State& state)
{
    const auto& cells = benchCells();
    const QByteArray same = benchCsvBytes();
    QTemporaryDir dir;
    quillora_bench::runPaired(
        state,
        [&] {
            std::uint64_t sum = 0;
            for (const QStringList& row : cells)
                for (const QString& cell : row) {
                    const char16_t* u = reinterpret_cast<const char16_t*>(cell.constData());
                    for (qsizetype i = 0; i < cell.size(); ++i)
                        sum += u[i];
                }
            benchmark::DoNotOptimize(sum);
            fwriteFile(dir.filePath(QStringLiteral("floor.csv")), same);
        },
        [&] { fwriteFile(dir.filePath(QStringLiteral("raw.csv")), same); });
}
BENCHMARK(BM_CsvCellReadingFloor)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same cells with numbers as numbers (even columns) and texts as texts, through
// the kit and through raw libxlsxwriter (cells prepared beforehand as UTF-8 and
// doubles, written with the library's calls into a file, the file read back as the
// kit does).
struct XlsxCells {
    std::vector<std::string> texts;
    std::vector<double> numbers;
};

const XlsxCells& xlsxCells()
{
    static const XlsxCells cells = [] {
        XlsxCells out;
        out.texts.reserve(std::size_t(kRows) * kCols);
        out.numbers.reserve(std::size_t(kRows) * kCols);
        for (const QStringList& row : benchCells())
            for (int c = 0; c < kCols; ++c) {
                out.texts.push_back(row.at(c).toStdString());
                out.numbers.push_back(row.at(c).toDouble());
            }
        return out;
    }();
    return cells;
}

void kitXlsx()
{
    const auto& cells = benchCells();
    const auto& numbers = xlsxCells().numbers;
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

void rawXlsx(const QTemporaryDir& dir)
{
    const XlsxCells& cells = xlsxCells();
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));
    const QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const std::size_t i = std::size_t(r) * kCols + std::size_t(c);
            if (c % 2 == 0 && c > 0)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cells.numbers[i], nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells.texts[i].c_str(), nullptr);
        }
    workbook_close(wb);
    QFile f(QFile::decodeName(path));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    benchmark::DoNotOptimize(bytes.data());
}

void BM_XlsxKitVsRawConstantMemory(benchmark::State& state)
{
    xlsxCells();
    QTemporaryDir dir;
    quillora_bench::runPaired(state, [] { kitXlsx(); }, [&] { rawXlsx(dir); });
}
BENCHMARK(BM_XlsxKitVsRawConstantMemory)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare reference: the same table on the same pages as the kit draws it (A4 landscape,
// 300 dpi, 36 pt margins, Cairo 7 pt, a bold header row on its fill repeated on each page,
// every other row striped, a 0.5 pt rule under each row and at each column edge), one line
// of text per cell, drawn with QPainter into a QPdfWriter.
int barePdf(const QList<QStringList>& rows, const QString& path)
{
    constexpr int dpi = 300;
    constexpr qreal k = dpi / 72.0;
    QPdfWriter pdf(path);
    pdf.setResolution(dpi);
    pdf.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(36, 36, 36, 36), QPageLayout::Point));
    QPainter p(&pdf);
    QFont font(QStringLiteral("Cairo"));
    font.setPointSizeF(7);
    QFont bold = font;
    bold.setBold(true);
    const QRectF page = pdf.pageLayout().paintRectPixels(dpi);
    const qreal rowHeight = QFontMetricsF(font, &pdf).height() + 2 * 2 * k;
    const qreal headerHeight = QFontMetricsF(bold, &pdf).height() + 2 * 6 * k;
    const qreal colWidth = page.width() / kCols;
    const QColor ink(0x11, 0x10, 0x09), headerFill(0xF7, 0xF2, 0xEB), stripe(0xFA, 0xF8, 0xF4);
    QPen grid(QColor(0xE0, 0xDC, 0xD2));
    grid.setWidthF(0.5 * k);
    int pages = 1;
    qreal y = 0;
    QStringList headers;
    for (int c = 0; c < kCols; ++c)
        headers << QStringLiteral("Column %1").arg(c + 1);
    const auto line = [&](const QStringList& cells, qreal h, const QColor& fill) {
        if (fill.isValid())
            p.fillRect(QRectF(0, y, page.width(), h), fill);
        p.setPen(ink);
        for (int c = 0; c < cells.size(); ++c)
            p.drawText(QRectF(c * colWidth + 3 * k, y, colWidth - 6 * k, h), Qt::AlignLeft | Qt::AlignVCenter,
                cells.at(c));
        p.setPen(grid);
        p.drawLine(QPointF(0, y + h), QPointF(page.width(), y + h));
        y += h;
    };
    const auto header = [&] {
        p.setPen(grid);
        p.drawLine(QPointF(0, 0), QPointF(page.width(), 0));
        p.setFont(bold);
        line(headers, headerHeight, headerFill);
        p.setFont(font);
    };
    const auto columnRules = [&] {
        p.setPen(grid);
        for (int c = 0; c <= kCols; ++c)
            p.drawLine(QPointF(c * colWidth, 0), QPointF(c * colWidth, y));
    };
    header();
    for (int r = 0; r < rows.size(); ++r) {
        if (y + rowHeight > page.height()) {
            columnRules();
            pdf.newPage();
            ++pages;
            y = 0;
            header();
        }
        line(rows.at(r), rowHeight, r % 2 == 1 ? stripe : QColor());
    }
    columnRules();
    p.end();
    return pages;
}

int kitPdf(const QList<QStringList>& rows)
{
    platform::documents::PdfWriter::Options options;
    options.pageSize = QPageSize::A4;
    options.orientation = QPageLayout::Landscape;
    platform::documents::PdfWriter pdf(options);
    platform::documents::PdfTable table;
    for (int c = 0; c < kCols; ++c)
        table.headers << QStringLiteral("Column %1").arg(c + 1);
    table.rows = rows;
    table.pointSize = 7;
    table.padX = 3;
    table.cellPadY = 2;
    pdf.addTable(table);
    const int pages = pdf.pageCount();
    const QByteArray bytes = pdf.finish();
    benchmark::DoNotOptimize(bytes.data());
    return pages;
}

// "ratio" here is per page: the kit's time per page over the bare writer's.
void BM_PdfKitVsBareQPdfWriter(benchmark::State& state)
{
    benchApp();
    const QList<QStringList> slice = benchCells().mid(0, int(state.range(0)));
    QTemporaryDir dir;
    int kitPages = 0, barePages = 0;
    std::vector<double> kit, bare;
    quillora_bench::runPaired(
        state, [&] { kit.push_back(quillora_bench::secondsOf([&] { kitPages = kitPdf(slice); })); },
        [&] {
            bare.push_back(quillora_bench::secondsOf(
                [&] { barePages = barePdf(slice, dir.filePath(QStringLiteral("bare.pdf"))); }));
        });
    std::vector<double> perPage;
    for (std::size_t i = 0; i < kit.size() && i < bare.size(); ++i)
        perPage.push_back((kit[i] / std::max(1, kitPages)) / (bare[i] / std::max(1, barePages)));
    state.counters["kit_pages"] = kitPages;
    state.counters["bare_pages"] = barePages;
    state.counters["ratio"] = quillora_bench::median(perPage);
}
BENCHMARK(BM_PdfKitVsBareQPdfWriter)->Arg(5000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    app::Rows rows;
    rows.reserve(kRows);
    for (const QStringList& row : cells) {
        app::Json j = app::Json::object();
        for (int c = 0; c < kCols; ++c) {
            const std::string key = "c" + std::to_string(c);
            if (c % 2 == 0 && c > 0)
                j[key] = row.at(c).toDouble();
            else
                j[key] = row.at(c).toStdString();
        }
        rows.push_back(std::move(j));
    }
    job.rows = std::move(rows);
    for (auto _ : state) {
        const QByteArray bytes = app::ReportExport::csvBytes(job);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReportExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
