#pragma once

#include <QColor>

namespace platform::ui {

// The colours the toolkit pieces of this folder draw with. The application's theme
// installs its palette words here at start-up; the defaults are the same values, so a
// test or tool that never installs a theme still sees the product's look.
struct UiColors {
    QColor primary{0xBF, 0x5B, 0x21};     // selection marks, text buttons, progress
    QColor secondary{0x12, 0x3B, 0x2F};   // filled buttons, selected chips, snack bar
    QColor onSecondary{0xF6, 0xF1, 0xE7}; // text on the secondary colour
    QColor surface{0xFF, 0xFF, 0xFF};     // sheets, dialogs, chips
    QColor ink{0x1E, 0x1B, 0x14};
    QColor secondaryText{0x5C, 0x55, 0x46};
    QColor mutedText{0x8A, 0x81, 0x77};
    QColor line{0xE5, 0xDB, 0xC8};
    QColor scrim{0, 0, 0, 0x8A}; // the barrier behind modal sheets
    QColor error{0xB9, 0x1C, 0x1C};
    QColor warning{0xA0, 0x78, 0x08};
    QColor success{0x2E, 0x7D, 0x57};
    // The fill a coloured ground takes under onSecondary text (a snack bar's tone): the
    // theme gives its rule, so a light status word of the dark theme becomes its saturated
    // fill; without one the colour is used as given.
    QColor (*fillUnderText)(const QColor&) = nullptr;
    QString family{QStringLiteral("DM Sans")};
    // The face that Arabic text is measured and drawn in, whatever the style's family.
    QString arabicFamily{QStringLiteral("Cairo")};
};

const UiColors& uiColors();
void setUiColors(const UiColors& colors);

} // namespace platform::ui
