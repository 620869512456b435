/*
 * Builds a two-page PDF in memory, hands it to the renderer and the page printer that
 * platform::documents supplies, and checks the pixels that come back. The renderer passes each
 * asked page to the keep callback, which files its index and image in a Seen for the test to
 * inspect afterwards. The print test goes round twice: it prints into a PDF file, then renders
 * that file to see what was drawn. Junk input must give -1 from both functions.
 */
#include "platform/documents/pdf_pages/pdf_pages.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two A6 pages, each with a black box in its top left quarter.
QByteArray twoPages()
{
    // The writer fills this buffer's own byte array, which is what the function returns.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A6));
    // At 72 dpi one painter unit is one point, so the box below is 80 points on a side. Rendered
    // at 144 dpi it becomes 160 pixels on a side.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < 2; ++page) {
        // The writer starts with its first page already open. Calling newPage for page 0 as well
        // would put a blank page in front and make three pages.
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRect(10, 10, 80, 80), Qt::black);
    }
    // Ending the painter finishes the PDF in the buffer. It has to happen before the bytes are
    // read, as the painter's destructor would run only after the return value is made.
    painter.end();
    return out.data();
}

// What the callback gathers over one render call: pages and images grow together, so entry i of
// both belongs to the same page.
struct Seen {
    QList<int> pages;
    QList<QImage> images;
    // The number of pages after which keep asks to stop; a negative value lets every asked page
    // through.
    int stopAfter = -1;
};

// The user pointer must be the Seen given to the render call. The page is filed first and the
// answer worked out after, so with stopAfter 1 the first page is kept and then 1 < 1 gives false,
// which ends the rendering.
bool keep(void* user, int index, const QImage* page)
{
    auto& seen = *static_cast<Seen*>(user);
    seen.pages << index;
    seen.images << *page;
    return seen.stopAfter < 0 || seen.pages.size() < seen.stopAfter;
}

} // namespace

// Printing draws a made document's pages through the printing module, opened on the
// first print beside the library.
class TestPdfPages : public QObject {
    Q_OBJECT

private slots:
    // Page indexes count from 0 here. A last of -1 runs to the end of the document, and a last
    // beyond the end, such as 9, is cut to the final page.
    void drawsTheAskedPagesOnWhite_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("all") << 0 << -1 << -1 << QList<int> { 0, 1 };
        QTest::newRow("the second") << 1 << 1 << -1 << QList<int> { 1 };
        QTest::newRow("past the end") << 1 << 9 << -1 << QList<int> { 1 };
        QTest::newRow("stopped by the printer") << 0 << -1 << 1 << QList<int> { 0 };
    }
    void drawsTheAskedPagesOnWhite()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, stopAfter);
        QFETCH(QList<int>, pages);
        const QuilloraPdfPages render = platform::documents::pdfPagesRenderer();
        QVERIFY2(render, "no page renderer beside the library");
        const QByteArray pdf = twoPages();
        Seen seen;
        seen.stopAfter = stopAfter;
        // The result is the document's page count, not the number of pages delivered: it is 2 in
        // every row, even when one page was asked for or the callback stopped early.
        QCOMPARE(render(&pdf, first, last, 144, keep, &seen), 2);
        QCOMPARE(seen.pages, pages);
        for (const QImage& image : seen.images) {
            // A6 (298 x 420 points) at 144 dpi, drawn onto white (the renderer alone
            // leaves it transparent).
            QVERIFY2(qAbs(image.width() - 595) <= 2 && qAbs(image.height() - 839) <= 2,
                qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
            // A point near the bottom right corner lies outside the box, so it shows the
            // background; the next one lies inside the box.
            QCOMPARE(image.pixelColor(image.width() - 5, image.height() - 5), QColor(Qt::white));
            QCOMPARE(image.pixelColor(60, 60).lightness(), 0);
        }
    }

    // What a printer chosen in the dialog receives: the asked pages, each drawn onto a
    // page of its own (here a printer writing PDF, read back through the renderer).
    void printsTheAskedPagesOntoThePrinter_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("drawn");
        QTest::newRow("all") << 0 << 0 << 2;
        QTest::newRow("the second") << 2 << 2 << 1;
        QTest::newRow("from the first to past the end") << 1 << 9 << 2;
    }
    void printsTheAskedPagesOntoThePrinter()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, drawn);
        // Only the presence of the dialog is checked; it is not opened here.
        QVERIFY2(platform::documents::pdfPrintDialog(), "no print dialog beside the library");
        const QuilloraPrintPages print = platform::documents::pdfPagesPrinter();
        QVERIFY2(print, "no page printer beside the library");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        const QByteArray pdf = twoPages();
        {
            // The inner scope destroys the printer before the file is opened for reading, so the
            // output is finished by then.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setResolution(150);
            printer.setPageSize(QPageSize(QPageSize::A6));
            printer.setPageMargins(QMarginsF());
            if (from > 0)
                printer.setFromTo(from, to);
            // Here the result counts the pages drawn, so it follows the range: 1 to 9 gives 2.
            QCOMPARE(print(&printer, &pdf), drawn);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray printed = file.readAll();
        Seen seen;
        // The whole printed file is rendered, and its page count has to equal the number drawn. A
        // range of 2 to 2 therefore leaves a file of one page, not a blank page and a drawn one.
        QCOMPARE(platform::documents::pdfPagesRenderer()(&printed, 0, -1, 72, keep, &seen), drawn);
        for (const QImage& image : seen.images) {
            // The box in the page's top left quarter, the rest white.
            QCOMPARE(image.pixelColor(image.width() / 8, image.height() / 10).lightness(), 0);
            QCOMPARE(image.pixelColor(image.width() - 5, image.height() - 5), QColor(Qt::white));
        }
    }

    void printsNothingOfWhatIsNoPdf()
    {
        const QuilloraPrintPages print = platform::documents::pdfPagesPrinter();
        QVERIFY(print);
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
        const QByteArray junk("not a pdf");
        // The failure value is -1, which keeps unreadable input apart from a count of zero pages.
        QCOMPARE(print(&printer, &junk), -1);
    }

    void refusesWhatIsNoPdf()
    {
        const QuilloraPdfPages render = platform::documents::pdfPagesRenderer();
        QVERIFY(render);
        const QByteArray junk("not a pdf");
        Seen seen;
        QCOMPARE(render(&junk, 0, -1, 72, keep, &seen), -1);
        // The callback must not run at all for input that cannot be opened.
        QVERIFY(seen.pages.isEmpty());
    }
};

QUILLORA_TEST(TestPdfPages)
#include "test_pdf_pages.moc"
