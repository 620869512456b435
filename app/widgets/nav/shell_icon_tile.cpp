/*
 * Paints a tinted rounded square with a shell icon inside, scaling corner and inset with the
 * tile's size.
 */
#include "app/widgets/nav/shell_icon_tile.h"

#include "app/widgets/nav/shell_icons.h"

#include <QPainter>

namespace app {

ShellIconTile::ShellIconTile(const QString& icon, const QColor& tone, const QColor& tint, int size, QWidget* parent)
    : QWidget(parent)
    , _icon(icon)
    , _tone(tone)
    , _tint(tint)
{
    setFixedSize(size, size);
}

void ShellIconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_tint);
    const qreal radius = width() * 0.27;
    p.drawRoundedRect(rect(), radius, radius);
    // A 50-pixel tile gets an inset of 12, leaving 26 for the icon, which may be mirrored in
    // right-to-left layouts.
    const qreal inset = width() * 0.24;
    paintShellIcon(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), _icon, _tone, isRightToLeft());
}

} // namespace app
