/*
 * Plays the brand animation while the session bootstrap runs, then swaps the splash for the screen
 * the routing picks. The logo, tagline and shimmer animations all report to _present(), which
 * reads their current values and pushes them into the widgets, so the widgets keep no timing of
 * their own. The constructor queues the bootstrap for the next event loop turn, and showEvent()
 * starts the timers that end in _navigate(). That method passes the same pending bootstrap to the
 * routing and awaits its decision. Session questions go through the LaunchSteps functions, so
 * setSteps() has to be called before that first turn to affect the bootstrap.
 */
#include "app/screens/splash_screen.h"

#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/biometric_lock_screen.h"
#include "app/screens/auth/login_callback_relay.h"
#include "app/screens/auth/login_screen.h"
#include <QCoreApplication>
#include <QStandardPaths>
#include "app/navigation/screen_registry.h"
#include "app/screens/auth/set_password_screen.h"
#include "app/widgets/brand_marks.h"
#include "platform/ui/motion.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

namespace sl = app::signin_look;

// The animation runs from 0 to 1 and belongs to `parent`; it stays stopped until the caller starts
// it.
QVariantAnimation* splashAnimation(QObject* parent, int ms, QEasingCurve curve)
{
    auto* a = new QVariantAnimation(parent);
    a->setDuration(ms);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setEasingCurve(curve);
    return a;
}

// The ease-in-out curve of the shimmer (slow at both ends, fastest in the middle).
const QEasingCurve& shimmerEase()
{
    // Built once, on the first call. The two control points mirror each other about the centre, so
    // the curve gives 0.5 at 0.5, which stillLeft() relies on.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

// "RESTAURANT ERP PLATFORM", fading in.
class SplashTagline : public QWidget {
public:
    explicit SplashTagline(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity)
    {
        // _present() runs on every shimmer frame, long after the fade has settled; an unchanged
        // value must not cost a repaint.
        if (opacity == _opacity)
            return;
        _opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (_opacity <= 0)
            return;
        QPainter p(this);
        p.setOpacity(_opacity);
        p.setFont(signInFont(700, 10, 3.2));
        // At full strength: 10 px capitals need 4.5:1 on the splash ground and its glows.
        p.setPen(sl::muted);
        p.drawText(rect(), Qt::AlignCenter, gateway::tr(QStringLiteral("RESTAURANT ERP PLATFORM")));
    }

private:
    qreal _opacity = 0;
};

} // namespace

