#include "app/widgets/brand_marks.h"

#include "app/core/widgets/session_view.h"
#include "app/theme/palette.h"
#include "platform/ui/motion.h"
#include "platform/ui/on_screen.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace app {

QColor brandAccentOnDark()
{
    return colmera::darkColors.accent;
}

BrandWordmark::BrandWordmark(qreal size, QWidget* parent)
    : QWidget(parent)
    , _size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&SessionView::appWords(), &SessionView::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QString BrandWordmark::first() const
{
    return SessionView::appWords().arabic() ? QStringLiteral("كويل") : QStringLiteral("Quill");
}
QString BrandWordmark::second() const
{
    return SessionView::appWords().arabic() ? QStringLiteral("ورا") : QStringLiteral("ora");
}

QFont BrandWordmark::wordFont() const
{
    QFont f;
    f.setPixelSize(qRound(_size));
    if (SessionView::appWords().arabic()) {
        f.setFamilies({ QStringLiteral("Cairo") });
        f.setWeight(QFont::Bold);
    } else {
        f.setFamilies({ QStringLiteral("DM Sans"), QStringLiteral("Cairo") });
        f.setWeight(QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    }
    return f;
}

QColor BrandWordmark::firstColor() const
{
    return colmera::white;
}

QColor BrandWordmark::secondColor() const
{
    return brandAccentOnDark();
}

QSize BrandWordmark::sizeHint() const
{
    const QFontMetricsF fm(wordFont());
    return QSize(int(fm.horizontalAdvance(first() + second())) + 4, int(_size * 1.15 + fm.descent()));
}

void BrandWordmark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString all = first() + second();
    // One layout with two coloured ranges keeps the Arabic letters joined across them.
    QTextLayout layout(all, wordFont());
    QTextOption opt(Qt::AlignLeft | Qt::AlignAbsolute);
    opt.setTextDirection(SessionView::appWords().arabic() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(opt);
    QTextCharFormat base;
    base.setForeground(firstColor());
    QTextCharFormat tail;
    tail.setForeground(secondColor());
    QList<QTextLayout::FormatRange> ranges { { 0, int(first().size()), base },
        { int(first().size()), int(second().size()), tail } };
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e5);
    const qreal natural = line.naturalTextWidth();
    line.setLineWidth(natural + 1);
    layout.endLayout();
    layout.draw(&p, QPointF((width() - natural) / 2, (height() - line.height()) / 2));
}

BrandLogo::BrandLogo(qreal size, QWidget* parent)
    : QWidget(parent)
    , _size(size)
{
    setFixedSize(qCeil(size * kAspect), qCeil(size));
    setAccessibleName(QStringLiteral("Quillora ERP"));
}

void BrandLogo::setPresentation(qreal opacity, qreal scale)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == _opacity && scale == _scale)
        return;
    _opacity = opacity;
    _scale = scale;
    update();
}

void BrandLogo::paintEvent(QPaintEvent*)
{
    if (_opacity <= 0)
        return;
    // Read the first time it shows: the splash's first frame has the mark still hidden.
    static const QImage logo(QStringLiteral(":/assets/icon/logo.png"));
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(_opacity);
    const QSizeF full = logoSize();
    const QSizeF shown = full * _scale;
    const QPointF centre(full.width() / 2, full.height() / 2);
    p.drawImage(QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown), logo);
}

QList<AuroraGlow> auroraGlows(qreal w, qreal h, qreal v)
{
    using namespace colmera;
    QList<AuroraGlow> g;
    const qreal a = 400;
    g.push_back({ QRectF(w + 120 - a, 16 * v - 140, a, a), withOpacity(brandAccentOnDark(), 0.14 + 0.04 * v) });
    const qreal b = 460;
    g.push_back({ QRectF(-140, h + 170 + 12 * v - b, b, b), withOpacity(auroraGreen, 0.12 + 0.03 * v) });
    const qreal c = 300;
    g.push_back({ QRectF((w - c) / 2, 200, c, c), withOpacity(white, 0.02 + 0.012 * v) });
    return g;
}

QList<AuroraGlow> snappedAuroraGlows(qreal w, qreal h, qreal v)
{
    QList<AuroraGlow> glows = auroraGlows(w, h, v);
    for (AuroraGlow& g : glows) {
        g.box.moveTopLeft(QPointF(std::round(g.box.left()), std::round(g.box.top())));
        g.color.setAlpha(g.color.alpha());
    }
    return glows;
}

