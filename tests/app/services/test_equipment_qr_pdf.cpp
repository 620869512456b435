/*
 * Builds equipment QR label sheets from made-up rows, writes them to a temporary directory and
 * reads them back with pdfinfo, pdftotext, pdffonts and pdftoppm. The small functions for the
 * code, the identification line and the page count are compared directly. One test goes full
 * circle: it draws a page to pixels and decodes the labels with the app's own scanner. Another
 * swaps the print handler to catch the bytes meant for the dialog. The tools must be on the PATH,
 * since one that cannot start gives empty output and the checks on it fail.
 */
#include "app/screens/operations/maintenance_scan_screen.h"
#include "app/services/equipment_qr_pdf.h"
#include "app/utils/values.h"
#include "platform/documents/document_output.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using app::EquipmentQrPdf;
using app::Json;
using app::Rows;

namespace {

// Odd rows have a model and even rows a blank one, so a single sheet shows both forms of the
// identification line. Numbers are padded to two digits: row 7 gets an id ending in "07", which
// keeps the id at 32 characters up to row 99.
Rows eqPdfAssets(int n)
{
    Rows rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back(Json { { "id",
                                  QStringLiteral("5b1f0c3e9a7d4e21b8c6a0f2d4e6b8%1")
                                      .arg(i, 2, 10, QLatin1Char('0'))
                                      .toStdString() },
            { "name", QStringLiteral("Asset %1").arg(i).toStdString() },
            { "model", i % 2 ? "Polar CR-300" : "  " },
            { "serial_no", QStringLiteral("SN-%1").arg(i).toStdString() },
            { "qr_code",
                QStringLiteral("QUILLORA-EQ-17650000000%1")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .toStdString() } });
    return rows;
}

// Returns only what the tool wrote to standard output. The exit code and error stream are not
// looked at, so callers judge a run by the text or by the output file.
QString eqPdfRun(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestEquipmentQrPdf : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    // The destructor of f flushes and closes the file on return, so an outside tool given the path
    // sees the whole PDF.
    QString write(const QByteArray& pdf, const QString& name)
    {
        const QString path = _dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(pdf);
        return path;
    }

private slots:
    void codeAndIdentification()
    {
        QCOMPARE(EquipmentQrPdf::codeOf(Json { { "id", "abc" }, { "qr_code", "QUILLORA-EQ-1" } }),
            QStringLiteral("QUILLORA-EQ-1"));
        // An empty code counts as missing and gives way to the row id, just like an absent one.
        QCOMPARE(EquipmentQrPdf::codeOf(Json { { "id", "abc" }, { "qr_code", "" } }), QStringLiteral("abc"));
        QCOMPARE(EquipmentQrPdf::codeOf(Json { { "id", "abc" } }), QStringLiteral("abc"));
        QCOMPARE(EquipmentQrPdf::codeOf(Json::object()), QString());
        // A blank model must count as missing, otherwise the line would start with a separator and
        // no text before it.
        QCOMPARE(EquipmentQrPdf::idLineOf(Json { { "model", " " }, { "serial_no", "SN-1" } }),
            QStringLiteral("SN-1"));
        QCOMPARE(EquipmentQrPdf::idLineOf(Json { { "model", "M" }, { "serial_no", "S" } }),
            QStringLiteral("M  \u00B7  S"));
        QCOMPARE(EquipmentQrPdf::idLineOf(Json { { "model", nullptr } }), QString());
    }

    void labelsPerPage_data()
    {
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("pages");
        // Six labels fill a page, so 13 need 6 + 6 + 1, three pages. An empty selection still
        // gives one page, not a PDF without pages.
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("six") << 6 << 1;
        QTest::newRow("seven") << 7 << 2;
        QTest::newRow("thirteen") << 13 << 3;
    }
    void labelsPerPage()
    {
        QFETCH(int, labels);
        QFETCH(int, pages);
        QCOMPARE(EquipmentQrPdf::pagesFor(labels), pages);
        // The directory is shared by the whole test object, so the label count in the name keeps
        // the data rows from overwriting each other.
        const QString path
            = write(EquipmentQrPdf::build(eqPdfAssets(labels)), QStringLiteral("n%1.pdf").arg(labels));
        const QString info = eqPdfRun(QStringLiteral("pdfinfo"), { path });
        // The word boundary stops an expected 1 from matching a count such as 12.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))),
            qPrintable(info));
        // A4 in points, accepted in exact or rounded form.
        QVERIFY(
            info.contains(QStringLiteral("595.28 x 841.89")) || info.contains(QStringLiteral("595 x 842")));
    }

