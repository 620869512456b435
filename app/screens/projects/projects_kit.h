#pragma once

// Pieces shared by the project costing, project detail and franchise screens: the figures of
// a budget against its actual, a small label over a bold value, and the square icon button
// at the end of a top bar.

#include <QColor>
#include <QString>
#include <functional>

#include "platform/ui/glyphs.h"

class QToolButton;
class QWidget;

namespace app {

// A budget against what was spent: remaining = budget − actual, over when below zero
// (exactly zero is not over).
struct ProjectFigures {
    double budget = 0;
    double actual = 0;
    double remaining = 0;
    bool over = false;
    // actual ÷ budget held to 0..1 while the budget is above zero. Without a budget the
    // list shows an empty bar; the detail (`fullWhenNoBudget`) a full one once money is spent.
    double progress = 0;
};
ProjectFigures projectFigures(double budget, double actual, bool fullWhenNoBudget = false);

// A small label (through tr) over a bold value; the value label is named `valueName`.
QWidget* projectMetric(const QString& englishLabel, const QString& value, const QColor& labelColor,
    const QColor& valueColor, const QString& valueName, QWidget* parent, int valueSize = 15);

// A 36-pixel icon button for a top bar's end, named `name`, with a tooltip through tr.
QToolButton* projectBarButton(
    platform::ui::Glyph glyph, const QString& englishTip, const QString& name, std::function<void()> onTap);

} // namespace app
