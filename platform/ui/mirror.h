#pragma once

#include <QPointF>
#include <QRectF>

class QWidget;

namespace platform::ui {

// The one helper through which custom painting follows right-to-left layout. A painter
// computes its shapes in logical coordinates (x grows from the start edge) and passes
// every x, point and rectangle through a Mirror before drawing; text is then drawn
// upright at the mirrored place.
class Mirror {
public:
    Mirror(bool rtl, qreal width) : _rtl(rtl), _width(width) {}
    // Right-to-left when the widget's layout direction says so.
    static Mirror of(const QWidget* w);

    bool rtl() const { return _rtl; }
    qreal x(qreal logicalX) const { return _rtl ? _width - logicalX : logicalX; }
    QPointF point(QPointF p) const { return {x(p.x()), p.y()}; }
    QRectF rect(const QRectF& r) const
    {
        return _rtl ? QRectF(_width - r.right(), r.top(), r.width(), r.height()) : r;
    }

private:
    bool _rtl;
    qreal _width;
};

} // namespace platform::ui
