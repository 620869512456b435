#pragma once

// Where a launch leads once the splash has waited for the session bootstrap: the
// biometric lock, the set-password screen, the sign-in screen (with the launch link's
// company code) or the signed-in shell.

#include <QString>
#include <optional>

namespace app {

enum class LaunchRoute { biometricLock, setPassword, signIn, shell };

struct LaunchDecision {
    LaunchRoute route = LaunchRoute::signIn;
    // Set when the route has consumed the launch link's company code (sign-in gets it;
    // the shell drops it). The lock road leaves the link's values untouched.
    bool takesCompanyCode = false;
    // The company code handed to the sign-in screen.
    std::optional<QString> companyCode;
    // The splash counts as routed (a later recovery event opens the set-password
    // screen by itself).
    bool marksRouted = false;
};

struct LaunchFacts {
    bool hasSession = false;
    bool biometricEnabled = false;
    bool pendingSetPassword = false;
    std::optional<QString> pendingCompanyCode;
};

LaunchDecision decideLaunchRoute(const LaunchFacts& facts);

// How long the splash waits for the bootstrap before it reads the permissions from
// the tables instead.
inline constexpr int kBootstrapWaitMs = 8000;

} // namespace app
