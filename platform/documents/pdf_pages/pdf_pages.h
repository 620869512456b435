#pragma once

// The pages of a PDF as pictures, for printing a made document on a printer that does not
// take PDF. The renderer (Qt Pdf, with PDFium and its image codecs) is a module of its own,
// pdf_pages.so beside the application library, opened the first time a document is
// printed: loading it with the program would cost every start for a rare action.

class QByteArray;
class QImage;

extern "C" {

// Called with each page drawn onto white at the resolution asked for; false stops.
typedef bool (*QuilloraPdfPage)(void* user, int index, const QImage* page);

// Draws the pages first..last (0-based; last < 0 or past the end: to the end) of `pdf`
// at `dpi`. Returns the document's page count, or -1 when it cannot be read.
typedef int (*QuilloraPdfPages)(const QByteArray* pdf, int first, int last, int dpi, QuilloraPdfPage page, void* user);

} // extern "C"

#define QUILLORA_PDF_PAGES_SYMBOL "quillora_pdf_pages"
#define QUILLORA_PDF_PAGES_MODULE "pdf_pages.so"

namespace platform::documents {

// The renderer, from the module beside the library that holds the document kit (opened
// once, on the first call); null when the module is missing.
QuilloraPdfPages pdfPagesRenderer();

} // namespace platform::documents
