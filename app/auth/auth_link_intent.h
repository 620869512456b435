#pragma once

// What the launch link asked for, held for the life of the process, and the root
// navigator, through which a screen can be opened from outside any screen.
//   - pendingCompanyCode: the company code of a launch path /c/<code>; handed to the
//     sign-in screen by the splash routing, which clears it.
//   - pendingSetPassword: an invite or recovery link, or a password-recovery event,
//     asks for the set-password screen; cleared by that screen after a password change.
//   - splashRouted: the splash has routed (turns true once).

#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

namespace platform::ui {
class Navigator;
}

namespace app {

struct AuthLinkIntent {
    static inline std::optional<QString> pendingCompanyCode;
    static inline bool pendingSetPassword = false;
    static inline bool splashRouted = false;
    // The root navigator, once the root is built.
    static inline QPointer<platform::ui::Navigator> navigatorKey;

    // Reads the launch address: a path whose first non-empty segment is "c" stores the
    // second as the pending company code; a "type" of "invite" or "recovery" (in the
    // query, else in the fragment read as a query) sets pendingSetPassword. Never fails.
    static void capture(const QUrl& launchUrl);
};

} // namespace app
