#pragma once

// The application's entry: start-up and the root widget.
//
// The host calls createRoot(), which runs startUp() with defaults when it has not run
// yet and builds the root (QuilloraApp). A host that knows the address it was opened
// with (an app link) calls startUp() with it first.

#include <QUrl>
#include <optional>

class QWidget;

namespace core {
class AppState;
}

namespace app {

class AppState;

struct StartUpOptions {
    // The address the program was opened with, when the platform gives one.
    std::optional<QUrl> launchUrl;
};

// Start-up, in order: version label, locale data, launch link, HTTP client and backend
// client, auth listeners, push messaging (failure printed and ignored), both session
// states from the preferences, and the one-way sync of the core state. Only the first
// call acts.
void startUp(const StartUpOptions& options = {});
bool startedUp();

// Loads the bundled fonts and builds the application's root widget. The host places
// the root as its window's content.
QWidget* createRoot(QWidget* parent = nullptr);

// Keeps the core package's state in step with the application state, one way: its
// language ("ar" when the application's is "ar", else "en") and its help mode, each
// only when it differs.
void syncCoreState(const AppState& from, core::AppState& to);

} // namespace app
