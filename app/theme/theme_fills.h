#pragma once

#include <QColor>

namespace app::colmera {

// The fill of a button or badge that carries white text in a status or accent colour:
// the saturated light word in both themes (the dark theme's words are light, made for
// text on dark cards, and white text does not read on them). Any other colour is itself.
QColor fillUnderWhite(const QColor& word);

// The accent as text of any size on the installed theme's pages and cards (the dark
// theme's accent word; scheme().accent there is meant for marks and large text).
QColor accentText();

} // namespace app::colmera
