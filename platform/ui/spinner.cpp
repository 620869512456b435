/*
 * Draws a three-quarter arc turned by an endless animation that starts on show and stops on hide;
 * each tick stores the angle that the next paint reads.
 */
#include "platform/ui/spinner.h"

#include "platform/ui/motion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace platform::ui {

Spinner::Spinner(const QColor& color, int diameter, qreal stroke, QWidget* parent)
    : QWidget(parent), _color(color), _stroke(stroke)
{
    setFixedSize(diameter, diameter);
    _anim = new QVariantAnimation(this);
    _anim->setStartValue(0.0);
    _anim->setEndValue(360.0);
    _anim->setDuration(1200);
    _anim->setLoopCount(-1);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = v.toReal();
        update();
    });
}

void Spinner::showEvent(QShowEvent*)
{
    // With reduced motion the arc rests at its current angle, 0 at first.
    if (!reducedMotion())
        _anim->start();
}

void Spinner::hideEvent(QHideEvent*) { _anim->stop(); }

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke of 4 insets the arc by 2.5, so its outer half stays inside the widget.
    const qreal h = _stroke / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(h, h, -h, -h);
    p.setPen(QPen(_color, _stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree anticlockwise from three o'clock, so a growing angle turns
    // the arc clockwise from the top.
    p.drawArc(r, int((90 - _angle) * 16), int(-270 * 16));
}

void Spinner::setColor(const QColor& c)
{
    _color = c;
    update();
}

} // namespace platform::ui
