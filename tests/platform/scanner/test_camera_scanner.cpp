#include "platform/prefs/preference_store.h"
#include "platform/scanner/camera_scanner.h"
#include "platform/scanner/camera_view.h"
#include "tests/support/camera_frames.h"
#include "tests/support/test_registry.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVideoSink>

using platform::scanner::CameraScanner;
using platform::scanner::CameraState;

Q_DECLARE_METATYPE(platform::scanner::CameraState)

namespace {

CameraScanner::Options everyFrame()
{
    CameraScanner::Options o;
    o.kind = platform::scanner::CodeKind::qr;
    o.readIntervalMs = 0;
    return o;
}

// Offers a new frame of the picture (a sink passes on only a frame other than its last,
// as every frame of a camera is) and waits until its read is over.
void offerAndWait(CameraScanner& scanner, const QImage& picture, QVideoFrameFormat::PixelFormat format)
{
    QSignalSpy read(&scanner, &CameraScanner::frameRead);
    scanner.sink()->setVideoFrame(testsupport::videoFrameOf(picture, format));
    QVERIFY(scanner.reading());
    QVERIFY(read.wait(5000));
}

} // namespace

class TestCameraScanner : public QObject {
    Q_OBJECT
private slots:
    void init() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    void cleanup() { platform::setPrefs(nullptr); }

    void aCodeIsReportedOnceHoweverManyFramesShowIt_data()
    {
        QTest::addColumn<int>("formatNumber");
        QTest::newRow("RGBA") << int(QVideoFrameFormat::Format_RGBA8888);
        QTest::newRow("BGRA") << int(QVideoFrameFormat::Format_BGRA8888);
        QTest::newRow("NV12") << int(QVideoFrameFormat::Format_NV12);
        QTest::newRow("YUYV") << int(QVideoFrameFormat::Format_YUYV);
    }
    void aCodeIsReportedOnceHoweverManyFramesShowIt()
    {
        QFETCH(int, formatNumber);
        const auto format = QVideoFrameFormat::PixelFormat(formatNumber);
        CameraScanner scanner(everyFrame());
        QSignalSpy detected(&scanner, &CameraScanner::detected);
        const QImage first = testsupport::cameraSceneOf("QUILLORA-EQ-1");
        const QImage second = testsupport::cameraSceneOf("QUILLORA-EQ-2");
        for (int i = 0; i < 6; ++i)
            offerAndWait(scanner, first, format);
        QCOMPARE(detected.count(), 1);
        QCOMPARE(detected.at(0).at(0).toString(), QStringLiteral("QUILLORA-EQ-1"));
        offerAndWait(scanner, second, format);
        offerAndWait(scanner, second, format);
        // Back to the first: it differs from the one reported last.
        offerAndWait(scanner, first, format);
        QCOMPARE(detected.count(), 3);
        QCOMPARE(detected.at(1).at(0).toString(), QStringLiteral("QUILLORA-EQ-2"));
        QCOMPARE(detected.at(2).at(0).toString(), QStringLiteral("QUILLORA-EQ-1"));
        QCOMPARE(scanner.figures().read, 9);
        QCOMPARE(scanner.figures().reported, 3);
    }

    void framesArrivingWhileOneIsReadAreDropped()
    {
        QSemaphore gate;
        CameraScanner::Options o = everyFrame();
        o.reader = [&gate](const QImage& picture) -> std::optional<QString> {
            gate.acquire();
            return picture.isNull() ? std::nullopt : std::optional<QString>(QStringLiteral("read"));
        };
        CameraScanner scanner(o);
        QSignalSpy read(&scanner, &CameraScanner::frameRead);
        const QImage scene = testsupport::cameraSceneOf("X");
        const QVideoFrame frames[2] = { testsupport::videoFrameOf(scene), testsupport::videoFrameOf(scene) };
        for (int i = 0; i < 8; ++i)
            scanner.sink()->setVideoFrame(frames[i % 2]);
        QCOMPARE(scanner.figures().offered, 8);
        QCOMPARE(scanner.figures().dropped, 7);
        gate.release();
        QVERIFY(read.wait(5000));
        QCOMPARE(scanner.figures().read, 1);
        QVERIFY(!scanner.reading());
        // With a read interval, frames sooner than it after a read began are skipped.
        CameraScanner::Options slow = o;
        slow.readIntervalMs = 60000;
        CameraScanner paced(slow);
        gate.release(2);
        QSignalSpy pacedRead(&paced, &CameraScanner::frameRead);
        paced.sink()->setVideoFrame(frames[0]);
        QVERIFY(pacedRead.wait(5000));
        paced.sink()->setVideoFrame(frames[1]);
        paced.sink()->setVideoFrame(frames[0]);
        QCOMPARE(paced.figures().skipped, 2);
        QCOMPARE(paced.figures().read, 1);
    }

