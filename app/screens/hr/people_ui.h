#pragma once

// Small building blocks the people screens share: texts, cards, stat tiles, a tab strip
// over a stack, a scroll page, the top-bar tool buttons and the sheet with its fields.

#include <QColor>
#include <QString>
#include <functional>

class QBoxLayout;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class BottomSheet;
class TextBlock;
enum class Glyph;
} // namespace platform::ui

namespace app {

class NumberField;
struct NumberRules;

platform::ui::TextBlock* peopleText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent);
// A composed line in the reading direction of the display language: in Arabic it reads
// right to left even when it starts with a Latin name ("Dina Fathy +1 آخرون").
QString peopleLine(const QString& line);
// The short name of a month (1..12) in the display language ("Feb", "فبراير").
QString peopleMonthName(int month);
// A person's initials in white on a round-cornered `fill` (a fill under white text).
platform::ui::TextBlock* peopleAvatar(
    const QString& initials, int side, qreal size, int radius, const QColor& fill, QWidget* parent);
// A card holding `child`; tapping runs `onTap` when given. `edge` draws a start-edge bar.
QWidget* peopleCard(
    QWidget* child, QWidget* parent, std::function<void()> onTap = {}, const QColor& edge = {});
// A figure tile: the value large in the colour over the label.
QWidget* peopleStat(const QString& value, const QString& label, const QColor& color, QWidget* parent,
    std::function<void()> onTap = {});
QWidget* peopleScroll(QWidget* page, QWidget* parent);
QToolButton* peopleToolButton(
    platform::ui::Glyph glyph, const QString& tip, QWidget* parent, std::function<void()> onTap);
QTabBar* peopleTabs(const QStringList& labels, QWidget* parent);
QWidget* peopleCentred(const QString& message, QWidget* parent);
// A bottom sheet with a title and a column for its fields; deleted on close.
platform::ui::BottomSheet* peopleSheet(
    QWidget* anchor, const QString& name, const QString& title, QVBoxLayout** column);
QLineEdit* peopleField(const QString& label, const QString& initial, QWidget* parent, QVBoxLayout* column);
// peopleField for a typed number: the field takes only what `rules` allow and says what
// is wrong under itself.
NumberField* peopleNumberField(const QString& label, const QString& initial, const NumberRules& rules,
    QWidget* parent, QVBoxLayout* column);

} // namespace app
