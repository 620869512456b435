#pragma once

#include <QColor>

namespace app::colmera {

// The fill of a button or badge that carries white text in a status or accent colour:
// the saturated light word in both themes (the dark theme's words are light, made for
// text on dark cards, and white text does not read on them). Any other colour is itself.
QColor fillUnderWhite(const QColor& word);

// The accent as the colour of text and marks on the installed theme's pages and cards:
// the light accent in the light theme, the dark theme's own accent word in the dark one
// (the installed accent stays saturated for fills under white text).
QColor accentText();

} // namespace app::colmera
