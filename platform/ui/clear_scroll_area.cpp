/*
 * Strips a scroll area of its frame and ground.
 */
#include "platform/ui/clear_scroll_area.h"

#include <QScrollArea>

namespace platform::ui {

void makeClearScrollArea(QScrollArea* area)
{
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The second selector reaches the viewport's child, the content widget itself.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"));
}

QScrollArea* clearScrollArea(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    makeClearScrollArea(area);
    return area;
}

} // namespace platform::ui
