/*
 * Turns a period's attendance rows into a PDF, then shares and prints it. generateAndPrint drives
 * the flow: bounds gives the query limits, the rows are read page by page, attendanceTally reduces
 * them to per-employee counts, and build lays those out without reading any data itself. At load
 * time the file also installs generateAndPrint as the attendance writer, so a launcher reaches it
 * through documentWriters() without including this class.
 */
#include "app/services/attendance_report_pdf.h"

#include "app/l10n/translations.h"
#include "app/services/document_writers.h"
#include "app/utils/file_download_io.h"
#include "app/utils/paged_query.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/documents/pdf_writer.h"

namespace app {

QPair<QString, QString> AttendanceReportPdf::bounds(const QDate& first, const QDate& last)
{
    // Both ends are compared inclusively by the query. The period 2024-03-01 to 2024-03-31 gives
    // "2024-03-01T00:00:00" and "2024-03-31T23:59:59".
    return { first.toString(Qt::ISODate) + QStringLiteral("T00:00:00"),
        last.toString(Qt::ISODate) + QStringLiteral("T23:59:59") };
}

QByteArray AttendanceReportPdf::build(
    const QList<AttendanceTally>& tally, const QDate& first, const QDate& last, const QDateTime& generated)
{
    namespace docs = platform::documents;
    docs::ensureDocumentFonts();
    docs::PdfWriter::Options options;
    options.documentTitle = QStringLiteral("Attendance Report");
    docs::PdfWriter pdf(options);
    docs::PdfStyle title;
    title.pointSize = 18;
    title.bold = true;
    title.color = Qt::white;
    docs::PdfStyle period;
    period.pointSize = 10;
    period.color = QColor(0xD4, 0xAF, 0x37);
    pdf.addBand(
        { { QStringLiteral("Attendance Report"), title },
            { first.toString(Qt::ISODate) + QStringLiteral(" → ") + last.toString(Qt::ISODate), period, 2 } },
        QColor(0x11, 0x10, 0x09));
    pdf.addSpace(16);
    const QColor muted(0x8A, 0x82, 0x78);
    // An empty tally still yields a complete document: the band, this one sentence and the footer.
    if (tally.isEmpty()) {
        docs::PdfStyle empty;
        empty.color = muted;
        empty.align = Qt::AlignHCenter;
        pdf.addText(QStringLiteral("No attendance records in this period."), empty);
    } else {
        docs::PdfTable table;
        // Headers, weights, alignments and the cells of each row are matched by position, so a new
        // column has to be added to all four in the same place.
        table.headers = { QStringLiteral("#"), QStringLiteral("EMPLOYEE"), QStringLiteral("PRESENT"),
            QStringLiteral("LATE"), QStringLiteral("ABSENT") };
        table.columnWeights = { 0.4, 2.5, 1, 1, 1 };
        table.columnAlign
            = { Qt::AlignLeading, Qt::AlignLeading, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter };
        table.pointSize = 10;
        table.repeatHeader = false;
        table.stripe = QColor();
        int i = 0;
        for (const AttendanceTally& t : tally)
            table.rows.append({ QString::number(++i), t.name, QString::number(t.present),
                QString::number(t.late), QString::number(t.absent) });
        pdf.addTable(table);
    }
    pdf.addSpace(20);
    docs::PdfStyle footer;
    footer.pointSize = 8;
    footer.color = muted;
    // The first 19 characters of an ISO date-time are "2024-03-31T14:05:09"; the cut drops a zone
    // suffix such as "Z" or "+02:00".
    pdf.addText(QStringLiteral("Generated · ") + generated.toString(Qt::ISODate).left(19), footer);
    return pdf.finish();
}

QCoro::Task<> AttendanceReportPdf::generateAndPrint(QWidget* from, QDate first, QDate last)
{
    const QPair<QString, QString> period = bounds(first, last);
    const QString lo = period.first;
    const QString hi = period.second;
    // Builds a fresh query per page; the limits are captured by value, so every page filters on
    // the same period.
    const PageRoutine page = [lo, hi](int a, int b) {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("attendance"))
                     .select(QStringLiteral("employee_id, status, date, clock_in, employees(name)"))
                     .gte(QStringLiteral("clock_in"), lo)
                     .lte(QStringLiteral("clock_in"), hi);
        return q.order(QStringLiteral("clock_in"), platform::backend::SortOrder::Descending)
            .range(a, b)
            .execute();
    };
    const Rows rows = co_await fetchAllRows(page);
    const QList<AttendanceTally> tally = attendanceTally(rows);
    const QByteArray bytes = build(tally, first, last, platform::clock().nowLocal());
    namespace docs = platform::documents;
    const docs::ShareTexts texts = exportShareTexts();
    const QString name
        = QStringLiteral("attendance_%1_%2.pdf").arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
    // Sharing is skipped without a widget, while the print call is made either way.
    if (from)
        docs::shareFile(from, docs::safeFileName(name), bytes, texts);
    docs::printPdf(from, bytes, QString());
}

namespace {
// The constant exists for its initializer, which runs the installation at load. documentWriters()
// creates its object on first use, so the initialization order between files does not matter.
const bool peopleAttendanceWriter
    = documentWriters().installAttendanceReport([](QWidget* from, QDate first, QDate last) {
          return AttendanceReportPdf::generateAndPrint(from, first, last);
      });
}

} // namespace app
