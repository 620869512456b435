#pragma once

// The look shared by the finance screens' invoice views: where a label's text starts
// and ends in the interface direction, the plain-text label, swapping a column's body,
// and the invoice status as the user reads it. The invoice rules themselves are in
// app/domain/finance/invoice_rules.h.

#include <QColor>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace app {

// Where a label's text starts and ends on screen in the interface direction. A label
// holding Latin text (a number, a name) in an Arabic screen otherwise aligns by its own
// text and stands at the wrong edge.
Qt::Alignment invoiceStartAlign();
Qt::Alignment invoiceEndAlign();

// A plain-text label of the finance screens: `px` pixels, bold or not, in a colour,
// starting at the interface's own edge.
QLabel* invoiceLabel(const QString& text, int px, bool bold, const QColor& color, QWidget* parent);
// Puts `next` in place of the body `body` of a screen's column (the old one goes on the
// next turn) and keeps the pointer.
void invoiceSwapBody(QVBoxLayout* col, QWidget*& body, QWidget* next);

// The label of an invoice status (its colour is invoiceStatusColor).
QString invoiceStatusLabel(const QString& status);

} // namespace app
