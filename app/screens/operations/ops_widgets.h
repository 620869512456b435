#pragma once

// Small pieces the operations oversight screens (command centre, monitor, CCTV
// register) share: the top bar's refresh button, a styled label, a coloured tag and
// the emptying of a layout before a rebuild.

#include <QColor>
#include <QString>
#include <functional>

class QLayout;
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

} // namespace app
