#pragma once

// The colours of particular screens' marks, series and tints that the palette's roles and
// status words do not cover, each with its light and its dark value (ThemedColor), so that
// they read in both themes. Screens name these, never a colour of their own.

#include "app/theme/palette.h"

namespace app::colmera {

// A colour with its own value in each theme: `now()` is the installed theme's.
struct ThemedColor {
    QColor light;
    QColor dark;
    const QColor& now() const { return scheme().dark ? dark : light; }
};

// ---- Stock, operations, purchasing and procurement


// ---- Reports, home, admin, sign-in, guests, medical, tasks and the rest


// ---- Finance, cost control, accounting and people


} // namespace app::colmera
