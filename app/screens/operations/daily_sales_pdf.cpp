/*
 * Builds the sales document of one branch in three stages: read, lay out, output.
 * exportDailySalesPdf queries the rows and downloads their receipt photos, dailySalesPdfDoc turns
 * both into plain texts and picture bytes, and dailySalesPdfBytes renders those as a PDF.
 * printDailySalesPdf then saves the bytes and offers them to the printer. The photo map from
 * storage path to bytes links the download to the layout, and empty bytes in it mean that there is
 * no photo to show.
 */
#include "app/screens/operations/daily_sales_pdf.h"

#include "app/l10n/translations.h"
#include "app/theme/area_colors.h"
#include "app/utils/date_helpers.h"
#include "app/utils/file_download_io.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/documents/pdf_writer.h"
#include "platform/http/http_transport.h"

#include <QImage>

#include <stdexcept>

namespace app {

namespace {

const QString& dailySalesBucket()
{
    static const QString b = QStringLiteral("settlement-receipts");
    return b;
}

// The bytes of a stored photo; empty when it cannot be fetched.
QCoro::Task<QByteArray> dailySalesPhoto(QString path)
{
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QString link = co_await db.storage(dailySalesBucket()).createSignedUrl(path, 600);
        if (link.isEmpty())
            co_return QByteArray();
        platform::http::HttpRequest request;
        request.url = QUrl(link);
        request.timeoutMs = 30000;
        const platform::http::HttpResponse response = co_await db.transport().send(std::move(request));
        // An answer outside 200 to 299 counts as no photo, so the body of an error reply is not
        // taken for picture bytes.
        if (response.status < 200 || response.status >= 300)
            co_return QByteArray();
        co_return response.body;
    } catch (...) {
        // Failures of signing and of sending both end here as empty bytes, so one lost photo does
        // not stop the export.
        co_return QByteArray();
    }
}

} // namespace

QString dailySalesCell(const Json& row, std::string_view column, const QString& missing)
{
    // Only null takes the replacement; a stored empty text or a zero goes through toText as it is.
    const Json& v = rowField(row, column);
    return v.is_null() ? missing : toText(v);
}

DailySalesPdfDoc dailySalesPdfDoc(
    const QString& branchName, const Rows& rows, const QMap<QString, QByteArray>& photos)
{
    DailySalesPdfDoc doc;
    doc.title = QStringLiteral("Daily Sales — ") + branchName;
    // Both ends count: 29 days back plus today makes 30 days, for example 1 to 30 March. The query
    // in exportDailySalesPdf uses the same 29, and the two must change together.
    doc.dateLine = cairoBusinessDaysAgo(29) + QStringLiteral(" → ") + cairoBusinessToday();
    doc.header = QStringList { QStringLiteral("Date"), QStringLiteral("Total"), QStringLiteral("Covers"),
        QStringLiteral("Cash"), QStringLiteral("Card"), QStringLiteral("Notes") };
    // Cells follow the header's order, and so do the column weights in dailySalesPdfBytes. A new
    // column needs a change in all three, and in the select of exportDailySalesPdf. A missing
    // amount prints as 0, while the other missing values stay blank.
    for (const Json& r : rows)
        doc.rows.append(QStringList { dailySalesCell(r, "date"),
            dailySalesCell(r, "amount", QStringLiteral("0")), dailySalesCell(r, "covers"),
            dailySalesCell(r, "cash"), dailySalesCell(r, "card"), dailySalesCell(r, "notes") });
    // A second pass keeps the photos in row order. Two rows with the same receipt path each get
    // their own caption and picture, although the bytes were downloaded once.
    for (const Json& r : rows) {
        const QString path = rowText(r, "receipt_path");
        const auto it = photos.constFind(path);
        if (path.isEmpty() || it == photos.cend() || it->isEmpty())
            continue;
        doc.photos.append({ rowText(r, "date") + QStringLiteral(" — original receipt"), *it });
    }
    doc.jobName = QStringLiteral("daily_sales_") + branchName;
    return doc;
}

