#pragma once

// Translation by English wording: every visible text is written in English where it is
// used, and shown in Arabic by looking the English text up in the built-in tables
// (first, then second, then third) when the language is Arabic. A text found in no
// table, or any language other than "ar", gives the text unchanged. Keys match exactly
// (case, punctuation and spacing count) and hold no placeholders: translate the fixed
// parts and join the variable parts between them.
//
// Inside a QObject subclass write app::tr(...): QObject::tr hides the unqualified name.

#include <QString>
#include <QStringView>

#include <optional>

namespace app {

// Looks the text up when the application state's language is "ar".
QString tr(const QString& text);
// The same tables for code without the application state at hand: `arabic` decides.
QString trL(const QString& text, bool arabic);
// A screen's own wording of a text where it has one (rows under "@screen <Class>" in
// the data files: one English word that needs another Arabic there), else tr(text).
QString trFor(QStringView screen, const QString& text);
// The screen's own wording alone, whatever the language shown; nothing when it has none.
std::optional<QString> screenWording(QStringView screen, QStringView text);

} // namespace app
