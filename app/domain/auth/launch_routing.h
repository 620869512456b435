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

#include "app/utils/json.h"

#include <QObject>
#include <functional>
#include <qcorotask.h>

namespace app {

// What the launch routing asks of the application, so tests can pin every answer.
struct LaunchSteps {
    std::function<bool()> hasSession;
    // Starts the session bootstrap (single flight); its result or nothing.
    std::function<QCoro::Task<std::optional<Json>>()> startBootstrap;
    std::function<void(const Json&)> applyBootstrap;
    std::function<QCoro::Task<void>()> loadPermissions;
    std::function<bool()> biometricEnabled;
    std::function<bool()> pendingSetPassword;
    std::function<std::optional<QString>()> pendingCompanyCode;
    std::function<void()> clearCompanyCode;
    std::function<void()> markRouted;
    int bootstrapWaitMs = kBootstrapWaitMs;
};

// A started bootstrap that can be waited for, at most for a while.
class PendingBootstrap : public QObject {
    Q_OBJECT
public:
    explicit PendingBootstrap(QObject* parent = nullptr) : QObject(parent) { }
    void start(std::function<QCoro::Task<std::optional<Json>>()> run);
    bool started() const { return _started; }
    bool finished() const { return _finished; }
    // The result, or nothing when it is late (after `ms`) or failed.
    QCoro::Task<std::optional<Json>> waitAtMost(int ms);

signals:
    void done();

private:
    bool _started = false;
    bool _finished = false;
    std::optional<Json> _result;
};

// Waits for the bootstrap, applies it (or reads the permissions from the tables
// instead), then decides the route and consumes the launch link's values.
QCoro::Task<LaunchDecision> runLaunchRouting(LaunchSteps steps, PendingBootstrap* pending);

} // namespace app
