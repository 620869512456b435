/*
 * Styles tab bars through a style sheet. The two makers create the bar, set how its tabs use the
 * width, and hand it on to paintUnderlineTabs, which writes the sheet. Colours go in as text, so a
 * bar needs another call to follow a palette change.
 */
#include "app/widgets/underline_tabs.h"

#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"

#include <QTabBar>

namespace app {

void paintUnderlineTabs(
    QTabBar* tabs, const QColor& chosen, const QColor& idle, int sidePadding, bool clearGround)
{
    const QString ground = clearGround ? QStringLiteral("background:transparent;") : QString();
    // The first arg call fills %1 to %3 in one pass, the second puts the padding into %4: with 14
    // the tabs get "padding:10px 14px". chosen.name() gives #rrggbb, without alpha.
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab{padding:10px %4px;color:%1;font-weight:600;border:none;%3}"
                                       "QTabBar::tab:selected{color:%2;border-bottom:2px solid %2;}")
                            .arg(cssColor(idle), chosen.name(), ground)
                            .arg(sidePadding));
}

QTabBar* scrollingUnderlineTabs(const QString& objectName, const QColor& chosen, const QColor& idle,
    int sidePadding, QWidget* parent, bool clearGround)
{
    auto* tabs = new QTabBar(parent);
    tabs->setObjectName(objectName);
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(true);
    tabs->setDrawBase(false);
    paintUnderlineTabs(tabs, chosen, idle, sidePadding, clearGround);
    return tabs;
}

void underlineTabLook(QTabBar* tabs, const QColor& chosen, const QColor& idle, bool clearGround)
{
    paintUnderlineTabs(tabs, chosen, idle, 14, clearGround);
}

QTabBar* underlineTabBar(
    const QString& objectName, const QColor& chosen, QWidget* parent, const QColor& idle, bool clearGround)
{
    auto* tabs = new QTabBar(parent);
    tabs->setObjectName(objectName);
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    // An invalid colour, the default, stands for "not given" and takes the muted text of the
    // scheme current now.
    underlineTabLook(tabs, chosen, idle.isValid() ? idle : colmera::scheme().mutedText, clearGround);
    return tabs;
}

} // namespace app
