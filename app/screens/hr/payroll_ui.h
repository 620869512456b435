#pragma once

// Pieces the payroll screens share: the round initial avatar, a status badge on a tint of
// its colour, and the empty state with its one action.

#include <QColor>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace app {

// The first character of the trimmed name upper-cased, "?" when blank, on deep green.
QLabel* payrollAvatar(const QString& name, QWidget* parent);
// The label in the colour on a 10 % tint of it.
QLabel* payrollBadge(const QString& label, const QColor& colour, QWidget* parent);
// An icon, the message ("emptyText") and a text button that runs `onTap`; `button`
// receives the button.
QWidget* payrollEmptyState(const QString& icon, const QString& message, const QString& action,
    std::function<void()> onTap, QWidget* parent, QPushButton** button = nullptr);

} // namespace app
