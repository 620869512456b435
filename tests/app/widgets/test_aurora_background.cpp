// The animated background of the screens before the shell: it runs only while it can
// be seen in the active window, composes at most one frame per frame period and only
// when a glow changed, slows down after the first seconds, keeps its picture in the
// backing store's format, and its cached picture equals the background drawn anew.

#include "app/widgets/brand_marks.h"
#include "platform/ui/navigator.h"
#include "tests/support/test_registry.h"

#include <QBackingStore>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Motion on for one test (the test main turns it off).
struct MotionOn {
    MotionOn() { qputenv("QUILLORA_REDUCED_MOTION", "0"); }
    ~MotionOn() { qputenv("QUILLORA_REDUCED_MOTION", "1"); }
};

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            worst = std::max({ worst, std::abs(qRed(p[col]) - qRed(q[col])),
                std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col])) });
        }
    }
    return worst;
}

// The first frame rate for `ms` only, for one test.
struct LivelyFor {
    int was = app::AuroraBackground::timings().livelyMs;
    explicit LivelyFor(int ms) { app::AuroraBackground::timings().livelyMs = ms; }
    ~LivelyFor() { app::AuroraBackground::timings().livelyMs = was; }
};

// Makes `w` the active window.
bool activate(QWidget& w)
{
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestAuroraBackground : public QObject {
    Q_OBJECT

private slots:
    void sweepRunsForwardAndBack_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qreal>("value");
        QTest::newRow("start") << qint64(0) << 0.0;
        QTest::newRow("half way up") << qint64(4000) << 0.5;
        QTest::newRow("top") << qint64(8000) << 1.0;
        QTest::newRow("half way down") << qint64(12000) << 0.5;
        QTest::newRow("back at the start") << qint64(16000) << 0.0;
        QTest::newRow("second round") << qint64(16000 + 2000) << 0.25;
    }
    void sweepRunsForwardAndBack()
    {
        QFETCH(qint64, ms);
        QFETCH(qreal, value);
        QCOMPARE(app::AuroraBackground::sweepValue(ms), value);
    }

    void runsOnlyWhileItCanBeSeen()
    {
        const MotionOn motion;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* nav = new platform::ui::Navigator(&window);
        layout->addWidget(nav);
        auto* page = new QWidget;
        auto* aurora = new app::AuroraBackground(page);
        aurora->resize(400, 300);
        nav->push(page);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(aurora->animating());

        // Another page above it.
        nav->push(new QWidget);
        QTRY_VERIFY(!aurora->animating());
        nav->back();
        QTRY_VERIFY(aurora->animating());

        // Its window minimised, then shown again.
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!aurora->animating());
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(aurora->animating());

        // While stopped the picture holds still.
        window.hide();
        QTRY_VERIFY(!aurora->animating());
        const qreal held = aurora->value();
        const int frames = aurora->framesComposed();
        QTest::qWait(3 * app::AuroraBackground::kFrameMs);
        QCOMPARE(aurora->value(), held);
        QCOMPARE(aurora->framesComposed(), frames);
    }

    // Another window taking the focus stops it; coming back to its window resumes it
    // where it stopped.
    void stopsWhileItsWindowIsInactive()
    {
        const MotionOn motion;
        app::AuroraBackground aurora;
        aurora.resize(400, 300);
        aurora.show();
        QVERIFY(QTest::qWaitForWindowExposed(&aurora));
        QVERIFY(activate(aurora));
        QTRY_VERIFY(aurora.animating());

        QWidget other;
        other.resize(200, 100);
        other.show();
        QVERIFY(activate(other));
        QTRY_VERIFY(!aurora.animating());
        const qreal held = aurora.value();
        const int frames = aurora.framesComposed();
        QTest::qWait(3 * app::AuroraBackground::kFrameMs);
        QCOMPARE(aurora.value(), held);
        QCOMPARE(aurora.framesComposed(), frames);

        QVERIFY(activate(aurora));
        QTRY_VERIFY(aurora.animating());
        QTRY_VERIFY(aurora.value() > held);
    }

    // The frame period grows once the first seconds of a run are over, and a new run
    // (the window active again) starts at the first rate.
    void framesSlowDownAfterTheFirstSeconds()
    {
        const MotionOn motion;
        const LivelyFor lively(250);
        app::AuroraBackground aurora;
        aurora.resize(400, 300);
        aurora.show();
        QVERIFY(activate(aurora));
        QTRY_VERIFY(aurora.animating());
        QCOMPARE(aurora.frameInterval(), app::AuroraBackground::kFrameMs);
        QTRY_COMPARE(aurora.frameInterval(), app::AuroraBackground::kCalmFrameMs);

        QWidget other;
        other.show();
        QVERIFY(activate(other));
        QTRY_VERIFY(!aurora.animating());
        QVERIFY(activate(aurora));
        QTRY_VERIFY(aurora.animating());
        QCOMPARE(aurora.frameInterval(), app::AuroraBackground::kFrameMs);
    }

    // A page with its own aurora that replaces another's in one window (the splash
    // handing over to the sign-in) carries on from it: the glows go on where they were
    // and the first rate is not run again. In another window an aurora starts afresh.
    void carriesOnFromTheOneItReplacesInItsWindow()
    {
        const MotionOn motion;
        const LivelyFor lively(300);
        QWidget window;
        window.resize(400, 300);
        auto* stack = new QVBoxLayout(&window);
        auto* first = new app::AuroraBackground(&window);
        stack->addWidget(first);
        window.show();
        QVERIFY(activate(window));
        QTRY_COMPARE(first->frameInterval(), app::AuroraBackground::kCalmFrameMs);
        QTRY_VERIFY(first->value() > 0.05);

        auto* second = new app::AuroraBackground(&window);
        second->hide();
        stack->addWidget(second);
        const qreal reached = first->value();
        delete first;
        second->show();
        QTRY_VERIFY(second->animating());
        QCOMPARE(second->frameInterval(), app::AuroraBackground::kCalmFrameMs);
        QVERIFY2(second->value() >= reached, qPrintable(QString::number(second->value())));

        QWidget elsewhere;
        elsewhere.resize(300, 200);
        auto* fresh = new app::AuroraBackground(&elsewhere);
        fresh->resize(300, 200);
        elsewhere.show();
        QVERIFY(activate(elsewhere));
        QTRY_VERIFY(fresh->animating());
        QCOMPARE(fresh->frameInterval(), app::AuroraBackground::kFrameMs);
        QVERIFY(fresh->value() < reached);
    }

    // The picture is kept as the backing store holds pixels, so that showing it copies.
    void keepsItsPictureInTheBackingStoreFormat()
    {
        const MotionOn motion;
        QWidget window;
        auto* aurora = new app::AuroraBackground(&window);
        aurora->resize(300, 200);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image)
            QSKIP("the backing store holds no image here");
        const QImage::Format format = static_cast<QImage*>(device)->format();
        QTRY_COMPARE(aurora->pictureFormat(), format);
    }

    void reducedMotionNeverStarts()
    {
        app::AuroraBackground aurora;
        aurora.resize(300, 200);
        aurora.show();
        QVERIFY(QTest::qWaitForWindowExposed(&aurora));
        QTest::qWait(2 * app::AuroraBackground::kFrameMs);
        QVERIFY(!aurora.animating());
        QCOMPARE(aurora.value(), 0.5);
    }

    void framesAreCappedAndTheCacheMatchesAFreshDrawing()
    {
        const MotionOn motion;
        app::AuroraBackground aurora;
        aurora.resize(1000, 700);
        aurora.show();
        QVERIFY(QTest::qWaitForWindowExposed(&aurora));
        const int before = aurora.framesComposed();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(1500);
        const qint64 ran = clock.elapsed();
        aurora.hide();
        const int frames = aurora.framesComposed() - before;
        // The glows moved (16 pixels over the sweep), yet far fewer frames were drawn
        // than the frame cap allows.
        QVERIFY2(frames >= 1, qPrintable(QString::number(frames)));
        QVERIFY2(frames <= ran / app::AuroraBackground::kFrameMs + 1, qPrintable(QString::number(frames)));

        // The picture, composed from its still layers and redrawn only where a glow
        // changed, is the background drawn anew.
        QImage fresh(aurora.size(), QImage::Format_RGB32);
        {
            QPainter p(&fresh);
            app::paintAurora(p, aurora.size(), aurora.shownGlows());
        }
        QVERIFY(largestDifference(aurora.grab().toImage(), fresh) <= 1);
        QVERIFY(aurora.shownGlows() != app::snappedAuroraGlows(1000, 700, 0));
    }

    void aFrameDrawnBeforeItEverShowsIsPaintedStraight()
    {
        // The splash's first frame is drawn while its window is still hidden: the same
        // picture, without building the still layers the screen's own paint then builds.
        app::AuroraBackground aurora;
        aurora.resize(600, 400);
        QImage offscreen(aurora.size(), QImage::Format_ARGB32_Premultiplied);
        aurora.render(&offscreen);
        QCOMPARE(aurora.framesComposed(), 0);
        QCOMPARE(aurora.pictureFormat(), QImage::Format_Invalid);
        QImage fresh(aurora.size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&fresh);
            app::paintAurora(p, aurora.size(), app::snappedAuroraGlows(600, 400, aurora.value()));
        }
        QVERIFY(largestDifference(offscreen, fresh) <= 1);

        aurora.show();
        QVERIFY(QTest::qWaitForWindowExposed(&aurora));
        QTRY_VERIFY(aurora.framesComposed() >= 1);
        QVERIFY(aurora.pictureFormat() != QImage::Format_Invalid);
        // Hidden again, it keeps drawing from its layers.
        aurora.hide();
        const int composed = aurora.framesComposed();
        QVERIFY(largestDifference(aurora.grab().toImage(), fresh) <= 1);
        QCOMPARE(aurora.framesComposed(), composed);
    }
};

QUILLORA_TEST(TestAuroraBackground)
#include "test_aurora_background.moc"
