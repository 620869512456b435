#include "app/theme/palette.h"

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
    static const Scheme s { false, paper, white, paper, fieldFill, ink, secondaryText, mutedText, line,
        strongLine, accent, accentTint, deepGreen, chipFill, chipOutline, navy };
    return s;
}

const Scheme& darkScheme()
{
    static const Scheme s { true, darkBackground, darkSurface, darkRaised, darkField, darkText,
        darkSecondaryText, darkMutedText, darkLine, darkStrongLine, accentOnDark, accentOnDarkTint,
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
}

} // namespace app::colmera
