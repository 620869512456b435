#pragma once

#include <nlohmann/json.hpp>

namespace platform {

// Rows and bodies keep their key order and keep integers apart from reals.
using Json = nlohmann::ordered_json;

} // namespace platform
