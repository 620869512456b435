#include "platform/ui/mirror.h"

#include <QWidget>

namespace platform::ui {

Mirror Mirror::of(const QWidget* w)
{
    return Mirror(w->layoutDirection() == Qt::RightToLeft, w->width());
}

} // namespace platform::ui
