#pragma once

// Printing a made document. The print dialog (Qt Print Support) and the page renderer
// (Qt Pdf, with PDFium and its image codecs) are a module of their own, pdf_pages.so
// beside the application library, opened the first time a document is printed: loading
// them with the program would cost every start for a rare action.

class QByteArray;
class QImage;
class QPrinter;
class QString;
class QWidget;

extern "C" {

// Called with each page drawn onto white at the resolution asked for; false stops.
typedef bool (*QuilloraPdfPage)(void* user, int index, const QImage* page);

// Draws the pages first..last (0-based; last < 0 or past the end: to the end) of `pdf`
// at `dpi`. Returns the document's page count, or -1 when it cannot be read.
typedef int (*QuilloraPdfPages)(const QByteArray* pdf, int first, int last, int dpi, QuilloraPdfPage page, void* user);

// Draws the pages of `pdf` that the printer's range asks for onto the printer, one page
// each, scaled to its page. Returns the number of pages drawn, or -1 when the document
// cannot be read or the printer does not start.
typedef int (*QuilloraPrintPages)(QPrinter* printer, const QByteArray* pdf);

// What the print dialog ended in.
enum QuilloraPrintOutcome {
    QuilloraPrintFailed = -1,
    QuilloraPrintCancelled = 0,
    QuilloraPrinted = 1,
    // "Print to file" as PDF: the document itself is the file, to be written at *pdfFile
    // by the caller.
    QuilloraPrintToPdfFile = 2,
};

// Places the dialog over the owner's window (called before it shows and once it has
// laid out its texts).
typedef void (*QuilloraPlaceDialog)(QWidget* dialog, QWidget* owner);

// Opens the system print dialog over `pdf`, titled with the document's name (also the
// name the print queue shows); "print to file" proposes `fileDefault` unless it is
// empty. A printer chosen is printed on (QuilloraPrintPages).
typedef int (*QuilloraPrintPdf)(QWidget* owner, const QByteArray* pdf, const QString* documentName,
    const QString* fileDefault, QuilloraPlaceDialog place, QString* pdfFile);

} // extern "C"

#define QUILLORA_PDF_PAGES_SYMBOL "quillora_pdf_pages"
#define QUILLORA_PRINT_PAGES_SYMBOL "quillora_print_pages"
#define QUILLORA_PRINT_PDF_SYMBOL "quillora_print_pdf"
#define QUILLORA_PDF_PAGES_MODULE "pdf_pages.so"

namespace platform::documents {

// The module's functions beside the library that holds the document kit (opened once,
// on the first call); null when the module is missing.
QuilloraPdfPages pdfPagesRenderer();
QuilloraPrintPages pdfPagesPrinter();
QuilloraPrintPdf pdfPrintDialog();

} // namespace platform::documents
