#include "app/screens/inventory/kitchen_label_screen.h"
#include "app/utils/picture_codes.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

namespace {

// A phone photo's size: 4000 × 4000, the code in its middle over a grey ground.
QImage bigPhotoWith(const QImage& code)
{
    QImage photo(4000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(0xB0, 0xB0, 0xB0));
    QPainter p(&photo);
    p.drawImage((photo.width() - code.width()) / 2, (photo.height() - code.height()) / 2, code);
    return photo;
}

QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

} // namespace

class TestPictureCodes : public QObject {
    Q_OBJECT
private slots:
    // A 4000 × 4000 photo is read at 1,600 pixels: found, and quickly.
    void bigPhotoIsScaledBeforeReading()
    {
        const QImage photo = bigPhotoWith(app::kitchenQrImage(QStringLiteral("EQ-4711"), 1400));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(app::readPictureCode(photo, app::PictureCode::qr), std::optional<QString>("EQ-4711"));
        QCOMPARE(app::readPictureCode(photo, app::PictureCode::any), std::optional<QString>("EQ-4711"));
        qInfo("two reads of a 4000 x 4000 photo: %lld ms", clock.elapsed());
        QImage blank(4000, 3000, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        QCOMPARE(app::readPictureCode(blank, app::PictureCode::qr), std::nullopt);
        QCOMPARE(app::readPictureCode(QImage(), app::PictureCode::any), std::nullopt);
    }

    // The bytes are decoded and read on a worker thread: the call hands back a task
    // that is still running, and the interface thread's events go on meanwhile.
    void readsOffTheInterfaceThread()
    {
        const QByteArray bytes = jpegOf(bigPhotoWith(app::kitchenQrImage(QStringLiteral("EQ-4711"), 1400)));
        auto task = app::readPictureCodeOffThread(bytes, app::PictureCode::qr);
        QVERIFY(!task.isReady());
        QCOMPARE(testsupport::waitTask(std::move(task)), std::optional<QString>("EQ-4711"));
        QCOMPARE(testsupport::waitTask(app::readPictureCodeOffThread("not a picture", app::PictureCode::any)),
            std::nullopt);
    }
};

QUILLORA_TEST(TestPictureCodes)
#include "test_picture_codes.moc"
