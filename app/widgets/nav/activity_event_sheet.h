#pragma once

// The sheets of activity events: one event in full with the way to its record's
// screen, and a run of alike events with a row per event. Both rise over the window
// of the widget they are opened from and push the record's screen on its navigator.

#include "app/domain/home/activity_rules.h"
#include "app/utils/json.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QPushButton;

namespace platform::ui {
class DraggableSheet;
}

namespace app {

// A module's icon on a tile of its colour at 12 % opacity.
QWidget* activityModuleTile(const ActivityModuleStyle& style, int size, QWidget* parent = nullptr);

// Shows the event sheet over `host`'s window and returns at once.
void showActivityEventSheet(QWidget* host, const Json& event);
// The same, returning the open sheet (tests, callers that watch it close).
platform::ui::DraggableSheet* openActivityEventSheet(QWidget* host, const Json& event);

// Shows the sheet of a run of alike events over `host`'s window and returns at once.
void showActivityGroupSheet(QWidget* host, const ActivityGroup& group);
platform::ui::DraggableSheet* openActivityGroupSheet(QWidget* host, const ActivityGroup& group);

} // namespace app
