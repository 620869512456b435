#pragma once

class QScrollArea;
class QWidget;

namespace platform::ui {

// A frameless, resizable scroll area whose own and viewport backgrounds are clear, so
// the page or sheet behind it shows through.
QScrollArea* clearScrollArea(QWidget* parent = nullptr);
// The same area configured on an existing scroll area (a subclass's constructor).
void makeClearScrollArea(QScrollArea* area);

} // namespace platform::ui
