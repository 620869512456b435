/*
 * Sets stock screen labels to the physical edge that the reading direction calls for, and holds
 * the scroll area, body swap and light-sheet looks used with them. stockSwapBody runs
 * stockAlignLabels over a new body before it enters the column, so labels added to that body later
 * are not covered and need a call of their own.
 */
#include "app/screens/inventory/stock_label_align.h"

#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"

#include <QColor>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

void stockAlignLabels(QWidget* root)
{
    if (!root)
        return;
    const bool rtl = root->layoutDirection() == Qt::RightToLeft || QGuiApplication::isRightToLeft();
    for (QLabel* l : root->findChildren<QLabel*>()) {
        const Qt::Alignment a = l->alignment();
        // An absolute label already has its physical side, so a second run over the same tree
        // changes nothing.
        if (a & Qt::AlignAbsolute || a & Qt::AlignHCenter)
            continue;
        const Qt::Alignment vertical = a & Qt::AlignVertical_Mask;
        const bool trailing = a & Qt::AlignRight;
        // In a right-to-left screen a leading label gives true != false, so right, and a trailing
        // one true != true, so left; left to right it is the reverse.
        const bool physicalRight = rtl != trailing;
        l->setAlignment((physicalRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
            | (vertical ? vertical : Qt::AlignVCenter));
    }
}

QScrollArea* stockScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

void stockSwapBody(QVBoxLayout* column, QWidget*& body, QWidget* next, int at)
{
    if (body) {
        // The old body leaves the layout first, so that `at` counts without it. Deletion waits for
        // the event loop, since the swap may have been started by a signal from a widget inside
        // that body.
        column->removeWidget(body);
        body->deleteLater();
    }
    body = next;
    stockAlignLabels(body);
    column->insertWidget(at, body, 1);
}

QLabel* stockSheetLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    // Size and weight are already set on the font, hence the two zeros.
    paintInk(l, color, 0, 0, QStringLiteral("background:transparent;"));
    return l;
}

void stockSheetFieldLook(QWidget* field, const QString& padding)
{
    // Without a padding of its own the field keeps the none a styled field has.
    paintField(field,
        { .kinds = QLatin1String(field->metaObject()->className()), .ground = colmera::fieldFill, .ink = colmera::ink,
            .border = colmera::line, .radius = 10, .padding = padding.isEmpty() ? QStringLiteral("0") : padding });
}

} // namespace app
