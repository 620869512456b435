#pragma once

// What the purchase order screens share on screen: plain-text labels in fixed tones,
// fields, filled buttons, and the bottom sheet run as one awaited step.
//
//   QVBoxLayout* col = nullptr;
//   auto* sheet = poKitSheet(this, &col);               // light panel, scrolling body
//   col->addWidget(poKitLabel("Receive delivery", poKitInk(), 17, true));
//   const QVariant v = co_await poKitRun(sheet);         // invalid when dismissed

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

#include <qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// The ink, muted and line tones of the light sheets.
QColor poKitInk();
QColor poKitMuted();
QColor poKitLine();

// A plain-text label in the colour given (no theme change: for sheets, which stay light).
QLabel* poKitLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent = nullptr);
// A field with a hint and a starting text.
QLineEdit* poKitField(const QString& hint, const QString& text, QWidget* parent = nullptr);
// A filled button: `fill` ground, white text, rounded; greyed while disabled. `extra` adds
// its own declarations ("border-radius:22px;margin:0 16px;").
QPushButton* poKitButton(
    const QString& text, const QColor& fill, QWidget* parent = nullptr, const QString& extra = {});
// A light outlined button in the accent colour.
QPushButton* poKitOutlineButton(const QString& text, QWidget* parent = nullptr);
// A bottom sheet over `anchor` whose content scrolls; `col` receives the content's column.
platform::ui::BottomSheet* poKitSheet(QWidget* anchor, QVBoxLayout** col, qreal maxFraction = 0.85);
// Opens the sheet and waits until it closes: the value it finished with (invalid when it
// was dismissed). The sheet is deleted afterwards.
QCoro::Task<QVariant> poKitRun(QPointer<platform::ui::BottomSheet> sheet);
// A two-button question dialog body is not needed here; the currency word of the
// interface language ("ج.م" in Arabic, else "EGP").
QString poKitCurrency();
// Marks a field as refused (red outline) or clears the mark.
void poKitMarkField(QLineEdit* field, bool refused);

} // namespace app
