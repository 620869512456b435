/*
 * Paints a rounded track over the full width and a second rounded bar on top for the share.
 */
#include "app/widgets/share_bar.h"

#include "app/theme/palette.h"
#include "platform/ui/mirror.h"

#include <QPainter>
#include <algorithm>

namespace app {

ShareBar::ShareBar(double share, QWidget* parent)
    : QWidget(parent)
    , _share(std::clamp(share, 0.0, 1.0))
{
    setFixedHeight(6);
}

void ShareBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::scheme().raised);
    p.drawRoundedRect(rect(), 3, 3);
    p.setBrush(colmera::accent);
    const platform::ui::Mirror mirror = platform::ui::Mirror::of(this);
    // A share of 0.25 in a width of 200 fills 50, measured from the start edge by the mirror.
    p.drawRoundedRect(mirror.rect(QRectF(0, 0, width() * _share, height())), 3, 3);
}

} // namespace app
