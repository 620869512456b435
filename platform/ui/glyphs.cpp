/*
 * Draws outline pictograms on a 24-unit grid that is scaled to the box asked for. paintGlyph()
 * saves the painter, lets enterGlyphGrid() set the transform, strokes the glyph's shapes and
 * restores the painter. glyphPixmap() and glyphIcon() run it on an off-screen pixmap with the
 * mirroring their caller chose, while GlyphWidget runs it on itself and takes the mirroring from
 * its layout direction.
 */
#include "platform/ui/glyphs.h"

#include "platform/ui/mirror.h"

#include <QPainter>
#include <QPainterPath>

namespace platform::ui {

void enterGlyphGrid(QPainter& p, const QRectF& box, bool mirrored)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, so a glyph in an oblong box is centred and not stretched: a
    // box of 48 by 24 gives a scale of 1 with 12 free on the left and right.
    const qreal s = std::min(box.width(), box.height()) / 24.0;
    p.translate(box.center());
    p.scale(s, s);
    // Painter transforms reach a point in the reverse order of the calls: the grid's middle (12,
    // 12) goes to the origin, is scaled there, and then lands on the centre of the box.
    p.translate(-12, -12);
    // Turns x into 24 - x, so an arrow tip at 4 is drawn at 20; y is left alone.
    if (mirrored) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
}

void paintGlyph(QPainter& p, const QRectF& box, Glyph g, const QColor& color, bool mirrored)
{
    p.save();
    enterGlyphGrid(p, box, mirrored);
    // The pen's width is in grid units and grows with the box: 2 in a box of 24, 4 in a box of 48.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    auto poly = [&](std::initializer_list<QPointF> pts) { p.drawPolyline(pts.begin(), int(pts.size())); };
    switch (g) {
    case Glyph::Back:
        line(20, 12, 4, 12);
        poly({ { 11, 5 }, { 4, 12 }, { 11, 19 } });
        break;
    case Glyph::Forward:
        line(4, 12, 20, 12);
        poly({ { 13, 5 }, { 20, 12 }, { 13, 19 } });
        break;
    case Glyph::Info:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        line(12, 11, 12, 17);
        // The brush is set only after the ring is drawn, so the ring stays hollow and the dot
        // comes out solid.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.5), 0.6, 0.6);
        break;
    case Glyph::Close:
        line(6, 6, 18, 18);
        line(18, 6, 6, 18);
        break;
    case Glyph::Pin: {
        QPainterPath path;
        path.moveTo(12, 22);
        path.cubicTo(6, 15, 5, 12, 5, 9.5);
        // Starts at 180 degrees, the point (5, 9.5) where the curve before it ended, and sweeps
        // clockwise over the top to (19, 9.5), where the next curve begins. Other angles would add
        // a joining line.
        path.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        path.cubicTo(19, 12, 18, 15, 12, 22);
        p.drawPath(path);
        p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
        break;
    }
    case Glyph::ChevronDown:
        poly({ { 6, 9 }, { 12, 15 }, { 18, 9 } });
        break;
    case Glyph::ChevronEnd:
        poly({ { 9, 6 }, { 15, 12 }, { 9, 18 } });
        break;
    case Glyph::Check:
        poly({ { 5, 12.5 }, { 10, 17.5 }, { 19, 7 } });
        break;
    case Glyph::CheckCircle:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        poly({ { 7.5, 12.5 }, { 10.5, 15.5 }, { 16.5, 9 } });
        break;
    case Glyph::Shop:
        poly({ { 3, 9 }, { 5, 4 }, { 19, 4 }, { 21, 9 }, { 3, 9 } });
        p.drawRect(QRectF(5, 9, 14, 11));
        p.drawRect(QRectF(10, 14, 4, 6));
        break;
    case Glyph::City:
        p.drawRect(QRectF(4, 8, 7, 13));
        p.drawRect(QRectF(11, 3, 9, 18));
        line(14, 7, 17, 7);
        line(14, 11, 17, 11);
        line(14, 15, 17, 15);
        line(6.5, 12, 8.5, 12);
        line(6.5, 16, 8.5, 16);
        break;
    case Glyph::Camera:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        poly({ { 8, 7 }, { 9.5, 4 }, { 14.5, 4 }, { 16, 7 } });
        p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
        break;
    case Glyph::Gallery:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        poly({ { 3, 17 }, { 9, 11 }, { 14, 16 }, { 16, 14 }, { 21, 18 } });
        p.drawEllipse(QPointF(16, 8.5), 1.5, 1.5);
        break;
    case Glyph::Megaphone: {
        QPainterPath path;
        path.moveTo(4, 9);
        path.lineTo(9, 9);
        path.lineTo(18, 4);
        path.lineTo(18, 20);
        path.lineTo(9, 15);
        path.lineTo(4, 15);
        path.closeSubpath();
        p.drawPath(path);
        poly({ { 7, 15 }, { 9, 20 }, { 11, 20 }, { 10, 15.5 } });
        line(21, 10, 21, 14);
        break;
    }
    case Glyph::Warning: {
        QPainterPath path;
        path.moveTo(12, 3);
        path.lineTo(22, 20.5);
        path.lineTo(2, 20.5);
        path.closeSubpath();
        p.drawPath(path);
        line(12, 9.5, 12, 14.5);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 17.5), 0.5, 0.5);
        break;
    }
    case Glyph::Error:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        line(12, 7, 12, 13);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 16.5), 0.5, 0.5);
        break;
    case Glyph::NoWifi:
        // drawArc() counts in sixteenths of a degree, unlike arcTo() above. Both arcs run from 45
        // to 135 degrees, the top quarter of circles centred on (12, 15).
        p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
        p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 19), 1, 1);
        line(3, 3, 21, 21);
        break;
    case Glyph::Play: {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath tri;
        tri.moveTo(10, 8);
        tri.lineTo(16, 12);
        tri.lineTo(10, 16);
        tri.closeSubpath();
        p.drawPath(tri);
        break;
    }
    case Glyph::Plus:
        line(12, 5, 12, 19);
        line(5, 12, 19, 12);
        break;
    case Glyph::ArrowUp:
        line(12, 20, 12, 4);
        poly({ { 5, 11 }, { 12, 4 }, { 19, 11 } });
        break;
    case Glyph::ArrowDown:
        line(12, 4, 12, 20);
        poly({ { 5, 13 }, { 12, 20 }, { 19, 13 } });
        break;
    case Glyph::BrokenImage:
        poly({ { 3, 13 }, { 3, 4 }, { 21, 4 }, { 21, 11 } });
        poly({ { 3, 16 }, { 3, 20 }, { 21, 20 }, { 21, 14 } });
        poly({ { 3, 13 }, { 8, 10 }, { 12, 14 }, { 16, 11 }, { 21, 14 } });
        break;
    case Glyph::Refresh:
        // Begins at 30 degrees, about (18.9, 8), where the corner of the arrowhead sits, and runs
        // 300 degrees anticlockwise, which leaves a gap of 60 degrees on the right.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
        poly({ { 19, 3 }, { 19, 8 }, { 14, 8 } });
        break;
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        line(3, 10, 21, 10);
        line(8, 3, 8, 7);
        line(16, 3, 16, 7);
        break;
    case Glyph::Clock:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        poly({ { 12, 7 }, { 12, 12 }, { 15.5, 14 } });
        break;
    case Glyph::Torch:
        poly({ { 7, 3 }, { 17, 3 }, { 17, 7 }, { 14.5, 11 }, { 14.5, 21 }, { 9.5, 21 }, { 9.5, 11 }, { 7, 7 }, { 7, 3 } });
        line(7, 7, 17, 7);
        line(12, 13, 12, 16);
        break;
    case Glyph::Keyboard:
        p.drawRoundedRect(QRectF(2, 6, 20, 13), 2, 2);
        // Round caps turn a line of almost no length into a dot as wide as the pen; each row gets
        // four, at x = 6, 10, 14 and 18.
        for (int x = 6; x <= 18; x += 4) {
            line(x, 10, x + 0.01, 10);
            line(x, 13, x + 0.01, 13);
        }
        line(8, 16, 16, 16);
        break;
    }
    p.restore();
}