QByteArray dailySalesPdfBytes(const DailySalesPdfDoc& doc)
{
    namespace docs = platform::documents;
    docs::ensureDocumentFonts();
    docs::PdfWriter::Options options;
    options.pageSize = QPageSize::A4;
    // Points from centimetres: 72 points to the inch, 2.54 cm to the inch, so 2 cm is about 56.7
    // points.
    const qreal margin = 72.0 * 2 / 2.54; // 2 cm
    options.margins = QMarginsF(margin, margin, margin, margin);
    options.documentTitle = doc.title;
    docs::PdfWriter pdf(options);
    docs::PdfStyle title;
    title.pointSize = 18;
    title.bold = true;
    pdf.addText(doc.title, title);
    docs::PdfStyle dates;
    dates.pointSize = 10;
    dates.color = colmera::documentDatesInk.current();
    pdf.addText(doc.dateLine, dates);
    pdf.addSpace(10);
    docs::PdfTable table;
    table.headers = doc.header;
    table.rows = doc.rows;
    table.pointSize = 9;
    // One weight for each of the six headers, in their order; Notes holds 2.4 of the total 8.0,
    // the largest share, because its text is free.
    table.columnWeights = { 1.3, 1.2, 0.9, 1.1, 1.1, 2.4 };
    pdf.addTable(table);
    docs::PdfStyle caption;
    caption.pointSize = 10;
    caption.bold = true;
    for (const DailySalesPdfPhoto& photo : doc.photos) {
        const QImage image = QImage::fromData(photo.bytes);
        if (image.isNull())
            continue; // bytes that are no picture drop out like a failed download
        // Spacing and caption come only after the picture has decoded, so a caption never stands
        // without its picture.
        pdf.addSpace(14);
        pdf.addText(photo.caption, caption);
        pdf.addSpace(4);
        pdf.addImage(image, 420);
    }
    return pdf.finish();
}

QCoro::Task<QString> printDailySalesPdf(DailySalesPdfDoc doc, QWidget* parent)
{
    namespace docs = platform::documents;
    // Rendered once, so the saved file and the printed pages come from the same bytes.
    const QByteArray bytes = dailySalesPdfBytes(doc);
    // Shared as a file in the export folder under a safe base name, then offered to print.
    const docs::ShareTexts texts = exportShareTexts();
    const QString path
        = docs::shareFile(parent, docs::safeFileName(doc.jobName + QStringLiteral(".pdf")), bytes, texts);
    docs::printPdf(parent, bytes, doc.jobName);
    co_return path;
}

// The texts are taken by value because the coroutine still needs them after its first suspension,
// when a caller's temporaries may be gone.
QCoro::Task<QString> exportDailySalesPdf(QString branchId, QString branchName, QWidget* parent)
{
    const Json answer = co_await platform::backend::BackendClient::instance()
                            .from(QStringLiteral("sales"))
                            .select(QStringLiteral("date, amount, covers, cash, card, notes, receipt_path"))
                            .eq(QStringLiteral("branch_id"), branchId)
                            .gte(QStringLiteral("date"), cairoBusinessDaysAgo(29))
                            .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
                            .execute();
    const Rows rows = rowsOf(answer);
    QMap<QString, QByteArray> photos;
    for (const Json& r : rows) {
        const QString path = rowText(r, "receipt_path");
        // Each distinct path is fetched once, one after another. A failed download is stored as
        // empty bytes too, so a later row with the same path does not try it again.
        if (path.isEmpty() || photos.contains(path))
            continue;
        const QByteArray bytes = co_await dailySalesPhoto(path);
        photos.insert(path, bytes);
    }
    const DailySalesPdfDoc doc = dailySalesPdfDoc(branchName, rows, photos);
    const QString saved = co_await printDailySalesPdf(doc, parent);
    co_return saved;
}

} // namespace app
