#pragma once

// Where finished documents go on the desktop: the print dialog over a PDF, and "share",
// which saves the file into the user's export folder (export_files.h) and names it in a
// snack bar with "Open" and "Show in folder". Both can be replaced for tests.

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

class QWidget;

namespace platform::documents {

// Opens the system print dialog over the PDF; returns whether it was printed (or saved
// by the dialog's "print to file"). The document name is what the print queue shows.
bool printPdf(QWidget* parent, const QByteArray& pdf, const QString& documentName);

// Where the print dialog's "print to file" writes unless the user picks another place:
// the document's safe name in the export folder (empty when there is no export folder).
// A document printed to a file is written with mode 0600 wherever it goes.
QString printToFileDefault(const QString& documentName);

using PrintHandler = std::function<bool(QWidget* parent, const QByteArray& pdf, const QString& documentName)>;
// Replaces the print dialog (tests); an empty handler restores it. Returns the old one.
PrintHandler setPrintHandler(PrintHandler handler);

// Opens a file we wrote in the program the desktop associates with it (or its folder).
using FileOpener = std::function<bool(const QString& path)>;
FileOpener setFileOpener(FileOpener opener);
bool openLocalFile(const QString& path);
bool openLocalFolder(const QString& path);

struct ShareTexts {
    // "%1" becomes the file name.
    QString saved = QStringLiteral("Saved %1 to the export folder");
    QString open = QStringLiteral("Open");
    QString showInFolder = QStringLiteral("Show in folder");
    // When no program answers "Open" ("%1": the file name) or "Show in folder" ("%1": the
    // folder's path), so the user is never left without a word.
    QString noViewer = QStringLiteral("No program opened %1");
    QString noFolder = QStringLiteral("The folder could not be shown: %1");
};

// Saves the bytes to the export folder under exportFileName(name) and shows a green snack
// bar over `anchor` naming the file, whose "Open" action opens it and whose "Show in
// folder" action opens the export folder. When no program opens the file, a snack says so
// and offers "Show in folder"; when the folder cannot be shown either, a snack gives its
// path. Returns the full
// path. Throws SaveError when the file cannot be written.
QString shareFile(
    QWidget* anchor, const QString& name, const QByteArray& bytes, const ShareTexts& texts = {});
// The same for a file whose bytes `write` puts into it as it makes them (see saveExportFile).
QString shareFile(QWidget* anchor, const QString& name, const std::function<bool(QIODevice&)>& write,
    const ShareTexts& texts = {});

} // namespace platform::documents
