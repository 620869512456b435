/*
 * Asks for local authentication as soon as the screen is up and reports the outcome through the
 * two callbacks given to the constructor. The constructor builds the widgets and queues _setup,
 * which fetches the label and icon kind in a coroutine and then starts _tryAuth; taps on the round
 * button lead to _tryAuth as well. _busy and _failed hold the state, and _render copies them to
 * the button and the status line, so a change to either needs a _render after it. The coroutines
 * can outlive the screen, so their callbacks reach it only through a QPointer.
 */
#include "app/screens/auth/biometric_lock_screen.h"

#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/widgets/brand_marks.h"
#include "platform/ui/motion.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

namespace sl = app::signin_look;
const QColor kLockGround(0x12, 0x3B, 0x2F);
const QColor kLockRed(0xB9, 0x1C, 0x1C);

// The round button: a spinner while a prompt shows, the icon otherwise; red after a
// failure.
class LockCircle : public QAbstractButton {
public:
    explicit LockCircle(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(90, 90);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Authenticate"));
        _spin = new QTimer(this);
        _spin->setInterval(16);
        // Each tick adds 0.018 and fmod keeps the phase below 1.0, so a full cycle takes about 56
        // ticks of 16 ms, roughly 0.9 seconds.
        connect(_spin, &QTimer::timeout, this, [this] {
            _phase = std::fmod(_phase + 0.018, 1.0);
            update();
        });
    }
    void set(bool busy, bool failed, bool face)
    {
        _busy = busy;
        _failed = failed;
        _face = face;
        // With reduced motion the timer stays off and the spinner is drawn at a standing phase, so
        // the busy state is still visible.
        if (busy && !platform::ui::reducedMotion())
            _spin->start();
        else
            _spin->stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ring = _failed ? kLockRed : withAlpha(sl::accent, 0.5);
        p.setPen(QPen(ring, 2));
        p.setBrush(withAlpha(sl::accent, _busy ? 0.30 : 0.12));
        // The inset of 1 pixel leaves room for the outer half of the 2 pixel pen, which the
        // widget's edge would otherwise cut off.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (_busy) {
            // Centred in the 90 pixel square: 33 + 24 + 33 here, and 23 + 44 + 23 for the icon
            // below.
            signin::paintSpinner(p, QRectF(33, 33, 24, 24), sl::accent, 2.6, _phase);
            return;
        }
        paintAuthIcon(p, QRectF(23, 23, 44, 44), _face ? AuthIcon::Face : AuthIcon::Fingerprint,
                      _failed ? kLockRed : sl::accent);
    }

private:
    bool _busy = false;
    bool _failed = false;
    bool _face = false;
    qreal _phase = 0;
    QTimer* _spin;
};

