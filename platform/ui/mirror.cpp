/*
 * Builds mirrors from the current layout direction; the application's has width 0, so it suits
 * chevrons, not coordinates.
 */
#include "platform/ui/mirror.h"

#include <QGuiApplication>
#include <QWidget>

namespace platform::ui {

Mirror Mirror::of(const QWidget* w)
{
    return Mirror(w->layoutDirection() == Qt::RightToLeft, w->width());
}

Mirror Mirror::ofApplication()
{
    return Mirror(QGuiApplication::layoutDirection() == Qt::RightToLeft, 0);
}

} // namespace platform::ui
