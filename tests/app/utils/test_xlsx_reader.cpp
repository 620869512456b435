#include "app/utils/xlsx_reader.h"
#include "tests/support/test_registry.h"
#include "tests/support/zip_fixture.h"

#include <QTest>

namespace {

QByteArray sheetWithCell(const QByteArray& ref)
{
    return "<worksheet><sheetData><row><c r=\"" + ref
        + "\" t=\"str\"><v>x</v></c></row>"
          "</sheetData></worksheet>";
}

} // namespace

// A workbook is outside input (an import picks any file): the reader must refuse what
// would exhaust memory or time, and say why.
class TestXlsxReader : public QObject {
    Q_OBJECT
private slots:
    void cellReferences_data()
    {
        QTest::addColumn<QByteArray>("ref");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns"); // of the last row; 0 when refused
        QTest::addColumn<int>("firstRow"); // the sheet row the list starts at
        // The rows above the first cell are not made: one cell gives one row.
        QTest::newRow("A1") << QByteArray("A1") << 1 << 1 << 0;
        QTest::newRow("C12") << QByteArray("C12") << 1 << 3 << 11;
        QTest::newRow("last column") << QByteArray("XFD1") << 1 << 16384 << 0;
        QTest::newRow("lower case") << QByteArray("b2") << 1 << 2 << 1;
        QTest::newRow("the far corner") << QByteArray("XFD1048576") << 1 << 16384 << 1048575;
        QTest::newRow("past last column") << QByteArray("XFE1") << 0 << 0 << 0;
        QTest::newRow("many letters") << QByteArray("ZZZZZZZZ1") << 0 << 0 << 0;
        QTest::newRow("past last row") << QByteArray("A1048577") << 0 << 0 << 0;
        QTest::newRow("thirty million rows") << QByteArray("A30000000") << 0 << 0 << 0;
        QTest::newRow("row zero") << QByteArray("A0") << 0 << 0 << 0;
        QTest::newRow("no row") << QByteArray("AB") << 0 << 0 << 0;
        QTest::newRow("no column") << QByteArray("12") << 0 << 0 << 0;
        QTest::newRow("sign") << QByteArray("A-1") << 0 << 0 << 0;
        QTest::newRow("huge digits") << QByteArray("A99999999999999999999") << 0 << 0 << 0;
    }
    void cellReferences()
    {
        QFETCH(QByteArray, ref);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, firstRow);
        QString error;
        int first = -1;
        const auto cells = app::readXlsxFirstSheet(testsupport::makeWorkbook(sheetWithCell(ref)), &error, {}, &first);
        QCOMPARE(cells.size(), rows);
        QCOMPARE(first, firstRow);
        if (rows == 0) {
            QVERIFY(error.contains(QLatin1String("outside the sheet")));
        } else {
            QVERIFY(error.isEmpty());
            QCOMPARE(cells.last().size(), columns);
            QCOMPARE(cells.last().last().text, QStringLiteral("x"));
        }
    }

    // A 200-byte file that claims a 4 GB sheet is refused before anything is allocated.
    void claimedHugeEntryFailsFast()
    {
        const QByteArray zip
            = testsupport::withClaimedSize(testsupport::makeWorkbook(sheetWithCell("A1")), 0xF0000000u);
        QVERIFY(zip.size() < 400);
        QString error;
        QVERIFY(app::readXlsxFirstSheet(zip, &error).isEmpty());
        QVERIFY2(error.contains(QLatin1String("too large")), qPrintable(error));
    }

    // An entry that really unpacks past the limit stops at the limit.
    void zipBombStopsAtTheLimit()
    {
        QByteArray sheet = "<worksheet><sheetData>";
        sheet += QByteArray(3 * 1024 * 1024, ' ');
        sheet += "</sheetData></worksheet>";
        const QByteArray zip = testsupport::makeWorkbook(sheet);
        QVERIFY(zip.size() < 64 * 1024);
        QString error;
        app::XlsxLimits limits;
        limits.maxEntryBytes = 1024 * 1024;
        QVERIFY(app::readXlsxFirstSheet(zip, &error, limits).isEmpty());
        QVERIFY(error.contains(QLatin1String("too large")));
        QVERIFY(app::readXlsxFirstSheet(zip, &error).isEmpty()); // within the default: read, no rows
        QVERIFY(error.isEmpty());
    }

    // Far cells in many rows would make a dense grid of billions: the cell budget ends it.
    void cellBudget()
    {
        QByteArray sheet = "<worksheet><sheetData>";
        for (int r = 1; r <= 400; ++r)
            sheet += "<row><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
        sheet += "</sheetData></worksheet>";
        QString error;
        QVERIFY(app::readXlsxFirstSheet(testsupport::makeWorkbook(sheet), &error).isEmpty());
        QVERIFY(error.contains(QLatin1String("more than")));
        app::XlsxLimits roomy;
        roomy.maxCells = 400 * (16384 + 1); // each new row counts one more
        QCOMPARE(app::readXlsxFirstSheet(testsupport::makeWorkbook(sheet), &error, roomy).size(), 400);
    }

    void sharedStringsAndErrors()
    {
        const QByteArray sheet = "<worksheet><sheetData><row><c r=\"A1\" t=\"s\"><v>1</v></c>"
                                 "<c r=\"B1\" t=\"s\"><v>7</v></c></row></sheetData></worksheet>";
        const QByteArray strings = "<sst><si><t>zero</t></si><si><t>one</t></si></sst>";
        QString error;
        const auto cells = app::readXlsxFirstSheet(testsupport::makeWorkbook(sheet, strings), &error);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0][0].text, QStringLiteral("one"));
        QCOMPARE(cells[0][1].text, QString()); // index past the table
        QVERIFY(app::readXlsxFirstSheet("PK\x03\x04 junk", &error).isEmpty());
        QVERIFY(error.contains(QLatin1String("not a readable workbook")));
        QVERIFY(app::readXlsxFirstSheet(testsupport::makeZip({ { "a.txt", "a" } }), &error).isEmpty());
        QVERIFY(error.contains(QLatin1String("no first sheet")));
    }
};

QUILLORA_TEST(TestXlsxReader)
#include "test_xlsx_reader.moc"
