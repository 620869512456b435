#pragma once

#include <QColor>

namespace app::colmera {

// The fill of a button or badge that carries white text in a status or accent colour:
// the saturated light word in both themes (the dark theme's words are light, made for
// text on dark cards, and white text does not read on them). Any other colour is itself.
QColor fillUnderWhite(const QColor& word);

// The colour a text takes for a word: the accent keeps its saturated light value in both
// themes for fills, and as a text colour in the dark theme it is the dark theme's accent
// (the light one does not read on dark cards). Alpha is kept; any other colour is itself.
QColor textWord(const QColor& word);

} // namespace app::colmera
