/*
 * Writes CSV, XLSX and PDF documents and checks them from the reading side: CSV by its exact
 * bytes, XLSX through the app's own sheet reader, PDF through the text and fonts taken back out of
 * it. A slot ending in _data fills the table that the slot of the same name fetches row by row, so
 * the two change together. The last slots cover sharing and printing; they install lambdas as file
 * opener and print handler, and these refer to locals, so they have to be taken out again before
 * the slot ends.
 */
#include "app/utils/xlsx_reader.h"
#include "platform/documents/cell_text.h"
#include "platform/documents/csv_writer.h"
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "platform/documents/pdf_writer.h"
#include "platform/documents/xlsx_writer.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWidget>

using platform::documents::CsvWriter;
using platform::documents::PdfTable;
using platform::documents::PdfWriter;
using platform::documents::XlsxWriter;

using testsupport::pdfFonts;
using testsupport::pdfText;

namespace {

// Expected Arabic words go through the same folding as the extracted page text, since a folded
// page can only be searched for a folded word.
QString folded(const QString& text)
{
    return testsupport::foldedPdfText(text);
}

} // namespace

class TestDocumentKit : public QObject {
    Q_OBJECT
private slots:
    void csvBytes_data()
    {
        QTest::addColumn<bool>("bom");
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<int>("quoting");
        QTest::addColumn<QByteArray>("expected");
        // The UTF-8 byte order mark is expected once, ahead of the raw line, and not before each
        // record.
        const QByteArray bom("\xEF\xBB\xBF");
        // The raw line keeps its bare form even under Always, while each cell of the two records
        // is quoted, the blank ones as "". The apostrophe that disarms =SUM(A1) goes inside the
        // quotes, and a quote within a cell is doubled.
        QTest::newRow("bom, always quoted, LF")
            << true << int(CsvWriter::LineEnd::Lf) << int(CsvWriter::Quoting::Always)
            << bom
                + "Sales,2024-01-01 to 2024-01-31\n\"a,b\",\"say "
                  "\"\"hi\"\"\",\"'=SUM(A1)\",\"\"\n\"two\nlines\",\"ج.م 1,200\",\"\",\"x\"\n";
        // Under Minimal just the cells holding a comma, a quote or a line feed are quoted, and a
        // blank cell leaves nothing between its commas. The line feed inside "two\nlines" stays a
        // single LF although the records end in CRLF.
        QTest::newRow("no bom, minimal, CRLF")
            << false << int(CsvWriter::LineEnd::CrLf) << int(CsvWriter::Quoting::Minimal)
            << QByteArray("Sales,2024-01-01 to 2024-01-31\r\n\"a,b\",\"say "
                          "\"\"hi\"\"\",'=SUM(A1),\r\n\"two\nlines\",\"ج.م 1,200\",,x\r\n");
    }
    void csvBytes()
    {
        QFETCH(bool, bom);
        QFETCH(int, lineEnd);
        QFETCH(int, quoting);
        QFETCH(QByteArray, expected);
        // The two enums travel through the table as int columns and are cast back here.
        CsvWriter csv({ bom, CsvWriter::LineEnd(lineEnd), CsvWriter::Quoting(quoting) });
        csv.addRawLine(QStringLiteral("Sales,2024-01-01 to 2024-01-31"));
        csv.addRow(
            { QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QStringLiteral("=SUM(A1)"), QString() });
        csv.addRow(
            { QStringLiteral("two\nlines"), QStringLiteral("ج.م 1,200"), QString(), QStringLiteral("x") });
        QCOMPARE(csv.bytes(), expected);
    }

