#pragma once

class QWidget;

namespace app {

// Loads the bundled fonts and builds the application's root widget. The host places
// the root as its window's content.
QWidget* createRoot(QWidget* parent = nullptr);

} // namespace app
