#include "platform/documents/document_output.h"

#include "platform/core/library_modules.h"
#include "platform/documents/export_files.h"
#include "platform/documents/pdf_pages/pdf_pages.h"
#include "platform/ui/snack_actions.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/system_dialog.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QUrl>

namespace platform::documents {

namespace {

PrintHandler& printHandlerSlot()
{
    static PrintHandler handler;
    return handler;
}

FileOpener& fileOpenerSlot()
{
    static FileOpener opener;
    return opener;
}

bool systemPrint(QWidget* parent, const QByteArray& pdf, const QString& documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    // "Print to file" writes into the export folder, where every saved document goes; the
    // dialog still opens on a printer where there is one.
    if (const QString file = printToFileDefault(documentName); !file.isEmpty())
        printer.setOutputFileName(file);
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        printer.setOutputFormat(QPrinter::NativeFormat);
    bool accepted = false;
    {
        // The platform's own print dialog: no parent, so no style sheet of ours.
        ui::SystemDialogScope plain;
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(documentName);
        ui::SystemDialogScope::placeOver(&dialog, parent);
        // Its texts are laid out only once it shows (Arabic ones run longer): sized again
        // then, it cuts none of its buttons or the printer's name.
        QTimer::singleShot(0, &dialog, [&dialog, parent] { ui::SystemDialogScope::placeOver(&dialog, parent); });
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return false;
    // "Print to file" as PDF: the document we made is the file.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return writeOwnerOnly(printer.outputFileName(), writingBytes(pdf));
    const QuilloraPdfPages pages = pdfPagesRenderer();
    if (!pages)
        return false;
    struct Job {
        QPrinter& printer;
        QPainter painter;
        int drawn = 0;
        bool failed = false;
    } job { printer, {} };
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    const int dpi = std::min(printer.resolution(), 300);
    const int count = pages(&pdf, first, last, dpi, [](void* user, int, const QImage* page) {
        auto& job = *static_cast<Job*>(user);
        if (job.drawn == 0 && !job.painter.begin(&job.printer)) {
            job.failed = true;
            return false;
        }
        if (job.drawn++ > 0)
            job.printer.newPage();
        const QRectF target = job.painter.viewport();
        const QSizeF scaled = QSizeF(page->size()).scaled(target.size(), Qt::KeepAspectRatio);
        job.painter.drawImage(QRectF(target.topLeft(), scaled), *page);
        return true;
    }, &job);
    if (count < 0 || job.failed)
        return false;
    if (job.drawn == 0 && !job.painter.begin(&printer))
        return false;
    job.painter.end();
    return true;
}

} // namespace

QuilloraPdfPages pdfPagesRenderer()
{
    static const auto renderer
        = reinterpret_cast<QuilloraPdfPages>(moduleFunction(QUILLORA_PDF_PAGES_MODULE, QUILLORA_PDF_PAGES_SYMBOL));
    return renderer;
}

QString printToFileDefault(const QString& documentName)
{
    try {
        return exportFolder() + QLatin1Char('/') + safeFileName(documentName + QStringLiteral(".pdf"));
    } catch (const SaveError&) {
        // No export folder: the dialog proposes its own place.
        return {};
    }
}

PrintHandler setPrintHandler(PrintHandler handler)
{
    PrintHandler old = std::move(printHandlerSlot());
    printHandlerSlot() = std::move(handler);
    return old;
}

bool printPdf(QWidget* parent, const QByteArray& pdf, const QString& documentName)
{
    if (printHandlerSlot())
        return printHandlerSlot()(parent, pdf, documentName);
    return systemPrint(parent, pdf, documentName);
}

FileOpener setFileOpener(FileOpener opener)
{
    FileOpener old = std::move(fileOpenerSlot());
    fileOpenerSlot() = std::move(opener);
    return old;
}

bool openLocalFile(const QString& path)
{
    if (fileOpenerSlot())
        return fileOpenerSlot()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openLocalFolder(const QString& path)
{
    const QString folder = QFileInfo(path).isDir() ? path : QFileInfo(path).absolutePath();
    return openLocalFile(folder);
}

QString shareFile(QWidget* anchor, const QString& name, const QByteArray& bytes, const ShareTexts& texts)
{
    return shareFile(anchor, name, writingBytes(bytes), texts);
}

QString shareFile(QWidget* anchor, const QString& name, const std::function<bool(QIODevice&)>& write,
    const ShareTexts& texts)
{
    const QString path = saveExportFile(name, write);
    if (anchor) {
        const QString fileName = QFileInfo(path).fileName();
        QPointer<QWidget> where(anchor);
        const auto showFolder = [where, path, texts] {
            if (!openLocalFolder(path) && where)
                ui::showSnack(where, ui::SnackTone::Warning,
                    QString(texts.noFolder).replace(QStringLiteral("%1"), QFileInfo(path).absolutePath()));
        };
        const QList<ui::SnackAction> actions {
            { texts.open,
                [where, path, fileName, texts, showFolder] {
                    if (openLocalFile(path) || !where)
                        return;
                    ui::showSnack(where, ui::SnackTone::Warning,
                        QString(texts.noViewer).replace(QStringLiteral("%1"), fileName),
                        QList<ui::SnackAction> { { texts.showInFolder, showFolder } });
                } },
            { texts.showInFolder, showFolder },
        };
        ui::showSnack(anchor, ui::SnackTone::Success,
            QString(texts.saved).replace(QStringLiteral("%1"), fileName), actions);
    }
    return path;
}

} // namespace platform::documents
