#include "app/widgets/brand_marks.h"

#include "app/core/widgets/kit_state.h"
#include "app/theme/palette.h"
#include "platform/ui/motion.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTextLayout>
#include <QVariantAnimation>

namespace app {

namespace {
constexpr int kAuroraMs = 8000;
}

BrandWordmark::BrandWordmark(qreal size, QWidget* parent) : QWidget(parent), _size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&KitState::app(), &KitState::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QString BrandWordmark::first() const
{
    return KitState::app().arabic() ? QStringLiteral("كويل") : QStringLiteral("Quill");
}
QString BrandWordmark::second() const
{
    return KitState::app().arabic() ? QStringLiteral("ورا") : QStringLiteral("ora");
}

QFont BrandWordmark::wordFont() const
{
    QFont f;
    f.setPixelSize(qRound(_size));
    if (KitState::app().arabic()) {
        f.setFamilies({QStringLiteral("Cairo")});
        f.setWeight(QFont::Bold);
    } else {
        f.setFamilies({QStringLiteral("DM Sans"), QStringLiteral("Cairo")});
        f.setWeight(QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    }
    return f;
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
    opt.setTextDirection(KitState::app().arabic() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(opt);
    QTextCharFormat base;
    base.setForeground(colmera::white);
    QTextCharFormat tail;
    tail.setForeground(colmera::accent);
    QList<QTextLayout::FormatRange> ranges{{0, int(first().size()), base}, {int(first().size()), int(second().size()), tail}};
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e5);
    const qreal natural = line.naturalTextWidth();
    line.setLineWidth(natural + 1);
    layout.endLayout();
    layout.draw(&p, QPointF((width() - natural) / 2, (height() - line.height()) / 2));
}

BrandLogo::BrandLogo(qreal size, QWidget* parent) : QWidget(parent), _size(size)
{
    setFixedSize(qCeil(size * kAspect), qCeil(size));
    setAccessibleName(QStringLiteral("Quillora ERP"));
}

void BrandLogo::paintEvent(QPaintEvent*)
{
    static const QImage logo(QStringLiteral(":/assets/icon/logo.png"));
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), logoSize()), logo);
}

QList<AuroraGlow> auroraGlows(qreal w, qreal h, qreal v)
{
    using namespace colmera;
    QList<AuroraGlow> g;
    const qreal a = 400;
    g.push_back({QRectF(w + 120 - a, 16 * v - 140, a, a), withOpacity(accent, 0.14 + 0.04 * v)});
    const qreal b = 460;
    g.push_back({QRectF(-140, h + 170 + 12 * v - b, b, b), withOpacity(auroraGreen, 0.12 + 0.03 * v)});
    const qreal c = 300;
    g.push_back({QRectF((w - c) / 2, 200, c, c), withOpacity(white, 0.02 + 0.012 * v)});
    return g;
}

AuroraBackground::AuroraBackground(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AuroraBackground::showEvent(QShowEvent*)
{
    if (_started)
        return;
    _started = true;
    if (platform::ui::reducedMotion())
        return;
    _ctrl = new QVariantAnimation(this);
    _ctrl->setStartValue(0.0);
    _ctrl->setEndValue(1.0);
    _ctrl->setDuration(kAuroraMs);
    connect(_ctrl, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Forward and back forever.
    connect(_ctrl, &QVariantAnimation::finished, this, [this] {
        _ctrl->setDirection(_ctrl->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                               : QAbstractAnimation::Forward);
        _ctrl->start();
    });
    _ctrl->start();
}

bool AuroraBackground::animating() const { return _ctrl && _ctrl->state() == QAbstractAnimation::Running; }

qreal AuroraBackground::value() const { return animating() ? _ctrl->currentValue().toReal() : 0.5; }

void AuroraBackground::_LineMeshPainter(QPainter& p, qreal w, qreal h)
{
    p.setPen(QPen(colmera::withOpacity(colmera::white, 0.02), 1));
    for (qreal x = -h; x < w; x += 48)
        p.drawLine(QPointF(x, h), QPointF(x + h, 0));
}

void AuroraBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, colmera::darkBackground);
    bg.setColorAt(1, colmera::darkSurface);
    p.fillRect(rect(), bg);
    for (const AuroraGlow& g : auroraGlows(width(), height(), value())) {
        QRadialGradient rg(g.box.center(), g.box.width() / 2);
        rg.setColorAt(0, g.color);
        rg.setColorAt(1, colmera::withOpacity(g.color, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(rg);
        p.drawEllipse(g.box);
    }
    _LineMeshPainter(p, width(), height());
}

} // namespace app
