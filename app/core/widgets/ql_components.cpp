/*
 * Builds the small display widgets and the sales chart that screens are assembled from: a framed
 * panel, section header, severity marks, percentage change, divider and curve. The composite
 * widgets do all their work in the constructor, nesting layouts and reading scheme colours once,
 * while the dot, badge background, divider and curve are drawn in paint events. A change figure is
 * first reduced to a colour, arrow and text by a free function, which the widget then lays out.
 * The curve widget decides its own size and direction and hands the drawing to a painter object
 * that maps data points to pixels.
 */
#include "app/core/widgets/ql_components.h"

#include "app/core/widgets/tappable.h"
#include "app/utils/values.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/mirror.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace core {

namespace {
// Shared by the panel's box and its tap area, so both keep the same corner shape.
constexpr qreal kPanelRadius = 12;
}

// The padding sits on an inner widget, not on the box, so that a tappable panel responds over its
// padding too and not just over the child.
QlPanel::QlPanel(QWidget* child, QMargins padding, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
{
    auto* box = new platform::ui::Surface(this);
    box->setFill(app::colmera::scheme().surface);
    box->setBorder(app::colmera::scheme().line, 1);
    box->setRadius(kPanelRadius);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* padded = new QWidget;
    auto* pl = new QVBoxLayout(padded);
    pl->setContentsMargins(padding);
    pl->setSpacing(0);
    pl->addWidget(child);
    if (onTap) {
        _tap = new Tappable(padded, std::move(onTap), kPanelRadius, false, box);
        bl->addWidget(_tap);
    } else {
        bl->addWidget(padded);
    }
}

QlSectionHeader::QlSectionHeader(const QString& title, const QString& action, std::function<void()> onTap,
    QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(0);
    // The title takes all the spare width, which pushes the trailing widget and the link to the
    // far end of the row.
    auto* t = app::styledText(title, QlText::heading(), this);
    t->setWrap(false);
    row->addWidget(t, 1);
    if (trailing)
        row->addWidget(trailing);
    if (!action.isEmpty()) {
        auto* linkBody = new QWidget;
        auto* lr = new QHBoxLayout(linkBody);
        lr->setContentsMargins(0, 0, 0, 0);
        lr->setSpacing(2);
        auto* at
            = app::styledText(action, QlText::small(app::colmera::scheme().green, QFont::Bold), linkBody);
        at->setWrap(false);
        lr->addWidget(at);
        lr->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, app::colmera::scheme().green, 14, linkBody));
        // A link without an action still shows; it does nothing when tapped.
        _link = new Tappable(
            linkBody, onTap ? std::move(onTap) : [] {}, 8, false, this);
        row->addWidget(_link);
    }
}

QlSeverityDot::QlSeverityDot(QlSeverity severity, qreal size, QWidget* parent)
    : QWidget(parent)
    , _severity(severity)
{
    // Fractional sizes round up to whole pixels, and the dot fills the widget: a size of 7.5 gives
    // an 8 pixel dot.
    setFixedSize(qCeil(size), qCeil(size));
}

void QlSeverityDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    p.drawEllipse(QRectF(rect()));
}

QlBadge::QlBadge(const QString& text, QlSeverity severity, QWidget* parent)
    : QWidget(parent)
    , _severity(severity)
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    auto* t = app::styledText(text, QlText::caption(color(), QFont::Bold), this);
    t->setWrap(false);
    l->addWidget(t);
    // Fixed in both directions, so a layout cannot stretch the painted background beyond the text
    // and its margins.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor QlBadge::background() const
{
    return app::colmera::withOpacity(color(), 0.10);
}

void QlBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

// Neutral affects the colour and hides the arrow; the text stays the same. Zero counts as a rise.
// The sign is dropped from the text, so -3.4 off dark gives "3%" in the danger colour with up
// false, and the arrow and colour alone tell a fall from a rise. Those two follow the unrounded
// value: -0.4 reads "0%" but still looks like a fall.
QlDeltaLook qlDeltaLook(double pct, bool neutral, bool onDark)
{
    QlDeltaLook l;
    if (neutral)
        l.color = onDark ? ql::mutedOnDark : app::colmera::scheme().secondaryText;
    else if (pct >= 0)
        l.color = onDark ? ql::greenOnDark : ql::success;
    else
        l.color = onDark ? ql::redOnDark : ql::danger;
    l.arrow = !neutral;
    l.up = pct >= 0;
    const double whole = app::roundHalfAway(std::abs(pct));
    l.text = QString::number(whole == 0 ? 0.0 : whole, 'f', 0) + QStringLiteral("%");
    return l;
}

