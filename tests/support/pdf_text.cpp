/*
 * Reads text and font listings out of a PDF by running command line tools on a temporary copy, and
 * folds text for comparison. An empty result can also mean that the copy could not be written or
 * the tool did not start.
 */
#include "tests/support/pdf_text.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

namespace {

QString runOnPdf(const QString& program, QStringList args, const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return {};
    // Closing flushes the buffered bytes, so the tool reads the complete document.
    f.close();
    args.replaceInStrings(QStringLiteral("%PDF%"), path);
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString pdfText(const QByteArray& pdf, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // The dash makes pdftotext write to standard output, which runOnPdf collects.
    args << QStringLiteral("%PDF%") << QStringLiteral("-");
    return runOnPdf(QStringLiteral("pdftotext"), args, pdf);
}

QString foldedPdfText(const QString& text)
{
    QString out;
    // Form KC turns presentation forms into plain letters, such as the single "ﬁ" ligature into
    // "f" and "i"; spaces and the invisible direction marks are then dropped.
    for (const QChar c : text.normalized(QString::NormalizationForm_KC)) {
        const char16_t u = c.unicode();
        if (c.isSpace() || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069))
            continue;
        out += c;
    }
    return out;
}

QString pdfFonts(const QByteArray& pdf)
{
    return runOnPdf(QStringLiteral("pdffonts"), { QStringLiteral("%PDF%") }, pdf);
}

} // namespace testsupport
