#pragma once

// Reading written PDFs back in checks: the text pdftotext finds (pages split by form
// feeds), folded so Arabic compares with the text that was drawn, and the font list.

#include <QByteArray>
#include <QString>

namespace testsupport {

QString pdfText(const QByteArray& pdf, bool layout = false);
// Presentation forms back to letters, bidi marks and blanks dropped.
QString foldedPdfText(const QString& text);
QString pdfFonts(const QByteArray& pdf);

} // namespace testsupport