    void cameraErrorsNameTheirState_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<CameraState>("state");
        QTest::newRow("busy") << "Device '/dev/video0' is busy" << CameraState::busy;
        QTest::newRow("in use") << "The camera is in use" << CameraState::busy;
        QTest::newRow("permission") << "Could not open device: Permission denied" << CameraState::refused;
        QTest::newRow("other") << "Internal data stream error." << CameraState::failed;
    }
    void cameraErrorsNameTheirState()
    {
        QFETCH(QString, error);
        QFETCH(CameraState, state);
        QCOMPARE(platform::scanner::classifyCameraError(error), state);
    }

    void withoutACameraTheStateSaysWhy_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<CameraState>("answer");
        QTest::newRow("none") << 0 << CameraState::active;
        QTest::newRow("busy") << 1 << CameraState::busy;
        QTest::newRow("refused") << 1 << CameraState::refused;
    }
    void withoutACameraTheStateSaysWhy()
    {
        QFETCH(int, cameras);
        QFETCH(CameraState, answer);
        testsupport::FakeCameraScope camera(cameras);
        camera.log().answer = answer;
        CameraScanner scanner;
        scanner.start();
        QCOMPARE(scanner.state(), cameras == 0 ? CameraState::noCamera : answer);
        QVERIFY(platform::scanner::cameraStateIsFailure(scanner.state()));
        QVERIFY(!scanner.holdsCamera());
        QVERIFY(!scanner.torchSupported());
    }

    void flipTorchAndRelease()
    {
        testsupport::FakeCameraScope camera(2);
        camera.log().torch = true;
        {
            CameraScanner scanner;
            scanner.start();
            QCOMPARE(scanner.state(), CameraState::active);
            QCOMPARE(camera.log().openedId, QStringLiteral("test-camera-0"));
            scanner.setTorch(true);
            QVERIFY(camera.log().torchOn);
            QVERIFY(scanner.canFlip());
            scanner.flip();
            QCOMPARE(camera.log().openedId, QStringLiteral("test-camera-1"));
            QVERIFY(!scanner.torchOn());
            QCOMPARE(camera.log().closes, 1);
            QVERIFY(camera.log().open);
        }
        // The scanner's end released the camera.
        QVERIFY(!camera.log().open);
        QCOMPARE(camera.log().closes, 2);
        // The camera chosen last is the one a new scanner opens.
        CameraScanner again;
        again.start();
        QCOMPARE(camera.log().openedId, QStringLiteral("test-camera-1"));
        again.stop();
        QVERIFY(!camera.log().open);
        QCOMPARE(again.state(), CameraState::idle);
    }

    void systemCamerasAnswerOffscreenWithoutHanging()
    {
        // This machine and CI have no camera (and maybe no GStreamer device at all): the
        // scanner must come back at once with a state, not hang or fail.
        QElapsedTimer clock;
        clock.start();
        CameraScanner scanner;
        scanner.start();
        const qint64 took = clock.elapsed();
        qInfo("system cameras listed in %lld ms: %d", took, int(scanner.cameras().size()));
        QVERIFY2(took < 10000, "listing the cameras took too long");
        if (scanner.cameras().isEmpty()) {
            QCOMPARE(scanner.state(), CameraState::noCamera);
            QVERIFY(!scanner.holdsCamera());
        }
        scanner.stop();
        QVERIFY(!scanner.holdsCamera());
    }

    void theFramePathKeepsTheInterfaceResponsive()
    {
        // Thirty frames a second of a 1280 × 720 camera, shown and read at the default rate,
        // for a second and a half.
        testsupport::FakeCameraScope camera(1);
        CameraScanner scanner;
        platform::scanner::CameraView view(&scanner, Qt::black);
        view.resize(900, 700);
        view.show();
        QSignalSpy detected(&scanner, &CameraScanner::detected);
        scanner.start();
        const QImage scene = testsupport::cameraSceneOf("QUILLORA-EQ-9", { 1280, 720 });
        const QVideoFrame frames[2] = { testsupport::videoFrameOf(scene, QVideoFrameFormat::Format_NV12),
            testsupport::videoFrameOf(scene, QVideoFrameFormat::Format_NV12) };
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        QTimer feeder;
        feeder.setInterval(33);
        int shown = 0;
        // The interface thread's own work for one frame: handing it on and painting it.
        qint64 longestFrame = 0;
        QObject::connect(&feeder, &QTimer::timeout, &feeder, [&] {
            const qint64 start = clock.elapsed();
            camera.show(frames[shown++ % 2]);
            view.repaint();
            longestFrame = std::max(longestFrame, clock.elapsed() - start);
        });
        ticker.start();
        feeder.start();
        QTest::qWait(1500);
        feeder.stop();
        ticker.stop();
        QTRY_VERIFY(!scanner.reading());
        const platform::scanner::FrameFigures f = scanner.figures();
        qInfo("frame path: %d frames offered in %.1f s (%.1f a second), %d read, %d dropped while reading, "
              "%d skipped by the read interval, %d reported; interface thread: at most %lld ms on one frame, "
              "longest pause between its 5 ms ticks %lld ms",
            f.offered, 1.5, f.offered / 1.5, f.read, f.dropped, f.skipped, f.reported, longestFrame, longest);
        QCOMPARE(detected.count(), 1);
        QVERIFY(f.read >= 2);
        QVERIFY(f.read <= 8); // at most one read every 250 ms
        QVERIFY(view.hasFrame());
        // The pause between ticks also counts the machine's other load; the frame's own
        // work is what the frame path decides.
        QVERIFY2(longestFrame < 100, qPrintable(QStringLiteral("a frame held the interface %1 ms").arg(longestFrame)));
    }
};

QUILLORA_TEST(TestCameraScanner)
#include "test_camera_scanner.moc"
