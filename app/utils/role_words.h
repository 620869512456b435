#pragma once

// The one role vocabulary: a role key as a person reads it. The key as stored ("gm",
// "branch_manager", "head_kitchen") becomes its word ("General Manager", "Branch
// Manager", "Head Kitchen"); an unknown key is written in words, its "_" and "-" as
// spaces and each word capitalised ("night_porter" gives "Night Porter"). roleText
// gives that word in the session's language.

#include <QString>

namespace app {

QString roleWord(const QString& roleKey);
QString roleText(const QString& roleKey);

} // namespace app
