#pragma once

#include "app/theme/palette.h"
#include "app/theme/text_style.h"

namespace app {

// The display and numeral style makers of the Colmera theme.
struct ColmeraType {
    // Headlines: "Plus Jakarta Sans" 800, letter spacing -0.4, line height 1.15.
    static TextStyle display(qreal size, const QColor& color = colmera::scheme().ink);
    // Figures: "Plus Jakarta Sans" 800, letter spacing -0.5, line height 1.1, tabular.
    static TextStyle numeral(const QColor& color, qreal size);
};

// The three fixed "DM Sans" styles, sized by the caller.
struct Qora {
    static TextStyle muted();
    static TextStyle head();
    static TextStyle body();
};

} // namespace app
