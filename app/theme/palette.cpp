/*
 * Keeps which theme is installed and turns colours into the value that theme needs. useScheme sets
 * one flag and refills the shared status and accent words; scheme() and textWord read the flag at
 * each call, while fillUnderWhite works from fixed pairs in either theme.
 */
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"

namespace app::colmera {

namespace {
bool& darkInstalled()
{
    static bool dark = false;
    return dark;
}
} // namespace

const Scheme& lightScheme()
{
    // Filled by position, so the values must follow the order of Scheme's members.
    static const Scheme s { false, paper, white, paper, fieldFill, ink, lightColors.secondaryText,
        lightColors.mutedText, line, strongLine, lightColors.accent, accentTint, deepGreen, chipFill, chipOutline,
        navy };
    return s;
}

const Scheme& darkScheme()
{
    static const Scheme s { true, darkBackground, darkSurface, darkRaised, darkField, darkText,
        darkSecondaryText, darkMutedText, darkLine, darkStrongLine, darkColors.accent, accentOnDarkTint,
        greenOnDark, darkRaised, darkStrongLine, darkText };
    return s;
}

const Scheme& scheme()
{
    return darkInstalled() ? darkScheme() : lightScheme();
}

void useScheme(bool dark)
{
    darkInstalled() = dark;
    // Assigned in place: the words in palette.h are references to these members and so follow the
    // switch by themselves.
    detail::installedColors = dark ? darkColors : lightColors;
    // The accent fills chips, add buttons and selected states under white text all over
    // the program: it keeps its saturated value in both themes (accent text on dark cards
    // takes scheme().accent).
    detail::installedColors.accent = lightColors.accent;
}

// Matches on red, green and blue only, then puts the word's own alpha back: under the dark theme
// deepGreen at alpha 102 becomes #8FD3A0 at alpha 102.
QColor textWord(const QColor& word)
{
    if (!darkInstalled())
        return word;
    QColor text;
    if (word.rgb() == lightColors.accent.rgb())
        text = darkColors.accent;
    else if (word.rgb() == deepGreen.rgb())
        text = darkScheme().green;
    else
        return word;
    text.setAlpha(word.alpha());
    return text;
}

QColor accentInk()
{
    return textWord(accent);
}

// Compares the whole colour, alpha included: solid #F19A8A gives #B91C1C, but a translucent dark
// word comes back unchanged.
QColor fillUnderWhite(const QColor& word)
{
    const std::pair<const QColor&, const QColor&> pairs[] = {
        { darkColors.accent, lightColors.accent },
        { darkColors.mutedText, lightColors.mutedText },
        { darkColors.secondaryText, lightColors.secondaryText },
        { darkColors.success, lightColors.success },
        { darkColors.warning, lightColors.warning },
        { darkColors.danger, lightColors.danger },
        { darkColors.info, lightColors.info },
        { darkColors.review, lightColors.review },
    };
    for (const auto& [dark, light] : pairs)
        if (word == dark)
            return light;
    return word;
}

} // namespace app::colmera
