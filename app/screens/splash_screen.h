#pragma once

// The first screen of every launch. While its brand animation plays the session
// bootstrap runs; then it routes to the biometric lock, the set-password screen, the
// sign-in screen (with the launch link's company code) or the signed-in shell, and
// leaves the navigator by replacing itself.

#include "app/domain/auth/launch_routing.h"

#include <QWidget>

class QVariantAnimation;

namespace app {

class AuroraBackground;
class BrandLogo;

// The progress shimmer: a track 140 wide and 3 high with a segment 48 wide sliding from
// one end to the other and back without end (1.1 s each way, eased in and out).
class SplashShimmerBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrack = 140;
    static constexpr int kSegment = 48;
    static constexpr int kSweepMs = 1100;
    // Room around the track for the segment's glow.
    static constexpr int kGlow = 8;

    explicit SplashShimmerBar(QWidget* parent = nullptr);
    // The segment's left edge over the track (0..92) after `ms` of running: eased from 0
    // to 92 over kSweepMs, then back to 0 over the next, and so on.
    static qreal leftAt(qint64 ms);
    // The left edge when the bar is still (reduced motion): its middle, 46.
    static qreal stillLeft();
    void setLeft(qreal left);
    qreal left() const { return _left; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _left = stillLeft();
    qreal _opacity = 0;
};

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    // The routing decision (runs once, about 2 s after the screen is first shown).
    void _navigate();
    // The exits handed to the lock and set-password screens.
    static void _goHome();
    static void _goLoginAfterSignOut();

    // Tests replace the application's answers.
    void setSteps(LaunchSteps steps) { _steps = std::move(steps); }
    static LaunchSteps applicationSteps();

    // The brand marks and their animations (tests, screenshots).
    BrandLogo* logo() const { return _logo; }
    AuroraBackground* aurora() const { return _aurora; }
    SplashShimmerBar* shimmer() const { return _shimmer; }
    QVariantAnimation* shimmerAnimation() const { return _bar; }
    QVariantAnimation* logoAnimation() const { return _arc; }
    QVariantAnimation* fadeAnimation() const { return _fade; }

signals:
    // The route the splash took.
    void routed(app::LaunchRoute route);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void _runSequence();
    // Shows the animations' current values.
    void _present();

    LaunchSteps _steps;
    PendingBootstrap* _pending;
    QVariantAnimation* _arc;
    QVariantAnimation* _fade;
    QVariantAnimation* _bar;
    AuroraBackground* _aurora;
    BrandLogo* _logo;
    QWidget* _tagline;
    SplashShimmerBar* _shimmer;
    bool _started = false;
    bool _navigating = false;
};

} // namespace app
