#include "app/screens/inventory/stock_label_align.h"

#include <QColor>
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

QLabel* stockSheetLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

} // namespace app
