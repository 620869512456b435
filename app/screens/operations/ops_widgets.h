#pragma once

// Small pieces the operations oversight screens (command centre, monitor, CCTV
// register, kitchen display, table map) share: the top bar's refresh button, a styled
// label, a coloured tag, the emptying of a layout before a rebuild, the live poll and
// the waiter names of the till feed.

#include "app/utils/json.h"
#include "app/widgets/screen_scaffold.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

#include <qcorotask.h>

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
// A body leaves out of sight at once through replaceBody(layout, content, bodyLeavesAtOnce)
// (app/widgets/screen_scaffold.h; formerly opsRetire).
// A scrolling page of cards in a column with these margins and spacing, a stretch under
// them; the page is the area's widget().
QScrollArea* opsCardList(QWidget* owner, const QList<QWidget*>& cards, const QMargins& margins, int spacing);
// A running poll owned by `owner` (named for tests) that calls `tick` every `msecs`.
QTimer* opsPollTimer(QObject* owner, const QString& name, int msecs, std::function<void()> tick);
// The names of the waiters of `orders` that `known` lacks, read from the till feed; a
// failed read yields none (those codes show as codes until a later load).
QCoro::Task<QMap<qint64, QString>> opsNewWaiterNames(Rows orders, QMap<qint64, QString> known);

} // namespace app