QlDelta::QlDelta(double pct, bool neutral, bool onDark, qreal fontSize, QWidget* parent)
    : QWidget(parent)
    , _look(qlDeltaLook(pct, neutral, onDark))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (_look.arrow)
        row->addWidget(new platform::ui::GlyphWidget(
            _look.up ? platform::ui::Glyph::ArrowUp : platform::ui::Glyph::ArrowDown, _look.color,
            qRound(fontSize + 1), this));
    // Tabular figures have equal widths, so percentages stacked in a column line up.
    app::TextStyle ts;
    ts.size = fontSize;
    ts.weight = QFont::Bold;
    ts.color = _look.color;
    ts.tabular = true;
    auto* t = app::styledText(_look.text, ts, this);
    t->setWrap(false);
    row->addWidget(t);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QlDivider::QlDivider(qreal indent, QWidget* parent)
    : QWidget(parent)
    , _indent(indent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QlDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const platform::ui::Mirror m = platform::ui::Mirror::of(this);
    // The rectangle is worked out for left-to-right with the indent at the left; the mirror adapts
    // it to the widget's reading direction.
    p.fillRect(m.rect(QRectF(_indent, 0, width() - _indent, 1)), app::colmera::scheme().line);
}

_CurvePainter::_CurvePainter(QlPoints today, QlPoints yesterday, QColor lineColor, QColor ghostColor)
    : _today(std::move(today))
    , _yesterday(std::move(yesterday))
    , _line(lineColor)
    , _ghost(ghostColor)
{
}

bool _CurvePainter::shouldRepaint(const _CurvePainter& old) const
{
    return _today != old._today || _yesterday != old._yesterday;
}

// Scales by the largest x and y found in both lists together, so the two curves stay comparable on
// the same axes. Two pixels stay free at top and bottom: with a height of 44 and a largest y of
// 200, y = 200 lands at 2 and y = 0 at 42.
QPointF _CurvePainter::place(QPointF pt, QSizeF size) const
{
    qreal maxX = 0, maxY = 0;
    for (const QlPoints& list : { _today, _yesterday })
        if (list)
            for (const QPointF& q : *list) {
                maxX = std::max(maxX, q.x());
                maxY = std::max(maxY, q.y());
            }
    // A floor of 1 avoids dividing by zero when every value is zero or a list is missing.
    maxX = std::max<qreal>(maxX, 1);
    maxY = std::max<qreal>(maxY, 1);
    return { pt.x() / maxX * size.width(), size.height() - 2 - pt.y() / maxY * (size.height() - 4) };
}

// Cuts each segment into dashes of 3 with gaps of 3, measured in painter units after scaling. The
// pattern restarts at every data point, and the last dash is cut at the segment's end: a length of
// 8 gives 0 to 3 and 6 to 8.
QList<QLineF> _CurvePainter::ghostDashes(QSizeF size) const
{
    QList<QLineF> out;
    if (!_yesterday || _yesterday->size() < 2)
        return out;
    for (int i = 0; i + 1 < _yesterday->size(); ++i) {
        const QPointF a = place(_yesterday->at(i), size), b = place(_yesterday->at(i + 1), size);
        const QLineF seg(a, b);
        const qreal len = seg.length();
        if (len == 0)
            continue;
        for (qreal f = 0; f < len; f += 6)
            out << QLineF(seg.pointAt(f / len), seg.pointAt(std::min(f + 3, len) / len));
    }
    return out;
}

void _CurvePainter::paint(QPainter& p, QSizeF size) const
{
    // Without at least two points for today nothing is drawn, not even yesterday's dashes.
    if (!_today || _today->size() < 2)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    // The factor multiplies the colour's own alpha, so a ghost colour already at 0.5 is drawn at
    // 0.35. The dashes go first so that today's line lies over them.
    p.setPen(QPen(app::colmera::withOpacity(_ghost, 0.7 * _ghost.alphaF()), 1.2));
    for (const QLineF& d : ghostDashes(size))
        p.drawLine(d);
    QPainterPath path(place(_today->first(), size));
    for (int i = 1; i < _today->size(); ++i)
        path.lineTo(place(_today->at(i), size));
    p.setPen(QPen(_line, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills with the current brush, so a brush left on the painter would fill the
    // area under the curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(_line);
    // A dot of radius 3 marks today's latest point.
    p.drawEllipse(place(_today->last(), size), 3, 3);
}

QlSalesCurve::QlSalesCurve(
    QlPoints today, QlPoints yesterday, qreal height, QColor lineColor, QColor ghostColor, QWidget* parent)
    : QWidget(parent)
    , _painter(today, std::move(yesterday), lineColor, ghostColor)
    , _today(today)
{
    // Uses the same test as the painter's early return, so a curve with nothing to show takes up
    // no room instead of leaving a blank strip.
    if (drawsNothing()) {
        setFixedSize(0, 0);
    } else {
        setFixedHeight(qRound(height));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

bool QlSalesCurve::drawsNothing() const
{
    return !_today || _today->size() < 2;
}

void QlSalesCurve::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Time runs toward the reading end: from the right in Arabic.
    if (platform::ui::Mirror::of(this).rtl()) {
        // Together these map x to width - x, so 0 lands on the right edge. The order matters:
        // scaling first would turn the shift around and move the curve off the widget.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    _painter.paint(p, QSizeF(size()));
}

} // namespace core
