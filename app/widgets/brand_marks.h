#pragma once

#include <QWidget>

class QVariantAnimation;

namespace app {

// The product name as styled text: "Quill" + "ora" (accent) in DM Sans 800, or
// "كويل" + "ورا" right to left in Cairo 700 when the language is Arabic.
class BrandWordmark : public QWidget {
    Q_OBJECT
public:
    explicit BrandWordmark(qreal size, QWidget* parent = nullptr);
    QString first() const;
    QString second() const;
    QFont wordFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _size;
};

// The logo picture, `size` high and size x 1.545045045045045 wide.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kAspect = 1.545045045045045;
    explicit BrandLogo(qreal size, QWidget* parent = nullptr);
    QSizeF logoSize() const { return {_size * kAspect, _size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _size;
};

// The logo at 2.6 times the base size.
class BrandLockup : public BrandLogo {
    Q_OBJECT
public:
    static constexpr qreal kScale = 2.6;
    explicit BrandLockup(qreal size, QWidget* parent = nullptr) : BrandLogo(size * kScale, parent) {}
};

// One glow of the aurora: its box and opacity for an area and an animation value.
struct AuroraGlow {
    QRectF box;
    QColor color;
};
// The three glows of the background at value v (0..1) for an area w x h.
QList<AuroraGlow> auroraGlows(qreal w, qreal h, qreal v);

// The dark animated background of the screens before the shell: a gradient, three
// slowly breathing glows and a fine diagonal line mesh. Still at v = 0.5 when motion
// is reduced.
class AuroraBackground : public QWidget {
    Q_OBJECT
public:
    explicit AuroraBackground(QWidget* parent = nullptr);
    qreal value() const;
    bool animating() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    static void _LineMeshPainter(QPainter& p, qreal w, qreal h);
    QVariantAnimation* _ctrl = nullptr;
    bool _started = false;
};

} // namespace app
