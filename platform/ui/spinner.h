#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace platform::ui {

// A circular progress indicator: an arc that turns (still when motion is reduced).
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(const QColor& color, int diameter = 36, qreal stroke = 4, QWidget* parent = nullptr);
    QColor color() const { return _color; }
    void setColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor _color;
    qreal _stroke;
    qreal _angle = 0;
    QVariantAnimation* _anim;
};

} // namespace platform::ui
