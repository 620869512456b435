/*
 * Tests the waste log at two levels. The functions that build a row from a form, name a photo
 * object and detect an image type are called directly, while the screen is driven through saves
 * against the demo store. Both levels take their input from the same form builder, so a case
 * differs only in quantity, cost or reason. A screen test enters the demo, waits for loading to
 * end, sets the form, runs the save to its end and then compares the reported message with the
 * stored rows.
 */
#include "app/app_state.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/waste_log_screen.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::WasteForm;
using app::WasteLogScreen;

namespace {

// Encodes a real picture in memory, so type detection sees the header bytes an image file would
// have. The format is a Qt writer name such as "PNG" or "JPEG".
QByteArray wasteTestImage(const char* format)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
}

// The item name is padded with spaces; refusals() expects it back as "Mozzarella", which shows the
// trimming. Left out, the reason is a null QString, which is not the same input as a blank one.
// The category and unit are the values savesWithPhoto() looks for again after the save.
WasteForm wasteTestForm(const QString& qty, const QString& cost = {}, const QString& reason = {})
{
    WasteForm f;
    f.branchId = QString::fromLatin1(app::demoOutletId(1));
    f.itemName = QStringLiteral("  Mozzarella ");
    f.quantity = qty;
    f.cost = cost;
    f.reason = reason;
    f.unit = QStringLiteral("g");
    f.category = QStringLiteral("Beverage");
    return f;
}

} // namespace

class TestWasteLogScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test and each data row, even when a check has failed and
    // returned early, so demo state does not reach the next case.
    void cleanup() { opstest::leaveDemo(); }

    // An empty refusal marks the row that must be accepted; in the others it is the exact message
    // expected.
    void refusals_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("refusal");
        const QString qtyWords = QStringLiteral("Enter an item name and a valid quantity");
        QTest::newRow("zero") << "0"
                              << "" << qtyWords;
        QTest::newRow("negative") << "-2"
                                  << "" << qtyWords;
        QTest::newRow("letters") << "abc"
                                 << "" << qtyWords;
        QTest::newRow("grouped digits") << "1,250"
                                        << "" << qtyWords;
        QTest::newRow("decimal comma") << "12,5"
                                       << "" << qtyWords;
        QTest::newRow("empty") << ""
                               << "" << qtyWords;
        // The quantity is valid here, so the cost alone causes the refusal, and it has its own
        // message.
        QTest::newRow("cost with a comma") << "2"
                                           << "1,250"
                                           << "Enter the cost as a number, e.g. 1250.50";
        QTest::newRow("good, cost empty") << "2.5"
                                          << ""
                                          << "";
    }
    void refusals()
    {
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(QString, refusal);
        // The result holds either a row or a refusal. std::get throws when the other one is held,
        // so a wrong outcome cannot pass unnoticed.
        const auto built = app::wasteRow(wasteTestForm(qty, cost), QStringLiteral("2026-03-10"));
        if (refusal.isEmpty()) {
            const Json row = std::get<Json>(built);
            QCOMPARE(app::rowNumber(row, "quantity"), 2.5);
            QCOMPARE(app::rowNumber(row, "cost"), 0.0);
            QCOMPARE(app::rowText(row, "item_name"), QStringLiteral("Mozzarella"));
            QVERIFY(app::rowField(row, "reason").is_null());
            QCOMPARE(app::rowText(row, "date"), QStringLiteral("2026-03-10"));
            QVERIFY(!row.contains("photo_url"));
        } else {
            QCOMPARE(std::get<app::WasteRefusal>(built).message, refusal);
            // Text that cannot be used does not count as missing input; an unset branch, in
            // branchAndReason(), does.
            QVERIFY(!std::get<app::WasteRefusal>(built).missingInput);
        }
    }

    void branchAndReason()
    {
        WasteForm f = wasteTestForm(QStringLiteral("2"));
        f.branchId.reset();
        const auto none = app::wasteRow(f, QStringLiteral("2026-03-10"));
        QCOMPARE(std::get<app::WasteRefusal>(none).message, QStringLiteral("Select a branch first."));
        QVERIFY(std::get<app::WasteRefusal>(none).missingInput);
        // Three spaces are trimmed to an empty string and stored as such, whereas the unset reason
        // in refusals() becomes null.
        const Json blanks = std::get<Json>(app::wasteRow(wasteTestForm("2", "", "   "), "2026-03-10"));
        QCOMPARE(app::rowField(blanks, "reason"), Json(""));
    }

    // The object's type and extension follow its bytes, not the picked file's name.
    void objectNames()
    {
        const auto png = app::sniffImageType(wasteTestImage("PNG"));
        const auto jpg = app::sniffImageType(wasteTestImage("JPEG"));
        QVERIFY(png && jpg);
        // The number goes into the name unchanged, and JPEG bytes give the extension "jpg".
        QCOMPARE(app::wasteObjectName(1773133200000, *png), QStringLiteral("waste_1773133200000.png"));
        QCOMPARE(app::wasteObjectName(1773133200000, *jpg), QStringLiteral("waste_1773133200000.jpg"));
        QVERIFY(!app::sniffImageType(QByteArray("not an image")));
    }

    // A saved entry is dated on the business day, carries its photo under a generated
    // name with the type of its bytes, and the form keeps its category and unit.
    void savesWithPhoto()
    {
        opstest::enterDemo();
        WasteLogScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QCOMPARE(int(s.entries().size()), 5); // every branch: "All Branches" is selected
        QVERIFY(s.branches().size() >= 2);
        s.setForm(wasteTestForm(QStringLiteral("2"), QStringLiteral("180.5"), QStringLiteral("Dropped")));
        // The picked name says JPG but the bytes are PNG, so the checks for ".png" and "image/png"
        // below pass only if the bytes decide.
        s.setPendingPhoto(wasteTestImage("PNG"), QStringLiteral("IMG_0042.JPG"));
        QSignalSpy done(&s, &WasteLogScreen::saveDone);
        testsupport::waitTask(s._save());
        QCOMPARE(done.takeFirst().at(0).toString(), QStringLiteral("Waste entry logged"));
        Json row;
        // The reason identifies the new row, which is copied out for the checks that follow.
        for (const Json& r : app::DemoStore::tables().rows("waste_log"))
            if (app::rowText(r, "reason") == QLatin1String("Dropped"))
                row = r;
        QVERIFY(row.is_object());
        QCOMPARE(app::rowText(row, "date"), app::cairoBusinessToday());
        QCOMPARE(app::rowNumber(row, "cost"), 180.5);
        QCOMPARE(app::rowText(row, "unit"), QStringLiteral("g"));
        const QString url = app::rowText(row, "photo_url");
        QVERIFY(url.contains(QStringLiteral("/waste-photos/waste_")));
        QVERIFY(url.endsWith(QStringLiteral(".png")));
        // The part after the last slash must be a key in the photo storage, which ties the link in
        // the row to the uploaded object.
        const QString object = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        const app::DemoStorage::Object* stored
            = app::DemoStore::storage().find("waste-photos", object.toStdString());
        QVERIFY(stored);
        QCOMPARE(stored->contentType, QByteArray("image/png"));
        // A successful save clears the photo and the item name but leaves category and unit ready
        // for the next entry.
        QVERIFY(!s.hasPhoto());
        QVERIFY(s.form().itemName.isEmpty());
        QCOMPARE(s.form().category, QStringLiteral("Beverage"));
        QCOMPARE(s.form().unit, QStringLiteral("g"));
    }

    void refusedFormsKeepTheirInput()
    {
        opstest::enterDemo();
        WasteLogScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // Counted once before both refused saves, so the single comparison at the end covers the
        // two of them.
        const std::size_t before = app::DemoStore::tables().rows("waste_log").size();
        s.setForm(wasteTestForm(QStringLiteral("1,250")));
        QSignalSpy done(&s, &WasteLogScreen::saveDone);
        testsupport::waitTask(s._save());
        QCOMPARE(
            done.takeFirst().at(0).toString(), QStringLiteral("Enter an item name and a valid quantity"));
        QCOMPARE(s.form().quantity, QStringLiteral("1,250"));
        s.setForm(wasteTestForm(QStringLiteral("2")));
        // A PDF header under a .png name: the quantity is now valid, so the refusal comes from the
        // photo's bytes. The first message was taken off the spy, so the next takeFirst() reads
        // this one.
        s.setPendingPhoto(QByteArray("%PDF-1.4 not a photo"), QStringLiteral("scan.png"));
        testsupport::waitTask(s._save());
        QVERIFY(done.takeFirst().at(0).toString().contains(QStringLiteral("not a photo")));
        QVERIFY(s.hasPhoto());
        QCOMPARE(app::DemoStore::tables().rows("waste_log").size(), before);
    }
};

QUILLORA_TEST(TestWasteLogScreen)
#include "test_waste_log_screen.moc"
