/*
 * Prints a PDF, opens files and folders on the desktop, and saves a file with a snack bar that can
 * reopen it. Printing and opening first ask a replaceable handler and fall back to the system when
 * it is empty. The PDF functions are looked up by symbol in a module at run time, so a null
 * pointer has to be expected. Sharing saves first, and the snack's actions then work from the
 * saved path.
 */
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
#include <QPointer>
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
    // Without the module's print function there is no dialog, and the result is the same false as
    // for a cancelled one.
    const QuilloraPrintPdf print = pdfPrintDialog();
    if (!print)
        return false;
    const QString fileDefault = printToFileDefault(documentName);
    QString pdfFile;
    int outcome = QuilloraPrintFailed;
    {
        // The platform's own print dialog: no parent, so no style sheet of ours.
        ui::SystemDialogScope plain;
        // `pdfFile` is filled only for the QuilloraPrintToPdfFile outcome, so it is read in that
        // case alone.
        outcome = print(parent, &pdf, &documentName, &fileDefault, &ui::SystemDialogScope::placeOver, &pdfFile);
    }
    // "Print to file" as PDF: the document we made is the file.
    if (outcome == QuilloraPrintToPdfFile)
        return writeOwnerOnly(pdfFile, writingBytes(pdf));
    return outcome == QuilloraPrinted;
}

// The cast is unchecked: `Function` must match the exported function's signature exactly, since
// neither compiler nor linker can compare them.
template <typename Function>
Function printingFunction(const char* symbol)
{
    return reinterpret_cast<Function>(moduleFunction(QUILLORA_PDF_PAGES_MODULE, symbol));
}

} // namespace

QuilloraPdfPages pdfPagesRenderer()
{
    // Looked up on the first call and kept, a null result included, so a failed lookup is not
    // retried.
    static const auto renderer = printingFunction<QuilloraPdfPages>(QUILLORA_PDF_PAGES_SYMBOL);
    return renderer;
}

QuilloraPrintPages pdfPagesPrinter()
{
    static const auto printer = printingFunction<QuilloraPrintPages>(QUILLORA_PRINT_PAGES_SYMBOL);
    return printer;
}

QuilloraPrintPdf pdfPrintDialog()
{
    static const auto dialog = printingFunction<QuilloraPrintPdf>(QUILLORA_PRINT_PDF_SYMBOL);
    return dialog;
}

QString printToFileDefault(const QString& documentName)
{
    try {
        // The extension goes on before the name is shortened, so it counts towards the cap and
        // survives: 130 plain letters become 116 plus ".pdf".
        return exportFolder() + QLatin1Char('/') + safeFileName(documentName + QStringLiteral(".pdf"));
    } catch (const SaveError&) {
        // No export folder: the dialog proposes its own place.
        return {};
    }
}

PrintHandler setPrintHandler(PrintHandler handler)
{
    // A moved-from std::function has an unspecified value, so the slot must be assigned right
    // after.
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
    // A path that is not an existing folder gives its parent: "/a/b.csv" opens "/a".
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
    // A SaveError leaves from here, before any snack claims success.
    const QString path = saveExportFile(name, write);
    if (anchor) {
        // Taken from the saved path because saving may change the name: "a b.csv" is announced as
        // "a_b.csv".
        const QString fileName = QFileInfo(path).fileName();
        // The actions can run after this call returns, when the widget may be gone, so they hold
        // copies and a QPointer that turns null.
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