class LockTextButton : public QAbstractButton {
public:
    LockTextButton(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
    }
    // Measured with the same font that paintEvent sets, plus 12 pixels on either side; the two
    // fonts have to change together.
    QSize sizeHint() const override { return {QFontMetrics(signInFont(600, 13)).horizontalAdvance(text()) + 24, 40}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(signInFont(600, 13));
        p.setPen(withAlpha(Qt::white, 0.38));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The arguments are taken by value so that they live in the coroutine while it is suspended. If a
// query throws, the values reached so far stand: when only the second fails, face keeps its answer
// and label stays "Biometric". The callback still runs, so a failed query does not hold up the
// prompt.
QCoro::Task<void> lockSetup(QPointer<BiometricLockScreen> self, std::function<void(QString, bool)> done)
{
    QString label = QStringLiteral("Biometric");
    bool face = false;
    try {
        face = co_await gateway::biometricIsFace();
        label = co_await gateway::biometricLabel();
    } catch (...) {
    }
    if (self)
        done(label, face);
}

// A thrown error counts as a refusal, so done gets true only when the gateway returned true. The
// check that the screen still exists is left to the callback.
QCoro::Task<void> lockAuthenticate(std::function<void(bool)> done)
{
    bool ok = false;
    try {
        ok = co_await gateway::biometricAuthenticate(QStringLiteral("Authenticate to access Quillora"));
    } catch (...) {
        ok = false;
    }
    done(ok);
}

} // namespace

BiometricLockScreen::BiometricLockScreen(std::function<void()> onSuccess, std::function<void()> onUsePassword,
                                         QWidget* parent)
    : QWidget(parent), _onSuccess(std::move(onSuccess)), _onUsePassword(std::move(onUsePassword))
{
    auto* v = new QVBoxLayout(this);
    v->setSpacing(0);
    v->addStretch(1);
    // The brand wordmark: "Quill" and its accent "ora", or the Arabic "كويل" and "ورا".
    _wordmark = new BrandWordmark(32, this);
    v->addWidget(_wordmark, 0, Qt::AlignHCenter);
    v->addSpacing(6);
    auto* erp = new QLabel(gateway::tr(QStringLiteral("ERP")), this);
    styleSignInText(erp, 500, withAlpha(Qt::white, 0.38), 14, 4);
    erp->setAlignment(Qt::AlignCenter);
    v->addWidget(erp);
    v->addSpacing(60);
    _circle = new LockCircle(this);
    connect(static_cast<LockCircle*>(_circle), &QAbstractButton::clicked, this, [this] { _tryAuth(); });
    v->addWidget(_circle, 0, Qt::AlignHCenter);
    v->addSpacing(20);
    _status = new QLabel(this);
    styleSignInText(_status, 400, withAlpha(Qt::white, 0.54), 14);
    _status->setAlignment(Qt::AlignCenter);
    v->addWidget(_status);
    v->addSpacing(40);
    auto* usePw = new LockTextButton(gateway::tr(QStringLiteral("Use Password Instead")), this);
    connect(usePw, &QAbstractButton::clicked, this, [this] { usePassword(); });
    v->addWidget(usePw, 0, Qt::AlignHCenter);
    v->addStretch(1);
    _render();
    // Runs from the event loop once the constructor has returned; with this as the context it is
    // dropped if the screen is deleted first.
    QTimer::singleShot(0, this, [this] { _setup(); });
}

void BiometricLockScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kLockGround);
}

QString BiometricLockScreen::statusLine() const
{
    // The label is translated on its own and then replaces %1, so a translation of the sentence
    // has to keep that marker.
    return _failed ? gateway::tr(QStringLiteral("Authentication failed — tap to retry"))
                   : gateway::tr(QStringLiteral("Tap to authenticate with %1")).arg(gateway::tr(_label));
}

void BiometricLockScreen::_render()
{
    static_cast<LockCircle*>(_circle)->set(_busy, _failed, _face);
    _status->setText(statusLine());
}

void BiometricLockScreen::_setup()
{
    QPointer<BiometricLockScreen> self(this);
    lockSetup(self, [self](QString label, bool face) {
        if (!self)
            return;
        self->_label = label;
        self->_face = face;
        self->_render();
        self->_tryAuth();
    });
}

void BiometricLockScreen::_tryAuth()
{
    // One prompt at a time: a tap during a prompt is ignored, and so is the automatic start from
    // _setup if a tap came first.
    if (_busy)
        return;
    _busy = true;
    _failed = false;
    _render();
    QPointer<BiometricLockScreen> self(this);
    lockAuthenticate([self](bool ok) {
        if (!self)
            return;
        self->_busy = false;
        self->_render();
        if (ok) {
            // Nothing here touches the screen after this call, since the callback may replace it.
            if (self->_onSuccess)
                self->_onSuccess();
            return;
        }
        self->_failed = true;
        self->_render();
    });
}

void BiometricLockScreen::usePassword()
{
    if (_onUsePassword)
        _onUsePassword();
}

} // namespace app
