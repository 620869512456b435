/*
 * Checks the kitchen label from its JSON object to QR text, printed PDF, batch number and logged
 * row. Each test starts with a pinned clock and a fresh demo session, and the screen tests share
 * the demo store's kitchen_labels table, which they read directly to see what _generate() wrote.
 * The PDF test writes to a temporary directory and runs pdftotext, pdfinfo and pdftoppm, so those
 * programs must be on the path. The screen tests go in order: fill the fields, wait for
 * _generate(), then compare the row with the code or print it.
 */
#include "app/demo/demo_store.h"
#include "app/screens/inventory/kitchen_label_screen.h"
#include "app/screens/operations/maintenance_scan_screen.h"
#include "app/utils/values.h"
#include "platform/documents/document_output.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Waits up to 60 seconds and returns standard output alone. A program that cannot start yields an
// empty string, so the failure shows up in the caller's check of the text.
QString kitchenTestRun(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives nullptr when no row carries the batch. The result is a pointer and not a copy, so use it
// before the table changes, or copy the row as printingLeavesTheLogAsLogged does.
const Json* kitchenTestLogged(const QString& batch)
{
    for (const Json& r : app::DemoStore::tables().rows("kitchen_labels"))
        if (app::rowText(r, "batch") == batch)
            return &r;
    return nullptr;
}

} // namespace

