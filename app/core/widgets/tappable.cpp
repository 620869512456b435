/*
 * Covers a child widget with an input layer that turns a left press and release into one tap. The
 * layer's mouse events arrive in eventFilter, which keeps the pressed flag and press point and
 * starts the animation; the animation drives _rippleProgress and repaints the layer through
 * paintLayer. Mouse and keyboard both end in fire.
 */
#include "app/core/widgets/tappable.h"

#include "app/theme/palette.h"
#include "platform/ui/motion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace core {

namespace {
constexpr int kRippleMs = 280;
constexpr qreal kSplashOpacity = 0.10;
constexpr qreal kHighlightOpacity = 0.05;
} // namespace

// The layer holds no ripple state of its own: it is a separate widget so that the ink is painted
// above the child, which a parent's own paintEvent could not do.
class Tappable::Layer : public QWidget {
public:
    explicit Layer(Tappable* owner) : QWidget(owner), _owner(owner) { setMouseTracking(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        _owner->paintLayer(p);
    }

private:
    Tappable* _owner;
};

Tappable::Tappable(QWidget* child, std::function<void()> onTap, qreal radius, bool circle, QWidget* parent)
    : QWidget(parent), _child(child), _onTap(std::move(onTap)), _radius(radius), _circle(circle)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(child);
    setSizePolicy(child->sizePolicy());
    // The layer stays out of the layout, so resizeEvent has to size it and raise it over the child
    // by hand.
    _layer = new Layer(this);
    _layer->installEventFilter(this);
    _layer->raise();
    _anim = new QVariantAnimation(this);
    _anim->setStartValue(0.0);
    _anim->setEndValue(1.0);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _rippleProgress = v.toReal();
        _layer->update();
    });
    // While the button is still held the ripple stays at full size; the release then resets it.
    // After an early release this handler does the reset.
    connect(_anim, &QVariantAnimation::finished, this, [this] {
        if (!_pressed)
            _rippleProgress = 0;
        _layer->update();
    });
    setOnTap(_onTap);
}

void Tappable::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(_onTap ? Qt::TabFocus : Qt::NoFocus);
}

QPainterPath Tappable::clipPath() const
{
    QPainterPath path;
    const QRectF r(rect());
    if (_circle) {
        // The circle takes the shorter side: a 100 x 40 box gets a 40 px circle from x 30 to 70.
        const qreal d = std::min(r.width(), r.height());
        path.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    } else {
        path.addRoundedRect(r, _radius, _radius);
    }
    return path;
}

void Tappable::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _layer->setGeometry(rect());
    _layer->raise();
}

void Tappable::paintLayer(QPainter& p)
{
    if (!_onTap || !_ripple || (!_pressed && _rippleProgress <= 0))
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(clipPath());
    p.setPen(Qt::NoPen);
    if (_pressed)
        p.fillRect(rect(), app::colmera::withOpacity(app::colmera::deepGreen, kHighlightOpacity));
    // The diagonal reaches the far corner from any press point: 50 px for a 30 x 40 box.
    const qreal maxR = std::hypot(width(), height());
    const qreal r = maxR * (platform::ui::reducedMotion() ? 1.0 : _rippleProgress);
    p.setBrush(app::colmera::withOpacity(app::colmera::deepGreen, kSplashOpacity));
    p.drawEllipse(_pressAt, r, r);
}

void Tappable::fire()
{
    emit tapped();
    if (_onTap)
        _onTap();
}

bool Tappable::eventFilter(QObject* o, QEvent* e)
{
    if (o != _layer)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to count as a press or a
    // fast second tap would be lost.
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton)
            return true;
        if (_onTap) {
            _pressed = true;
            _pressAt = me->position();
            _anim->stop();
            _anim->setDuration(std::max(1, platform::ui::motionMs(kRippleMs)));
            _anim->start();
            _layer->update();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        const bool wasPressed = _pressed;
        _pressed = false;
        if (_anim->state() != QAbstractAnimation::Running)
            _rippleProgress = 0;
        _layer->update();
        // Letting go outside the box cancels the tap.
        if (wasPressed && me->button() == Qt::LeftButton && rect().contains(me->position().toPoint()))
            fire();
        return true;
    }
    case QEvent::MouseMove: return true;
    default: return false;
    }
}

void Tappable::keyPressEvent(QKeyEvent* e)
{
    if (_onTap && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        fire();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace core
