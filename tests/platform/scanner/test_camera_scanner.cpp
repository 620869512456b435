/*
 * Follows camera frames from a source through CameraScanner to the reported code, and checks the
 * states the scanner takes when no camera can be used. Pictures are turned into video frames in
 * memory and offered to the scanner, which reads one at a time, drops or skips the others and
 * reports a code when it differs from the last. Camera tests use FakeCameraScope, whose log both
 * sets the answers and records what was opened and closed. Settings go to a memory store that is
 * renewed around each test, because the scanner's choice of camera outlives the scanner.
 */
#include "platform/prefs/preference_store.h"
#include "platform/scanner/camera_capture/camera_capture.h"
#include "platform/scanner/camera_scanner.h"
#include "platform/scanner/camera_view.h"
#include "tests/support/camera_frames.h"
#include "tests/support/test_registry.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

using platform::scanner::CameraFrame;
using platform::scanner::CameraScanner;
using platform::scanner::CameraState;

// Test data columns keep their values through Qt's metatype system, so the declaration has to come
// before the columns and fetches that use this enum.
Q_DECLARE_METATYPE(platform::scanner::CameraState)

namespace {

// An interval of 0 turns off the pacing between reads. The tests that count reads offer frames in
// quick succession and would otherwise see some of them skipped.
CameraScanner::Options everyFrame()
{
    CameraScanner::Options o;
    o.kind = platform::scanner::CodeKind::qr;
    o.readIntervalMs = 0;
    return o;
}

// The picture as a camera's frame of `format` (RGBA8888, BGRA8888, NV12 or YUYV; the two
// YUV ones carry the picture's grey as their luminance and no colour), as the capture
// module hands it on.
CameraFrame cameraFrameOf(const QImage& picture, QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_RGBA8888)
{
    // Clearing the lowest bit rounds down to an even size, so 641 becomes 640. The YUV formats
    // share colour values between neighbouring pixels and need whole pairs.
    const int w = picture.width() & ~1;
    const int h = picture.height() & ~1;
    QVideoFrame frame(QVideoFrameFormat(QSize(w, h), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    switch (format) {
    // NV12 has a full plane of luminance and then a plane of half the height with U and V side by
    // side, again w bytes to a row. The value 128 means no colour. Rows are copied one by one
    // because a frame's row may be longer than its pixels.
    case QVideoFrameFormat::Format_NV12: {
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), grey.constScanLine(y), size_t(w));
        for (int y = 0; y < h / 2; ++y)
            std::memset(frame.bits(1) + qsizetype(y) * frame.bytesPerLine(1), 128, size_t(w));
        break;
    }
    // YUYV packs two bytes per pixel: luminance at even positions, U or V at odd ones. Pixel 3
    // puts its grey in byte 6 and a neutral 128 in byte 7.
    case QVideoFrameFormat::Format_YUYV: {
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar* line = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            const uchar* src = grey.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                line[2 * x] = src[x];
                line[2 * x + 1] = 128;
            }
        }
        break;
    }
    // The picture is first converted to the channel order of the frame, so its rows can be copied
    // as they are, at four bytes per pixel.
    default: {
        const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
        const QImage image = picture.convertToFormat(imageFormat);
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y),
                size_t(w) * 4);
        break;
    }
    }
    // Writing has to be finished and the mapping given up before the frame is handed on to be
    // read.
    frame.unmap();
    // The qualified name picks the capture module's function, which takes a video frame, and not
    // this helper of the same name.
    return platform::scanner::cameraFrameOf(frame);
}

// Offers a new frame of the picture and waits until its read is over.
void offerAndWait(CameraScanner& scanner, const QImage& picture, QVideoFrameFormat::PixelFormat format)
{
    // The spy has to exist before the offer, or a quick read could finish unseen.
    QSignalSpy read(&scanner, &CameraScanner::frameRead);
    scanner.offer(cameraFrameOf(picture, format));
    // This holds when no earlier read is running and the read interval is 0, as with everyFrame().
    // A failed check leaves this helper but not the calling test, which goes on to its own checks.
    QVERIFY(scanner.reading());
    // Waiting runs the event loop, through which the end of the read arrives.
    QVERIFY(read.wait(5000));
}

} // namespace

