#include "app/widgets/underline_tabs.h"

#include "app/theme/palette.h"

#include <QTabBar>

namespace app {

void underlineTabLook(QTabBar* tabs, const QColor& chosen, const QColor& idle, bool clearGround)
{
    const QString ground = clearGround ? QStringLiteral("background:transparent;") : QString();
    tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab{padding:10px 14px;color:%1;font-weight:600;border:none;%3}"
                       "QTabBar::tab:selected{color:%2;border-bottom:2px solid %2;}")
            .arg(idle.name(QColor::HexArgb), chosen.name(), ground));
}

QTabBar* underlineTabBar(
    const QString& objectName, const QColor& chosen, QWidget* parent, const QColor& idle, bool clearGround)
{
    auto* tabs = new QTabBar(parent);
    tabs->setObjectName(objectName);
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    underlineTabLook(tabs, chosen, idle.isValid() ? idle : colmera::scheme().mutedText, clearGround);
    return tabs;
}

} // namespace app
