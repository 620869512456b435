#pragma once

#include "app/utils/json.h"

#include <QString>

namespace app {

// A row's name in the given language, from its `name` (Arabic) and `name_en` (English)
// columns. English: `name_en` when not blank, else `name` when not blank; Arabic: `name`
// when not blank. Failing that, `name_en` as text (empty when missing). The stored text
// is returned untrimmed.
QString localizedName(const Json& row, bool isArabic);

} // namespace app
