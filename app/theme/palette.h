#pragma once

#include <QColor>

// The palette words of the Colmera design: the only colour values screens and shared
// components use. Translucent words carry their alpha.
//
// The fixed words below never change. Screens draw their pages, surfaces, text and lines
// through scheme(), the roles of the installed light or dark theme; the status and accent
// words follow the installed theme too; the fixed words stay for what looks the same in
// both (the deep green of primary buttons and of the dark hero cards, text on those
// cards).
namespace app::colmera {

// The status and accent words of each theme: success, warning, danger, info, review (a
// record waiting for a reviewer, apart from the accent), the accent, and secondary and
// muted text. The light ones are drawn on paper and white cards (and
// in documents), each at 4.5:1 or more on white, paper and the chip fill, and white text
// on the accent too; the dark ones on the dark theme's pages and cards, each at 4.5:1 or more
// there, so a status word, a figure in a status colour or a badge tint reads in both.
// (ThemeColors, lightColors, darkColors: formerly ThemeWords, lightWords, darkWords.)
struct ThemeColors {
    QColor accent;
    QColor secondaryText;
    QColor mutedText;
    QColor success;
    QColor warning;
    QColor danger;
    QColor info;
    QColor review;
};
inline const ThemeColors lightColors { { 0xA9, 0x4F, 0x1B }, { 0x5C, 0x55, 0x46 }, { 0x6B, 0x63, 0x59 },
    { 0x27, 0x6B, 0x4B }, { 0x80, 0x60, 0x0A }, { 0xB9, 0x1C, 0x1C }, { 0x1A, 0x4A, 0x7A },
    { 0x7B, 0x1F, 0xA2 } };
inline const ThemeColors darkColors { { 0xEC, 0x8A, 0x4C }, { 0xC6, 0xC9, 0xBA }, { 0x9F, 0xB8, 0xAC },
    { 0x8F, 0xD3, 0xA0 }, { 0xE3, 0xBD, 0x5A }, { 0xF1, 0x9A, 0x8A }, { 0x8C, 0xB8, 0xE8 },
    { 0xD1, 0xA3, 0xE0 } };
namespace detail {
// The installed theme's words (useScheme switches them).
inline ThemeColors installedColors = lightColors;
} // namespace detail

// The words as screens name them: always the installed theme's.
inline const QColor& accent = detail::installedColors.accent;
inline const QColor& secondaryText = detail::installedColors.secondaryText;
inline const QColor& mutedText = detail::installedColors.mutedText;
inline const QColor& success = detail::installedColors.success;
inline const QColor& warning = detail::installedColors.warning;
inline const QColor& danger = detail::installedColors.danger;
inline const QColor& info = detail::installedColors.info;
inline const QColor& review = detail::installedColors.review;

inline const QColor accentTint = QColor::fromRgba(0x14BF5B21);
inline const QColor accentOnDark { 0xD9, 0x70, 0x2F };
inline const QColor deepGreen { 0x12, 0x3B, 0x2F };
inline const QColor paper { 0xF6, 0xF1, 0xE7 };
inline const QColor ink { 0x1E, 0x1B, 0x14 };
inline const QColor line { 0xE5, 0xDB, 0xC8 };
inline const QColor strongLine { 0xD9, 0xCD, 0xB6 };
inline const QColor darkBackground { 0x10, 0x20, 0x1B };
inline const QColor darkSurface { 0x1B, 0x2F, 0x27 };
inline const QColor darkText { 0xEF, 0xEA, 0xD8 };
inline const QColor darkLine = QColor::fromRgba(0x1FEFEAD8);
inline const QColor darkStrongLine = QColor::fromRgba(0x38EFEAD8);
inline const QColor darkRaised { 0x24, 0x3B, 0x32 };
inline const QColor darkField { 0x16, 0x29, 0x22 };
inline const QColor darkSecondaryText { 0xC6, 0xC9, 0xBA };
inline const QColor darkMutedText { 0x9F, 0xB8, 0xAC };
inline const QColor accentOnDarkTint = QColor::fromRgba(0x24D9702F);
inline const QColor fieldFill { 0xFB, 0xF8, 0xF2 };
inline const QColor greenOnDark { 0x8F, 0xD3, 0xA0 };
inline const QColor auroraGreen { 0x1B, 0x4A, 0x3B };
inline const QColor cardShadowNear = QColor::fromRgba(0x12123B2F);
inline const QColor cardShadowFar = QColor::fromRgba(0x0A123B2F);
inline const QColor white { 0xFF, 0xFF, 0xFF };
inline const QColor black { 0, 0, 0 };
// The branch chip's own colours.
inline const QColor chipFill { 0xEA, 0xEE, 0xF3 };
inline const QColor chipOutline { 0xE2, 0xE8, 0xF0 };
inline const QColor navy { 0x0F, 0x26, 0x45 };
// Snack-bar colours beyond the status words.
inline const QColor pendingApproval { 0xA9, 0x4F, 0x1B };
inline const QColor onboardingWarning { 0xEF, 0x6C, 0x00 };
// The "DEMO" corner ribbon.
inline const QColor demoRibbon { 0xC8, 0x42, 0x0A };

// The colour roles of one theme.
struct Scheme {
    bool dark = false;
    QColor page; // the scaffold behind a screen, its top bar and the band behind the bottom bar
    QColor surface; // cards, tiles, buttons on a page
    QColor raised; // fills standing on a surface: pills, tracks, chip grounds
    QColor field; // text field ground
    QColor ink; // text and icons
    QColor secondaryText;
    QColor mutedText;
    QColor line; // card outlines, dividers
    QColor strongLine;
    QColor accent; // links, marks, selected states
    QColor accentTint; // a faint accent ground
    QColor green; // deep green as ink: links, marks and icons on a surface
    QColor chipFill; // the branch chip
    QColor chipOutline;
    QColor chipInk;
};

// The light and the dark roles.
const Scheme& lightScheme();
const Scheme& darkScheme();
// The roles of the installed theme (light until a theme is installed).
const Scheme& scheme();
// Installs the light or dark roles; the application theme calls this.
void useScheme(bool dark);

// `c` at `opacity` (0..1) of full strength.
inline QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(opacity);
    return c;
}

} // namespace app::colmera
