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
    static const Scheme s { false, paper, white, paper, fieldFill, ink, lightWords.secondaryText,
        lightWords.mutedText, line, strongLine, lightWords.accent, accentTint, deepGreen, chipFill, chipOutline,
        navy };
    return s;
}

const Scheme& darkScheme()
{
    static const Scheme s { true, darkBackground, darkSurface, darkRaised, darkField, darkText,
        darkSecondaryText, darkMutedText, darkLine, darkStrongLine, darkWords.accent, accentOnDarkTint,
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
    detail::installedWords = dark ? darkWords : lightWords;
    // The accent fills chips, add buttons and selected states under white text all over
    // the program: it keeps its saturated value in both themes (accent text on dark cards
    // takes scheme().accent).
    detail::installedWords.accent = lightWords.accent;
}

QColor textWord(const QColor& word)
{
    if (!darkInstalled())
        return word;
    QColor text;
    if (word.rgb() == lightWords.accent.rgb())
        text = darkWords.accent;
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

QColor fillUnderWhite(const QColor& word)
{
    const std::pair<const QColor&, const QColor&> pairs[] = {
        { darkWords.accent, lightWords.accent },
        { darkWords.mutedText, lightWords.mutedText },
        { darkWords.secondaryText, lightWords.secondaryText },
        { darkWords.success, lightWords.success },
        { darkWords.warning, lightWords.warning },
        { darkWords.danger, lightWords.danger },
        { darkWords.info, lightWords.info },
        { darkWords.review, lightWords.review },
    };
    for (const auto& [dark, light] : pairs)
        if (word == dark)
            return light;
    return word;
}

} // namespace app::colmera
