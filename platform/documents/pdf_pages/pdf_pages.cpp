/*
 * Renders PDF pages to images and prints them, behind three C entry points. The dialog function
 * passes an accepted printer to the page printer, which has the renderer call it back with one
 * image at a time. Paper output is therefore drawn from images, while a PDF chosen as output is
 * left to the caller to write.
 */
#include "platform/documents/pdf_pages/pdf_pages.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include <algorithm>

// Unmangled names with default visibility let the functions be found by plain symbol name at run
// time.
#define QUILLORA_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

QUILLORA_MODULE_ENTRY int quillora_pdf_pages(
    const QByteArray* pdf, int first, int last, int dpi, QuilloraPdfPage page, void* user)
{
    if (!pdf || !page)
        return -1;
    // Declared before the document, so it is destroyed after the document that reads from it.
    QBuffer source;
    source.setData(*pdf);
    source.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&source);
    if (doc.status() != QPdfDocument::Status::Ready)
        return -1;
    const int count = doc.pageCount();
    first = std::max(first, 0);
    // Pages count from 0 and both ends are included; a negative `last` means the final page. With
    // 5 pages, -1 to 9 becomes 0 to 4.
    last = last < 0 ? count - 1 : std::min(last, count - 1);
    for (int p = first; p <= last; ++p) {
        const QSizeF points = doc.pagePointSize(p);
        // A point is 1/72 inch: 595 x 842 points at 300 dpi give 2479 x 3508 pixels.
        const QSize pixels((points * dpi / 72.0).toSize());
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The renderer leaves the background transparent: draw it onto white.
            QPainter onto(&image);
            onto.drawImage(0, 0, doc.render(p, pixels));
        }
        // The image lives only for this call, so the callback must copy what it wants to keep.
        if (!page(user, p, &image))
            break;
    }
    // The document's page count, even when fewer pages were delivered.
    return count;
}

QUILLORA_MODULE_ENTRY int quillora_print_pages(QPrinter* printer, const QByteArray* pdf)
{
    if (!printer || !pdf)
        return -1;
    struct Job {
        QPrinter& printer;
        QPainter painter;
        int drawn = 0;
        bool failed = false;
    } job { *printer, {} };
    // The printer counts pages from 1, with 0 for no range: 2 to 4 becomes 1 to 3, and no range
    // becomes 0 to -1, the whole document.
    const int first = printer->fromPage() > 0 ? printer->fromPage() - 1 : 0;
    const int last = printer->toPage() > 0 ? printer->toPage() - 1 : -1;
    // The cap bounds the memory per page: 1200 dpi would take 16 times the pixels of 300.
    const int dpi = std::min(printer->resolution(), 300);
    const int count = quillora_pdf_pages(pdf, first, last, dpi, [](void* user, int, const QImage* page) {
        auto& job = *static_cast<Job*>(user);
        // The painter begins with the first page, so a PDF that does not load starts no print job.
        if (job.drawn == 0 && !job.painter.begin(&job.printer)) {
            job.failed = true;
            return false;
        }
        // Beginning the painter already provides the first page.
        if (job.drawn++ > 0)
            job.printer.newPage();
        const QRectF target = job.painter.viewport();
        const QSizeF scaled = QSizeF(page->size()).scaled(target.size(), Qt::KeepAspectRatio);
        job.painter.drawImage(QRectF(target.topLeft(), scaled), *page);
        return true;
    }, &job);
    if (count < 0 || job.failed)
        return -1;
    if (job.drawn == 0 && !job.painter.begin(printer))
        return -1;
    job.painter.end();
    return job.drawn;
}

QUILLORA_MODULE_ENTRY int quillora_print_pdf(QWidget* owner, const QByteArray* pdf, const QString* documentName,
    const QString* fileDefault, QuilloraPlaceDialog place, QString* pdfFile)
{
    if (!pdf || !documentName || !fileDefault || !place || !pdfFile)
        return QuilloraPrintFailed;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(*documentName);
    // "Print to file" writes into the export folder, where every saved document goes; the
    // dialog still opens on a printer where there is one.
    if (!fileDefault->isEmpty())
        printer.setOutputFileName(*fileDefault);
    // Must follow the file name, because a ".pdf" name switches the printer to PDF output.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        printer.setOutputFormat(QPrinter::NativeFormat);
    bool accepted = false;
    {
        // The platform's own print dialog: no parent, so no style sheet of ours.
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(*documentName);
        place(&dialog, owner);
        // Its texts are laid out only once it shows (Arabic ones run longer): sized again
        // then, it cuts none of its buttons or the printer's name.
        QTimer::singleShot(0, &dialog, [&dialog, owner, place] { place(&dialog, owner); });
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return QuilloraPrintCancelled;
    // The pages are not rendered here; the caller gets the path and writes the original PDF there.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        *pdfFile = printer.outputFileName();
        return QuilloraPrintToPdfFile;
    }
    return quillora_print_pages(&printer, pdf) < 0 ? QuilloraPrintFailed : QuilloraPrinted;
}
