#pragma once

#include <QString>

namespace app {

// The words of the text (split at runs of whitespace, empty pieces dropped), each with
// its first character upper-cased and the rest lower-cased, joined by single spaces.
QString toTitleCase(const QString& text);

} // namespace app
