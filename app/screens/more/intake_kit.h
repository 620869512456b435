#pragma once

// The small pieces the point-of-sale, import, tax-filing and migration screens share:
// styled text, a scrolling page, a sheet with a heading, filled and outlined buttons
// and a captioned text field. Colours come from the palette only.

#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class BottomSheet;
class TextBlock;
} // namespace platform::ui

namespace app {

platform::ui::TextBlock* intakeText(
    const QString& text, qreal size, int weight, const QColor& color, QWidget* parent = nullptr);
// `page` inside a frameless vertical scroll area.
QWidget* intakeScroll(QWidget* page, QWidget* parent = nullptr);
// A centred grey message filling its space.
QWidget* intakeCentred(const QString& message, QWidget* parent = nullptr);
// A full-width filled button in `fill`, white label.
QPushButton* intakeButton(const QString& label, const QColor& fill, QWidget* parent = nullptr);
// An outlined button in `ink`.
QPushButton* intakeOutlined(const QString& label, const QColor& ink, QWidget* parent = nullptr);
// A flat text button in `ink`.
QPushButton* intakeTextButton(const QString& label, const QColor& ink, QWidget* parent = nullptr);
// A caption and a text field under it, added to `col`.
QLineEdit* intakeField(QVBoxLayout* col, const QString& caption, const QString& hint, const QString& name);
// A bottom sheet over the window of `anchor`, its content a column with 20 of padding;
// `col` receives the column. Deleted when closed.
platform::ui::BottomSheet* intakeSheet(
    QWidget* anchor, const QString& name, QVBoxLayout** col, qreal maxHeightFraction = 0.9);
// A tinted rounded box holding `child`.
QWidget* intakeTintBox(QWidget* child, const QColor& tint, const QColor& border, QWidget* parent = nullptr);
// A small square tile with initials (or a short mark) in `color` on a tint of it.
// The theme word a mark, a brand or a step is drawn in: read at use, so it follows the
// installed theme (a brand's own colour would not read on both themes).
enum class IntakeTone { Info, Success, Accent, Warning, Danger, Secondary, Muted, Ink };
QColor intakeTone(IntakeTone tone);
QWidget* intakeMark(const QString& initials, const QColor& color, int size, QWidget* parent = nullptr);
// Puts `next` in `col` as the screen's body in place of the one before (deleted later);
// with no `next` the body is only taken away.
void intakeSetBody(QVBoxLayout* col, QWidget*& body, QWidget* next);
// The write a sheet stands for: awaits `write`; when it went through the sheet closes,
// when not it stays open as intakeSheetFailed leaves it ("<failure>: why"). True when written.
QCoro::Task<bool> intakeSheetWrite(QPointer<platform::ui::BottomSheet> sheet, QCoro::Task<Json> write,
    QString failure, QString buttonName, QString label = {});
// A sheet's write failed: `message` in a red snack bar over the sheet, and its button
// `buttonName` usable again (labelled `label` again when one is given).
void intakeSheetFailed(
    QWidget* sheet, const QString& message, const QString& buttonName, const QString& label = {});

} // namespace app
