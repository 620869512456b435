#pragma once

// The core package's translation: its own table, looked up by English wording when the
// core state's language is "ar". Inside a QObject subclass write core::tr(...).

#include <QString>
#include <optional>

namespace core {

QString tr(const QString& text);
// The same table with the language given.
QString trL(const QString& text, bool arabic);
// The core package's page help (same rules as app::pageInfo, its own table).
std::optional<QString> pageInfo(const QString& title, bool arabic);

} // namespace core
