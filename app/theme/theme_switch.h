#pragma once

// A theme switched while screens are open. Screens, sheets and snack bars draw with the
// roles of the theme installed when they were built (a text's ink, a field's ground, a
// card's outline, written into their style sheets, palettes and painted parts). When the
// theme changes, every open widget is given the same roles of the new theme: each
// colour that is a role of the old theme becomes that role of the new one, read as a
// text colour or as a ground (a fill, a border, a line) from where it is used. Colours
// that look the same in both themes (the deep green and accent fills under white text,
// white and paper text on them, the fixed words of charts and documents) are left as
// they are. No screen needs rebuilding or reopening.

#include <QColor>
#include <QString>

class QWidget;

namespace app {

// How a colour is used: as the colour of a text or icon, or as a ground (fill, border,
// line) under texts.
enum class ColourUse { Text, Ground };

// The colour of the other theme's same role: `c` (drawn in the light theme when
// `toDark`, else in the dark one) as the installed theme's colour for `use`. A
// translucent role keeps its strength. Any colour that is no role is itself.
QColor switchedColour(const QColor& c, ColourUse use, bool toDark);

// A style sheet with every colour of a role (#rgb, #rrggbb, #aarrggbb, rgb(), rgba() or
// "white") replaced as switchedColour does; a colour declared by `color` or
// `selection-color` is a text, any other a ground.
QString switchedSheet(const QString& sheet, bool toDark);

// Gives `w` alone the roles of the theme just installed, as restyleOpenWidgets does.
void restyleWidget(QWidget* w, bool toDark);

// Gives every open widget the roles of the theme just installed (`toDark`): style
// sheets, own palettes, and the painted texts, glyphs, boxes, sheets and spinners of the
// toolkit. applyColmeraTheme calls it when the theme changes.
void restyleOpenWidgets(bool toDark);

// Sheets, dialogs and popups follow the theme, in one rule: under the dark theme each of
// their parts takes the dark roles as it is shown, so a part built in the light theme's
// fixed words (a light panel, ink text, a light field) reads on the dark sheet as the
// parts built in the theme's words do. applyColmeraTheme installs it once.
void followThemeInOverlays();

} // namespace app
