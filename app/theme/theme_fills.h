#pragma once

#include <QColor>

namespace app::colmera {

// The fill of a button or badge that carries white text in a status or accent colour:
// the saturated light word in both themes (the dark theme's words are light, made for
// text on dark cards, and white text does not read on them). Any other colour is itself.
QColor fillUnderWhite(const QColor& word);

// The colour a text takes for a word: the accent and the deep green keep their saturated
// values in both themes for fills; as text colours in the dark theme they are the dark
// theme's accent and green (the fills do not read on dark cards). Alpha is kept; any
// other colour is itself.
QColor textWord(const QColor& word);

// The accent as a text colour on the installed theme's cards and pages: the light word
// on light, the dark theme's own accent word (4.5:1 on its cards) on dark. `accent`
// itself stays the saturated fill under white text in both themes.
QColor accentInk();

} // namespace app::colmera
