#pragma once

// The lower-level writer of report files from plain text rows: the PDF of the report
// screen and of the report centre, and the report centre's CSV. Both go through the
// document kit (platform/documents); the PDF goes to the print dialog and the CSV is
// saved to the export folder with a snack bar naming it.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QIODevice;
class QWidget;

namespace app {

class ReportExporter {
public:
    struct PdfInput {
        std::optional<QString> branch;
        QStringList headers;
        QDate first;
        QList<QStringList> rows;
        QString subtitle;
        QString title;
        QDate last;
        // Lays the document out right to left (Arabic interface).
        bool rightToLeft = false;
        // The document's own words (the empty note, the row count, the period's months) in
        // Arabic; the caller gives the title, subtitle and headers already translated.
        bool arabic = false;
        // The file name's stem where the title is translated (file names stay Latin).
        QString fileTitle;
        // Rows drawn bold (the total row).
        QSet<int> boldRows;
    };

    // The PDF: title band, table with its header repeated on every page (or "No data in
    // this period."), the row count and the time it was made, and "Quillora ERP".
    static QByteArray pdfBytes(const PdfInput& input);
    // Builds the PDF and hands it to the print dialog; returns whether it was printed.
    static bool exportPdf(QWidget* parent, const PdfInput& input);

    // The report centre's CSV: the quoted header line and rows, LF line ends, no
    // byte-order mark.
    static QByteArray csvBytes(const QStringList& headers, const QList<QStringList>& rows);
    // Saves it to the export folder and names it in a snack bar over `anchor`; returns the
    // path. Throws platform::documents::SaveError when it cannot be written.
    static QString exportCsv(QWidget* anchor, const QStringList& headers, const QDate& first,
        const QList<QStringList>& rows, const QString& title, const QDate& last);

    // "<title with blanks as _>_yyyyMMdd_yyyyMMdd.<extension>", through the safe base name.
    static QString fileName(
        const QString& title, const QDate& first, const QDate& last, const QString& extension);

    // Saves `bytes` under `name` in the export folder with the translated snack bar.
    static QString share(QWidget* anchor, const QString& name, const QByteArray& bytes);
    // The same for a file whose bytes `write` puts into it as it makes them.
    static QString share(QWidget* anchor, const QString& name, const std::function<bool(QIODevice&)>& write);
};

} // namespace app