SplashShimmerBar::SplashShimmerBar(QWidget* parent) : QWidget(parent)
{
    // The glow's margin is added on both sides, 156 by 19 in all, because a widget clips what is
    // painted outside it.
    setFixedSize(kTrack + 2 * kGlow, 3 + 2 * kGlow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Folds the running time into one round of 2200 ms, then mirrors the second half. At 1650 ms the
// way back is half done: (2200 - 1650) / 1100 = 0.5, eased to 0.5, so the left edge is 92 * 0.5 =
// 46. At 2200 ms the remainder is 0 and the segment is back at the left end. Negative times count
// as 0.
qreal SplashShimmerBar::leftAt(qint64 ms)
{
    const qint64 at = (ms < 0 ? 0 : ms) % (2 * kSweepMs);
    const qreal t = at <= kSweepMs ? qreal(at) / kSweepMs : qreal(2 * kSweepMs - at) / kSweepMs;
    return (kTrack - kSegment) * shimmerEase().valueForProgress(t);
}

qreal SplashShimmerBar::stillLeft()
{
    return (kTrack - kSegment) * shimmerEase().valueForProgress(0.5);
}

void SplashShimmerBar::setLeft(qreal left)
{
    if (left == _left)
        return;
    _left = left;
    update();
}

void SplashShimmerBar::setOpacity(qreal opacity)
{
    if (opacity == _opacity)
        return;
    _opacity = opacity;
    update();
}

void SplashShimmerBar::paintEvent(QPaintEvent*)
{
    if (_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(_opacity);
    p.setPen(Qt::NoPen);
    const QRectF track(kGlow, kGlow, kTrack, 3);
    p.setBrush(withAlpha(colmera::white, 0.08));
    p.drawRoundedRect(track, 2, 2);
    // The segment is placed relative to the track, so at the largest left edge, 92, it ends at 8 +
    // 92 + 48 = 148, exactly the track's right end.
    const QRectF seg(track.left() + _left, track.top(), kSegment, 3);
    // The glow: the accent at half strength, blurred over 8 pixels.
    for (int r = kGlow; r >= 1; --r) {
        // Wider rings are fainter: at r = 8 the fall is 1/9, at r = 1 it is 8/9, and squaring it
        // steepens the drop. The rings overlap, so their tints add up towards the segment.
        const qreal fall = 1.0 - qreal(r) / (kGlow + 1);
        p.setBrush(withAlpha(sl::accent, 0.5 * fall * fall / kGlow * 2));
        p.drawRoundedRect(seg.adjusted(-r, -r, r, r), 2 + r, 2 + r);
    }
    // The gradient is anchored to the segment and not to the track, so its colours travel with it.
    QLinearGradient sg(seg.topLeft(), seg.topRight());
    sg.setColorAt(0, sl::accentLight);
    sg.setColorAt(1, sl::accent);
    p.setBrush(sg);
    p.drawRoundedRect(seg, 2, 2);
}

// Each step is a lambda, so the gateway is asked when the step runs and not when this set is
// built.
LaunchSteps SplashScreen::applicationSteps()
{
    LaunchSteps s;
    s.hasSession = [] { return gateway::hasSession(); };
    s.startBootstrap = [] { return gateway::bootstrap(); };
    s.applyBootstrap = [](const Json& r) { gateway::applyPermissions(r); };
    s.loadPermissions = [] { return gateway::loadPermissionsFromTables(); };
    s.biometricEnabled = [] { return gateway::biometricEnabled(); };
    s.pendingSetPassword = [] { return gateway::pendingSetPassword(); };
    s.pendingCompanyCode = [] { return gateway::peekPendingCompanyCode(); };
    s.clearCompanyCode = [] { gateway::takePendingCompanyCode(); };
    s.markRouted = [] { gateway::markSplashRouted(); };
    return s;
}

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent), _steps(applicationSteps())
{
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, sl::background);
    setPalette(ground);
    _pending = new PendingBootstrap(this);
    _arc = splashAnimation(this, 900, QEasingCurve::OutCubic);
    _fade = splashAnimation(this, 450, QEasingCurve::OutQuad);
    // Its value is the time into one round (there and back); the bar eases each way.
    _bar = new QVariantAnimation(this);
    _bar->setDuration(2 * SplashShimmerBar::kSweepMs);
    _bar->setStartValue(0.0);
    _bar->setEndValue(double(2 * SplashShimmerBar::kSweepMs));
    _bar->setLoopCount(-1);

    // Behind everything, the animated aurora; in front, top to bottom, the logo, the
    // tagline and the shimmer.
    _aurora = new AuroraBackground(this);
    // The aurora is not in the layout, so resizeEvent() has to give it its size.
    _aurora->lower();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Spare height is shared 5 to 6 around the logo and tagline: of 110 spare pixels 50 go above
    // them and 60 below, which sets them slightly above the middle.
    v->addStretch(5);
    _logo = new BrandLogo(120, this);
    v->addWidget(_logo, 0, Qt::AlignHCenter);
    v->addSpacing(28);
    _tagline = new SplashTagline(this);
    v->addWidget(_tagline);
    v->addStretch(6);
    _shimmer = new SplashShimmerBar(this);
    v->addWidget(_shimmer, 0, Qt::AlignHCenter);
    // 40 below the track; the shimmer's widget holds its glow's margin below it.
    v->addSpacing(40 - SplashShimmerBar::kGlow);

    for (auto* a : {_arc, _fade, _bar})
        connect(a, &QVariantAnimation::valueChanged, this, [this] { _present(); });
    // Starting the bar changes where the segment belongs, from its still middle to the moving
    // position, so a state change is presented without waiting for a new value.
    connect(_bar, &QAbstractAnimation::stateChanged, this, [this] { _present(); });
    // Has to follow the creation of the logo, tagline and shimmer, since _present() uses all
    // three.
    _present();
    // The way back from the browser: a second start that carries a login callback
    // hands it to the program already running and ends; otherwise this program listens.
    if (!QStandardPaths::isTestModeEnabled()
        && LoginCallbackRelay::instance().takeLaunchArguments(QCoreApplication::arguments()))
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // The bootstrap runs while the animation plays.
    QTimer::singleShot(0, this, [this] {
        // Without a session nothing is started here, and the routing receives a _pending that was
        // never set going.
        if (_steps.hasSession && _steps.hasSession())
            _pending->start(_steps.startBootstrap);
    });
}

SplashScreen::~SplashScreen()
{
    // The animations go with the children, the endless one announcing its stop; by then
    // the marks it would present are gone.
    for (auto* a : { _arc, _fade, _bar })
        disconnect(a, nullptr, this, nullptr);
}

void SplashScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A widget can be shown more than once; the sequence and its routing may be set off only by
    // the first time.
    if (_started)
        return;
    _started = true;
    QPointer<SplashScreen> self(this);
    if (platform::ui::reducedMotion()) {
        // With reduced motion both animations jump to their end values and the bar is never
        // started, so the finished picture stands still for 600 ms before the routing.
        _arc->setCurrentTime(_arc->duration());
        _fade->setCurrentTime(_fade->duration());
        _present();
        QTimer::singleShot(600, this, [this] { _navigate(); });
        return;
    }
    _bar->start();
    _runSequence();
}

void SplashScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _aurora->setGeometry(rect());
}

// The delays add up: the logo starts at 150 ms, the tagline at 600 and the routing at 2000. With
// lengths of 900 and 450 ms, logo and tagline both finish at 1050 ms. The timers are bound to the
// screen, so none of them fires after it is destroyed.
void SplashScreen::_runSequence()
{
    QTimer::singleShot(150, this, [this] {
        _arc->start();
        QTimer::singleShot(450, this, [this] {
            _fade->start();
            QTimer::singleShot(1400, this, [this] { _navigate(); });
        });
    });
}

void SplashScreen::_present()
{
    const qreal arc = std::clamp(_arc->currentValue().toReal(), 0.0, 1.0);
    const qreal fade = std::clamp(_fade->currentValue().toReal(), 0.0, 1.0);
    // The logo fades and grows in: from 86 % to its full 120.
    _logo->setPresentation(arc, 0.86 + 0.14 * arc);
    // The member is a plain QWidget pointer because SplashTagline is local to this source file;
    // the constructor stores no other type in it.
    static_cast<SplashTagline*>(_tagline)->setOpacity(fade);
    _shimmer->setOpacity(fade);
    // Still at its middle until the shimmer runs (never, with reduced motion).
    _shimmer->setLeft(_bar->state() != QAbstractAnimation::Stopped
            ? SplashShimmerBar::leftAt(_bar->currentLoopTime())
            : SplashShimmerBar::stillLeft());
}

// Static, and replacing the root instead of a given screen, because the splash has already been
// replaced when the lock or set-password screen calls it.
void SplashScreen::_goHome()
{
    gateway::replaceRoot(gateway::makeShell());
}

void SplashScreen::_goLoginAfterSignOut()
{
    [] () -> QCoro::Task<void> {
        // Sign-out is awaited first, so the sign-in screen appears only once it has completed.
        co_await gateway::signOut();
        gateway::replaceRoot(new LoginScreen());
    }();
}

void SplashScreen::_navigate()
{
    // The flag is never lowered again, so a second call cannot route twice.
    if (_navigating)
        return;
    _navigating = true;
    // The pointer is passed as a parameter because parameters are kept in the coroutine's frame,
    // while captures would vanish with the temporary lambda at the first suspension.
    [](QPointer<SplashScreen> self) -> QCoro::Task<void> {
        try {
            const LaunchDecision d = co_await runLaunchRouting(self->_steps, self->_pending);
            // The screen may have been destroyed during the wait; then there is nothing left to
            // replace.
            if (!self)
                co_return;
            emit self->routed(d.route);
            switch (d.route) {
            case LaunchRoute::biometricLock:
                gateway::replace(self, new BiometricLockScreen(&SplashScreen::_goHome, &SplashScreen::_goLoginAfterSignOut));
                break;
            case LaunchRoute::setPassword:
                gateway::replace(self, new SetPasswordScreen(&SplashScreen::_goHome));
                break;
            case LaunchRoute::signIn:
                gateway::replace(self, new LoginScreen(d.companyCode));
                break;
            case LaunchRoute::shell:
                gateway::replace(self, gateway::makeShell());
                break;
            }
        } catch (...) {
            // Any failure while deciding or routing ends at a plain sign-in screen, so the launch
            // does not stay on the splash.
            if (self)
                gateway::replace(self, new LoginScreen());
        }
    }(QPointer<SplashScreen>(this));
}

QUILLORA_REGISTER_SCREEN(SplashScreen)

} // namespace app
