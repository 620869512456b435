#include "app/screens/inventory/stock_kit.h"

#include "app/widgets/inventory_ui.h"

#include <QLabel>

namespace app {

void stockPageSide(QLabel* label, const QWidget* page)
{
    label->setAlignment((page->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter);
}

QLabel* stockLabel(
    const QString& text, const QColor& color, int px, bool bold, const QWidget* page, QWidget* parent)
{
    QLabel* l = invLabel(text, color, px, bold, parent);
    stockPageSide(l, page);
    return l;
}

} // namespace app
