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
#include "platform/ui/motion.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace app {

namespace {

namespace sl = app::signin_look;

QVariantAnimation* splashAnimation(QObject* parent, int ms, QEasingCurve curve)
{
    auto* a = new QVariantAnimation(parent);
    a->setDuration(ms);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setEasingCurve(curve);
    return a;
}

} // namespace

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
    _pending = new PendingBootstrap(this);
    _arc = splashAnimation(this, 900, QEasingCurve::OutCubic);
    _fade = splashAnimation(this, 450, QEasingCurve::OutQuad);
    _bar = splashAnimation(this, 1100, QEasingCurve::InOutQuad);
    _bar->setLoopCount(-1);
    for (auto* a : {_arc, _fade, _bar})
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The way back from the browser: a second start that carries a login callback
    // hands it to the program already running and ends; otherwise this program listens.
    if (!QStandardPaths::isTestModeEnabled()
        && LoginCallbackRelay::instance().takeLaunchArguments(QCoreApplication::arguments()))
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // The bootstrap runs while the animation plays.
    QTimer::singleShot(0, this, [this] {
        if (_steps.hasSession && _steps.hasSession())
            _pending->start(_steps.startBootstrap);
    });
}

void SplashScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (_started)
        return;
    _started = true;
    QPointer<SplashScreen> self(this);
    if (platform::ui::reducedMotion()) {
        _arc->setCurrentTime(_arc->duration());
        _fade->setCurrentTime(_fade->duration());
        QTimer::singleShot(600, this, [this] { _navigate(); });
        return;
    }
    _bar->start();
    _runSequence();
}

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

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), sl::background);
    QRadialGradient glow(QPointF(width() * 0.5, height() * 0.38), std::max(width(), height()) * 0.6);
    glow.setColorAt(0, withAlpha(sl::accent, 0.16));
    glow.setColorAt(1, withAlpha(sl::accent, 0));
    p.fillRect(rect(), glow);

    const qreal arc = std::clamp(_arc->currentValue().toReal(), 0.0, 1.0);
    const qreal fade = std::clamp(_fade->currentValue().toReal(), 0.0, 1.0);
    // Logo mark, 120 across, fading and growing in.
    const qreal size = 120 * (0.86 + 0.14 * arc);
    const QPointF c(width() / 2.0, height() * 5.0 / 11.0 - 30);
    const QRectF mark(c.x() - size / 2, c.y() - size / 2, size, size);
    p.setOpacity(arc);
    QLinearGradient g(mark.topLeft(), mark.bottomRight());
    g.setColorAt(0, sl::accentLight);
    g.setColorAt(1, sl::accent);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(mark, size * 0.28, size * 0.28);
    p.setPen(QPen(colmera::white, size * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(mark.adjusted(size * 0.24, size * 0.24, -size * 0.24, -size * 0.24), 40 * 16, int(280 * 16 * arc));
    p.drawLine(mark.center() + QPointF(size * 0.08, size * 0.08), mark.bottomRight() - QPointF(size * 0.22, size * 0.22));

    // Tagline, 28 below.
    p.setOpacity(fade);
    p.setFont(signInFont(700, 10, 3.2));
    // At full strength: 10 px capitals need 4.5:1 on the splash ground and its glow.
    p.setPen(sl::muted);
    p.drawText(QRectF(0, c.y() + 60 + 28, width(), 20), Qt::AlignCenter,
               gateway::tr(QStringLiteral("RESTAURANT ERP PLATFORM")));

    // The shimmer bar, 40 above the bottom.
    const QRectF track(width() / 2.0 - 70, height() - 40 - 3, 140, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colmera::white, 0.08));
    p.drawRoundedRect(track, 2, 2);
    const qreal t = _bar->state() == QAbstractAnimation::Running ? _bar->currentValue().toReal() : 0.5;
    const qreal swing = t <= 1 ? t : 1;
    const QRectF seg(track.left() + 92 * swing, track.top(), 48, 3);
    QLinearGradient sg(seg.topLeft(), seg.topRight());
    sg.setColorAt(0, sl::accentLight);
    sg.setColorAt(1, sl::accent);
    p.setBrush(sg);
    p.drawRoundedRect(seg, 2, 2);
}

void SplashScreen::_goHome()
{
    gateway::replaceRoot(gateway::makeShell());
}

void SplashScreen::_goLoginAfterSignOut()
{
    [] () -> QCoro::Task<void> {
        co_await gateway::signOut();
        gateway::replaceRoot(new LoginScreen());
    }();
}

void SplashScreen::_navigate()
{
    if (_navigating)
        return;
    _navigating = true;
    [](QPointer<SplashScreen> self) -> QCoro::Task<void> {
        try {
            const LaunchDecision d = co_await runLaunchRouting(self->_steps, self->_pending);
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
            if (self)
                gateway::replace(self, new LoginScreen());
        }
    }(QPointer<SplashScreen>(this));
}

QUILLORA_REGISTER_SCREEN(SplashScreen)

} // namespace app
