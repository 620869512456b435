#pragma once

// Pieces the cost analysis screens share (command centre, food cost, menu engineering,
// sales mix, menu categories, demand forecast): the strict read of numeric columns, the
// short amount text, the painted progress bar, the pill chip and page-side labels.

#include "app/theme/sheet_colors.h"
#include "app/utils/json.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string_view>

class QLabel;
class QToolButton;

namespace app {

// A numeric column that held something other than a number.
class CostReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cost views read numeric columns strictly: a number as is, a missing or null value
// as 0, and anything else (text included) fails the read with CostReadError.
double costStrictNum(const Json& row, std::string_view column);
// Throws CostReadError unless each of the columns of every row is a number or missing.
void costCheckNumeric(const Rows& rows, std::initializer_list<std::string_view> columns);

// The short amount of the bar charts: "1.2M" from 1,000,000 (absolute) up, "15k" from
// 1,000 up, else the whole amount ("950").
QString costShort(double amount);

// A thin rounded bar filled to `fraction` (clamped to 0..1) from the reading start: the
// left edge in English, the right edge in Arabic.
class CostBar : public QWidget {
    Q_OBJECT
public:
    CostBar(
        double fraction, const QColor& color, const QColor& track, int height = 6, QWidget* parent = nullptr);
    double fraction() const { return _fraction; }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double _fraction;
    QColor _color;
    QColor _track;
};

// A rounded pill button: filled in `fill` with white text when selected, else light with
// grey text. The tap runs `onTap`.
QToolButton* costChip(const QString& label, bool selected, QWidget* parent, std::function<void()> onTap,
    const QColor& fill = colmera::brandAccent);

// A plain-text label that keeps to the page's reading side.
QLabel* costText(const QString& text, const QColor& color, int px, bool bold, const QWidget* page,
    QWidget* parent = nullptr);

// The track behind the cost bars (#E5DBC8, a raised tone in the dark theme).
QColor costTrack();

} // namespace app
