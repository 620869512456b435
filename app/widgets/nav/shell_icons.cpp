#include "app/widgets/nav/shell_icons.h"

#include "platform/ui/glyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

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
        { "history", G::Clock },
        { "check", G::CheckCircle },
        { "plus", G::Plus },
        { "building", G::City },
        { "info", G::Info },
        { "trend", G::ArrowUp },
        { "gallery", G::Gallery },
        { "close", G::Close },
    };
    const auto it = map.constFind(name);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

void paintShellIcon(QPainter& p, const QRectF& box, const QString& name, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    QPen pen(color, std::max<qreal>(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal u = s / 24;
    const auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * u, r.top() + y * u); };
    if (name == QLatin1String("dashboard") || name == QLatin1String("grid")
        || name == QLatin1String("apps")) {
        for (int i = 0; i < 4; ++i) {
            const qreal x = (i % 2) ? 13 : 4, y = (i / 2) ? 13 : 4;
            p.drawRoundedRect(QRectF(at(x, y), QSizeF(7 * u, 7 * u)), 1.5 * u, 1.5 * u);
        }
    } else if (name == QLatin1String("activity") || name == QLatin1String("chart")) {
        QPainterPath path(at(2, 13));
        path.lineTo(at(7, 13));
        path.lineTo(at(10, 5));
        path.lineTo(at(14, 19));
        path.lineTo(at(17, 11));
        path.lineTo(at(22, 11));
        p.drawPath(path);
    } else if (name == QLatin1String("sparkle")) {
        QPainterPath path(at(12, 3));
        path.quadTo(at(13, 11), at(21, 12));
        path.quadTo(at(13, 13), at(12, 21));
        path.quadTo(at(11, 13), at(3, 12));
        path.quadTo(at(11, 11), at(12, 3));
        p.drawPath(path);
    } else if (name == QLatin1String("people") || name == QLatin1String("person")
        || name == QLatin1String("family")) {
        p.drawEllipse(QRectF(at(8, 3), QSizeF(8 * u, 8 * u)));
        QPainterPath body(at(4, 21));
        body.cubicTo(at(4, 14), at(20, 14), at(20, 21));
        p.drawPath(body);
    } else if (name == QLatin1String("bank")) {
        QPainterPath roof(at(3, 9));
        roof.lineTo(at(12, 3));
        roof.lineTo(at(21, 9));
        roof.closeSubpath();
        p.drawPath(roof);
        for (qreal x : { 6.0, 12.0, 18.0 })
            p.drawLine(at(x, 11), at(x, 18));
        p.drawLine(at(3, 21), at(21, 21));
    } else if (name == QLatin1String("box") || name == QLatin1String("warehouse")) {
        p.drawRoundedRect(QRectF(at(3, 7), QSizeF(18 * u, 14 * u)), 2 * u, 2 * u);
        p.drawLine(at(3, 11), at(21, 11));
        p.drawLine(at(10, 14), at(14, 14));
        p.drawLine(at(6, 3), at(18, 3));
    } else if (name == QLatin1String("money") || name == QLatin1String("cash")
        || name == QLatin1String("wallet")) {
        p.drawRoundedRect(QRectF(at(2, 6), QSizeF(20 * u, 12 * u)), 2 * u, 2 * u);
        p.drawEllipse(at(12, 12), 3 * u, 3 * u);
    } else if (name == QLatin1String("cart")) {
        QPainterPath path(at(2, 4));
        path.lineTo(at(5, 4));
        path.lineTo(at(8, 16));
        path.lineTo(at(19, 16));
        path.lineTo(at(21, 8));
        path.lineTo(at(6, 8));
        p.drawPath(path);
        p.drawEllipse(at(9, 20), 1.5 * u, 1.5 * u);
        p.drawEllipse(at(18, 20), 1.5 * u, 1.5 * u);
    } else if (name == QLatin1String("receipt") || name == QLatin1String("document")
        || name == QLatin1String("report") || name == QLatin1String("clipboard")
        || name == QLatin1String("checklist")) {
        p.drawRoundedRect(QRectF(at(5, 2), QSizeF(14 * u, 20 * u)), 2 * u, 2 * u);
        for (qreal y : { 8.0, 12.0, 16.0 })
            p.drawLine(at(8, y), at(16, y));
    } else if (name == QLatin1String("wrench") || name == QLatin1String("gear")
        || name == QLatin1String("operations")) {
        p.drawEllipse(at(12, 12), 7 * u, 7 * u);
        p.drawEllipse(at(12, 12), 2.5 * u, 2.5 * u);
    } else if (const auto g = glyphFor(name)) {
        platform::ui::paintGlyph(p, r, *g, color);
    } else {
        p.drawRoundedRect(r.adjusted(2 * u, 2 * u, -2 * u, -2 * u), 5 * u, 5 * u);
        QFont f = p.font();
        f.setPixelSize(int(10 * u));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, name.left(1).toUpper());
    }
    p.restore();
}

QPixmap shellIconPixmap(const QString& name, const QColor& color, int size)
{
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintShellIcon(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

} // namespace app
