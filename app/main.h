#pragma once

// The application's entry: start-up and the root widget.
//
// The host calls createRoot(), which runs startUp() with defaults when it has not run
// yet and builds the root (QuilloraApp). A host that knows the address it was opened
// with (an app link) calls startUp() with it first.

#include "platform/backend/session_store.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform::http {
class HttpTransport;
}

namespace app {

class AppState;

struct StartUpOptions {
    // The address the program was opened with, when the platform gives one.
    std::optional<QUrl> launchUrl;
    // The one HTTP client; by default the switching client around the network.
    std::shared_ptr<platform::http::HttpTransport> transport;
    // Where the auth session is kept; by default the keychain, else a private file.
    std::unique_ptr<platform::backend::SessionStore> sessionStore;
};

// Start-up, in order: version label, locale data, launch link, HTTP client and backend
// client, auth listeners, push messaging (failure printed and ignored), the session
// state from the preferences (the core package's state is a view over it). Only the
// first call acts.
void startUp(StartUpOptions options = {});
bool startedUp();

// The password-recovery listener: sets the pending set-password request once per
// launch and, once the splash has routed, opens the set-password screen on the root.
void onPasswordRecovery();

// Loads the bundled fonts and builds the application's root widget. The host places
// the root as its window's content.
QWidget* createRoot(QWidget* parent = nullptr);

// The display choices the program can be started with, until the settings screen
// offers them: "--theme dark|light|system" and "--lang ar|en" (or "--theme=dark").
// "system" takes the desktop's light or dark look. Unknown values are ignored.
struct LaunchChoices {
    std::optional<bool> dark;
    std::optional<QString> language;
};
LaunchChoices parseLaunchChoices(const std::vector<std::string>& arguments, bool systemDark);
// True when the desktop's own palette is a dark one.
bool systemPrefersDark();
// Sets the choices on the state through its setters, so they are saved like the
// settings' and the next start without options keeps them.
void applyLaunchChoices(const LaunchChoices& choices, AppState& state);

} // namespace app
