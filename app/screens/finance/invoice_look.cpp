/*
 * Aligns plain-text labels by the application's layout direction and swaps the body widget of a
 * column.
 */
#include "app/screens/finance/invoice_look.h"

#include "app/widgets/flat_looks.h"
#include "app/widgets/status_chip.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

Qt::Alignment invoiceStartAlign()
{
    // Without AlignAbsolute, Qt would mirror the chosen edge again in a right-to-left widget.
    return (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
        | Qt::AlignVCenter;
}

Qt::Alignment invoiceEndAlign()
{
    return (QGuiApplication::isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute
        | Qt::AlignVCenter;
}

QLabel* invoiceLabel(const QString& text, int px, bool bold, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // The default format would guess, and render text resembling HTML as markup.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(invoiceStartAlign());
    paintInk(l, color, px, bold ? 700 : 0);
    return l;
}

void invoiceSwapBody(QVBoxLayout* col, QWidget*& body, QWidget* next)
{
    if (body) {
        col->removeWidget(body);
        // Leaving the layout does not hide the widget, and its deletion waits for the event loop.
        body->hide();
        body->deleteLater();
    }
    body = next;
    // A null `next` leaves the column without a body.
    if (body)
        col->addWidget(body, 1);
}

QString invoiceStatusLabel(const QString& status)
{
    return status.isEmpty() ? status : statusText(status);
}

} // namespace app
