/*
 * Paints a box in layers: shadows first, then the fill, then the outline. Setters store a value
 * and ask for a repaint, and the box is worked out afresh from the widget's rect and the shadows
 * each time. Painting and callers who clip share that same geometry.
 */
#include "platform/ui/surface.h"

#include <QPainter>
#include <QPainterPath>

namespace platform::ui {

QPainterPath roundedPath(const QRectF& r, qreal radius, bool topOnly)
{
    QPainterPath p;
    // Capped at half the shorter side so the corner arcs never overlap: radius 20 on a 100 by 24
    // box becomes 12.
    const qreal rad = std::min({radius, r.width() / 2, r.height() / 2});
    if (!topOnly) {
        p.addRoundedRect(r, rad, rad);
        return p;
    }
    p.moveTo(r.left(), r.bottom());
    p.lineTo(r.left(), r.top() + rad);
    p.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
    p.lineTo(r.right() - rad, r.top());
    p.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    p.lineTo(r.right(), r.bottom());
    p.closeSubpath();
    return p;
}

Surface::Surface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void Surface::setFill(const QColor& c) { _fill = c; update(); }
void Surface::setBorder(const QColor& c, qreal width)
{
    _border = c;
    _borderWidth = width;
    update();
}
void Surface::setRadius(qreal r) { _radius = r; update(); }
void Surface::setTopRadiusOnly(bool on) { _topOnly = on; update(); }
void Surface::setCircle(bool on) { _circle = on; update(); }
void Surface::setShadows(std::vector<BoxShadow> shadows)
{
    _shadows = std::move(shadows);
    update();
}

QRectF Surface::boxRect() const
{
    // Room at the bottom for the largest downward offset, at most 3 pixels: an offset of 8 keeps
    // 3, a negative one keeps none.
    qreal keep = 0;
    for (const BoxShadow& s : _shadows)
        keep = std::max(keep, std::min<qreal>(s.dy, 3));
    return QRectF(rect()).adjusted(0, 0, 0, -keep);
}

QPainterPath Surface::boxPath() const
{
    const QRectF r = boxRect();
    if (_circle) {
        QPainterPath p;
        p.addEllipse(r);
        return p;
    }
    return roundedPath(r, _radius, _topOnly);
}

void Surface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    // Shadows: a few widening translucent outlines below the box, approximating a blur.
    for (const BoxShadow& s : _shadows) {
        // A blur of 12 gives 4 layers, each with a quarter of the alpha, growing by 1.5, 3, 4.5
        // and 6 at zero spread. They overlap most near the box, so the shadow fades outwards.
        const int steps = std::max(1, int(s.blur / 3));
        QColor c = s.color;
        const qreal alpha = c.alphaF() / steps;
        for (int i = 0; i < steps; ++i) {
            const qreal grow = s.spread + (s.blur / 2) * (qreal(i + 1) / steps);
            QRectF r = box.translated(0, std::min<qreal>(s.dy, 3)).adjusted(-grow, -grow, grow, grow);
            // Painting stops at the widget's edge, so a wide blur is cut to the rect here.
            r = r.intersected(QRectF(rect()));
            c.setAlphaF(alpha);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPath(roundedPath(r, _radius + std::max<qreal>(grow, 0), _topOnly));
        }
    }
    const QPainterPath path = boxPath();
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawPath(path);
    if (_borderWidth > 0 && _border.alpha() > 0) {
        const qreal h = _borderWidth / 2;
        // The pen is centred on its path, so half the width is taken off the sides and the radius:
        // width 2 turns radius 8 into 7. With only the top rounded, the bottom line stays on the
        // box's edge.
        const QRectF inner = box.adjusted(h, h, -h, _topOnly ? 0 : -h);
        QPainterPath outline;
        if (_circle)
            outline.addEllipse(inner);
        else
            outline = roundedPath(inner, std::max<qreal>(0, _radius - h), _topOnly);
        p.setPen(QPen(_border, _borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    }
}

} // namespace platform::ui
