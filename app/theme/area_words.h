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

// A bright alarm red for a rejection, an unpaid leave, a failed upload or a missing
// training (lighter on dark cards, where it is text too).
inline const ThemedColor alertRed { { 0xF4, 0x43, 0x36 }, { 0xF2, 0x8B, 0x82 } };
// The training states: done (under a white tick and as a count) and under way.
inline const ThemedColor trainingDone { { 0x4C, 0xAF, 0x50 }, { 0x4C, 0xAF, 0x50 } };
inline const ThemedColor trainingUnderway { { 0xFF, 0x98, 0x00 }, { 0xFF, 0x98, 0x00 } };
// The empty mark of a missing training, and the pill and card edge of a mandatory one.
inline const ThemedColor trainingMissingMark { { 0xFF, 0xCD, 0xD2 }, { 0x6B, 0x33, 0x36 } };
inline const ThemedColor mandatoryInk { { 0xC6, 0x28, 0x28 }, { 0xF4, 0xA5, 0xA5 } };
inline const ThemedColor mandatoryGround { { 0xFF, 0xEB, 0xEE }, { 0x4A, 0x23, 0x26 } };
inline const ThemedColor mandatoryEdge { { 0xEF, 0x9A, 0x9A }, { 0x8C, 0x4A, 0x4A } };
// The talent hero's teal gradient under white text, the same in both themes.
inline const ThemedColor talentTealDeep { { 0x0F, 0x5F, 0x5C }, { 0x0F, 0x5F, 0x5C } };
inline const ThemedColor talentTeal { { 0x14, 0x8F, 0x86 }, { 0x14, 0x8F, 0x86 } };
// Earnings and deductions as figures on the dark ink band of the payroll adjustments.
inline const ThemedColor gainOnInk { { 0x6F, 0xD0, 0x9C }, { 0x6F, 0xD0, 0x9C } };
inline const ThemedColor lossOnInk { { 0xF2, 0x8B, 0x8B }, { 0xF2, 0x8B, 0x8B } };
// The beverage series of the sales mix.
inline const ThemedColor beverageSeries { { 0x1A, 0x4A, 0x7A }, { 0x8C, 0xB8, 0xE8 } };
// The products' merge mode: its bar and the row being merged away.
inline const ThemedColor mergeBar { { 0xFF, 0xF3, 0xE0 }, { 0x4A, 0x38, 0x1C } };
inline const ThemedColor mergeSource { { 0xFF, 0xE0, 0xB2 }, { 0x5C, 0x44, 0x1E } };


} // namespace app::colmera
