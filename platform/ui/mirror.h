#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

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

    // Right-to-left when the application is laid out so (a widget not yet placed).
    static Mirror ofApplication();

    bool rtl() const { return _rtl; }
    // The chevron of a link or a "next" step, pointing forward: "›", "‹" right to left.
    QString forward() const { return _rtl ? QStringLiteral("‹") : QStringLiteral("›"); }
    // The chevron of a "previous" step, pointing back.
    QString back() const { return _rtl ? QStringLiteral("›") : QStringLiteral("‹"); }
    // `label`, a space and the forward chevron: the text of a link that opens more.
    QString withForward(const QString& label) const { return label + QLatin1Char(' ') + forward(); }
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
