#pragma once

// The demo's sample texts in the language the demo is entered in. Entered in Arabic,
// the free texts of the seeded rows (notes, titles, descriptions, categories, messages)
// read in Arabic, as a business working in Arabic would have written them; names of
// people, branches and products, codes and statuses stay as seeded.
//
// The Arabic of a sample text is a row under "@screen DemoData" in the translation data
// (app/l10n/*.tsv). Its English side is the seeded text with each run of digits written
// "#" ("Walk-in fridge overdue (# days)"); the Arabic side takes the text's numbers at
// its own "#" marks, in order. Only texts with such a row change: a code or a value the
// program compares with never gets one.

#include "app/utils/json.h"

#include <string>
#include <string_view>

namespace app {

class DemoTables;

// The text in the demo's language: its Arabic when the application shows Arabic and a
// row exists, else the text itself.
std::string demoText(std::string_view text);
// The same for a text already known to be shown in Arabic (`arabic` decides).
std::string demoTextIn(std::string_view text, bool arabic);

// Every text cell of every table in the demo's language.
void localizeDemoTables(DemoTables& tables);

} // namespace app
