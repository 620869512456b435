#pragma once

// The underline look of a tab bar, written once for the screens that switch between a
// few pages with tabs under their top bar.

#include <QColor>
#include <QString>

class QTabBar;
class QWidget;

namespace app {

// Semi-bold tabs in `idle`; the chosen tab in `chosen` with a 2 px line of that colour
// beneath. `clearGround` lets the band behind the bar show through the tabs.
void underlineTabLook(QTabBar* tabs, const QColor& chosen, const QColor& idle, bool clearGround = false);

// The same look with `sidePadding` pixels either side of each tab's text.
void paintUnderlineTabs(
    QTabBar* tabs, const QColor& chosen, const QColor& idle, int sidePadding, bool clearGround = false);
// A new tab bar of that look whose tabs are as wide as their texts and scroll sideways
// when they do not fit, drawn without the base line.
QTabBar* scrollingUnderlineTabs(const QString& objectName, const QColor& chosen, const QColor& idle,
    int sidePadding, QWidget* parent, bool clearGround = false);

// A new tab bar in that look whose tabs share the width, drawn without the base line;
// idle tabs in the theme's muted text unless `idle` is given.
QTabBar* underlineTabBar(const QString& objectName, const QColor& chosen, QWidget* parent,
    const QColor& idle = QColor(), bool clearGround = false);

} // namespace app
