/*
 * Builds salary workbooks in memory from rows of JSON values, reads the first sheet back and
 * compares the kind and content of the cells. Most checks run this round trip, so writer and
 * reader are tested together: buildBankXlsx makes the bytes and readXlsxFirstSheet turns them into
 * rows of XlsxCell. The row builders of the two bank layouts feed the same path. The last test
 * also goes through the file system, saving two workbooks under one name and reading the result
 * from disk.
 */
#include "app/utils/bank_file_export.h"
#include "app/utils/file_download_io.h"
#include "app/utils/values.h"
#include "app/utils/xlsx_reader.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <qcorotask.h>

using app::Json;
using app::XlsxCell;
using Kind = app::XlsxCell::Kind;

namespace {

// Gives empty bytes when the file can't be opened, so a comparison with a built workbook then
// fails instead of passing unnoticed.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestBankWorkbook : public QObject {
    Q_OBJECT
private slots:
    // The JSON type decides the cell kind: null becomes an empty cell, a number a number cell, a
    // string a text cell.
    void cellKinds()
    {
        const QByteArray bytes = app::buildBankXlsx({ { Json(), Json(5), Json("x") } });
        QVERIFY(!bytes.isEmpty());
        const auto rows = app::readXlsxFirstSheet(bytes);
        // The sizes are checked before the indexing below; a failed QCOMPARE leaves the function,
        // so a short result can't be read out of range.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].size(), 3);
        QCOMPARE(rows[0][0].kind, Kind::Empty);
        QCOMPARE(rows[0][1].kind, Kind::Number);
        QCOMPARE(rows[0][1].number, 5.0);
        QCOMPARE(rows[0][2].kind, Kind::Text);
        QCOMPARE(rows[0][2].text, QStringLiteral("x"));
    }

    void qnbLayoutReadsBack()
    {
        // A QNB row: code, id, account number (stored as a number, written as text),
        // name, two fixed words, the amount.
        const Json account
            = Json::parse(R"({"bank_code":"0012","bank_id":"QNBAEGCX","account_number":1234567890123})");
        // The second account has neither bank code, which shows that a row is still written in
        // full around missing values.
        const std::vector<std::vector<Json>> rows {
            app::qnbSalaryRow(account, QStringLiteral("أحمد سيد"), 8250.75),
            app::qnbSalaryRow(Json::parse(R"({"account_number":"9"})"), QStringLiteral("Mona"), 4000),
        };
        const auto cells = app::readXlsxFirstSheet(app::buildBankXlsx(rows));
        QCOMPARE(cells.size(), 2);
        // As a number, 0012 would come back as 12; the kind check on the next line pins it as
        // text.
        QCOMPARE(cells[0][0].text, QStringLiteral("0012"));
        QCOMPARE(cells[0][0].kind, Kind::Text);
        QCOMPARE(cells[0][1].text, QStringLiteral("QNBAEGCX"));
        // The account number is a JSON number here but has to arrive as text with all 13 digits,
        // unlike the bank codes, which keep their stored type.
        QCOMPARE(cells[0][2].kind, Kind::Text);
        QCOMPARE(cells[0][2].text, QStringLiteral("1234567890123"));
        QCOMPARE(cells[0][3].text, QStringLiteral("أحمد سيد"));
        QCOMPARE(cells[0][4].text, QStringLiteral("Salaries"));
        QCOMPARE(cells[0][5].text, QStringLiteral("Salaries"));
        QCOMPARE(cells[0][6].kind, Kind::Number);
        QCOMPARE(cells[0][6].number, 8250.75);
        QCOMPARE(cells[1][6].number, 4000.0);
        QCOMPARE(cells[1][2].text, QStringLiteral("9"));
        // Columns A and B are the missing codes; they read back with empty text.
        for (int c : { 0, 1 })
            QCOMPARE(cells[1][c].text, QString());
    }

