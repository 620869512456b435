#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;
class QTimer;
class QWindow;

namespace app {

// The accent drawn on the dark brand grounds (the wordmark's tail, the aurora's warm
// glow): the dark theme's accent word, in both themes, as the sign-in link takes it. The
// light theme's darker accent reads at about 2.3:1 there.
QColor brandAccentOnDark();

// The product name as styled text: "Quill" + "ora" (accent) in DM Sans 800, or
// "كويل" + "ورا" right to left in Cairo 700 when the language is Arabic.
class BrandWordmark : public QWidget {
    Q_OBJECT
public:
    explicit BrandWordmark(qreal size, QWidget* parent = nullptr);
    QString first() const;
    QString second() const;
    QFont wordFont() const;
    // The two spans' colours: white, then the accent on dark.
    QColor firstColor() const;
    QColor secondColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _size;
};

// The logo picture, `size` high and size x 1.545045045045045 wide.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kAspect = 1.545045045045045;
    explicit BrandLogo(qreal size, QWidget* parent = nullptr);
    QSizeF logoSize() const { return { _size * kAspect, _size }; }
    // Drawn at an opacity (0..1) and a scale about its centre (an entrance animation);
    // the widget keeps its size.
    void setPresentation(qreal opacity, qreal scale);
    qreal opacity() const { return _opacity; }
    qreal scale() const { return _scale; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _size;
    qreal _opacity = 1;
    qreal _scale = 1;
};

// The logo at 2.6 times the base size.
class BrandLockup : public BrandLogo {
    Q_OBJECT
public:
    static constexpr qreal kScale = 2.6;
    explicit BrandLockup(qreal size, QWidget* parent = nullptr)
        : BrandLogo(size * kScale, parent)
    {
    }
};

// One glow of the aurora: its box and opacity for an area and an animation value.
struct AuroraGlow {
    QRectF box;
    QColor color;
    bool operator==(const AuroraGlow&) const = default;
};
// The three glows of the background at value v (0..1) for an area w x h.
QList<AuroraGlow> auroraGlows(qreal w, qreal h, qreal v);
// The same glows placed on whole pixels and with 8-bit opacity: two equal lists draw
// the same pixels, so a frame is drawn again only when the list changed.
QList<AuroraGlow> snappedAuroraGlows(qreal w, qreal h, qreal v);
// The whole background in one pass, every layer drawn anew: the gradient, the glows,
// the line mesh.
void paintAurora(QPainter& p, const QSizeF& area, const QList<AuroraGlow>& glows);

// The dark animated background of the screens before the shell: a gradient, three
// slowly breathing glows and a fine diagonal line mesh.
//
// The picture is kept in an image in the format of the window's backing store and at
// its device pixels, so showing it is a plain copy: the gradient and the mesh are drawn
// once per size, and the glows are composed again at most every kFrameMs (every
// kCalmFrameMs once the first timings().livelyMs of a run are over), and only where a
// glow's drawn place or opacity changed (they move by a pixel about every half second).
// It runs only while it is shown in the active window: hidden (another page above it),
// in a hidden, minimised, unexposed or inactive window, or with reduced motion it stays
// still (at v = 0.5 with reduced motion, else where it stopped), and it goes on when
// its window is active again. One that starts in the window where another was running a
// moment before (the splash handing over to the sign-in) carries on from that one: the
// glows do not jump back, and the first seconds' rate is not run again.
class AuroraBackground : public QWidget {
    Q_OBJECT
public:
    // 8 seconds from 0 to 1, then back.
    static constexpr int kSweepMs = 8000;
    // At most 10 frames a second at first: the glows move 2 pixels a second at most.
    static constexpr int kFrameMs = 100;
    // Then one every two seconds: a soft glow a few pixels further on is not seen to
    // jump, and each frame also repaints whatever lies above the glows (on the sign-in
    // screen that repaint costs several times the glows themselves).
    static constexpr int kCalmFrameMs = 2000;
    // How long a run keeps the first frame rate; tests shorten it.
    struct Timings {
        int livelyMs = 3000;
    };
    static Timings& timings();

    explicit AuroraBackground(QWidget* parent = nullptr);
    ~AuroraBackground() override;
    qreal value() const;
    // The frame clock runs.
    bool animating() const;
    // The frame clock's period now: kFrameMs, then kCalmFrameMs.
    int frameInterval() const;
    // The format the picture is kept in (the backing store's, once painted).
    QImage::Format pictureFormat() const { return _frame.format(); }
    // How often the glows were composed into the picture (tests, benchmarks).
    int framesComposed() const { return _frames; }
    // The glows as the shown picture holds them.
    QList<AuroraGlow> shownGlows() const { return _glows; }
    // The value of the sweep after `ms` of running: 0 to 1 over kSweepMs, then back.
    static qreal sweepValue(qint64 ms);
    // The painter of the mesh layer: white at 2 %, parallel lines rising to the right
    // at 45 degrees, 48 apart. The mesh never changes.
    static void _LineMeshPainter(QPainter& p, qreal w, qreal h);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // Starts or stops the frame clock after a change of visibility, window state,
    // activation or exposure.
    void _sync();
    void _tick();
    // Notes where this run is, for an aurora that takes over in the same window.
    void _handOver(bool running) const;
    // Rebuilds the still layers and the whole picture when the size changed.
    void _ensureLayers();
    void _compose(const QRegion& dirty);

    QTimer* _clock;
    QElapsedTimer _running;
    qint64 _elapsedMs = 0; // of earlier runs
    qint64 _livedMs = 0; // of the run this one carried on from
    QImage _base; // the gradient
    QImage _mesh; // the line mesh on a transparent ground
    QImage _frame; // what is shown
    QImage::Format _format = QImage::Format_RGB32; // the backing store's, as last painted into
    QList<AuroraGlow> _glows; // as drawn in _frame
    int _frames = 0;
};

} // namespace app
