/*
 * Builds the card as nested layers: the outer layout holds the margin, the surface draws fill,
 * border and shadows, and an inner widget holds the padding around the child.
 */
#include "app/widgets/app_card.h"

#include "app/core/widgets/tappable.h"
#include "platform/ui/surface.h"

#include <QVBoxLayout>

namespace app {

AppCard::AppCard(QWidget* child, QWidget* parent) : AppCard(child, Options{}, parent) {}

AppCard::AppCard(QWidget* child, Options o, QWidget* parent) : QWidget(parent), _child(child)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(o.margin);
    outer->setSpacing(0);
    _box = new platform::ui::Surface(this);
    _box->setFill(o.color);
    _box->setBorder(o.borderColor, 1);
    _box->setRadius(kRadius);
    _box->setShadows({{colmera::cardShadowNear, 4, 12, -6}, {colmera::cardShadowFar, 1, 3, -1}});
    outer->addWidget(_box);
    auto* boxLayout = new QVBoxLayout(_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* padded = new QWidget(_box);
    auto* padLayout = new QVBoxLayout(padded);
    padLayout->setContentsMargins(o.padding);
    padLayout->setSpacing(0);
    padLayout->addWidget(child);
    // The tap target wraps the padded widget, not the bare child, so the padding reacts to taps
    // too. Without `onTap` none is made and tapTarget() stays null.
    if (o.onTap) {
        _tap = new core::Tappable(padded, o.onTap, kRadius, false, _box);
        boxLayout->addWidget(_tap);
    } else {
        boxLayout->addWidget(padded);
    }
}

} // namespace app
