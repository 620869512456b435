/*
 * Checks how products get barcodes: the plain rules for searching, counting and saving, reading a
 * code from a picture, and the editor and screen built on them. The pictures are drawn here from
 * EAN-13 digits, so the reader is tested on known codes without image files. In the editor, a
 * lookup, typed text or a scan sets the text and its source, and save() turns the source into a
 * status in the product_master row. Each test runs in its own demo session, and the picker and
 * camera are replaced by fakes.
 */
#include "app/demo/demo_store.h"
#include "app/screens/inventory/product_barcodes_screen.h"
#include "app/utils/values.h"
#include "app/widgets/camera_scan_pane.h"
#include "platform/pickers/pickers.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/camera_frames.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "app/screens/inventory/kitchen_label_screen.h"

using app::Json;
using app::Rows;

namespace {

// Twelve digits and their EAN-13 check digit.
QString barcodeTestEan(const QString& twelve)
{
    // Weights run 1, 3, 1, 3 from the first digit. For 622123450001 the even positions add up to
    // 14 and the odd ones to 12 * 3 = 36, so the sum is 50.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelve.at(i).digitValue() * (i % 2 ? 3 : 1);
    // The outer % 10 turns a result of 10 into 0: a sum of 50 gives check digit 0, and a sum of 53
    // gives 7.
    return twelve + QString::number((10 - sum % 10) % 10);
}

// PNG is lossless, so the bars reach the reader with their exact edges.
QByteArray barcodeTestPng(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A picture of an EAN-13 barcode: 3 pixels a module, with quiet zones.
QByteArray barcodeTestPicture(const QString& ean)
{
    // Indexed by digit. Each pattern is seven modules wide, with 1 for a bar and 0 for a space.
    static const char* left[10] = { "0001101", "0011001", "0010011", "0111101", "0100011", "0110001",
        "0101111", "0111011", "0110111", "0001011" };
    // The first digit has no bars of its own; it selects which of the six left digits use the L
    // form and which the G form. A first digit of 6 selects LGGGLL.
    static const char* parity[10] = { "LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL",
        "LGLGLG", "LGLGGL", "LGGLGL" };
    // The right-hand form is the left one with bars and spaces swapped: digit 0 goes from 0001101
    // to 1110010.
    auto rightOf = [](int d) {
        QString r = QString::fromLatin1(left[d]);
        for (QChar& c : r)
            c = c == '0' ? '1' : '0';
        return r;
    };
    QString bits = QStringLiteral("101");
    const int first = ean.at(0).digitValue();
    for (int i = 1; i <= 6; ++i) {
        const int d = ean.at(i).digitValue();
        if (parity[first][i - 1] == 'L')
            bits += QString::fromLatin1(left[d]);
        else {
            // The G form is the right-hand form read backwards: for digit 0, 1110010 becomes
            // 0100111.
            QString g = rightOf(d);
            std::reverse(g.begin(), g.end());
            bits += g;
        }
    }
    bits += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        bits += rightOf(ean.at(i).digitValue());
    bits += QStringLiteral("101");
    const int module = 3;
    // The code has 3 + 42 + 5 + 42 + 3 = 95 modules. Twelve blank ones on each side make 119, or
    // 357 pixels, and the drawing loop shifts by the same 12.
    QImage img((bits.size() + 24) * module, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int i = 0; i < bits.size(); ++i)
        if (bits.at(i) == '1')
            p.fillRect((i + 12) * module, 10, module, 100, Qt::black);
    // Ends painting before the image is read for encoding.
    p.end();
    return barcodeTestPng(img);
}

// Looks the row up afresh on each call, so the checks after a save see what the store holds and
// not what the editor remembers. Gives nullptr for an unknown id.
Json* barcodeTestRow(const QString& id)
{
    for (Json& r : app::DemoStore::tables().ensure("product_master"))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

} // namespace

class TestProductBarcodes : public QObject {
    Q_OBJECT
private slots:
    void init() { opstest::enterDemo(); }
    // Removes the fake picker that editAndSave installs, so a later test does not get its answers.
    void cleanup()
    {
        platform::pickers::setPickers(nullptr);
        opstest::leaveDemo();
    }

    void rules()
    {
        QCOMPARE(app::barcodeCleanSearch("  milk (1L), fresh "), QStringLiteral("milk 1L fresh"));
        // No products gives a coverage of 0, where a plain division would have nothing to divide
        // by.
        app::BarcodeSummary s = app::barcodeSummary({});
        QCOMPARE(s.total, 0);
        QCOMPARE(s.coverage, 0);
        // The third row has an empty barcode and counts as missing. Two of three is 66.7 percent,
        // rounded to 67.
        const Rows rows { Json { { "barcode", "1" }, { "barcode_status", "unverified" } },
            Json { { "barcode", "2" }, { "barcode_status", "confirmed" } }, Json { { "barcode", "" } } };
        s = app::barcodeSummary(rows);
        QCOMPARE(s.withCode, 2);
        QCOMPARE(s.coverage, 67);
        QCOMPARE(s.unverified, 1);
        QCOMPARE(int(app::barcodeVisible(rows, "missing").size()), 1);
        QCOMPARE(int(app::barcodeVisible(rows, "unverified").size()), 1);
        // A name of spaces counts as absent, so the Arabic name is used, trimmed. With neither, a
        // dash stands in.
        QCOMPARE(app::barcodeItemName(Json { { "name_en", "  " }, { "name_ar", " حليب " } }),
            QStringLiteral("حليب"));
        QCOMPARE(app::barcodeItemName(Json { { "name_en", nullptr } }), QStringLiteral("—"));

        // The source decides the status: a looked-up code is a guess until someone confirms it,
        // while a scanned one is confirmed at once.
        QCOMPARE(app::barcodeSaveValues(" 622 ", "lookup"),
            (Json {
                { "barcode", "622" }, { "barcode_source", "lookup" }, { "barcode_status", "unverified" } }));
        QCOMPARE(
            app::rowText(app::barcodeSaveValues("622", "scan"), "barcode_status"), QStringLiteral("confirmed"));
        // Blank text clears source and status along with the code, so no row keeps a status for a
        // barcode it lacks.
        const Json cleared = app::barcodeSaveValues("  ", "manual");
        QVERIFY(cleared["barcode"].is_null() && cleared["barcode_source"].is_null()
            && cleared["barcode_status"].is_null());

        // An answer that is ok but has no candidates means no match. A refused answer, or one that
        // is not an object, means the lookup was unavailable.
        QCOMPARE(
            app::barcodeReadLookup(Json { { "ok", true } }).message, QStringLiteral("No online match found"));
        QCOMPARE(app::barcodeReadLookup(Json { { "ok", false } }).message, app::barcodeLookupUnavailable());
        QCOMPARE(app::barcodeReadLookup(Json("<html>")).message, app::barcodeLookupUnavailable());
        // The code arrives as a number and must come out as text; the missing brands become an
        // empty string.
        const auto found = app::barcodeReadLookup(Json { { "ok", true },
            { "candidates", Json::array({ Json { { "code", 622 }, { "name", "<b>Milk</b>" } } }) } });
        QCOMPARE(found.suggestions.size(), 1);
        QCOMPARE(found.suggestions[0].code, QStringLiteral("622"));
        QCOMPARE(found.suggestions[0].brands, QString());
        QVERIFY(found.message.isEmpty());
    }

    void barcodeFromPicture()
    {
        const QString ean = barcodeTestEan("622123450001");
        QCOMPARE(app::barcodeFromImage(barcodeTestPicture(ean)), std::optional<QString>(ean));
        // Any kind the reader knows: a QR code too.
        QCOMPARE(app::barcodeFromImage(barcodeTestPng(app::kitchenQrImage("K-101", 240))),
            std::optional<QString>("K-101"));
        // Bytes that are no image and an image without a code both give an empty result, not an
        // empty string.
        QVERIFY(!app::barcodeFromImage("not a picture"));
        QImage blank(200, 100, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(!app::barcodeFromImage(barcodeTestPng(blank)));
    }

    void editAndSave()
    {
        app::ProductBarcodesScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QVERIFY(!screen.rows().empty());
        // Starts from a product without a barcode, so whatever the row holds later was written by
        // this editor.
        screen.setFilter("missing");
        const Rows missing = screen._visible();
        QVERIFY(!missing.empty());
        const Json row = missing.front();
        const QString id = app::rowText(row, "id");

        // A suggestion stores "lookup" and "unverified"; typing makes it "manual" and "confirmed".
        app::BarcodeEditor editor(row);
        QCOMPARE(editor.source(), QStringLiteral("manual"));
        testsupport::waitTask(editor.lookup());
        QVERIFY(!editor.suggestions().isEmpty());
        editor.useSuggestion(0);
        QVERIFY(testsupport::waitTask(editor.save()));
        QCOMPARE(app::rowText(*barcodeTestRow(id), "barcode_source"), QStringLiteral("lookup"));
        QCOMPARE(app::rowText(*barcodeTestRow(id), "barcode_status"), QStringLiteral("unverified"));
        // The source is still "lookup", since saving is not a confirmation. It takes typing or a
        // scan to change it.
        QVERIFY(testsupport::waitTask(editor.save())); // saved again untouched: still unverified
        QCOMPARE(app::rowText(*barcodeTestRow(id), "barcode_status"), QStringLiteral("unverified"));
        editor.typeText("6220000000001");
        QVERIFY(testsupport::waitTask(editor.save()));
        QCOMPARE(app::rowText(*barcodeTestRow(id), "barcode_source"), QStringLiteral("manual"));
        QCOMPARE(app::rowText(*barcodeTestRow(id), "barcode_status"), QStringLiteral("confirmed"));

        // A code read from a picture is saved as scanned.
        auto fake = std::make_shared<platform::pickers::FakePickers>();
        // Queues the picture that scanPhoto() will receive in place of a file dialog, so it must
        // be in place before that call.
        fake->answers.push_back(platform::pickers::PickedFile {
            QStringLiteral("label.png"), barcodeTestPicture(barcodeTestEan("622123450002")) });
        platform::pickers::setPickers(fake);
        testsupport::waitTask(editor.scanPhoto());
        // The scan shows in the editor first; the row is checked after save().
        QCOMPARE(editor.barcodeText(), barcodeTestEan("622123450002"));
        QCOMPARE(editor.source(), QStringLiteral("scan"));
        QVERIFY(testsupport::waitTask(editor.save()));
        QCOMPARE(app::rowText(*barcodeTestRow(id), "barcode"), barcodeTestEan("622123450002"));
        QCOMPARE(app::rowText(*barcodeTestRow(id), "barcode_status"), QStringLiteral("confirmed"));

        // Cleared: all three columns null.
        editor.typeText("");
        QVERIFY(testsupport::waitTask(editor.save()));
        QVERIFY(app::rowField(*barcodeTestRow(id), "barcode").is_null());
        QVERIFY(app::rowField(*barcodeTestRow(id), "barcode_source").is_null());
        QVERIFY(app::rowField(*barcodeTestRow(id), "barcode_status").is_null());
    }

    void theCameraPageReturnsTheFirstCode()
    {
        const QString ean = barcodeTestEan("622123450009");
        QWidget window;
        window.resize(900, 800);
        auto* editor = new app::BarcodeEditor(Json { { "id", "p1" }, { "name_en", "Milk" } }, &window);
        // The window must be shown, because isVisible() on a child is false while its window is
        // hidden.
        window.show();
        {
            // Without a camera the page says so; "Type the code" goes back with nothing.
            testsupport::FakeCameraScope camera(0);
            // QPointer turns null when the page is deleted, which is how the test sees that it has
            // closed.
            QPointer<app::BarcodeScanPage> page = editor->_scanPage();
            QTRY_VERIFY(page->pane()->showsFallback());
            QCOMPARE(page->pane()->fallbackMessage(), QStringLiteral("No camera found on this computer"));
            QVERIFY(page->findChild<QPushButton*>(QStringLiteral("pickPhoto"))->isVisible());
            page->findChild<QPushButton*>(QStringLiteral("typeCode"))->click();
            QTRY_VERIFY(!page);
            QCOMPARE(editor->source(), QStringLiteral("manual"));
        }
        testsupport::FakeCameraScope camera(1);
        QPointer<app::BarcodeScanPage> page = editor->_scanPage();
        // Waits for the page to open the camera before a frame is shown to it.
        QTRY_VERIFY(camera.log().open);
        QVERIFY(!page->pane()->showsFallback());
        const QImage label = QImage::fromData(barcodeTestPicture(ean));
        // One frame with a readable code is enough: the page closes itself and hands the code to
        // the editor as a scan.
        camera.show(testsupport::cameraSceneAround(label));
        QTRY_VERIFY(!page);
        QCOMPARE(editor->barcodeText(), ean);
        QCOMPARE(editor->source(), QStringLiteral("scan"));
        // The page's camera is let go with the page.
        QVERIFY(!camera.log().open);
    }

    void searchIsLiteral()
    {
        app::ProductBarcodesScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        const std::size_t all = screen.rows().size();
        screen.submitSearch("oil");
        // This wait relies on loading() being true once submitSearch() returns; otherwise the
        // checks would look at the old rows.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QVERIFY(!screen.rows().empty());
        QVERIFY(screen.rows().size() < all);
        // The word may be in either name or in the code, in any case, so the three are joined and
        // lowered before the check.
        for (const Json& r : screen.rows())
            QVERIFY((app::rowText(r, "name_en") + app::rowText(r, "name_ar") + app::rowText(r, "code"))
                        .toLower()
                        .contains("oil"));
        // A percent sign is a letter: no product holds one.
        screen.submitSearch("%");
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QVERIFY(screen.rows().empty());
    }
};

QUILLORA_TEST(TestProductBarcodes)
#include "test_product_barcodes.moc"
