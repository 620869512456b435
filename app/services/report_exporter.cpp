/*
 * Builds each report document wholly in memory from rows that are already text, then passes the
 * finished bytes on. The PDF path runs from pdfBytes to the print call and the CSV path from
 * csvBytes through both share overloads, while one fileName helper names the two kinds of file. No
 * state is kept between calls: content arrives as arguments, and only the clock and the
 * translation lookup are read besides.
 */
#include "app/services/report_exporter.h"

#include "app/l10n/translations.h"
#include "app/utils/file_download_io.h"
#include "platform/documents/csv_writer.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/documents/pdf_writer.h"
#include "app/utils/format.h"

#include <QDateTime>
#include <QLocale>

namespace app {

namespace {

namespace docs = platform::documents;

const QColor kExportInk(0x11, 0x10, 0x09);
const QColor kExportGold(0xD4, 0xAF, 0x37);
const QColor kExportMuted(0x8A, 0x82, 0x78);

// Pinned to US English so that month names do not follow the system's language.
QString englishDate(const QDate& date, const QString& pattern)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, pattern);
}

} // namespace

QString ReportExporter::fileName(
    const QString& title, const QDate& first, const QDate& last, const QString& extension)
{
    QString stem = title;
    // Only blanks are replaced here; other characters are left to safeFileName. "Sales Report" for
    // March 2026 as a pdf reaches it as "Sales_Report_20260301_20260331.pdf".
    stem.replace(QLatin1Char(' '), QLatin1Char('_'));
    return docs::safeFileName(stem + QLatin1Char('_') + first.toString(QStringLiteral("yyyyMMdd"))
        + QLatin1Char('_') + last.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('.') + extension);
}

QByteArray ReportExporter::pdfBytes(const PdfInput& in)
{
    docs::PdfWriter::Options options;
    options.rightToLeft = in.rightToLeft;
    options.latinDigits = true;
    options.documentTitle = in.title;
    options.muted = kExportMuted;
    docs::PdfWriter pdf(options);

    const auto dayText = [&in](const QDate& day) {
        return in.arabic ? fmtDate(day.startOfDay(), QStringLiteral("d MMM yyyy"))
                         : englishDate(day, QStringLiteral("d MMM yyyy"));
    };
    // The language comes from the input's flag, so the document's own words match its dates.
    const auto words = [&in](const QString& text) { return trL(text, in.arabic); };
    QString period = dayText(in.first) + QStringLiteral("  -  ") + dayText(in.last);
    // Tests presence, not content: a branch set to an empty text still adds the separator.
    if (in.branch)
        period += QStringLiteral("   |   ") + *in.branch;
    pdf.addBand({ { in.title, { 18, true, Qt::white } }, { in.subtitle, { 10, false, kExportGold }, 2 },
                    { period, { 9, false, Qt::white }, 6 } },
        kExportInk, 8, 16);
    pdf.addSpace(16);

    // Without rows the headers are left out too; the footer below still follows, with a count of
    // 0.
    if (in.rows.isEmpty()) {
        pdf.addText(words(QStringLiteral("No data in this period.")), { 10, false, kExportMuted, Qt::AlignHCenter });
    } else {
        docs::PdfTable table;
        table.headers = in.headers;
        table.rows = in.rows;
        table.ink = kExportInk;
        table.boldRows = in.boldRows;
        pdf.addTable(table);
    }
    pdf.addSpace(12);
    // The English form uses a twelve-hour clock: 14:05 on 7 March 2026 reads "7 Mar 2026 2:05 PM".
    const QString generated
        = QLocale(QLocale::English, QLocale::UnitedStates)
              .toString(QDateTime::currentDateTime(), QStringLiteral("d MMM yyyy h:mm AP"));
    // The count covers each row passed in, so a total row among them is counted as well.
    pdf.addText(words(QStringLiteral("Total rows: ")) + QString::number(in.rows.size()) + QStringLiteral("   |   ")
            + words(QStringLiteral("Generated")) + QLatin1Char(' ') + (in.arabic ? fmtDate(QDateTime::currentDateTime(), QStringLiteral("d MMM yyyy")) + QLatin1Char(' ') + fmtClockTime(QDateTime::currentDateTime()) : generated),
        { 8, false, kExportMuted });
    pdf.addSpace(4);
    pdf.addText(QStringLiteral("Quillora ERP"), { 8, false, kExportMuted });
    return pdf.finish();
}

bool ReportExporter::exportPdf(QWidget* parent, const PdfInput& input)
{
    const QByteArray bytes = pdfBytes(input);
    return docs::printPdf(
        parent, bytes,
        fileName(input.fileTitle.isEmpty() ? input.title : input.fileTitle, input.first, input.last,
            QStringLiteral("pdf")));
}

QByteArray ReportExporter::csvBytes(const QStringList& headers, const QList<QStringList>& rows)
{
    // Quoting each field keeps a comma or a line break inside a cell from splitting it.
    docs::CsvWriter csv({ false, docs::CsvWriter::LineEnd::Lf, docs::CsvWriter::Quoting::Always });
    csv.addRow(headers);
    csv.addRows(rows);
    return csv.bytes();
}

QString ReportExporter::share(QWidget* anchor, const QString& name, const QByteArray& bytes)
{
    // Wraps the bytes as a writer function, so both overloads end in the same shareFile call.
    return share(anchor, name, docs::writingBytes(bytes));
}

QString ReportExporter::share(QWidget* anchor, const QString& name, const std::function<bool(QIODevice&)>& write)
{
    return docs::shareFile(anchor, name, write, exportShareTexts());
}

QString ReportExporter::exportCsv(QWidget* anchor, const QStringList& headers, const QDate& first,
    const QList<QStringList>& rows, const QString& title, const QDate& last)
{
    return share(anchor, fileName(title, first, last, QStringLiteral("csv")), csvBytes(headers, rows));
}

} // namespace app