    // The bank-side codes go into the QNB file as stored: a number as a number cell,
    // text (leading zeros and all) as text, a missing one as empty text.
    void qnbCodesKeepTheirKind_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("cells"); // the expected A and B, as JSON
        QTest::newRow("both numbers") << QByteArray(R"({"bank_code":12,"bank_id":4401})") << QByteArray("[12,4401]");
        QTest::newRow("both text") << QByteArray(R"({"bank_code":"0012","bank_id":"QNBA"})")
                                   << QByteArray(R"(["0012","QNBA"])");
        // 7.5 shows that a fractional code stays a number too; the absent bank_id is expected as
        // "".
        QTest::newRow("number and missing") << QByteArray(R"({"bank_code":7.5})") << QByteArray(R"([7.5,""])");
    }
    void qnbCodesKeepTheirKind()
    {
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, cells);
        const std::vector<std::vector<Json>> rows { app::qnbSalaryRow(
            Json::parse(account.toStdString()), QStringLiteral("Omar"), 100) };
        const auto read = app::readXlsxFirstSheet(app::buildBankXlsx(rows));
        QCOMPARE(read.size(), 1);
        const Json expected = Json::parse(cells.toStdString());
        for (int c = 0; c < 2; ++c) {
            // The JSON type of the expected value picks the check, so the data rows need no
            // separate column for the kind.
            if (expected[c].is_number()) {
                QCOMPARE(read[0][c].kind, Kind::Number);
                QCOMPARE(read[0][c].number, expected[c].get<double>());
            } else {
                // An empty text may read back as a text cell or as an empty one, so the check just
                // rules out a number.
                QVERIFY(read[0][c].kind != Kind::Number);
                QCOMPARE(read[0][c].text, QString::fromStdString(expected[c].get<std::string>()));
            }
        }
    }

    void cibLayoutStartsAtColumnE()
    {
        const std::vector<std::vector<Json>> rows { app::cibSalaryRow(
            Json::parse(R"({"account_number":100200300})"), QStringLiteral("Omar"), 12000) };
        const auto cells = app::readXlsxFirstSheet(app::buildBankXlsx(rows));
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0].size(), 9);
        for (int c : { 0, 1, 2, 3, 7 })
            QCOMPARE(cells[0][c].kind, Kind::Empty);
        QCOMPARE(cells[0][4].text, QStringLiteral("CIBEEGCXXXX"));
        QCOMPARE(cells[0][5].text, QStringLiteral("100200300"));
        QCOMPARE(cells[0][6].text, QStringLiteral("Omar"));
        QCOMPARE(cells[0][8].number, 12000.0);
        QCOMPARE(app::bankFileName(QStringLiteral("CIB"), QStringLiteral("2025-01")), QStringLiteral("CIB_2025-01.xlsx"));
    }

    // An empty export is still a zip container, recognised by its leading "PK", and its sheet
    // yields no rows.
    void noRowsStillMakesAWorkbook()
    {
        const QByteArray bytes = app::buildBankXlsx({});
        QVERIFY(bytes.startsWith("PK"));
        QVERIFY(app::readXlsxFirstSheet(bytes).isEmpty());
    }

    // Bytes that aren't a zip give an empty list, the same answer as a workbook without rows.
    void notAWorkbookReadsEmpty() { QVERIFY(app::readXlsxFirstSheet(QByteArray("not a zip")).isEmpty()); }

    void savingTwiceKeepsTheSecondContent()
    {
        const QByteArray first = app::buildBankXlsx({ { Json("first") } });
        const QByteArray second = app::buildBankXlsx({ { Json("second") }, { Json(2) } });
        // Each save is waited for before the next starts, so the second one meets the file that
        // the first left behind.
        const QString p1 = testsupport::waitTask(app::saveFile("QNB_2025-01.xlsx", first));
        const QString p2 = testsupport::waitTask(app::saveFile("QNB_2025-01.xlsx", second));
        // Equal paths mean that the second save replaced the file and didn't pick a new name
        // beside it.
        QCOMPARE(p1, p2);
        QVERIFY(p2.endsWith("/QNB_2025-01.xlsx"));
        QCOMPARE(readFile(p2), second);
        QCOMPARE(app::readXlsxFirstSheet(readFile(p2))[0][0].text, QStringLiteral("second"));
    }
};

QUILLORA_TEST(TestBankWorkbook)
#include "test_bank_workbook.moc"
