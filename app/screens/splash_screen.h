#pragma once

// The first screen of every launch. While its brand animation plays the session
// bootstrap runs; then it routes to the biometric lock, the set-password screen, the
// sign-in screen (with the launch link's company code) or the signed-in shell, and
// leaves the navigator by replacing itself.

#include "app/screens/auth/launch_routing.h"

#include <QWidget>

class QVariantAnimation;

namespace app {

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    // The routing decision (runs once, about 2 s after the screen is first shown).
    void _navigate();
    // The exits handed to the lock and set-password screens.
    static void _goHome();
    static void _goLoginAfterSignOut();

    // Tests replace the application's answers.
    void setSteps(LaunchSteps steps) { _steps = std::move(steps); }
    static LaunchSteps applicationSteps();

signals:
    // The route the splash took.
    void routed(app::LaunchRoute route);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void _runSequence();

    LaunchSteps _steps;
    PendingBootstrap* _pending;
    QVariantAnimation* _arc;
    QVariantAnimation* _fade;
    QVariantAnimation* _bar;
    bool _started = false;
    bool _navigating = false;
};

} // namespace app