    void sevenLabelsTextPerPage()
    {
        const QString path = write(EquipmentQrPdf::build(eqPdfAssets(7)), QStringLiteral("seven.pdf"));
        // Equal -f and -l values limit the text to one page, and "-" sends it to standard output.
        const QString first = eqPdfRun(QStringLiteral("pdftotext"),
            { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path,
                QStringLiteral("-") });
        const QString second = eqPdfRun(QStringLiteral("pdftotext"),
            { QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), path,
                QStringLiteral("-") });
        for (int i = 1; i <= 6; ++i)
            QVERIFY2(first.contains(QStringLiteral("Asset %1").arg(i)), qPrintable(first));
        QVERIFY(!first.contains(QStringLiteral("Asset 7")));
        QVERIFY(second.contains(QStringLiteral("Asset 7")));
        // A blank model leaves the serial number alone, without the separator.
        QVERIFY(first.contains(QStringLiteral("Polar CR-300  \u00B7  SN-1"))
            || first.contains(QStringLiteral("Polar CR-300 · SN-1")));
        QVERIFY(first.contains(QStringLiteral("SN-2")));
        QVERIFY(!first.contains(QStringLiteral("·  SN-2")));
        const QString fonts = eqPdfRun(QStringLiteral("pdffonts"), { path });
        QVERIFY2(fonts.contains(QStringLiteral("Cairo")), qPrintable(fonts));
    }

    void renderedLabelDecodesToItsCode()
    {
        Rows rows = eqPdfAssets(2);
        rows[1]["qr_code"] = nullptr; // falls back to the row id
        const QString path = write(EquipmentQrPdf::build(rows), QStringLiteral("round.pdf"));
        const QString prefix = _dir.filePath(QStringLiteral("page"));
        // With -singlefile the tool adds no page number to the name, so the picture is exactly the
        // prefix plus ".png".
        eqPdfRun(QStringLiteral("pdftoppm"),
            { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                QStringLiteral("-singlefile"), path, prefix });
        const QImage page(prefix + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        // Each label's 70 mm square, cut out of the page (24 pt margin, 12 pt gap).
        const qreal scale = 150.0 / 72.0;
        for (int i = 0; i < 2; ++i) {
            // 70 mm is 198.4 points and 150 dpi gives 2.083 pixels a point. The second box
            // therefore starts at (24 + 210.4) * 2.083, pixel 488, and is 413 pixels wide. Each
            // cut holds one label, so the decoder cannot pick up the neighbour's code.
            const QRect box(int((24 + i * (198.4 + 12)) * scale), int(24 * scale), int(198.4 * scale),
                int(198.4 * scale));
            const std::optional<QString> code = app::maintenanceScanDecode(page.copy(box));
            QVERIFY2(code.has_value(), "no QR code read from the label");
            QCOMPARE(*code, EquipmentQrPdf::codeOf(rows[std::size_t(i)]));
        }
    }

    void printingHandsTheSheetToTheDialog()
    {
        QByteArray seen;
        QString job;
        // The handler captures locals by reference, so the previous one has to be put back before
        // this function returns.
        auto old
            = platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString& name) {
                  seen = pdf;
                  job = name;
                  return true;
              });
        testsupport::waitTask(EquipmentQrPdf::printLabels(nullptr, eqPdfAssets(3)));
        platform::documents::setPrintHandler(old);
        QVERIFY(seen.startsWith("%PDF"));
        QCOMPARE(job, QStringLiteral("Document"));
    }
};

QUILLORA_TEST(TestEquipmentQrPdf)
#include "test_equipment_qr_pdf.moc"