QPixmap glyphPixmap(Glyph g, const QColor& color, int size, bool mirrored, qreal dpr)
{
    // The pixmap holds size times dpr pixels, but once its ratio is set it is painted in logical
    // units: size 24 at a dpr of 2 makes 48 by 48 pixels, drawn on as 24 by 24.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap starts with undefined contents, and the glyph covers only part of it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintGlyph(p, QRectF(0, 0, size, size), g, color, mirrored);
    return pm;
}

QIcon glyphIcon(Glyph g, const QColor& color, int size, bool mirrored)
{
    return QIcon(glyphPixmap(g, color, size, mirrored));
}

namespace {
// Decides the mirroring for GlyphWidget alone; paintGlyph() flips whichever glyph it is told to. A
// new glyph that points along the reading direction has to be listed here for the widget to turn
// it.
bool directionalGlyph(Glyph g)
{
    return g == Glyph::Back || g == Glyph::Forward || g == Glyph::ChevronEnd;
}
} // namespace

GlyphWidget::GlyphWidget(Glyph g, const QColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , _glyph(g)
    , _color(color)
{
    setFixedSize(size, size);
    // Lets clicks through to what lies beneath, so a glyph placed over a button does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphWidget::setGlyph(Glyph g)
{
    _glyph = g;
    update();
}
void GlyphWidget::setColor(const QColor& c)
{
    _color = c;
    update();
}

void GlyphWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintGlyph(p, QRectF(rect()), _glyph, _color, directionalGlyph(_glyph) && Mirror::of(this).rtl());
}

} // namespace platform::ui
