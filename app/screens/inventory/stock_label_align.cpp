#include "app/screens/inventory/stock_label_align.h"

#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

namespace app {

void stockAlignLabels(QWidget* root)
{
    if (!root)
        return;
    const bool rtl = root->layoutDirection() == Qt::RightToLeft || QGuiApplication::isRightToLeft();
    for (QLabel* l : root->findChildren<QLabel*>()) {
        const Qt::Alignment a = l->alignment();
        if (a & Qt::AlignAbsolute || a & Qt::AlignHCenter)
            continue;
        const Qt::Alignment vertical = a & Qt::AlignVertical_Mask;
        const bool trailing = a & Qt::AlignRight;
        const bool physicalRight = rtl != trailing;
        l->setAlignment((physicalRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
            | (vertical ? vertical : Qt::AlignVCenter));
    }
}

} // namespace app
