#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

namespace platform::ui {

// A soft shadow under a box: colour, offset down, blur and spread, as a design gives it.
struct BoxShadow {
    QColor color;
    qreal dy = 0;
    qreal blur = 0;
    qreal spread = 0;
};

// A plain box: fill, outline and rounded corners (all four, or only the top two), with
// optional soft shadows painted inside the box's bottom edge. Layouts set on it hold
// the content; its contents margins are the inner space.
class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(QWidget* parent = nullptr);

    void setFill(const QColor& c);
    void setBorder(const QColor& c, qreal width = 1);
    void setRadius(qreal r);
    void setTopRadiusOnly(bool on);
    void setCircle(bool on);
    void setShadows(std::vector<BoxShadow> shadows);

    QColor fill() const { return _fill; }
    QColor border() const { return _border; }
    qreal borderWidth() const { return _borderWidth; }
    qreal radius() const { return _radius; }
    // The painted box (the widget's rect less the room kept for shadows).
    QRectF boxRect() const;
    // The rounded outline of the box, for clipping.
    QPainterPath boxPath() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _fill = Qt::transparent;
    QColor _border = Qt::transparent;
    qreal _borderWidth = 0;
    qreal _radius = 0;
    bool _topOnly = false;
    bool _circle = false;
    std::vector<BoxShadow> _shadows;
};

// A rounded path for a rectangle with every corner, or only the top two, rounded.
QPainterPath roundedPath(const QRectF& r, qreal radius, bool topOnly = false);

} // namespace platform::ui
