/*
 * Draws the shell's line icons by name with QPainter strokes, so they scale to any size and take
 * any colour. paintShellIcon fits a square into the given box, sets the pen and hands an Ink to
 * the function found in the drawings() table. Names missing there are tried in glyphFor and
 * painted by the platform glyph set, and the rest get a framed initial. The drawing functions work
 * in 24-unit grid coordinates and rely on the pen and empty brush set beforehand. shellIconPixmap
 * runs the same path into an image.
 */
#include "app/widgets/nav/shell_icons.h"

#include "platform/ui/glyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <initializer_list>

namespace app {

namespace {
namespace shell_icons_local {

// Draws on a 24-unit grid inside the icon's square; every stroke uses the painter's pen.
struct Ink {
    // Held by reference, so an Ink is good only while the painter that made it is active.
    QPainter& p;
    QRectF r;
    // Length of one grid unit in painter coordinates, the square's side divided by 24.
    qreal u;
    // Kept beside the pen because dot() needs it as a brush.
    QColor color;

    // With a square of side 48 at (10, 10), a unit is 2 and the grid centre (12, 12) lands on (34,
    // 34).
    QPointF at(qreal x, qreal y) const { return QPointF(r.left() + x * u, r.top() + y * u); }
    // The corner is mapped with the square's offset, but width and height are only scaled.
    QRectF box(qreal x, qreal y, qreal w, qreal h) const { return QRectF(at(x, y), QSizeF(w * u, h * u)); }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(at(x1, y1), at(x2, y2)); }
    // One path for all points lets the pen's round joins apply at the corners; separate lines
    // would meet as overlapping caps. An empty list leaves an empty path.
    void poly(std::initializer_list<QPointF> pts, bool closed = false)
    {
        QPainterPath path;
        bool first = true;
        for (const QPointF& q : pts) {
            if (first)
                path.moveTo(at(q.x(), q.y()));
            else
                path.lineTo(at(q.x(), q.y()));
            first = false;
        }
        if (closed)
            path.closeSubpath();
        p.drawPath(path);
    }
    void shape(std::initializer_list<QPointF> pts) { poly(pts, true); }
    void rect(qreal x, qreal y, qreal w, qreal h, qreal radius) { p.drawRoundedRect(box(x, y, w, h), radius * u, radius * u); }
    void circle(qreal cx, qreal cy, qreal radius) { p.drawEllipse(at(cx, cy), radius * u, radius * u); }
    // A small filled dot, the one kind of fill the set uses.
    void dot(qreal cx, qreal cy, qreal radius = 1.1)
    {
        // Saving and restoring keeps the missing pen and solid brush from leaking into later
        // strokes, which would vanish or be filled.
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(at(cx, cy), radius * u, radius * u);
        p.restore();
    }
    // Angles in degrees, counter-clockwise from three o'clock, as QPainter takes them.
    void arc(qreal x, qreal y, qreal w, qreal h, qreal start, qreal span)
    {
        // QPainter::drawArc counts in sixteenths of a degree, so 180 becomes 2880. A negative span
        // runs clockwise.
        p.drawArc(box(x, y, w, h), int(start * 16), int(span * 16));
    }
    // The path helpers only append points in grid coordinates; nothing shows until the caller
    // draws the path. Arcs go straight to QPainterPath::arcTo with box(), which takes plain
    // degrees, unlike drawArc.
    QPainterPath path(qreal x, qreal y) const { return QPainterPath(at(x, y)); }
    void lineTo(QPainterPath& path, qreal x, qreal y) const { path.lineTo(at(x, y)); }
    void quadTo(QPainterPath& path, qreal cx, qreal cy, qreal x, qreal y) const { path.quadTo(at(cx, cy), at(x, y)); }
    void cubicTo(QPainterPath& path, qreal c1x, qreal c1y, qreal c2x, qreal c2y, qreal x, qreal y) const
    {
        path.cubicTo(at(c1x, c1y), at(c2x, c2y), at(x, y));
    }
};

using Draw = void (*)(Ink&);

// ---- shared outlines ---------------------------------------------------------------

void shieldOutline(Ink& k)
{
    // The outline is symmetric about x = 12 and shared by drawAdmin and drawShield, so a change
    // here alters both icons. The two curves meet at the bottom tip, and closing the path adds the
    // upper-left edge.
    QPainterPath s = k.path(12, 2.5);
    k.lineTo(s, 19.5, 5.5);
    k.lineTo(s, 19.5, 11);
    k.cubicTo(s, 19.5, 15.5, 16.5, 19.5, 12, 21.5);
    k.cubicTo(s, 7.5, 19.5, 4.5, 15.5, 4.5, 11);
    k.lineTo(s, 4.5, 5.5);
    s.closeSubpath();
    k.p.drawPath(s);
}

// Here head is the height of the head's centre and half is half the shoulder width. The body is an
// open arch standing on y = 20.5; its control points at y = 14 lift the top only to about 15.6,
// which keeps it clear of a head centred at 8 that ends at 11.5.
void personAt(Ink& k, qreal cx, qreal head, qreal half)
{
    k.circle(cx, head, 3.5);
    QPainterPath body = k.path(cx - half, 20.5);
    k.cubicTo(body, cx - half, 14, cx + half, 14, cx + half, 20.5);
    k.p.drawPath(body);
}

// ---- drawings, alphabetical ---------------------------------------------------------

void drawActivity(Ink& k) { k.poly({ { 2.5, 13 }, { 7, 13 }, { 10, 5 }, { 14, 19 }, { 17, 11 }, { 21.5, 11 } }); }

void drawAdmin(Ink& k)
{
    shieldOutline(k);
    k.line(8.5, 9.5, 15.5, 9.5);
    k.line(8.5, 14, 15.5, 14);
    // The dots sit on the two lines at different places, like the knobs of sliders.
    k.dot(10.5, 9.5, 1.6);
    k.dot(13.5, 14, 1.6);
}

void drawApps(Ink& k)
{
    // The remainder picks the column and the quotient the row: i = 2 gives the left column and
    // lower row, at (3.5, 13.5). Squares of 7 leave a gap of 3.
    for (int i = 0; i < 4; ++i)
        k.rect((i % 2) ? 13.5 : 3.5, (i / 2) ? 13.5 : 3.5, 7, 7, 1.5);
}

void drawArchive(Ink& k)
{
    k.rect(3, 4, 18, 4.5, 1);
    k.poly({ { 5, 8.5 }, { 5, 20 }, { 19, 20 }, { 19, 8.5 } });
    k.line(10, 12.5, 14, 12.5);
}

void drawBank(Ink& k)
{
    k.shape({ { 3, 9 }, { 12, 3 }, { 21, 9 } });
    for (qreal x : { 6.0, 12.0, 18.0 })
        k.line(x, 11.5, x, 18);
    k.line(3, 21, 21, 21);
}

void drawBarcode(Ink& k)
{
    k.line(3.5, 5, 3.5, 19);
    k.line(6.5, 5, 6.5, 19);
    k.line(9, 5, 9, 15.5);
    k.line(12, 5, 12, 19);
    k.line(15, 5, 15, 15.5);
    k.line(17.5, 5, 17.5, 19);
    k.line(20.5, 5, 20.5, 19);
}

void drawBeach(Ink& k)
{
    QPainterPath canopy = k.path(3.5, 11);
    // From 180 degrees a span of -180 passes over the top, from (3.5, 11) to (20.5, 11). The path
    // already stands at the arc's start, so arcTo adds no joining line.
    canopy.arcTo(k.box(3.5, 2.5, 17, 17), 180, -180);
    // Three scallops lead back to the left end. Their control points at y = 9 raise the middle of
    // each one to y = 10.
    k.quadTo(canopy, 17.7, 9, 14.8, 11);
    k.quadTo(canopy, 12, 9, 9.2, 11);
    k.quadTo(canopy, 6.3, 9, 3.5, 11);
    k.p.drawPath(canopy);
    k.line(12, 10.5, 12, 20);
    k.line(5, 20.5, 19, 20.5);
}

void drawBell(Ink& k)
{
    QPainterPath b = k.path(4.5, 17.5);
    k.lineTo(b, 6, 15.5);
    k.lineTo(b, 6, 11);
    // The dome runs over the top from (6, 11) to (18, 11), so it continues both straight sides.
    b.arcTo(k.box(6, 5, 12, 12), 180, -180);
    k.lineTo(b, 18, 15.5);
    k.lineTo(b, 19.5, 17.5);
    b.closeSubpath();
    k.p.drawPath(b);
    k.line(12, 3, 12, 5);
    // A positive span from 180 degrees gives the lower half of the ellipse, the clapper under the
    // rim.
    k.arc(10, 18, 4, 3.5, 180, 180);
}

void drawBook(Ink& k)
{
    // Both pages start and end on the spine and stay open there; the single line drawn last serves
    // as the inner edge of both.
    QPainterPath left = k.path(12, 6.5);
    k.cubicTo(left, 10, 4.8, 6, 4.3, 3, 5);
    k.lineTo(left, 3, 18.5);
    k.cubicTo(left, 6, 17.8, 10, 18.5, 12, 20);
    QPainterPath right = k.path(12, 6.5);
    k.cubicTo(right, 14, 4.8, 18, 4.3, 21, 5);
    k.lineTo(right, 21, 18.5);
    k.cubicTo(right, 18, 17.8, 14, 18.5, 12, 20);
    k.p.drawPath(left);
    k.p.drawPath(right);
    k.line(12, 6.5, 12, 20);
}

void drawBox(Ink& k)
{
    k.rect(3, 7, 18, 14, 2);
    k.line(3, 11, 21, 11);
    k.line(10, 14.5, 14, 14.5);
    k.line(6, 3.5, 18, 3.5);
}

void drawBuild(Ink& k)
{
    k.rect(3.5, 13, 7.5, 7.5, 1.5);
    k.rect(13, 13, 7.5, 7.5, 1.5);
    // The upper block is centred at 8.25 + 3.75 = 12, midway between the two lower ones.
    k.rect(8.25, 3.5, 7.5, 7.5, 1.5);
}

void drawCalculator(Ink& k)
{
    k.rect(5, 2.5, 14, 19, 2);
    k.rect(8, 5.5, 8, 4, 1);
    for (qreal y : { 13.5, 17.5 })
        for (qreal x : { 8.5, 12.0, 15.5 })
            k.dot(x, y);
}

void drawCard(Ink& k)
{
    k.rect(2.5, 5, 19, 14, 2);
    k.line(2.5, 9.5, 21.5, 9.5);
    k.line(6, 15, 10, 15);
}

void drawCart(Ink& k)
{
    // One stroke forms handle, basket and rim. Its end (6, 8) lies on the slanted side from (5, 4)
    // to (8, 16), so the basket looks closed without closing the path.
    k.poly({ { 2.5, 4 }, { 5, 4 }, { 8, 16 }, { 19, 16 }, { 21, 8 }, { 6, 8 } });
    k.circle(9, 20, 1.5);
    k.circle(18, 20, 1.5);
}

void drawChart(Ink& k)
{
    k.poly({ { 3, 3.5 }, { 3, 20.5 }, { 21, 20.5 } });
    k.line(8, 16.5, 8, 12);
    k.line(12.5, 16.5, 12.5, 7);
    k.line(17, 16.5, 17, 10);
}

void drawChat(Ink& k)
{
    QPainterPath front = k.path(5, 3.5);
    k.lineTo(front, 14, 3.5);
    k.quadTo(front, 16.5, 3.5, 16.5, 6);
    k.lineTo(front, 16.5, 11);
    k.quadTo(front, 16.5, 13.5, 14, 13.5);
    k.lineTo(front, 8.5, 13.5);
    k.lineTo(front, 5, 16.5);
    k.lineTo(front, 5, 13.5);
    k.quadTo(front, 2.5, 13.5, 2.5, 11);
    k.lineTo(front, 2.5, 6);
    k.quadTo(front, 2.5, 3.5, 5, 3.5);
    k.p.drawPath(front);
    // Icons have no fill that could hide one bubble behind another, so the rear bubble is an open
    // path that stops short of the front one.
    QPainterPath back = k.path(19.5, 8.5);
    k.quadTo(back, 21.5, 8.8, 21.5, 11);
    k.lineTo(back, 21.5, 16);
    k.quadTo(back, 21.5, 18.5, 19, 18.5);
    k.lineTo(back, 19, 21);
    k.lineTo(back, 16, 18.5);
    k.lineTo(back, 12, 18.5);
    k.quadTo(back, 10, 18.5, 9.5, 16.8);
    k.p.drawPath(back);
}

void drawCheque(Ink& k)
{
    k.rect(2.5, 6, 19, 12, 1.5);
    k.line(5.5, 10, 11, 10);
    k.line(5.5, 14.5, 11, 14.5);
    QPainterPath sign = k.path(13.5, 15);
    k.cubicTo(sign, 14.5, 11, 15.5, 11, 16, 14.5);
    k.cubicTo(sign, 16.5, 12.5, 17.5, 12.5, 18.5, 14.5);
    k.p.drawPath(sign);
}

void drawChecklist(Ink& k)
{
    k.poly({ { 3.5, 6.5 }, { 5, 8 }, { 8, 5 } });
    k.poly({ { 3.5, 14.5 }, { 5, 16 }, { 8, 13 } });
    k.line(11.5, 6.5, 20.5, 6.5);
    k.line(11.5, 14.5, 20.5, 14.5);
    k.line(11.5, 19.5, 17, 19.5);
}

// Shared by drawClipboard and drawTaskCheck. The board is left open between x = 8.5 and 15.5,
// exactly the width of the clip, so no edge shows through it.
void clipboardOutline(Ink& k)
{
    k.poly({ { 8.5, 4.5 }, { 6.5, 4.5 }, { 5, 6 }, { 5, 20 }, { 6.5, 21.5 }, { 17.5, 21.5 }, { 19, 20 }, { 19, 6 },
        { 17.5, 4.5 }, { 15.5, 4.5 } });
    k.rect(8.5, 2.5, 7, 4, 1);
}

void drawClipboard(Ink& k)
{
    clipboardOutline(k);
    k.line(8.5, 11, 15.5, 11);
    k.line(8.5, 14.5, 15.5, 14.5);
    k.line(8.5, 18, 12.5, 18);
}

void drawCompare(Ink& k)
{
    k.rect(3.5, 8, 6, 12.5, 1.5);
    k.rect(14.5, 3.5, 6, 17, 1.5);
    k.line(12, 2.5, 12, 21.5);
}

void drawCounter(Ink& k)
{
    for (qreal x : { 6.0, 9.5, 13.0, 16.5 })
        k.line(x, 5, x, 19);
    k.line(3.5, 15.5, 20.5, 8.5);
}

void drawCup(Ink& k)
{
    QPainterPath body = k.path(4, 8.5);
    k.lineTo(body, 16.5, 8.5);
    k.lineTo(body, 16.5, 15);
    k.cubicTo(body, 16.5, 18.5, 14.5, 20.5, 11.5, 20.5);
    k.lineTo(body, 9, 20.5);
    k.cubicTo(body, 6, 20.5, 4, 18.5, 4, 15);
    body.closeSubpath();
    k.p.drawPath(body);
    // The handle starts and ends on x = 16.5, the cup's right edge. Control points at 21 pull the
    // curve out to only about 20.1.
    QPainterPath handle = k.path(16.5, 10.5);
    k.lineTo(handle, 17.5, 10.5);
    k.cubicTo(handle, 21, 10.5, 21, 16, 17.5, 16);
    k.lineTo(handle, 16.5, 16);
    k.p.drawPath(handle);
    k.line(8, 3.5, 8, 5.5);
    k.line(12.5, 3.5, 12.5, 5.5);
}

void drawDatabase(Ink& k)
{
    k.p.drawEllipse(k.box(4.5, 3, 15, 6));
    k.line(4.5, 6, 4.5, 18);
    k.line(19.5, 6, 19.5, 18);
    // Both arcs are lower halves of boxes centred on y = 12 and y = 18, so the last one joins the
    // ends of the side lines.
    k.arc(4.5, 9, 15, 6, 180, 180);
    k.arc(4.5, 15, 15, 6, 180, 180);
}

void drawDocument(Ink& k)
{
    k.rect(5, 2.5, 14, 19, 2);
    for (qreal y : { 8.0, 12.0, 16.0 })
        k.line(8, y, 16, y);
}

void drawDoor(Ink& k)
{
    k.poly({ { 6.5, 21 }, { 6.5, 3 }, { 17.5, 3 }, { 17.5, 21 } });
    k.line(3.5, 21, 20.5, 21);
    k.dot(14.5, 12.5, 1.3);
}

void drawEdit(Ink& k)
{
    k.shape({ { 4, 20 }, { 4.8, 16 }, { 15.5, 5.3 }, { 18.7, 8.5 }, { 8, 19.2 } });
    // Both ends of this line lie on the pencil's long edges, where x + y is 20.8 on one side and
    // 27.2 on the other. Moving the body means moving the line too.
    k.line(13.3, 7.5, 16.5, 10.7);
    k.line(13, 20.5, 20, 20.5);
}

void drawExit(Ink& k)
{
    k.poly({ { 10.5, 3.5 }, { 4.5, 3.5 }, { 4.5, 20.5 }, { 10.5, 20.5 } });
    k.line(10, 12, 20.5, 12);
    k.poly({ { 16.5, 8 }, { 20.5, 12 }, { 16.5, 16 } });
}

void drawFactory(Ink& k)
{
    k.shape({ { 3, 20.5 }, { 3, 10.5 }, { 8, 13.5 }, { 8, 10.5 }, { 13, 13.5 }, { 14.5, 3.5 }, { 18.5, 3.5 },
        { 20.5, 20.5 } });
    k.line(6.5, 17, 8, 17);
    k.line(11, 17, 12.5, 17);
    k.line(15.5, 17, 17, 17);
}

void drawFlag(Ink& k)
{
    k.line(5, 3.5, 5, 21);
    k.shape({ { 5, 4 }, { 19.5, 4 }, { 16, 8.5 }, { 19.5, 13 }, { 5, 13 } });
}

void drawFolder(Ink& k)
{
    k.shape({ { 3, 19 }, { 3, 5 }, { 9.5, 5 }, { 11.5, 7.5 }, { 21, 7.5 }, { 21, 19 } });
}

void drawGavel(Ink& k)
{
    k.shape({ { 11.6, 3.5 }, { 14.5, 6.4 }, { 7.4, 13.5 }, { 4.5, 10.6 } });
    // The handle starts at the middle of the head's lower-right edge, near (10.95, 9.95).
    k.line(11, 10, 18, 17);
    k.line(11.5, 20.5, 21, 20.5);
}

void drawGear(Ink& k)
{
    k.circle(12, 12, 3);
    QPainterPath rim;
    const int teeth = 8;
    // Each tooth takes four points 11.25 degrees apart, two at radius 9 and two at 6.8, which
    // gives 32 points for 8 teeth. The angle begins at -90, straight up because y grows downward,
    // plus half a step, so the first point is at -84.375 degrees.
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal a = qDegreesToRadians(i * 360.0 / (teeth * 4) - 90 + 360.0 / (teeth * 8));
        const qreal rad = (i % 4 < 2) ? 9.0 : 6.8;
        const QPointF q = k.at(12 + rad * std::cos(a), 12 + rad * std::sin(a));
        if (i == 0)
            rim.moveTo(q);
        else
            rim.lineTo(q);
    }
    rim.closeSubpath();
    k.p.drawPath(rim);
}

void drawGift(Ink& k)
{
    k.rect(3, 7.5, 18, 4, 1);
    k.poly({ { 4.5, 11.5 }, { 4.5, 20.5 }, { 19.5, 20.5 }, { 19.5, 11.5 } });
    k.line(12, 7.5, 12, 20.5);
    QPainterPath bow = k.path(12, 7.5);
    k.cubicTo(bow, 9.5, 2.5, 5, 4.5, 8, 7.5);
    // A second subpath for the mirrored loop; starting it with moveTo avoids a stroke from the end
    // of the first loop back to the knot.
    bow.moveTo(k.at(12, 7.5));
    k.cubicTo(bow, 14.5, 2.5, 19, 4.5, 16, 7.5);
    k.p.drawPath(bow);
}

void drawGrid(Ink& k) { drawApps(k); }

void drawHistory(Ink& k)
{
    // Runs clockwise for 320 degrees from the left end (4.5, 12), leaving a 40-degree gap at the
    // lower left. The arrowhead's tip lies close to the arc's start.
    k.arc(4.5, 4, 16, 16, 180, -320);
    k.poly({ { 2.5, 9.8 }, { 4.5, 12.3 }, { 7, 10.3 } });
    k.poly({ { 12.5, 7.5 }, { 12.5, 12 }, { 15.5, 14 } });
}

void drawIdCard(Ink& k)
{
    k.rect(2.5, 5, 19, 14, 2);
    k.circle(8, 10.5, 2);
    QPainterPath body = k.path(5, 16);
    k.cubicTo(body, 5, 13.5, 11, 13.5, 11, 16);
    k.p.drawPath(body);
    k.line(14, 10, 18.5, 10);
    k.line(14, 14, 17, 14);
}

void drawInbox(Ink& k)
{
    k.shape({ { 3, 13 }, { 6, 4.5 }, { 18, 4.5 }, { 21, 13 }, { 21, 19.5 }, { 3, 19.5 } });
    // The tray's lip begins and ends on the outline's corners at y = 13.
    k.poly({ { 3, 13 }, { 8, 13 }, { 9.5, 15.5 }, { 14.5, 15.5 }, { 16, 13 }, { 21, 13 } });
}

void drawKey(Ink& k)
{
    k.circle(7.5, 16.5, 4);
    // The shaft begins about 4.1 units from the ring's centre, just at its edge. Both teeth start
    // on the shaft, where x + y is 24.
    k.line(10.4, 13.6, 20, 4);
    k.line(17, 7, 19.5, 9.5);
    k.line(14.5, 9.5, 16.5, 11.5);
}

void drawKitchen(Ink& k)
{
    QPainterPath hat = k.path(7, 15.5);
    k.lineTo(hat, 7, 12.3);
    k.cubicTo(hat, 3.3, 11.5, 3.5, 5.5, 8, 6.5);
    k.cubicTo(hat, 9, 2.7, 15, 2.7, 16, 6.5);
    k.cubicTo(hat, 20.5, 5.5, 20.7, 11.5, 17, 12.3);
    k.lineTo(hat, 17, 15.5);
    // The hat is left open at the bottom, since the top edge of the band drawn next closes it at y
    // = 15.5.
    k.p.drawPath(hat);
    k.rect(7, 15.5, 10, 5, 1);
}

void drawLabel(Ink& k)
{
    k.shape({ { 4, 4.5 }, { 20, 4.5 }, { 20, 14 }, { 14, 20 }, { 4, 20 } });
    k.poly({ { 20, 14 }, { 14, 14 }, { 14, 20 } });
    k.line(7.5, 9, 16.5, 9);
    k.line(7.5, 13, 10.5, 13);
}

void drawLaptop(Ink& k)
{
    k.rect(5, 5, 14, 10.5, 1.5);
    k.line(2.5, 19, 21.5, 19);
}

void drawLightbulb(Ink& k)
{
    QPainterPath bulb = k.path(9, 16.5);
    k.lineTo(bulb, 9, 14.8);
    k.cubicTo(bulb, 7, 13.5, 5.5, 11.5, 5.5, 9.5);
    k.cubicTo(bulb, 5.5, 5.5, 8.5, 3, 12, 3);
    k.cubicTo(bulb, 15.5, 3, 18.5, 5.5, 18.5, 9.5);
    k.cubicTo(bulb, 18.5, 11.5, 17, 13.5, 15, 14.8);
    k.lineTo(bulb, 15, 16.5);
    bulb.closeSubpath();
    k.p.drawPath(bulb);
    k.line(9.5, 19, 14.5, 19);
    k.line(10.5, 21.5, 13.5, 21.5);
}

void drawList(Ink& k)
{
    for (qreal y : { 6.0, 12.0, 18.0 }) {
        k.dot(4.5, y, 1.3);
        k.line(9, y, 20.5, y);
    }
}

void drawLock(Ink& k)
{
    k.rect(5, 10.5, 14, 10.5, 2);
    QPainterPath shackle = k.path(8, 10.5);
    k.lineTo(shackle, 8, 7.5);
    // The half circle joins the shackle's straight sides at (8, 7.5) and (16, 7.5).
    shackle.arcTo(k.box(8, 3.5, 8, 8), 180, -180);
    k.lineTo(shackle, 16, 10.5);
    k.p.drawPath(shackle);
    k.dot(12, 15, 1.3);
    k.line(12, 15, 12, 17.5);
}

void drawMail(Ink& k)
{
    k.rect(3, 5.5, 18, 13, 2);
    k.poly({ { 3.5, 7 }, { 12, 13 }, { 20.5, 7 } });
}

void drawMedical(Ink& k)
{
    k.shape({ { 9, 3.5 }, { 15, 3.5 }, { 15, 9 }, { 20.5, 9 }, { 20.5, 15 }, { 15, 15 }, { 15, 20.5 }, { 9, 20.5 },
        { 9, 15 }, { 3.5, 15 }, { 3.5, 9 }, { 9, 9 } });
}

void drawMenu(Ink& k)
{
    // A serving cloche.
    QPainterPath dome = k.path(4, 16);
    // The arc is the upper half of a circle of radius 8 centred on the plate line, so the dome
    // peaks at y = 8, just below the knob that ends at 7.6.
    dome.arcTo(k.box(4, 8, 16, 16), 180, -180);
    k.p.drawPath(dome);
    k.line(2.5, 16, 21.5, 16);
    k.line(5.5, 19.5, 18.5, 19.5);
    k.circle(12, 6, 1.6);
}

void drawMoney(Ink& k)
{
    k.rect(2.5, 6, 19, 12, 2);
    k.circle(12, 12, 3);
    k.dot(6, 12, 1);
    k.dot(18, 12, 1);
}

void drawMonitor(Ink& k)
{
    k.rect(2.5, 4, 19, 12.5, 2);
    k.line(12, 16.5, 12, 20);
    k.line(8, 20, 16, 20);
}

void drawPeople(Ink& k)
{
    personAt(k, 9, 8, 6.5);
    k.circle(16.5, 7.5, 3);
    // Only the right shoulder of the second person is drawn, because the front figure occupies the
    // left.
    QPainterPath back = k.path(17.5, 13.8);
    k.cubicTo(back, 20, 14.3, 21.5, 16.8, 21.5, 20.5);
    k.p.drawPath(back);
}

void drawPercent(Ink& k)
{
    k.line(18.5, 5.5, 5.5, 18.5);
    k.circle(7, 7, 2.5);
    k.circle(17, 17, 2.5);
}

void drawPerson(Ink& k) { personAt(k, 12, 7.5, 7.5); }

void drawPersonAdd(Ink& k)
{
    personAt(k, 9, 8, 6.5);
    k.line(16.5, 11, 21.5, 11);
    k.line(19, 8.5, 19, 13.5);
}

void drawPhone(Ink& k)
{
    k.rect(6.5, 2.5, 11, 19, 2.5);
    k.line(10.5, 18.5, 13.5, 18.5);
}

void drawPie(Ink& k)
{
    QPainterPath big = k.path(11, 5);
    // Three quarters of a circle, counter-clockwise from the top to the right end (19, 13). The
    // line to the centre and the closing edge leave the upper-right quarter open for the slice.
    big.arcTo(k.box(3, 5, 16, 16), 90, 270);
    k.lineTo(big, 11, 13);
    big.closeSubpath();
    k.p.drawPath(big);
    QPainterPath slice = k.path(13.5, 10.5);
    k.lineTo(slice, 13.5, 3);
    // The slice turns clockwise from the top to the right about its own centre (13.5, 10.5),
    // shifted 2.5 units right and up from the larger piece.
    slice.arcTo(k.box(6, 3, 15, 15), 90, -90);
    slice.closeSubpath();
    k.p.drawPath(slice);
}

void drawPlusMinus(Ink& k)
{
    k.line(6, 8.5, 18, 8.5);
    k.line(12, 3.5, 12, 13.5);
    k.line(6, 19, 18, 19);
}

void drawQr(Ink& k)
{
    k.rect(3.5, 3.5, 7, 7, 1.5);
    k.rect(13.5, 3.5, 7, 7, 1.5);
    k.rect(3.5, 13.5, 7, 7, 1.5);
    // The first three dots fill the corner squares; the other five scatter over the free
    // lower-right quarter.
    k.dot(7, 7);
    k.dot(17, 7);
    k.dot(7, 17);
    k.dot(14.5, 14.5);
    k.dot(19.5, 14.5);
    k.dot(17, 17);
    k.dot(14.5, 19.5);
    k.dot(19.5, 19.5);
}

void drawReceipt(Ink& k)
{
    // The bottom edge alternates between y = 21 and 19.5 as a torn strip, and the last point
    // repeats the first to complete the outline. drawSales carries its own copy of these points,
    // so a change of shape has to be made in both.
    k.poly({ { 5, 21 }, { 5, 3 }, { 19, 3 }, { 19, 21 }, { 16.7, 19.5 }, { 14.3, 21 }, { 12, 19.5 }, { 9.7, 21 },
        { 7.3, 19.5 }, { 5, 21 } });
    k.line(8.5, 8, 15.5, 8);
    k.line(8.5, 12, 15.5, 12);
    k.line(8.5, 16, 12.5, 16);
}

void drawReport(Ink& k)
{
    k.rect(5, 2.5, 14, 19, 2);
    k.line(9, 17.5, 9, 14);
    k.line(12, 17.5, 12, 9);
    k.line(15, 17.5, 15, 12);
}

void drawSafe(Ink& k)
{
    k.rect(3, 3.5, 18, 15.5, 2);
    // The dial's centre, 11.25, is the middle of the door: 3.5 plus half of 15.5.
    k.circle(12, 11.25, 3.5);
    k.dot(12, 11.25, 1);
    k.line(6.5, 19, 6.5, 21);
    k.line(17.5, 19, 17.5, 21);
}

void drawSales(Ink& k)
{
    k.poly({ { 5, 21 }, { 5, 3 }, { 19, 3 }, { 19, 21 }, { 16.7, 19.5 }, { 14.3, 21 }, { 12, 19.5 }, { 9.7, 21 },
        { 7.3, 19.5 }, { 5, 21 } });
    k.poly({ { 8, 14.5 }, { 10.5, 11.5 }, { 13, 13.5 }, { 16, 8.5 } });
    k.poly({ { 13.3, 8.3 }, { 16, 8.5 }, { 16.3, 11.2 } });
}

void drawScale(Ink& k)
{
    k.line(12, 4.5, 12, 20);
    k.line(8, 20.5, 16, 20.5);
    k.line(5.5, 7, 18.5, 7);
    k.dot(12, 4, 1.3);
    // Each pass draws one side around its beam end, with cords from (x, 7) to both rims. The
    // control point at y = 18.5 makes the pan sag to 16.25.
    for (qreal x : { 5.5, 18.5 }) {
        k.poly({ { x - 3, 14 }, { x, 7 }, { x + 3, 14 } });
        QPainterPath pan = k.path(x - 3, 14);
        k.quadTo(pan, x, 18.5, x + 3, 14);
        pan.closeSubpath();
        k.p.drawPath(pan);
    }
}

void drawScan(Ink& k)
{
    k.poly({ { 3, 8 }, { 3, 3 }, { 8, 3 } });
    k.poly({ { 16, 3 }, { 21, 3 }, { 21, 8 } });
    k.poly({ { 21, 16 }, { 21, 21 }, { 16, 21 } });
    k.poly({ { 8, 21 }, { 3, 21 }, { 3, 16 } });
    k.line(6.5, 12, 17.5, 12);
}

void drawSchool(Ink& k)
{
    k.shape({ { 12, 4.5 }, { 21.5, 9 }, { 12, 13.5 }, { 2.5, 9 } });
    QPainterPath cap = k.path(6.5, 11.2);
    k.lineTo(cap, 6.5, 15.5);
    k.cubicTo(cap, 9, 18.5, 15, 18.5, 17.5, 15.5);
    k.lineTo(cap, 17.5, 11.2);
    k.p.drawPath(cap);
    k.line(21.5, 9, 21.5, 15);
}

void drawScooter(Ink& k)
{
    k.circle(6, 18, 2.5);
    k.circle(18.5, 18, 2.5);
    // The steering column and front wheel are on the right, so the table marks this icon as
    // directional.
    k.line(15.5, 5, 18.5, 18);
    k.line(13.5, 5, 16, 5);
    k.poly({ { 3, 15 }, { 10, 15 }, { 12, 18 }, { 16, 18 } });
    k.rect(3, 7.5, 6.5, 5, 1);
    k.line(6.25, 12.5, 6.25, 15);
}

void drawSearch(Ink& k)
{
    k.circle(10.5, 10.5, 6.5);
    k.line(15.3, 15.3, 20.5, 20.5);
}

void drawShield(Ink& k)
{
    shieldOutline(k);
    k.poly({ { 8.5, 12 }, { 11, 14.5 }, { 15.5, 9.5 } });
}

void drawSignature(Ink& k)
{
    QPainterPath s = k.path(3, 16);
    k.cubicTo(s, 5, 8, 8.5, 5.5, 8.5, 9);
    k.cubicTo(s, 8.5, 12, 5.5, 15.5, 7, 16);
    k.cubicTo(s, 9, 16.5, 11, 10.5, 12.5, 12.5);
    k.cubicTo(s, 13.5, 14, 14, 15.5, 15.5, 14);
    k.cubicTo(s, 17, 12.5, 18, 12.5, 21, 14);
    k.p.drawPath(s);
    k.line(3, 20, 21, 20);
}

void drawSms(Ink& k)
{
    QPainterPath b = k.path(6, 4);
    k.lineTo(b, 18, 4);
    k.quadTo(b, 21, 4, 21, 7);
    k.lineTo(b, 21, 14);
    k.quadTo(b, 21, 17, 18, 17);
    k.lineTo(b, 11, 17);
    k.lineTo(b, 7, 20.5);
    k.lineTo(b, 7, 17);
    k.lineTo(b, 6, 17);
    k.quadTo(b, 3, 17, 3, 14);
    k.lineTo(b, 3, 7);
    // The outline returns to its start on the straight top edge, so it needs no closing join.
    k.quadTo(b, 3, 4, 6, 4);
    k.p.drawPath(b);
    for (qreal x : { 8.0, 12.0, 16.0 })
        k.dot(x, 10.5, 1.2);
}

void drawSparkle(Ink& k)
{
    QPainterPath s = k.path(12, 3);
    // Control points one unit from the centre's axes bend the sides inward: the first curve passes
    // (14.75, 9.25), where a straight edge would pass (16.5, 7.5).
    k.quadTo(s, 13, 11, 21, 12);
    k.quadTo(s, 13, 13, 12, 21);
    k.quadTo(s, 11, 13, 3, 12);
    k.quadTo(s, 11, 11, 12, 3);
    k.p.drawPath(s);
}

void drawStar(Ink& k)
{
    QPainterPath s;
    // Even points are tips at radius 9.5 and odd ones inner corners at 4.2, 36 degrees apart from
    // the top. The centre is lowered to 12.8 because a star reaches less far down than up: it
    // spans about y 3.3 to 20.5.
    for (int i = 0; i < 10; ++i) {
        const qreal a = qDegreesToRadians(-90 + i * 36.0);
        const qreal rad = (i % 2) ? 4.2 : 9.5;
        const QPointF q = k.at(12 + rad * std::cos(a), 12.8 + rad * std::sin(a));
        if (i == 0)
            s.moveTo(q);
        else
            s.lineTo(q);
    }
    s.closeSubpath();
    k.p.drawPath(s);
}

void drawSwap(Ink& k)
{
    k.line(4, 8, 19.5, 8);
    k.poly({ { 16, 4.5 }, { 19.5, 8 }, { 16, 11.5 } });
    k.line(20, 16, 4.5, 16);
    k.poly({ { 8, 12.5 }, { 4.5, 16 }, { 8, 19.5 } });
}

void drawTable(Ink& k)
{
    k.rect(2.5, 7, 19, 3.5, 1);
    k.line(5.5, 10.5, 5.5, 20);
    k.line(18.5, 10.5, 18.5, 20);
    k.line(5.5, 15, 18.5, 15);
}

void drawTag(Ink& k)
{
    k.shape({ { 3.5, 12.5 }, { 12.5, 3.5 }, { 20.5, 3.5 }, { 20.5, 11.5 }, { 11.5, 20.5 } });
    k.circle(16.5, 7.5, 1.5);
}

void drawTarget(Ink& k)
{
    k.circle(12, 12, 9);
    k.circle(12, 12, 5.2);
    k.dot(12, 12, 1.6);
}

void drawTaskCheck(Ink& k)
{
    clipboardOutline(k);
    k.poly({ { 8.5, 13.5 }, { 11, 16 }, { 15.5, 11 } });
}

void drawTrash(Ink& k)
{
    k.line(3.5, 6.5, 20.5, 6.5);
    k.poly({ { 9, 6.5 }, { 9, 3.5 }, { 15, 3.5 }, { 15, 6.5 } });
    k.poly({ { 5.5, 6.5 }, { 6.5, 20.5 }, { 17.5, 20.5 }, { 18.5, 6.5 } });
    k.line(10, 10.5, 10, 16.5);
    k.line(14, 10.5, 14, 16.5);
}

void drawTrend(Ink& k)
{
    k.poly({ { 3, 17 }, { 9, 11 }, { 13, 15 }, { 20.5, 7.5 } });
    k.poly({ { 15, 7.5 }, { 20.5, 7.5 }, { 20.5, 13 } });
}

void drawTruck(Ink& k)
{
    k.rect(2.5, 5, 12, 11.5, 1);
    // The cab starts and ends on x = 14.5, the right edge of the cargo box, which supplies its
    // rear wall.
    k.poly({ { 14.5, 9 }, { 18.5, 9 }, { 21.5, 12.5 }, { 21.5, 16.5 }, { 14.5, 16.5 } });
    k.circle(7, 18.5, 2);
    k.circle(17.5, 18.5, 2);
}

void drawUpload(Ink& k)
{
    k.poly({ { 4, 15 }, { 4, 20 }, { 20, 20 }, { 20, 15 } });
    k.line(12, 15.5, 12, 3.5);
    k.poly({ { 7.5, 8 }, { 12, 3.5 }, { 16.5, 8 } });
}

void drawWallet(Ink& k)
{
    k.rect(3, 6, 18, 14, 2);
    k.poly({ { 5, 6 }, { 15.5, 3 }, { 17, 6 } });
    // The clasp ends at x = 21, flush with the wallet's right edge.
    k.rect(14, 10.5, 7, 5, 1.5);
    k.dot(17, 13, 1);
}

void drawWarehouse(Ink& k)
{
    k.poly({ { 3, 21 }, { 3, 9 }, { 12, 3.5 }, { 21, 9 }, { 21, 21 } });
    k.poly({ { 7, 21 }, { 7, 12.5 }, { 17, 12.5 }, { 17, 21 } });
    k.line(7, 16.5, 17, 16.5);
}

void drawWrench(Ink& k)
{
    // A spanner lying corner to corner: a ring with a slot at the top end, the handle
    // running down to a round end.
    const auto ring = [&k](qreal cx, qreal cy, qreal rad) { return k.box(cx - rad, cy - rad, 2 * rad, 2 * rad); };
    // The path's points are computed to land on the rings. At 24.2 degrees the large ring of
    // radius 4.5 passes (20.1, 6.16), and the last arc ends at 65.8 degrees, back at (17.84, 3.9).
    // arcTo joins any mismatch with a straight line, so changing a radius or angle means
    // recomputing the neighbouring points.
    QPainterPath w = k.path(17.84, 3.9);
    k.lineTo(w, 15.22, 6.52);
    k.lineTo(w, 17.48, 8.78);
    k.lineTo(w, 20.1, 6.16);
    w.arcTo(ring(16, 8, 4.5), 24.2, -138.4);
    k.lineTo(w, 6.63, 19.63);
    // Half a turn around the small ring, from its lower right to its upper left, rounds off the
    // handle's end.
    w.arcTo(ring(5.5, 18.5, 1.6), -45, -180);
    k.lineTo(w, 11.9, 9.84);
    w.arcTo(ring(16, 8, 4.5), 204.2, -138.4);
    w.closeSubpath();
    k.p.drawPath(w);
}

void drawPlug(Ink& k)
{
    k.line(9, 3, 9, 7);
    k.line(15, 3, 15, 7);
    QPainterPath body = k.path(6, 7);
    k.lineTo(body, 18, 7);
    k.lineTo(body, 18, 11);
    // The two curves meet at (12, 16), where the cord begins.
    k.cubicTo(body, 18, 14.5, 15.5, 16, 12, 16);
    k.cubicTo(body, 8.5, 16, 6, 14.5, 6, 11);
    body.closeSubpath();
    k.p.drawPath(body);
    k.line(12, 16, 12, 21);
}

// A table row: the drawing function and whether mirroring applies to it.
struct Drawing {
    Draw draw;
    bool directional = false; // points along the reading direction, so it turns in right-to-left
};

// Built once on first use. Several names may share a drawing, as cash and money do, so editing one
// function can change more than one icon. A new icon needs its function and a row here, plus the
// flag if it has a front and a back.
const QHash<QString, Drawing>& drawings()
{
    static const QHash<QString, Drawing> table = {
        { "activity", { drawActivity } },
        { "admin", { drawAdmin } },
        { "apps", { drawApps } },
        { "archive", { drawArchive } },
        { "bank", { drawBank } },
        { "barcode", { drawBarcode } },
        { "beach", { drawBeach } },
        { "bell", { drawBell } },
        { "book", { drawBook } },
        { "box", { drawBox } },
        { "build", { drawBuild } },
        { "calculator", { drawCalculator } },
        { "card", { drawCard } },
        { "cart", { drawCart } },
        { "cash", { drawMoney } },
        { "chart", { drawChart } },
        { "chat", { drawChat } },
        { "checklist", { drawChecklist } },
        { "cheque", { drawCheque } },
        { "clipboard", { drawClipboard } },
        { "compare", { drawCompare } },
        { "counter", { drawCounter } },
        { "cup", { drawCup } },
        { "dashboard", { drawApps } },
        { "database", { drawDatabase } },
        { "document", { drawDocument } },
        { "door", { drawDoor } },
        { "edit", { drawEdit } },
        { "exit", { drawExit, true } },
        { "factory", { drawFactory } },
        { "family", { drawPeople } },
        { "flag", { drawFlag } },
        { "folder", { drawFolder } },
        { "gavel", { drawGavel } },
        { "gear", { drawGear } },
        { "gift", { drawGift } },
        { "grid", { drawGrid } },
        { "history", { drawHistory } },
        { "id_card", { drawIdCard } },
        { "inbox", { drawInbox } },
        { "key", { drawKey } },
        { "kitchen", { drawKitchen } },
        { "label", { drawLabel } },
        { "laptop", { drawLaptop } },
        { "lightbulb", { drawLightbulb } },
        { "list", { drawList } },
        { "lock", { drawLock } },
        { "mail", { drawMail } },
        { "medical", { drawMedical } },
        { "menu", { drawMenu } },
        { "money", { drawMoney } },
        { "monitor", { drawMonitor } },
        { "operations", { drawGear } },
        { "people", { drawPeople } },
        { "percent", { drawPercent } },
        { "person", { drawPerson } },
        { "person_add", { drawPersonAdd } },
        { "phone", { drawPhone } },
        { "pie", { drawPie } },
        { "plug", { drawPlug } },
        { "plus_minus", { drawPlusMinus } },
        { "qr", { drawQr } },
        { "receipt", { drawReceipt } },
        { "report", { drawReport } },
        { "safe", { drawSafe } },
        { "sales", { drawSales } },
        { "scale", { drawScale } },
        { "scan", { drawScan } },
        { "school", { drawSchool } },
        { "scooter", { drawScooter, true } },
        { "search", { drawSearch } },
        { "shield", { drawShield } },
        { "signature", { drawSignature } },
        { "sms", { drawSms } },
        { "sparkle", { drawSparkle } },
        { "star", { drawStar } },
        { "swap", { drawSwap } },
        { "table", { drawTable } },
        { "tag", { drawTag } },
        { "target", { drawTarget } },
        { "task_check", { drawTaskCheck } },
        { "trash", { drawTrash } },
        { "trend", { drawTrend } },
        { "truck", { drawTruck, true } },
        { "upload", { drawUpload } },
        { "wallet", { drawWallet } },
        { "warehouse", { drawWarehouse } },
        { "wrench", { drawWrench } },
    };
    return table;
}

// The second source of icons, consulted by paintShellIcon only when drawings() lacks the name; an
// entry in both would use the drawing. An unknown name gives nullopt.
std::optional<platform::ui::Glyph> glyphFor(const QString& name)
{
    using G = platform::ui::Glyph;
    static const QHash<QString, G> map = {
        { "store", G::Shop },
        { "pin", G::Pin },
        { "camera", G::Camera },
        { "megaphone", G::Megaphone },
        { "warning", G::Warning },
        { "calendar", G::Calendar },
        { "clock", G::Clock },
        { "timer", G::Clock },
        { "schedule", G::Clock },
        { "refresh", G::Refresh },
        { "sync", G::Refresh },
        { "check", G::CheckCircle },
        { "plus", G::Plus },
        { "building", G::City },
        { "info", G::Info },
        { "gallery", G::Gallery },
        { "close", G::Close },
    };
    const auto it = map.constFind(name);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace shell_icons_local
using namespace shell_icons_local;
} // namespace

// True exactly when paintShellIcon would show a picture rather than its fallback letter. The two
// must keep consulting the same sources.
bool hasShellIcon(const QString& name)
{
    return drawings().contains(name) || glyphFor(name).has_value();
}

void paintShellIcon(QPainter& p, const QRectF& box, const QString& name, const QColor& color, bool mirrored)
{
    // Pen, brush, font and a possible mirror transform are changed below; the matching restore at
    // the end hands the painter back as it came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Icons stay square: a 40 by 24 box gives a side of 24, centred with 8 units free on the left
    // and right.
    const qreal s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // The stroke is two grid units wide but at least 1.5, a floor that applies below a side of 18.
    // A side of 48 gives 4.
    QPen pen(color, std::max<qreal>(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Callers may leave a brush set, as ShellIconTile does with its tint; it would fill the
    // outlines.
    p.setBrush(Qt::NoBrush);
    Ink k { p, r, s / 24, color };
    const auto it = drawings().constFind(name);
    if (it != drawings().constEnd()) {
        if (mirrored && it->directional) {
            // Together these map x to 2 * centre - x: with the centre at 50, 60 moves to 40.
            // Scaling alone would flip the icon about the painter's origin and move it out of its
            // box. Platform glyphs and the fallback are not mirrored.
            p.translate(2 * r.center().x(), 0);
            p.scale(-1, 1);
        }
        it->draw(k);
    } else if (const auto g = glyphFor(name)) {
        platform::ui::paintGlyph(p, r, *g, color);
    } else {
        // An unknown name still shows something: a frame with its first letter in upper case. An
        // empty name shows the frame alone.
        k.rect(2, 2, 20, 20, 5);
        QFont f = p.font();
        // A pixel size must be above zero, and the conversion to int can reach zero for tiny
        // icons: a side of 2 gives 0.83, cut to 0 and raised to 1.
        f.setPixelSize(std::max(1, int(10 * k.u)));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, name.left(1).toUpper());
    }
    p.restore();
}

QPixmap shellIconPixmap(const QString& name, const QColor& color, int size, bool mirrored)
{
    const qreal dpr = 2.0;
    // The image holds twice as many pixels as the requested size, 48 by 48 for a size of 24. With
    // the ratio set before the painter opens, drawing still uses coordinates 0 to 24.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, so it has to be cleared before the strokes go on.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintShellIcon(p, QRectF(0, 0, size, size), name, color, mirrored);
    return pm;
}

} // namespace app
