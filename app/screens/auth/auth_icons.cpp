/*
 * Draws one pictogram into any box, either through the shared glyph set or with strokes laid out
 * here. paintAuthIcon first asks sharedGlyph; if that has no match, it enters the 24-unit grid,
 * sets one round-ended pen with no fill, and runs the strokes of the icon's case. The coordinates
 * are grid units, so a drawing scales with its box. The painter is saved before and restored
 * after, which leaves the caller's state as it was. AuthIconWidget holds an icon and a colour and
 * calls the same function on each paint.
 */
#include "app/screens/auth/auth_icons.h"

#include "platform/ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <optional>

namespace app {

namespace {
// Icons the shared glyph set already draws.
std::optional<platform::ui::Glyph> sharedGlyph(AuthIcon icon)
{
    using platform::ui::Glyph;
    switch (icon) {
    case AuthIcon::Back: return Glyph::Back;
    case AuthIcon::Info: return Glyph::Info;
    case AuthIcon::AlertCircle: return Glyph::Error;
    case AuthIcon::Check: return Glyph::Check;
    case AuthIcon::CheckCircle: return Glyph::CheckCircle;
    case AuthIcon::Play: return Glyph::Play;
    case AuthIcon::ChevronDown: return Glyph::ChevronDown;
    case AuthIcon::Shop: return Glyph::Shop;
    // An icon without a shared twin gives nullopt, which sends paintAuthIcon on to its own
    // drawings.
    default: return std::nullopt;
    }
}
} // namespace

void paintAuthIcon(QPainter& p, const QRectF& box, AuthIcon icon, const QColor& color, bool mirrored)
{
    if (const auto glyph = sharedGlyph(icon)) {
        // Mirroring is passed on for Back alone; a check or an info mark must look the same in
        // right-to-left layouts.
        platform::ui::paintGlyph(p, box, *glyph, color, mirrored && icon == AuthIcon::Back);
        return;
    }
    p.save();
    // Login and Logout are the only icons drawn here whose arrows point along the reading
    // direction, so only they flip.
    platform::ui::enterGlyphGrid(p, box, mirrored && (icon == AuthIcon::Login || icon == AuthIcon::Logout));
    // The pen width is in grid units too: in a 48-pixel box, two pixels to the unit, 1.9 becomes
    // 3.8 pixels.
    p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    auto poly = [&](std::initializer_list<QPointF> pts) { p.drawPolyline(pts.begin(), int(pts.size())); };
    // The inner save and restore keep the fill from leaking into later outlines of the same icon.
    // The pen also strokes the edge, so a dot of radius 1.3 reaches 1.3 + 0.95 = 2.25 units.
    auto dot = [&](qreal x, qreal y, qreal r) {
        p.save();
        p.setBrush(color);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    // Head and shoulders around the centre line `cx`, spanning cx - 7 to cx + 7. The path is left
    // open at the bottom.
    auto person = [&](qreal cx) {
        p.drawEllipse(QPointF(cx, 8), 3.8, 3.8);
        QPainterPath body;
        body.moveTo(cx - 7, 20.5);
        body.cubicTo(cx - 7, 15, cx - 3.5, 13.5, cx, 13.5);
        body.cubicTo(cx + 3.5, 13.5, cx + 7, 15, cx + 7, 20.5);
        p.drawPath(body);
    };
    switch (icon) {
    // Reached by no icon today, since the shared ones have returned above. A new AuthIcon value
    // without a case here or in sharedGlyph would draw nothing.
    default:
        break;
    case AuthIcon::Mail:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        poly({{3.5, 7}, {12, 13}, {20.5, 7}});
        break;
    case AuthIcon::Lock:
    case AuthIcon::Key:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // 180 * 16 is the upper half. It ends at y = 3.5 + 10 / 2 = 8.5, where the two short lines
        // carry it down to the body at 10.5.
        p.drawArc(QRectF(8, 3.5, 8, 10), 0, 180 * 16);
        line(8, 8.5, 8, 10.5);
        line(16, 8.5, 16, 10.5);
        dot(12, 15.5, 1.3);
        break;
    case AuthIcon::Eye:
    case AuthIcon::EyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve reaches only halfway to its control point: with ends at y 12 and
        // control at 2.5 the lid peaks at 7.25, which leaves room for the pupil's top at 9.
        eye.quadTo(12, 2.5, 21.5, 12);
        eye.quadTo(12, 21.5, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == AuthIcon::EyeOff)
            line(4, 4, 20, 20);
        break;
    }
    case AuthIcon::Globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // An ellipse of the globe's full height but only 8 wide reads as a pair of meridians.
        p.drawEllipse(QRectF(8, 3, 8, 18));
        line(3, 12, 21, 12);
        break;
    case AuthIcon::Fingerprint:
        for (int i = 0; i < 4; ++i) {
            // Four ridges around (12, 13) with radii 3, 5.4, 7.8 and 10.2. Each sweeps 200 / 16 =
            // 12.5 degrees more than the one inside it, from 140 up to 177.5.
            const qreal r = 3 + i * 2.4;
            p.drawArc(QRectF(12 - r, 13 - r, 2 * r, 2 * r), 20 * 16, 140 * 16 + i * 200);
        }
        line(12, 12, 12, 20);
        break;
    case AuthIcon::Face:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 5, 5);
        dot(9, 10, 1.1);
        dot(15, 10, 1.1);
        // From 200 degrees through 340 is the lower part of the ellipse, which makes the smile.
        p.drawArc(QRectF(8.5, 11, 7, 5), 200 * 16, 140 * 16);
        break;
    case AuthIcon::Badge:
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawRect(QRectF(9.5, 3.5, 5, 4));
        p.drawEllipse(QPointF(9, 12.5), 2, 2);
        line(6, 17, 12, 17);
        line(14, 12, 18, 12);
        line(14, 15, 18, 15);
        break;
    case AuthIcon::Person:
        person(12);
        break;
    case AuthIcon::PersonAdd:
        // Moved two units left of centre, so the shoulders end at x = 17 and the plus sign fits at
        // the upper right.
        person(10);
        line(19, 8, 19, 14);
        line(16, 11, 22, 11);
        break;
    case AuthIcon::People:
        person(9);
        p.drawEllipse(QPointF(17, 8.5), 2.8, 2.8);
        poly({{17.5, 13.5}, {21.5, 15}, {22, 20}});
        break;
    case AuthIcon::Phone:
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2.5, 2.5);
        line(10.5, 18.5, 13.5, 18.5);
        break;
    case AuthIcon::Sms:
        p.drawRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        poly({{7, 17}, {7, 21}, {11.5, 17}});
        dot(8, 10.5, 1.1);
        dot(12, 10.5, 1.1);
        dot(16, 10.5, 1.1);
        break;
    case AuthIcon::Business:
    case AuthIcon::Apartment:
        p.drawRect(QRectF(4, 3.5, 10, 17));
        p.drawRect(QRectF(14, 9, 6, 11.5));
        // Three rows of two short strokes are the windows of the taller block.
        for (qreal y : {7.5, 11.5, 15.5}) {
            line(7, y, 8, y);
            line(10, y, 11, y);
        }
        line(16.5, 13, 17.5, 13);
        line(16.5, 16.5, 17.5, 16.5);
        break;
    case AuthIcon::Hourglass:
        line(6, 3.5, 18, 3.5);
        line(6, 20.5, 18, 20.5);
        // The two sides are mirror images that meet at (12, 12), the neck of the glass.
        poly({{7, 3.5}, {7, 7}, {12, 12}, {7, 17}, {7, 20.5}});
        poly({{17, 3.5}, {17, 7}, {12, 12}, {17, 17}, {17, 20.5}});
        break;
    case AuthIcon::At:
        p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
        // A negative sweep runs clockwise: 290 degrees from -40 leaves a gap of 70 degrees on the
        // right, where the tail below ends at (21, 12).
        p.drawArc(QRectF(3, 3, 18, 18), -40 * 16, -290 * 16);
        poly({{15.5, 9}, {15.5, 14}, {17, 16}, {19.5, 15}, {21, 12}});
        break;
    case AuthIcon::Tag: {
        QPainterPath tag;
        tag.moveTo(3, 3);
        tag.lineTo(12, 3);
        tag.lineTo(21, 12);
        tag.lineTo(12, 21);
        tag.lineTo(3, 12);
        tag.closeSubpath();
        p.drawPath(tag);
        dot(7.5, 7.5, 1.4);
        break;
    }
    case AuthIcon::Cancel:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        line(8.5, 8.5, 15.5, 15.5);
        line(15.5, 8.5, 8.5, 15.5);
        break;
    case AuthIcon::TimerOff:
        p.drawEllipse(QPointF(12, 13), 8, 8);
        line(9.5, 2.5, 14.5, 2.5);
        line(12, 13, 12, 9);
        line(4, 4, 20, 21);
        break;
    case AuthIcon::Login:
        poly({{13, 3.5}, {19.5, 3.5}, {19.5, 20.5}, {13, 20.5}});
        line(3.5, 12, 14, 12);
        poly({{10, 8}, {14, 12}, {10, 16}});
        break;
    case AuthIcon::Logout:
        poly({{11, 3.5}, {4.5, 3.5}, {4.5, 20.5}, {11, 20.5}});
        line(9.5, 12, 20.5, 12);
        poly({{16.5, 8}, {20.5, 12}, {16.5, 16}});
        break;
    case AuthIcon::Chart:
        line(4, 20.5, 20, 20.5);
        // The bars share one foot: top plus height is 18.5 for each, two units above the base
        // line. Keep that sum when changing a height.
        p.drawRect(QRectF(5.5, 12, 3, 6.5));
        p.drawRect(QRectF(10.5, 7, 3, 11.5));
        p.drawRect(QRectF(15.5, 3.5, 3, 15));
        break;
    case AuthIcon::Box:
        // The first point is repeated at the end because drawPolyline does not close a shape by
        // itself.
        poly({{3, 7.5}, {12, 3}, {21, 7.5}, {21, 17}, {12, 21.5}, {3, 17}, {3, 7.5}});
        poly({{3, 7.5}, {12, 12}, {21, 7.5}});
        line(12, 12, 12, 21.5);
        break;
    case AuthIcon::Restaurant:
        line(7, 3, 7, 21);
        poly({{4.5, 3}, {4.5, 8}, {7, 10}, {9.5, 8}, {9.5, 3}});
        // A half turn from twelve o'clock gives the left half of the ellipse; the line at x = 16,
        // its centre, closes the blade and runs on as the handle.
        p.drawArc(QRectF(13, 3, 6, 12), 90 * 16, 180 * 16);
        line(16, 3, 16, 21);
        break;
    case AuthIcon::CloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        cloud.cubicTo(3.5, 18, 2.5, 13.5, 6, 12.5);
        cloud.cubicTo(6, 8, 12.5, 6, 14.5, 10);
        cloud.cubicTo(18.5, 8.5, 21.5, 12, 19.5, 15);
        cloud.cubicTo(19.5, 17, 18.5, 18, 17, 18);
        // Closing the path draws the flat underside from (17, 18) back to (7, 18).
        cloud.closeSubpath();
        p.drawPath(cloud);
        line(4, 4, 20, 20);
        break;
    }
    }
    p.restore();
}

AuthIconWidget::AuthIconWidget(AuthIcon icon, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), _icon(icon), _color(color)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget below, so an icon laid on a button does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AuthIconWidget::setIcon(AuthIcon icon)
{
    _icon = icon;
    update();
}

void AuthIconWidget::setColor(const QColor& c)
{
    _color = c;
    update();
}

void AuthIconWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The direction is read at paint time, so the icon follows a layout switch without being told.
    paintAuthIcon(p, rect(), _icon, _color, layoutDirection() == Qt::RightToLeft);
}

} // namespace app
