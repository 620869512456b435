#pragma once

#include <functional>

class QWidget;

namespace app {

// Runs `run` once, from the event loop, right after `widget` has painted for the
// first time from now on (its paint finished, the frame drawn). For work a start-up
// frame does not show: it waits until that frame is out. Nothing runs if the widget
// goes first.
void afterFirstPaint(QWidget* widget, std::function<void()> run);

} // namespace app