class TestKitchenLabel : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    // The pinned clock is what makes the fixed dates in generateLogsWhatTheCodeCarries hold on any
    // day.
    void init()
    {
        testsupport::pinDefaultClock();
        opstest::enterDemo();
    }
    // Runs after each test, also a failed one. The print handler captures local variables of its
    // test by reference, so it must not stay installed once that test has returned.
    void cleanup()
    {
        platform::documents::setPrintHandler({});
        opstest::leaveDemo();
    }

    void qrContentKeepsItsKeyOrder()
    {
        // The 41 seconds are there to show that the label cuts times to the minute: 09:05:41
        // becomes 09:05. Adding 48 * 3600 seconds moves the expiry exactly two days on, to
        // 2024-12-16T09:05.
        const QDateTime made(QDate(2024, 12, 14), QTime(9, 5, 41));
        const Json label
            = app::kitchenLabelObject("BT-1", "صلصة طحينة", made, made.addSecs(48 * 3600), "", "", "nuts");
        // The keys are collected in the order the object yields them, so an object that sorted its
        // keys would put "batch" first and fail here. Every value must be a string too, even an
        // empty one.
        QStringList keys;
        for (const auto& [k, v] : label.items()) {
            keys << QString::fromStdString(k);
            QVERIFY(v.is_string());
        }
        QCOMPARE(keys,
            QStringList({ "label_id", "name", "batch", "production_date", "expiry_date", "quantity", "chef",
                "notes" }));
        // Empty quantity and chef stay in the text as "" and are not dropped, so each code carries
        // the same eight keys.
        QCOMPARE(app::kitchenLabelQrText(label),
            QStringLiteral("{\"label_id\":\"BT-1\",\"name\":\"صلصة طحينة\",\"batch\":\"BT-1\","
                           "\"production_date\":\"2024-12-14T09:05\",\"expiry_date\":\"2024-12-16T09:05\","
                           "\"quantity\":\"\",\"chef\":\"\",\"notes\":\"nuts\"}"));
        // The picture on the card decodes back to the same text.
        const QString qr = app::kitchenLabelQrText(label);
        QCOMPARE(app::maintenanceScanDecode(app::kitchenQrImage(qr, 400)), std::optional<QString>(qr));
    }

    void printedLabelDecodesBack()
    {
        app::KitchenPrintLabel l;
        l.name = QStringLiteral("Alfredo Sauce");
        l.batch = QStringLiteral("BT-20261215-12345678");
        l.production = QDateTime(QDate(2025, 1, 4), QTime(0, 0));
        l.expiry = QDateTime(QDate(2025, 1, 6), QTime(0, 0));
        l.qrText = app::kitchenLabelQrText(
            app::kitchenLabelObject(l.batch, l.name, l.production, l.expiry, "5kg", "", ""));
        // The quantity goes in twice: once inside the QR text above, and here for the printed
        // "Qty:" line.
        l.quantity = QStringLiteral("5kg");
        const QByteArray pdf = app::kitchenLabelPdf(l);
        const QString path = _dir.filePath("label.pdf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        // Closing flushes the bytes to disk before the outside programs open the file.
        f.close();
        // The final "-" sends the text to standard output, where kitchenTestRun picks it up.
        const QString text = kitchenTestRun("pdftotext", { "-layout", path, "-" });
        QVERIFY(text.contains("Alfredo Sauce"));
        QVERIFY(text.contains("Batch: BT-20261215-12345678"));
        QVERIFY(text.contains("Made: 4/1/2025"));
        QVERIFY(text.contains("Expiry: 6/1/2025"));
        QVERIFY(text.contains("Qty: 5kg"));
        // An empty chef prints no line at all. The checks above have already shown that the text
        // is not empty, so this absence means something.
        QVERIFY(!text.contains("Chef:"));
        const QString info = kitchenTestRun("pdfinfo", { path });
        // pdfinfo gives the width in points: 226 or 227 and a fraction, which is about 80 mm (80 /
        // 25.4 * 72 = 226.8).
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+22[67]")), qPrintable(info));
        const QString prefix = _dir.filePath("page");
        // With -singlefile the page number is left out of the name, so the picture is exactly
        // page.png.
        kitchenTestRun("pdftoppm", { "-png", "-r", "300", "-singlefile", path, prefix });
        const QImage page(prefix + ".png");
        QVERIFY(!page.isNull());
        QCOMPARE(app::maintenanceScanDecode(page), std::optional<QString>(l.qrText));
    }

    void batchNumbersAndExpiry()
    {
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 15));
        const QString a = app::kitchenBatchNumber(now);
        // Both calls get the same moment, so the number cannot be made from the time alone.
        const QString b = app::kitchenBatchNumber(now); // the same millisecond
        QVERIFY(QRegularExpression("^BT-20261215-\\d{8}$").match(a).hasMatch());
        QVERIFY(a != b);
        QVERIFY(app::kitchenBatchNumber(now.addSecs(100)) != a); // 100 s apart: still apart

        using app::KitchenExpiry;
        // kitchenExpiryState takes the stored text form, so each offset from now is turned into
        // that text first.
        auto at = [&](qint64 secs) { return app::kitchenMomentText(now.addSecs(secs)); };
        QCOMPARE(app::kitchenExpiryState(at(23 * 3600), now), KitchenExpiry::Expiring);
        QCOMPARE(app::kitchenExpiryState(at(25 * 3600), now), KitchenExpiry::Neutral);
        QCOMPARE(app::kitchenExpiryState(at(-3600), now), KitchenExpiry::Expired);
        // Text that does not read as a moment is Neutral, not Expired.
        QCOMPARE(app::kitchenExpiryState("soon", now), KitchenExpiry::Neutral);
        QCOMPARE(app::kitchenDayText(now), QStringLiteral("15/12/2026"));
        // A valid date with an invalid QTime counts as midnight in QDateTime. Day and month have
        // no leading zero.
        QCOMPARE(app::kitchenDayMonthText(QDateTime(QDate(2024, 12, 4), QTime())), QStringLiteral("4/12"));
    }

    void generateLogsWhatTheCodeCarries()
    {
        app::KitchenLabelScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.recent().empty(), 8000);
        // Opened at 11:00 in Cairo: expiry two days later, same time.
        QCOMPARE(app::kitchenMomentText(screen.production()), QStringLiteral("2026-03-10T11:00"));
        QCOMPARE(app::kitchenMomentText(screen.expiry()), QStringLiteral("2026-03-12T11:00"));
        QVERIFY(screen.batchField()->text().startsWith("BT-20260310-"));

        const std::size_t before = app::DemoStore::tables().rows("kitchen_labels").size();
        testsupport::waitTask(screen._generate()); // no name: nothing
        QCOMPARE(app::DemoStore::tables().rows("kitchen_labels").size(), before);

        screen.nameField()->setText("Alfredo Sauce");
        screen.quantityField()->setText("5kg");
        screen.setExpiryDay(QDate(2026, 3, 13));
        // Read before _generate(), because a successful run puts a new number into the field.
        const QString batch = screen.batchField()->text();
        testsupport::waitTask(screen._generate());
        QVERIFY(screen.generated());
        const Json* logged = kitchenTestLogged(batch);
        QVERIFY(logged);
        QCOMPARE(app::rowText(*logged, "label_id"), batch);
        // Picking a day sets the expiry to midnight of that day; the default's 11:00 is not kept.
        QCOMPARE(app::rowText(*logged, "expiry_date"), QStringLiteral("2026-03-13T00:00"));
        QCOMPARE(app::rowText(*logged, "chef"), QString());
        // Rebuilds the label from the logged row, key by key in label order. Its dump must equal
        // the QR text, which ties the log to the printed code.
        Json eight = Json::object();
        for (const char* k :
            { "label_id", "name", "batch", "production_date", "expiry_date", "quantity", "chef", "notes" })
            eight[k] = app::rowField(*logged, k);
        QCOMPARE(QString::fromStdString(eight.dump()), screen.qrText());
        QVERIFY(screen.batchField()->text() != batch); // a new number for the next label
        QCOMPARE(screen.generatedBatch(), batch);

        // A batch number already logged is not used again.
        screen.newLabel();
        // Puts the used number back by hand. _generate() must then log nothing, say so in a
        // message and offer another number.
        screen.batchField()->setText(batch);
        QSignalSpy said(&screen, &app::KitchenLabelScreen::message);
        testsupport::waitTask(screen._generate());
        QCOMPARE(app::DemoStore::tables().rows("kitchen_labels").size(), before + 1);
        QVERIFY(!said.isEmpty());
        QVERIFY(screen.batchField()->text() != batch);
    }

    // Printing hands the document to the printer and leaves the logged row as it was.
    void printingLeavesTheLogAsLogged()
    {
        app::KitchenLabelScreen screen;
        screen.nameField()->setText("Chicken Stock");
        const QString batch = screen.batchField()->text();
        testsupport::waitTask(screen._generate());
        // A copy, so the last check compares with the row as it was before printing.
        const Json logged = *kitchenTestLogged(batch);
        QByteArray handed;
        bool accept = false;
        // The handler reads accept by reference, so one handler first refuses and then accepts. A
        // refusal makes _printLabel() return false without a message; an accepted print gives one
        // message.
        platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString&) {
            handed = pdf;
            return accept;
        });
        QSignalSpy said(&screen, &app::KitchenLabelScreen::message);
        QVERIFY(!testsupport::waitTask(screen._printLabel()));
        QVERIFY(!handed.isEmpty());
        QVERIFY(said.isEmpty());
        accept = true;
        QVERIFY(testsupport::waitTask(screen._printLabel()));
        QCOMPARE(said.size(), 1);
        QCOMPARE(*kitchenTestLogged(batch), logged);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
QUILLORA_TEST(TestKitchenLabel)
#include "test_kitchen_label.moc"
