#pragma once

#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace core {

// The one tap target of the system: a child, and over the whole of its box a layer that
// takes every press (controls inside never receive taps; wheel scrolling still reaches
// an enclosing list), shows an ink ripple clipped to a rounded rectangle or a circle,
// and runs `onTap`. Without `onTap` it shows no ripple and does nothing.
class Tappable : public QWidget {
    Q_OBJECT
public:
    Tappable(QWidget* child, std::function<void()> onTap, qreal radius = 0, bool circle = false,
             QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    // A plain tap target (still taking every press) without the ink ripple.
    void setRipple(bool on) { _ripple = on; }
    bool hasTap() const { return bool(_onTap); }
    QWidget* child() const { return _child; }
    qreal radius() const { return _radius; }
    bool circle() const { return _circle; }
    // The clip of the ripple in this widget's coordinates.
    QPainterPath clipPath() const;
    // True while a ripple or highlight is drawn.
    bool rippleVisible() const { return _pressed || _rippleProgress > 0; }

signals:
    void tapped();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    class Layer;
    void paintLayer(QPainter& p);
    void fire();

    QWidget* _child;
    Layer* _layer;
    std::function<void()> _onTap;
    qreal _radius;
    bool _circle;
    bool _ripple = true;
    bool _pressed = false;
    QPointF _pressAt;
    qreal _rippleProgress = 0;
    QVariantAnimation* _anim;
};

} // namespace core