class TestCameraScanner : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and data row, so a camera remembered by one
    // run cannot decide which one the next run opens.
    void init() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    void cleanup() { platform::setPrefs(nullptr); }

    void aCodeIsReportedOnceHoweverManyFramesShowIt_data()
    {
        // The pixel format travels as an int and is cast back in the test, which spares it a
        // metatype declaration of its own.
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
        // Six reads of the same code give one report. The two frames of the second code add one
        // more and the return to the first adds another: 9 reads and 3 reports in all.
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
        // The semaphore starts at 0, so the reader blocks until the test releases it. It is
        // declared before the scanners and so outlives them, as the reader holds a reference to
        // it.
        QSemaphore gate;
        CameraScanner::Options o = everyFrame();
        o.reader = [&gate](const QImage& picture) -> std::optional<QString> {
            gate.acquire();
            return picture.isNull() ? std::nullopt : std::optional<QString>(QStringLiteral("read"));
        };
        CameraScanner scanner(o);
        QSignalSpy read(&scanner, &CameraScanner::frameRead);
        const QImage scene = testsupport::cameraSceneOf("X");
        // Two separate frames take turns, so no offer repeats the frame just before it.
        const CameraFrame frames[2] = { cameraFrameOf(scene), cameraFrameOf(scene) };
        // The first offer starts a read that stays blocked, and the other 7 are dropped. The loop
        // can end only because offer returns without waiting for the reader.
        for (int i = 0; i < 8; ++i)
            scanner.offer(frames[i % 2]);
        QCOMPARE(scanner.figures().offered, 8);
        QCOMPARE(scanner.figures().dropped, 7);
        gate.release();
        QVERIFY(read.wait(5000));
        // One read in total and none running shows that the dropped frames were not kept in a
        // queue.
        QCOMPARE(scanner.figures().read, 1);
        QVERIFY(!scanner.reading());
        // With a read interval, frames sooner than it after a read began are skipped.
        CameraScanner::Options slow = o;
        slow.readIntervalMs = 60000;
        CameraScanner paced(slow);
        // One permit serves the read that is expected. The spare one keeps a second read, should
        // it start, from blocking, so the test would fail on its figures and not hang.
        gate.release(2);
        QSignalSpy pacedRead(&paced, &CameraScanner::frameRead);
        paced.offer(frames[0]);
        QVERIFY(pacedRead.wait(5000));
        // Both offers come well within the 60 seconds and no read is running, so they count as
        // skipped and not as dropped.
        paced.offer(frames[1]);
        paced.offer(frames[0]);
        QCOMPARE(paced.figures().skipped, 2);
        QCOMPARE(paced.figures().read, 1);
    }

    void cameraErrorsNameTheirState_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<CameraState>("state");
        // The error text is the input here: wording about a busy device or one in use gives busy,
        // denied permission gives refused, and the general stream error stays failed.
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
        QTest::addColumn<QString>("words");
        QTest::addColumn<CameraState>("state");
        // With no camera to open, the prepared answer has no effect; noCamera wins over active.
        QTest::newRow("none") << 0 << CameraState::active << QString() << CameraState::noCamera;
        QTest::newRow("busy") << 1 << CameraState::busy << QString() << CameraState::busy;
        QTest::newRow("refused") << 1 << CameraState::refused << QString() << CameraState::refused;
        // A camera that fails in its own words is named from them.
        QTest::newRow("failed, in use") << 1 << CameraState::failed << "Device '/dev/video0' is busy" << CameraState::busy;
        QTest::newRow("failed, denied") << 1 << CameraState::failed << "Permission denied" << CameraState::refused;
        QTest::newRow("failed") << 1 << CameraState::failed << "Internal data stream error." << CameraState::failed;
    }
    void withoutACameraTheStateSaysWhy()
    {
        QFETCH(int, cameras);
        QFETCH(CameraState, answer);
        QFETCH(QString, words);
        QFETCH(CameraState, state);
        // The fake has to be in place, with its answers set, before the scanner starts and asks
        // for a camera.
        testsupport::FakeCameraScope camera(cameras);
        camera.log().answer = answer;
        // Rows without words leave the log's own text untouched and do not check the detail.
        if (!words.isEmpty())
            camera.log().answerWords = words;
        CameraScanner scanner;
        scanner.start();
        // The state is compared straight after start, without running the event loop, so the
        // fake's answer must have been taken in during the call.
        QCOMPARE(scanner.state(), state);
        if (!words.isEmpty())
            QCOMPARE(scanner.stateDetail(), words);
        // Whatever the reason, the four states in these rows count as failures, and after one the
        // scanner holds no camera and offers no torch.
        QVERIFY(platform::scanner::cameraStateIsFailure(scanner.state()));
        QVERIFY(!scanner.holdsCamera());
        QVERIFY(!scanner.torchSupported());
    }

    void flipTorchAndRelease()
    {
        // Flipping needs a second camera to go to.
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
            // A flip closes the first camera before the count is read and opens the other, and the
            // torch is off afterwards although it was on before.
            scanner.flip();
            QCOMPARE(camera.log().openedId, QStringLiteral("test-camera-1"));
            QVERIFY(!scanner.torchOn());
            QCOMPARE(camera.log().closes, 1);
            QVERIFY(camera.log().open);
        }
        // The scanner's end released the camera.
        QVERIFY(!camera.log().open);
        // One close came from the flip and one from the scanner's destructor.
        QCOMPARE(camera.log().closes, 2);
        // The camera chosen last is the one a new scanner opens.
        CameraScanner again;
        // The first scanner is gone by now, so the choice must have been kept outside it.
        again.start();
        QCOMPARE(camera.log().openedId, QStringLiteral("test-camera-1"));
        again.stop();
        QVERIFY(!camera.log().open);
        QCOMPARE(again.state(), CameraState::idle);
    }

    void aMissingCaptureModuleIsAFailureThatSaysWhy()
    {
        QTemporaryDir empty;
        // The folder is empty, so the path has the module's file name but no file behind it.
        const QString module = empty.filePath(QStringLiteral(QUILLORA_CAMERA_CAPTURE_MODULE));
        platform::scanner::setFrameSourceFactory(
            [module](QString* why) { return platform::scanner::makeFrameSourceFrom(module, why); });
        CameraScanner scanner;
        scanner.start();
        // The factory is put back before the checks, because a failed check returns at once and
        // would leave it set for later tests.
        platform::scanner::setFrameSourceFactory({});
        QCOMPARE(scanner.state(), CameraState::failed);
        // The detail has to name the path that was tried, so that a broken installation can be
        // traced.
        QVERIFY2(scanner.stateDetail().contains(module), qPrintable(scanner.stateDetail()));
        QVERIFY(!scanner.holdsCamera());
        QVERIFY(scanner.cameras().isEmpty());
        scanner.stop();
        // Stopping does not wipe out a failure: the state stays failed, whereas a scanner that was
        // running goes back to idle.
        QCOMPARE(scanner.state(), CameraState::failed);
    }

    void systemCamerasAnswerOffscreenWithoutHanging()
    {
        // The capture module is found beside the application library.
        QString why;
        QVERIFY2(platform::scanner::makeSystemFrameSource(&why), qPrintable(why));
        // This machine and CI have no camera (and maybe no GStreamer device at all): the
        // scanner must come back at once with a state, not hang or fail.
        QElapsedTimer clock;
        // The clock starts before the scanner is made, so the time covers both its construction
        // and its start.
        clock.start();
        CameraScanner scanner;
        scanner.start();
        const qint64 took = clock.elapsed();
        qInfo("system cameras listed in %lld ms: %d", took, int(scanner.cameras().size()));
        QVERIFY2(took < 10000, "listing the cameras took too long");
        // A machine that does have a camera passes this part by; there the time limit and the
        // release after stop are what is checked.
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
        // The frames are built beforehand so that converting the picture does not count towards
        // the measured times.
        const CameraFrame frames[2] = { cameraFrameOf(scene, QVideoFrameFormat::Format_NV12),
            cameraFrameOf(scene, QVideoFrameFormat::Format_NV12) };
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // The ticker runs on the interface thread. A gap much longer than its 5 ms means that
        // something held up the event loop for that long.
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
            // repaint paints before it returns, where update would merely ask for it, so the
            // measured time includes the painting.
            view.repaint();
            longestFrame = std::max(longestFrame, clock.elapsed() - start);
        });
        ticker.start();
        feeder.start();
        // The wait keeps the event loop running, which drives both timers and delivers finished
        // reads. At one frame per 33 ms it allows for about 45 frames.
        QTest::qWait(1500);
        feeder.stop();
        ticker.stop();
        // A read may still be running when the feeder stops; the figures are taken after it is
        // over.
        QTRY_VERIFY(!scanner.reading());
        const platform::scanner::FrameFigures f = scanner.figures();
        qInfo("frame path: %d frames offered in %.1f s (%.1f a second), %d read, %d dropped while reading, "
              "%d skipped by the read interval, %d reported; interface thread: at most %lld ms on one frame, "
              "longest pause between its 5 ms ticks %lld ms",
            f.offered, 1.5, f.offered / 1.5, f.read, f.dropped, f.skipped, f.reported, longestFrame, longest);
        QCOMPARE(detected.count(), 1);
        QVERIFY(f.read >= 2);
        // In 1500 ms there is room for 6 intervals of 250 ms, so 7 reads with the one at the
        // start; 8 leaves a little slack.
        QVERIFY(f.read <= 8); // at most one read every 250 ms
        QVERIFY(view.hasFrame());
        // The pause between ticks also counts the machine's other load; the frame's own
        // work is what the frame path decides.
        QVERIFY2(longestFrame < 100, qPrintable(QStringLiteral("a frame held the interface %1 ms").arg(longestFrame)));
    }
};

QUILLORA_TEST(TestCameraScanner)
#include "test_camera_scanner.moc"
