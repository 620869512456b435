#pragma once

// Small building blocks the guest screens share: plain-text labels, tinted pills, the
// centred empty state, form fields and buttons, the replaceable scrolling body and the
// floating action button. Every text given to them is shown as plain text.

#include <QColor>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class TextBlock;
}

namespace app {

platform::ui::TextBlock* guestText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent = nullptr);
// A rounded pill: the text in `color` on a light tint of it (or on `fill` when given).
QWidget* guestPill(const QString& s, const QColor& color, QWidget* parent = nullptr, QColor fill = {});
// The centred empty state: a symbol in a tinted circle, a bold title and a grey line.
QWidget* guestEmpty(
    const QString& symbol, const QString& title, const QString& line, QWidget* parent = nullptr);
// A labelled one-line field; the label above it, the field returned through `field`.
QWidget* guestLabelledField(const QString& label, QLineEdit*& field, QWidget* parent = nullptr);
QPushButton* guestPrimaryButton(const QString& label, QWidget* parent = nullptr);
// Shows a spinner-like "…" in place of the label while busy, and refuses taps.
void guestSetBusy(QPushButton* button, bool busy, const QString& label);
// The floating button at the foot of a screen: a row holding one accent button.
QWidget* guestFab(
    const QString& label, const QString& objectName, std::function<void()> onTap, QWidget* parent);
// A scrolling page whose column is returned through `col`.
QWidget* guestScrollPage(QWidget* parent, QVBoxLayout*& col, const QString& objectName);
// Replaces `body` in `host` with `next` (deleting the old one later).
// At `index` in the layout when given, else at its end.
void guestSwapBody(QVBoxLayout* host, QWidget*& body, QWidget* next, int stretch = 1, int index = -1);
// The look of a two-state button: accent-filled with white text when on, outlined
// otherwise; a pill (a chip) or a rounded block (a tab or a mode button).
QString guestToggleStyle(bool on, bool pill);
// A thin line between rows.
QWidget* guestDivider(QWidget* parent = nullptr, bool vertical = false);
// A colour that reads on the current page: the colour lifted on a dark page.
QColor guestOnPage(const QColor& c);

} // namespace app
