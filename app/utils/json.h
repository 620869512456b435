#pragma once

#include "platform/core/json.h"

#include <vector>

namespace app {

using Json = platform::Json;
// A row: one record from column name to value.
using Row = Json;
using Rows = std::vector<Json>;

} // namespace app
