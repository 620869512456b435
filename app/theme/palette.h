#pragma once

#include <QColor>

// The palette words of the Colmera design: the only colour values screens and shared
// components use. Translucent words carry their alpha.
namespace app::colmera {

inline const QColor accent{0xBF, 0x5B, 0x21};
inline const QColor accentTint = QColor::fromRgba(0x14BF5B21);
inline const QColor accentOnDark{0xD9, 0x70, 0x2F};
inline const QColor deepGreen{0x12, 0x3B, 0x2F};
inline const QColor paper{0xF6, 0xF1, 0xE7};
inline const QColor ink{0x1E, 0x1B, 0x14};
inline const QColor secondaryText{0x5C, 0x55, 0x46};
inline const QColor mutedText{0x8A, 0x81, 0x77};
inline const QColor line{0xE5, 0xDB, 0xC8};
inline const QColor strongLine{0xD9, 0xCD, 0xB6};
inline const QColor success{0x2E, 0x7D, 0x57};
inline const QColor warning{0xA0, 0x78, 0x08};
inline const QColor danger{0xB9, 0x1C, 0x1C};
inline const QColor info{0x1A, 0x4A, 0x7A};
inline const QColor darkBackground{0x10, 0x20, 0x1B};
inline const QColor darkSurface{0x1B, 0x2F, 0x27};
inline const QColor darkText{0xEF, 0xEA, 0xD8};
inline const QColor darkLine = QColor::fromRgba(0x1FEFEAD8);
inline const QColor auroraGreen{0x1B, 0x4A, 0x3B};
inline const QColor cardShadowNear = QColor::fromRgba(0x12123B2F);
inline const QColor cardShadowFar = QColor::fromRgba(0x0A123B2F);
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor black{0, 0, 0};
// The branch chip's own colours.
inline const QColor chipFill{0xEA, 0xEE, 0xF3};
inline const QColor chipOutline{0xE2, 0xE8, 0xF0};
inline const QColor navy{0x0F, 0x26, 0x45};
// Snack-bar colours beyond the status words.
inline const QColor pendingApproval{0xBF, 0x5B, 0x21};
inline const QColor onboardingWarning{0xEF, 0x6C, 0x00};

// `c` at `opacity` (0..1) of full strength.
inline QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(opacity);
    return c;
}

} // namespace app::colmera