    // A text a spreadsheet would run as a formula is written as text: a guest named
    // =HYPERLINK(...) stays a name. Numbers keep their sign; direction controls of the
    // screens' money texts never reach a file.
    void csvCells_data()
    {
        QTest::addColumn<QString>("cell");
        // This is the cell after cleaning but before quoting. csvCells() adds the quotes itself
        // through CsvWriter::field(), so commas and quotes stand here as typed.
        QTest::addColumn<QString>("written");
        QTest::newRow("hyperlink formula")
            << "=HYPERLINK(\"https://x.example/?d=\"&A1,\"click\")"
            << "'=HYPERLINK(\"https://x.example/?d=\"&A1,\"click\")";
        QTest::newRow("plus formula") << "+1+cmd|' /C calc'!A0" << "'+1+cmd|' /C calc'!A0";
        // A leading sign alone does not decide: "-2+3" is no number and gets the apostrophe, while
        // "-1250.5", "+20" and "-1e3" below read as numbers and stay as they are.
        QTest::newRow("minus formula") << "-2+3" << "'-2+3";
        QTest::newRow("at function") << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
        // The tab is kept behind the apostrophe, not stripped, and so is the carriage return in
        // the next row.
        QTest::newRow("tab first") << "\t=1" << "'\t=1";
        QTest::newRow("carriage return first") << "\r=1" << "'\r=1";
        // The isolate is invisible and gets dropped, which would leave "=1+1" at the front of the
        // cell. The formula test therefore has to look at the text without its direction controls,
        // not at the raw first character.
        QTest::newRow("formula behind an isolate") << QString(QChar(0x2066)) + "=1+1" << "'=1+1";
        QTest::newRow("negative number") << "-1250.5" << "-1250.5";
        QTest::newRow("signed number") << "+20" << "+20";
        QTest::newRow("exponent") << "-1e3" << "-1e3";
        QTest::newRow("lone minus") << "-" << "'-";
        // An equals sign further along is harmless, as what counts is how the cell begins.
        QTest::newRow("plain text") << "Koshary = 25" << "Koshary = 25";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "Branch 3, Marina" << "Branch 3, Marina";
        QTest::newRow("quotes") << "say \"hi\"" << "say \"hi\"";
        QTest::newRow("line feed") << "two\nlines" << "two\nlines";
        // Eleven letters: after a run of eight, three are left, too few for a run of four. The
        // comma at the end must still be noticed, or the cell would go out unquoted; the next row
        // does the same with a letter that is not ASCII.
        QTest::newRow("comma in the last few") << "Cairo West," << "Cairo West,";
        QTest::newRow("letter in the last few") << QStringLiteral("Cairo Westب") << QStringLiteral("Cairo Westب");
        QTest::newRow("arabic money")
            << QString(QChar(0x2067)) + QStringLiteral("ج.م ") + QChar(0x2066) + "88,210" + QChar(0x2069)
                + QChar(0x2069)
            << QStringLiteral("ج.م 88,210");
        // Once the marks around it are gone, "-5" is a plain number, so no apostrophe is added.
        QTest::newRow("marks") << QString(QChar(0x200E)) + "-5" + QChar(0x200F) + QChar(0x061C) << "-5";
        // A run of two-byte letters: the Arabic letter mark inside it and at its ends goes,
        // the Greek and Arabic letters beside it stay, and the run can end the cell.
        QTest::newRow("two-byte run") << QString(QChar(0x061C)) + QStringLiteral("فرع") + QChar(0x061C)
                + QStringLiteral("الزمالك αβ") + QChar(0x061C)
                                      << QStringLiteral("فرعالزمالك αβ");
    }
    // Takes each cell along three ways that must agree: csvCellText() alone, addRow() with a
    // QString, and addUtf8Cell() with the same text as UTF-8.
    void csvCells()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(platform::documents::csvCellText(cell), written);
        CsvWriter csv({ false, CsvWriter::LineEnd::Lf, CsvWriter::Quoting::Minimal });
        csv.addRow({ cell });
        // field() is handed the text that is already cleaned, so this line checks that addRow()
        // cleans first and quotes afterwards.
        QCOMPARE(QString::fromUtf8(csv.bytes()), CsvWriter::field(written, CsvWriter::Quoting::Minimal) + "\n");
        // The same cell handed over as UTF-8 is written the same, by either quoting rule.
        for (const auto quoting : { CsvWriter::Quoting::Minimal, CsvWriter::Quoting::Always }) {
            CsvWriter fromUtf8({ false, CsvWriter::LineEnd::Lf, quoting });
            fromUtf8.beginRecord();
            // The "x" in front makes the tested cell the second of its record, so the comma
            // between cells is checked as well.
            fromUtf8.addUtf8Cell(QStringLiteral("x").toStdString());
            fromUtf8.addUtf8Cell(cell.toStdString());
            fromUtf8.endRecord();
            QCOMPARE(QString::fromUtf8(fromUtf8.bytes()),
                CsvWriter::field(QStringLiteral("x"), quoting) + "," + CsvWriter::field(written, quoting) + "\n");
        }
    }

    void csvNonBmpTextStaysUtf8()
    {
        CsvWriter csv;
        csv.addRow(
            { QStringLiteral("🍽️ Café \"ج.م\""), QString(QChar(0xD800)) + QStringLiteral("x") });
        // A writer made without options sets no byte order mark, quotes every cell and ends
        // records with LF. The lone high surrogate 0xD800 has no UTF-8 form, so U+FFFD takes its
        // place and the "x" after it survives.
        QCOMPARE(csv.bytes(), QStringLiteral("\"🍽️ Café \"\"ج.م\"\"\",\"\uFFFDx\"\n").toUtf8());
    }

    // The encoder takes plain ASCII eight and four letters at a time (the last few as a
    // run that overlaps the one before): plain texts of every length, and a quote, an
    // Arabic letter and a direction control (left out of the file) at every offset of such
    // runs, written one row at a time and all rows at once.
    void csvQuotesAtEveryOffset()
    {
        // Seventeen letters make two runs of eight with one left over, so the inserted character
        // meets the inside, the edges and the tail of the runs.
        const QString base = QStringLiteral("abcdefghijklmnopq");
        QList<QStringList> rows;
        QByteArray expected;
        // The end is included on purpose: at 17 the character is appended after the last letter,
        // and base.left(at) runs through the plain lengths 0 to 17.
        for (int at = 0; at <= base.size(); ++at) {
            QString text = base;
            text.insert(at, QLatin1Char('"'));
            QString arabic = base;
            arabic.insert(at, QStringLiteral("ب"));
            QString marked = base;
            marked.insert(at, QChar(0x200F));
            const QString plain = base.left(at);
            CsvWriter csv;
            csv.addRow({ text, arabic, marked, plain });
            QString doubled = text;
            doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            // The third cell is expected as plain base, because the U+200F put into it must leave
            // no trace.
            const QByteArray line = (QLatin1Char('"') + doubled + QStringLiteral("\",\"") + arabic
                + QStringLiteral("\",\"") + base + QStringLiteral("\",\"") + plain + QStringLiteral("\"\n"))
                                        .toUtf8();
            QCOMPARE(csv.bytes(), line);
            rows.append({ text, arabic, marked, plain });
            expected += line;
        }
        // A row without cells still makes a record, a bare line end. That differs from a row with
        // one blank cell, which would be written as "" here.
        rows.append(QStringList());
        expected += "\n";
        // One writer takes all the rows in a single call, so leftovers from one row that spoil the
        // next would show up here.
        CsvWriter all;
        all.addRows(rows);
        QCOMPARE(all.bytes(), expected);
    }

    // A streamed file holds the same bytes as one made in memory, whether the records come
    // all at once, one by one or cell by cell, and wherever the buffer's sends fall; a line
    // after records written cell by cell follows them. A device that stops taking bytes
    // makes finish() say so.
    void csvStreamedEqualsInMemory()
    {
        QList<QStringList> rows;
        // The cells mix quotes, commas, Arabic, formulas and numbers, so quoting and the added
        // apostrophe also happen wherever a send cuts the output.
        for (int r = 0; r < 30000; ++r)
            rows.append({ QStringLiteral("Item %1").arg(r), QStringLiteral("فرع \"%1\", الزمالك").arg(r % 7),
                QStringLiteral("=SUM(A%1)").arg(r), QString::number(r * 1.25, 'f', 2) });
        const CsvWriter::Options options { true, CsvWriter::LineEnd::CrLf, CsvWriter::Quoting::Minimal };
        const QStringList title { QStringLiteral("Title"), QStringLiteral("2026-01-01 to 2026-01-31") };
        const QStringList end { QStringLiteral("End") };
        CsvWriter whole(options);
        whole.addRow(title);
        whole.addRows(rows);
        whole.addRow(end);
        // Makes sure that the sample is big enough, above 786,432 bytes, for the streaming checks
        // below to mean something.
        QVERIFY(whole.bytes().size() > 3 * 256 * 1024);
        enum class Way { allAtOnce, oneByOne, cellByCell };
        // Writes the same rows in one of three ways and then the closing line through addRow(). In
        // the cell by cell case this also shows that the last endRecord() left the writer ready
        // for a whole row.
        const auto write = [&](CsvWriter& csv, Way way) {
            switch (way) {
            case Way::allAtOnce:
                csv.addRows(rows);
                break;
            case Way::oneByOne:
                for (const QStringList& row : rows)
                    csv.addRow(row);
                break;
            case Way::cellByCell:
                for (const QStringList& row : rows) {
                    csv.beginRecord();
                    for (const QString& cell : row)
                        csv.addCell(cell);
                    csv.endRecord();
                }
                break;
            }
            csv.addRow(end);
        };
        CsvWriter cells(options);
        cells.addRow(title);
        write(cells, Way::cellByCell);
        QCOMPARE(cells.bytes(), whole.bytes());
        for (const Way way : { Way::allAtOnce, Way::oneByOne, Way::cellByCell }) {
            QBuffer out;
            QVERIFY(out.open(QIODevice::WriteOnly));
            CsvWriter streamed(options);
            streamed.addRow(title);
            // The title is added before the device is set, so bytes already held, the byte order
            // mark among them, have to reach the device first and just once.
            streamed.streamTo(&out);
            write(streamed, way);
            // At most 524,288 bytes may still be held, less than the whole file, so part of it
            // must have gone to the device before finish() is called.
            QVERIFY(streamed.bytes().size() < 512 * 1024);
            // finish() has to come before the comparison, since the tail of the file may still be
            // waiting in the writer.
            QVERIFY(streamed.finish());
            QCOMPARE(out.data(), whole.bytes());
        }
        // This buffer is never opened, so QIODevice refuses each write to it. The failure is
        // expected from finish(), not from addRows().
        QBuffer closed;
        CsvWriter refused;
        refused.streamTo(&closed);
        refused.addRows(rows);
        QVERIFY(!refused.finish());
    }

    void xlsxCellsReadBack()
    {
        XlsxWriter book;
        book.setText(0, 0, QStringLiteral("المبيعات"));
        book.setText(0, 1, QStringLiteral("2024-01-01"));
        book.setNumber(1, 0, 1235);
        book.setNumber(1, 1, 12.5);
        book.setText(1, 2, QString()); // blank
        book.setText(2, 0, QStringLiteral("=1+1")); // a text, not a formula
        book.setText(2, 1, QChar(0x2067) + QStringLiteral("ج.م ") + QChar(0x2066) + "88,210" + QChar(0x2069)
                + QChar(0x2069));
        const QByteArray bytes = book.finish();
        QString error;
        const auto rows = app::readXlsxFirstSheet(bytes, &error);
        // The error and the row count are checked before any indexing: a failed check returns from
        // the slot, so rows[0] is not touched on an empty result.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0][0].kind, app::XlsxCell::Kind::Text);
        QCOMPARE(rows[0][0].text, QStringLiteral("المبيعات"));
        // A date handed over as text must come back as text and not turn into a number.
        QCOMPARE(rows[0][1].kind, app::XlsxCell::Kind::Text);
        QCOMPARE(rows[0][1].text, QStringLiteral("2024-01-01"));
        QCOMPARE(rows[1][0].kind, app::XlsxCell::Kind::Number);
        QCOMPARE(rows[1][0].number, 1235.0);
        QCOMPARE(rows[1][1].number, 12.5);
        // A blank last cell may be left out of the row or read back as Empty; both are accepted.
        // The size test comes first so that rows[1][2] is read only if it exists.
        QVERIFY(rows[1].size() < 3 || rows[1][2].kind == app::XlsxCell::Kind::Empty);
        QCOMPARE(rows[2][0].kind, app::XlsxCell::Kind::Text);
        QCOMPARE(rows[2][0].text, QStringLiteral("=1+1"));
        QCOMPARE(rows[2][1].text, QStringLiteral("ج.م 88,210")); // no direction controls
    }

    // Rows have to be written top to bottom. The refused step back to row 2 leaves the book
    // usable, as finish() still works after it. Row 4 would be a legal next row, so its refusal
    // can only come from the finished state.
    void xlsxRefusesGoingBackAndWritingAfterFinish()
    {
        XlsxWriter book;
        book.setNumber(3, 0, 1);
        QVERIFY_THROWS_EXCEPTION(platform::documents::XlsxError, book.setNumber(2, 0, 1));
        book.finish();
        QVERIFY_THROWS_EXCEPTION(platform::documents::XlsxError, book.setNumber(4, 0, 1));
        QVERIFY_THROWS_EXCEPTION(platform::documents::XlsxError, book.finish());
    }

    void arabicTableSpansPagesWithHeaderRepeated()
    {
        PdfWriter::Options options;
        options.rightToLeft = true;
        options.latinDigits = true;
        options.documentTitle = QStringLiteral("تقرير المبيعات");
        options.footerText = QStringLiteral("صفحة %1");
        PdfWriter pdf(options);
        pdf.addText(QStringLiteral("تقرير المبيعات اليومية"), { 18, true });
        pdf.addSpace(12);
        PdfTable table;
        table.headers = { QStringLiteral("الفرع"), QStringLiteral("التاريخ"), QStringLiteral("الإيراد") };
        // 150 rows are meant to fill at least three pages, which is checked below. The number in
        // each first cell lets the last row, 149, be looked up later to show that the end of the
        // table was not lost.
        for (int i = 0; i < 150; ++i)
            table.rows << QStringList { QStringLiteral("فرع الزمالك %1").arg(i),
                QStringLiteral("2024-01-%1").arg(i % 28 + 1), QStringLiteral("ج.م ١٬٢٣٤") };
        pdf.addTable(table);
        QVERIFY(pdf.pageCount() >= 3);
        const int pages = pdf.pageCount();
        const QByteArray bytes = pdf.finish();
        QVERIFY(bytes.startsWith("%PDF"));

        const QString raw = pdfText(bytes);
        // Pages are separated by form feeds in the extracted text.
        QStringList pageTexts = raw.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        for (QString& page : pageTexts)
            page = folded(page);
        // A null QString equals an empty one, so this drops the parts that folded to nothing. What
        // remains must match pageCount(), which means that each page carries text.
        pageTexts.removeAll(QString());
        QCOMPARE(pageTexts.size(), pages);
        for (const QString& page : pageTexts) {
            QVERIFY2(page.contains(folded(QStringLiteral("الفرع"))), qPrintable(page.left(200)));
            QVERIFY(page.contains(folded(QStringLiteral("التاريخ"))));
            QVERIFY(page.contains(folded(QStringLiteral("الإيراد"))));
        }
        const QString text = folded(raw);
        QVERIFY(text.contains(folded(QStringLiteral("تقرير المبيعات اليومية"))));
        QVERIFY(text.contains(folded(QStringLiteral("فرع الزمالك 149"))));
        // The amount was given as ١٬٢٣٤; with latinDigits set it is looked for as 1,234, and no
        // Arabic-Indic one may be left in the whole text.
        QVERIFY(text.contains(QStringLiteral("1,234")));
        QVERIFY(!text.contains(QStringLiteral("١")));
        // If the variable names a path, the PDF is also written there for a look by eye. A path
        // that cannot be opened is passed over and does not fail the test.
        if (const QByteArray keep = qgetenv("QUILLORA_KEEP_PDF"); !keep.isEmpty()) {
            QFile out(QString::fromLocal8Bit(keep));
            if (out.open(QIODevice::WriteOnly))
                out.write(bytes);
        }
        // The %1 of the footer stands for the page number, so the last page must show the page
        // count.
        QVERIFY(pageTexts.last().contains(folded(QStringLiteral("صفحة %1").arg(pages))));
        QVERIFY2(pdfFonts(bytes).contains(QStringLiteral("Cairo")), qPrintable(pdfFonts(bytes)));
    }

    void rightToLeftPutsTheFirstColumnOnTheRight()
    {
        for (const bool rtl : { false, true }) {
            PdfWriter::Options options;
            options.rightToLeft = rtl;
            PdfWriter pdf(options);
            PdfTable table;
            // The table has headers and no rows; the headers alone must still be printed.
            table.headers = { QStringLiteral("FIRSTCOL"), QStringLiteral("SECONDCOL") };
            pdf.addTable(table);
            const QString line = pdfText(pdf.finish(), true).trimmed();
            const qsizetype first = line.indexOf(QStringLiteral("FIRSTCOL"));
            const qsizetype second = line.indexOf(QStringLiteral("SECONDCOL"));
            // A missing header gives -1, which the comparison below could mistake for a valid
            // order.
            QVERIFY(first >= 0 && second >= 0);
            QCOMPARE(first > second, rtl);
        }
    }

    void shareSavesAndOffersToOpen()
    {
        QWidget host;
        host.resize(600, 400);
        host.show();
        QString opened;
        // setFileOpener() hands back the opener it replaces, which is put back once the file is
        // shared.
        const auto old = platform::documents::setFileOpener([&](const QString& path) {
            opened = path;
            return true;
        });
        const QString path
            = platform::documents::shareFile(&host, QStringLiteral("../Sales Report.csv"), "a,b\n");
        platform::documents::setFileOpener(old);
        // The climb out of the folder is cut off and the blank becomes an underscore.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Sales_Report.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a,b\n"));
        auto* snack = platform::ui::SnackBar::current(&host);
        QVERIFY(snack);
        QVERIFY(snack->text().contains(QStringLiteral("Sales_Report.csv")));
        // The buttons are picked by position from here on: 0 opens the file, 1 shows the folder.
        const QList<QAbstractButton*> buttons = snack->findChildren<QAbstractButton*>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(), QStringLiteral("Open"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("Show in folder"));
        platform::documents::setFileOpener([&](const QString& p) {
            opened = p;
            return true;
        });
        buttons[0]->click();
        QCOMPARE(opened, path);

        // "Show in folder" opens the export folder that holds the file.
        platform::documents::shareFile(&host, QStringLiteral("again.csv"), "c\n");
        auto* again = platform::ui::SnackBar::current(&host);
        QVERIFY(again);
        again->findChildren<QAbstractButton*>().at(1)->click();
        // Takes the lambda out before the `opened` it refers to goes out of scope.
        platform::documents::setFileOpener({});
        QCOMPARE(opened, platform::documents::exportFolder());
    }

    // "Open" with no program to answer says so and offers the folder; a folder that
    // cannot be shown either is named by its path.
    void openWithoutAViewerSaysSo()
    {
        QWidget host;
        host.resize(600, 400);
        host.show();
        QStringList asked;
        bool folderOpens = true;
        // Refuses files at all times and folders once folderOpens is cleared, and notes each path
        // it was asked for. The lambda sees the later change because it captures by reference.
        platform::documents::setFileOpener([&](const QString& p) {
            asked << p;
            return QFileInfo(p).isDir() && folderOpens;
        });
        const QString path = platform::documents::shareFile(&host, QStringLiteral("report.pdf"), "%PDF");
        platform::ui::SnackBar::current(&host)->findChildren<QAbstractButton*>().at(0)->click();
        auto* told = platform::ui::SnackBar::current(&host);
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("No program opened report.pdf"));
        const QList<QAbstractButton*> offer = told->findChildren<QAbstractButton*>();
        QCOMPARE(offer.size(), 1);
        QCOMPARE(offer[0]->text(), QStringLiteral("Show in folder"));
        folderOpens = false;
        offer[0]->click();
        platform::documents::setFileOpener({});
        // The exact list shows that each click asked once, and that the failed "Open" did not try
        // the folder by itself.
        QCOMPARE(asked, (QStringList { path, platform::documents::exportFolder() }));
        auto* noFolder = platform::ui::SnackBar::current(&host);
        QVERIFY(noFolder);
        QCOMPARE(noFolder->text(),
            QStringLiteral("The folder could not be shown: ") + platform::documents::exportFolder());
    }

    void printGoesThroughTheHandler()
    {
        QByteArray seen;
        QString name;
        // The handler stands in for real printing. Its true is what printPdf() must return, and
        // the bytes and the name must reach it unchanged.
        const auto old
            = platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString& n) {
                  seen = pdf;
                  name = n;
                  return true;
              });
        QVERIFY(platform::documents::printPdf(nullptr, "%PDF-1.4", QStringLiteral("Doc.pdf")));
        platform::documents::setPrintHandler(old);
        QCOMPARE(seen, QByteArray("%PDF-1.4"));
        QCOMPARE(name, QStringLiteral("Doc.pdf"));
    }
};

QUILLORA_TEST(TestDocumentKit)
#include "test_document_kit.moc"
