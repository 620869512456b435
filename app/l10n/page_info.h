#pragma once

// The per-screen help behind the top bar's info button: a screen title (exactly as the
// top bar receives it) to a one-line summary, an empty line and a paragraph, in English
// and Arabic.

#include <QString>
#include <optional>

namespace app {

// Nothing for a title without help; the Arabic text when `arabic` is set and the entry
// has a non-empty Arabic text; otherwise the English text.
std::optional<QString> pageInfo(const QString& title, bool arabic);

} // namespace app