namespace {

void paintAuroraGround(QPainter& p, const QSizeF& area)
{
    QLinearGradient bg(0, 0, 0, area.height());
    bg.setColorAt(0, colmera::darkBackground);
    bg.setColorAt(1, colmera::darkSurface);
    p.fillRect(QRectF(QPointF(0, 0), area), bg);
}

void paintAuroraGlows(QPainter& p, const QList<AuroraGlow>& glows)
{
    // A glow is a circle whose gradient has faded out at its rim, so its edge needs no
    // smoothing: filled without it, the same pixels come out in half the time.
    p.save();
    p.setPen(Qt::NoPen);
    for (const AuroraGlow& g : glows) {
        QRadialGradient rg(g.box.center(), g.box.width() / 2);
        rg.setColorAt(0, g.color);
        rg.setColorAt(1, colmera::withOpacity(g.color, 0));
        p.setBrush(rg);
        p.drawEllipse(g.box);
    }
    p.restore();
}

} // namespace

namespace {

constexpr int kMeshStep = 48;

void paintMeshLines(QPainter& p, qreal w, qreal h)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colmera::withOpacity(colmera::white, 0.02), 1));
    for (qreal x = -h; x < w; x += kMeshStep)
        p.drawLine(QPointF(x, h), QPointF(x + h, 0));
    p.restore();
}

} // namespace

void AuroraBackground::_LineMeshPainter(QPainter& p, qreal w, qreal h)
{
    // The lines run where x + y is a multiple of the step, whatever the size, so the
    // mesh repeats every step across and down: on a plain pixel grid it is one small
    // tile laid over the area, a fill instead of a smoothed stroke the height of the
    // window per line.
    const QTransform& t = p.deviceTransform();
    const bool plainGrid = t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx())
        && t.dy() == std::round(t.dy());
    if (!plainGrid) {
        paintMeshLines(p, w, h);
        return;
    }
    static const QImage tile = [] {
        QImage image(kMeshStep, kMeshStep, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter q(&image);
        paintMeshLines(q, 3 * kMeshStep, 3 * kMeshStep);
        return image;
    }();
    p.save();
    p.setBrushOrigin(0, 0);
    p.fillRect(QRectF(0, 0, w, h), QBrush(tile));
    p.restore();
}

void paintAurora(QPainter& p, const QSizeF& area, const QList<AuroraGlow>& glows)
{
    paintAuroraGround(p, area);
    paintAuroraGlows(p, glows);
    AuroraBackground::_LineMeshPainter(p, area.width(), area.height());
}

namespace {

// The formats the picture can be composed in and copied from as they are; the backing
// store's own when it is one of them.
QImage::Format composableFormat(QImage::Format f)
{
    switch (f) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGB16:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return f;
    default:
        return QImage::Format_RGB32;
    }
}

// Where the last aurora to run was: its window, its place in the sweep and how long its
// run had lasted, as of `at`.
struct AuroraHandover {
    const AuroraBackground* owner = nullptr; // only compared, never reached through
    QPointer<QWidget> window;
    qint64 sweepMs = 0;
    qint64 runMs = 0;
    bool running = false;
    QElapsedTimer at;
};

AuroraHandover& handover()
{
    static AuroraHandover h;
    return h;
}

// How long after one aurora stopped another in its window still carries on from it.
constexpr qint64 kHandoverMs = 1000;

} // namespace

AuroraBackground::Timings& AuroraBackground::timings()
{
    static Timings t;
    return t;
}

AuroraBackground::AuroraBackground(QWidget* parent)
    : QWidget(parent)
    , _clock(new QTimer(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _clock->setInterval(kFrameMs);
    _clock->setTimerType(Qt::CoarseTimer);
    connect(_clock, &QTimer::timeout, this, [this] { _tick(); });
    new platform::ui::LivelinessWatch(this, [this] { _sync(); });
}

AuroraBackground::~AuroraBackground()
{
    if (_running.isValid())
        _handOver(false);
}

void AuroraBackground::_handOver(bool running) const
{
    AuroraHandover& h = handover();
    // A stop speaks only for the run noted last: one that took over has noted its own.
    if (!running && h.owner != this)
        return;
    const qint64 ran = _running.isValid() ? _running.elapsed() : 0;
    if (running)
        h.window = window();
    h.owner = this;
    h.sweepMs = _elapsedMs + ran;
    h.runMs = _livedMs + ran;
    h.running = running;
    h.at.start();
}

qreal AuroraBackground::sweepValue(qint64 ms)
{
    const qint64 at = ms % (2 * kSweepMs);
    const qreal v = qreal(at) / kSweepMs;
    return v <= 1 ? v : 2 - v;
}

bool AuroraBackground::animating() const
{
    return _clock->isActive();
}

int AuroraBackground::frameInterval() const
{
    return _clock->interval();
}

qreal AuroraBackground::value() const
{
    if (platform::ui::reducedMotion())
        return 0.5;
    return sweepValue(_elapsedMs + (_running.isValid() ? _running.elapsed() : 0));
}

void AuroraBackground::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    _sync();
}

