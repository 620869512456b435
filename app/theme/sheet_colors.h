#pragma once

// Fixed colours of the light sheets and charts that look the same in both themes, beside
// the palette (palette.h) that every screen reads. (Formerly app/theme/sheet_words.h.)

#include <QColor>

namespace app::colmera {

// The brand orange as first drawn: marks, checks and selected chips on light sheets.
inline const QColor brandAccent { 0xBF, 0x5B, 0x21 };
// The warm ground of a highlighted row in a light table.
inline const QColor warmRow { 0xFF, 0xF8, 0xF0 };

} // namespace app::colmera
