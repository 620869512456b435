/*
 * Checks the printed maintenance order on two levels. The first tests call MaintenanceOrderPdf
 * directly with hand-made pages and read the text and fonts back out of the PDF bytes. The last
 * one goes through the writer held in documentWriters(), with a request taken from the demo store,
 * and catches the bytes in a print handler instead of sending them to a printer. That handler and
 * the demo session are shared by the whole process, so the test puts both back at its end.
 */
#include "app/demo/demo_store.h"
#include "app/services/document_writers.h"
#include "app/services/pdf_maintenance_order.h"
#include "app/utils/values.h"
#include "platform/documents/document_output.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using app::MaintenanceOrderPage;
using app::MaintenanceOrderPdf;

class TestPdfMaintenanceOrder : public QObject {
    Q_OBJECT
private slots:
    void badgeFallsBackToTheVocabulary_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("badge");
        QTest::newRow("normal") << "normal"
                                << "NORMAL";
        QTest::newRow("high") << "high"
                              << "URGENT";
        QTest::newRow("critical") << "critical"
                                  << "CRITICAL";
        // An empty priority and a word outside the vocabulary both end up as NORMAL, so a badge is
        // drawn whatever the row holds.
        QTest::newRow("missing") << ""
                                 << "NORMAL";
        QTest::newRow("unknown") << "medium"
                                 << "NORMAL";
    }
    void badgeFallsBackToTheVocabulary()
    {
        QFETCH(QString, priority);
        QFETCH(QString, badge);
        QCOMPARE(MaintenanceOrderPdf::badgeText(priority), badge);
    }

    void onePagePerRequestWithItsTexts()
    {
        MaintenanceOrderPage a;
        a.requestId = QStringLiteral("ab12cd34-0000-4000-8000-000000000001");
        a.priority = QStringLiteral("high");
        a.title = QStringLiteral("Fryer thermostat");
        a.branchName = QStringLiteral("Marina");
        a.reporterName = QStringLiteral("Salma");
        // 25 characters plus 400 times 10 makes 4025, far more than the description area of one
        // page can take. This is what puts the page count below to the test.
        a.description = QStringLiteral("Not holding temperature. ")
            + QString(QStringLiteral("Long text ")).repeated(400);
        QImage photo(200, 100, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        a.photo = photo;
        // The second page leaves the title, branch, reporter and photo unset, so it covers the
        // fallbacks: a dash for each missing name and NORMAL for the unknown priority.
        MaintenanceOrderPage b;
        b.requestId = QStringLiteral("ffee0011-0000-4000-8000-000000000002");
        b.priority = QStringLiteral("whatever");
        b.description = QStringLiteral("تسريب مياه تحت الحوض");
        // The time carries 500 milliseconds on purpose: the footer must show 14:07:09, cut to
        // whole seconds.
        const QByteArray pdf
            = MaintenanceOrderPdf::build({ a, b }, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 500)));
        const QString text = testsupport::pdfText(pdf);
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2); // a long description is cut, never carried over
        QVERIFY(pages[0].contains(QStringLiteral("Maintenance Order")));
        // The printed number is the first eight characters of the request id in capitals, after a
        // hash sign: ab12cd34-0000-... gives #AB12CD34.
        QVERIFY(pages[0].contains(QStringLiteral("#AB12CD34")));
        QVERIFY(pages[0].contains(QStringLiteral("URGENT")));
        QVERIFY(pages[0].contains(QStringLiteral("Branch: Marina · Reported by: Salma")));
        QVERIFY(pages[0].contains(QStringLiteral("Technician signature")));
        QVERIFY(pages[0].contains(QStringLiteral("Branch manager signature")));
        QVERIFY(pages[0].contains(QStringLiteral("Generated · 2026-03-05T14:07:09")));
        QVERIFY(pages[1].contains(QStringLiteral("#FFEE0011")));
        QVERIFY(pages[1].contains(QStringLiteral("NORMAL")));
        QVERIFY(pages[1].contains(QStringLiteral("Branch: — · Reported by: —")));
        // The Arabic description is drawn in a font that has its letters.
        QVERIFY(testsupport::foldedPdfText(pages[1]).contains(testsupport::foldedPdfText(b.description)));
        QVERIFY(testsupport::pdfFonts(pdf).contains(QStringLiteral("Cairo")));
    }

    void demoRequestPrintsThroughTheLauncherWriter()
    {
        opstest::enterDemo();
        QVERIFY(app::documentWriters().maintenanceOrder); // the launcher card is on
        QByteArray printed;
        // The handler writes into the local variable printed by reference, so the previous handler
        // has to be back in place before this function ends.
        auto previous
            = platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString&) {
                  printed = pdf;
                  return true;
              });
        QString id;
        // There is no break, so the last request with a photo wins; a photo makes the writer
        // handle the image as well as the text.
        for (const Json& r : app::DemoStore::tables().rows("maintenance_requests"))
            if (!app::rowText(r, "photo_url").isEmpty())
                id = app::rowText(r, "id");
        QVERIFY(!id.isEmpty());
        testsupport::waitTask(app::documentWriters().maintenanceOrder(nullptr, { id }));
        QVERIFY(!printed.isEmpty());
        QVERIFY(testsupport::pdfText(printed).contains(MaintenanceOrderPdf::numberText(id)));
        // An id with no row prints nothing.
        printed.clear();
        testsupport::waitTask(
            app::documentWriters().maintenanceOrder(nullptr, { QStringLiteral("no-such-id") }));
        QVERIFY(printed.isEmpty());
        platform::documents::setPrintHandler(previous);
        opstest::leaveDemo();
    }
};

// Q_OBJECT inside a .cpp file needs the generated .moc included after the class, or the test's
// meta-object code is not built.
QUILLORA_TEST(TestPdfMaintenanceOrder)
#include "test_pdf_maintenance_order.moc"
