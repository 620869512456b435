#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace platform {

// Rows and bodies keep their key order and keep integers apart from reals.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects that JSON from outside the program may
// have. Copying, comparing and writing a value recurse once per level, so deeper
// input is refused where it is read.
inline constexpr int kMaxJsonDepth = 64;

// Why parseJson gave nothing.
enum class JsonFault { None, NotJson, TooDeep };

// The one reader of JSON text that comes from outside the program: server answers,
// realtime frames, function results, saved sessions. Nothing (and the reason in
// `fault`) when the text is not one JSON value or nests deeper than kMaxJsonDepth.
// Never throws.
std::optional<Json> parseJson(std::string_view text, JsonFault* fault = nullptr);

} // namespace platform
