#pragma once

// Pieces shared by the revenue-control screens of the application package (the income
// auditor, the service-charge pool and the cash variance log): whole-pound figures, a
// branch's name from a loaded list, text in a size and weight, a rounded box and the
// floating action button.

#include "app/utils/json.h"

#include <QColor>
#include <QString>
#include <functional>

class QPushButton;
class QWidget;

namespace platform::ui {
class TextBlock;
}

namespace app {

// The amount to the nearest whole pound, halves away from zero, no grouping: "-650".
QString revenueWhole(double value);
// The `name` of the row whose `id` is `id`, or empty.
QString revenueBranchName(const Rows& branches, const QString& id);
platform::ui::TextBlock* revenueText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent);
// A styled box named `name` with a fill, a 1-px outline and rounded corners.
QWidget* revenueBox(
    QWidget* parent, const QString& name, const QColor& fill, const QColor& border, int radius = 12);
// The accent pill at the bottom end of a list screen: "+  " and the label.
QPushButton* revenueFab(
    const QString& label, const QString& name, std::function<void()> onTap, QWidget* parent);

} // namespace app
