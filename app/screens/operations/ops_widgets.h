#pragma once

// Small pieces the operations oversight screens (command centre, monitor, CCTV
// register, kitchen display, table map) share: the top bar's refresh button, a styled
// label, a coloured tag, the emptying of a layout before a rebuild and the live poll.

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QLayout;
class QMargins;
class QScrollArea;
class QObject;
class QTimer;
class QToolButton;
class QWidget;

namespace platform::ui {
class TextBlock;
}

namespace app {

// The round refresh button of a top bar.
QToolButton* opsRefreshButton(QWidget* parent, std::function<void()> onTap);
// A plain-text label in the theme's text style.
platform::ui::TextBlock* opsText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent);
// A rounded tag: coloured text on the colour at `tint` opacity.
QWidget* opsTag(const QString& s, const QColor& color, qreal tint, QWidget* parent, qreal size = 11);
// Deletes every item of the layout (widgets later, nested layouts at once).
void opsClearLayout(QLayout* layout);
// A scrolling page of cards in a column with these margins and spacing, a stretch under
// them; the page is the area's widget().
QScrollArea* opsCardList(QWidget* owner, const QList<QWidget*>& cards, const QMargins& margins, int spacing);
// A running poll owned by `owner` (named for tests) that calls `tick` every `msecs`.
QTimer* opsPollTimer(QObject* owner, const QString& name, int msecs, std::function<void()> tick);

} // namespace app