void AuroraBackground::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    _sync();
}

void AuroraBackground::_sync()
{
    const bool run = platform::ui::livelyOnScreen(this);
    if (run == _clock->isActive())
        return;
    if (run) {
        _livedMs = 0;
        const AuroraHandover& h = handover();
        // Still running, stopped a moment ago or gone with its page.
        if (h.owner && h.owner != this && h.window && h.window == window() && h.at.isValid()
            && (h.running || h.at.elapsed() < kHandoverMs)) {
            const qint64 since = h.running ? h.at.elapsed() : 0;
            _elapsedMs = h.sweepMs + since;
            _livedMs = h.runMs + since;
        }
        _running.start();
        _clock->setInterval(_livedMs >= timings().livelyMs ? kCalmFrameMs : kFrameMs);
        _clock->start();
        _handOver(true);
        _tick();
    } else {
        _clock->stop();
        _handOver(false);
        if (_running.isValid())
            _elapsedMs += _running.elapsed();
        _running.invalidate();
    }
}

void AuroraBackground::_tick()
{
    // After the first seconds of a run the glows are composed less often.
    if (_clock->interval() == kFrameMs && _running.isValid()
        && _livedMs + _running.elapsed() >= timings().livelyMs)
        _clock->setInterval(kCalmFrameMs);
    if (_running.isValid())
        _handOver(true);
    _ensureLayers();
    const QList<AuroraGlow> next = snappedAuroraGlows(width(), height(), value());
    QRegion dirty;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next[i] != _glows[i])
            dirty += _glows[i].box.toAlignedRect().united(next[i].box.toAlignedRect());
    }
    dirty &= rect();
    if (dirty.isEmpty())
        return;
    _glows = next;
    _compose(dirty);
    update(dirty);
}

void AuroraBackground::_ensureLayers()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1));
    if (_frame.size() == pixels && qFuzzyCompare(_frame.devicePixelRatio(), dpr) && _frame.format() == _format)
        return;
    auto layer = [&](QImage::Format format) {
        QImage image(pixels, format);
        image.setDevicePixelRatio(dpr);
        return image;
    };
    // The ground is opaque: copied under the glows as it is.
    _base = layer(_format);
    {
        QPainter p(&_base);
        paintAuroraGround(p, size());
    }
    _mesh = layer(QImage::Format_ARGB32_Premultiplied);
    _mesh.fill(Qt::transparent);
    {
        QPainter p(&_mesh);
        _LineMeshPainter(p, width(), height());
    }
    _frame = layer(_format);
    _glows = snappedAuroraGlows(width(), height(), value());
    _compose(QRegion(rect()));
}

void AuroraBackground::_compose(const QRegion& dirty)
{
    QPainter p(&_frame);
    p.setClipRegion(dirty);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, _base);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintAuroraGlows(p, _glows);
    p.drawImage(0, 0, _mesh);
    ++_frames;
}

void AuroraBackground::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // A frame drawn off screen before the background was ever shown (the splash's first,
    // drawn while its window is still hidden) is painted straight: the still layers are
    // built by the first paint on screen, in the format of what it paints into.
    if (_frame.isNull() && !isVisible()) {
        p.setClipRegion(e->region());
        paintAurora(p, size(), snappedAuroraGlows(width(), height(), value()));
        return;
    }
    // Keep the picture in the format of what it is painted into (the backing store),
    // so that showing it copies pixels and converts nothing.
    if (const QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        device && device->devType() == QInternal::Image)
        _format = composableFormat(static_cast<const QImage*>(device)->format());
    _ensureLayers();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal dpr = _frame.devicePixelRatio();
    for (const QRect& r : e->region())
        p.drawImage(r, _frame, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect());
}

} // namespace app
