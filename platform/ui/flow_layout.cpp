/*
 * Breaks items into rows with one routine, arrange(), which either measures or places them.
 * heightForWidth() runs it without moving anything to learn the height, and setGeometry() runs it
 * again to place the items, so both break the rows by the same rule.
 */
#include "platform/ui/flow_layout.h"

#include <QWidget>

namespace platform::ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), _gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() shortens the list each time and gives null once it is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::takeAt(int i) { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }

void FlowLayout::setGeometry(const QRect& r)
{
    QLayout::setGeometry(r);
    arrange(r, true);
}

QSize FlowLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (QLayoutItem* it : _items) {
        w += it->sizeHint().width() + (w ? _gap : 0);
        h = std::max(h, it->sizeHint().height());
    }
    return {w, h};
}

QSize FlowLayout::minimumSize() const
{
    QSize s;
    for (QLayoutItem* it : _items)
        s = s.expandedTo(it->minimumSize());
    return s;
}

int FlowLayout::arrange(const QRect& r, bool apply) const
{
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0, y = r.y(), lineH = 0;
    for (QLayoutItem* it : _items) {
        const QSize s = it->sizeHint();
        // An item wider than the row stays on a row it starts. With width 100, gap 8 and items of
        // 60 and 40, the second would start at 68 and end at 108, so it wraps.
        if (x > 0 && x + s.width() > r.width()) {
            x = 0;
            y += lineH + _gap;
            lineH = 0;
        }
        if (apply) {
            // QRect::right() is one less than x plus width, hence the + 1.
            const int left = rtl ? r.right() + 1 - x - s.width() : r.x() + x;
            it->setGeometry(QRect(QPoint(left, y), s));
        }
        x += s.width() + _gap;
        lineH = std::max(lineH, s.height());
    }
    return y + lineH - r.y();
}

} // namespace platform::ui
