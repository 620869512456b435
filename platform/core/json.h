#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// Rows and bodies keep their key order and keep integers apart from reals.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects that JSON from outside the program may
// have. Copying, comparing and writing a value recurse once per level, so deeper
// input is refused where it is read.
inline constexpr int kMaxJsonDepth = 64;

// Why parseJson gave nothing: not JSON, nested too deeply, or valid JSON with a number
// the program cannot hold (a whole number past the 64-bit range, a real past the range
// of a double such as 1e400).
enum class JsonFault { None, NotJson, TooDeep, NumberTooLarge };

// No bound on the elements of a root array.
inline constexpr std::size_t kAllJsonRows = static_cast<std::size_t>(-1);

// The one reader of JSON text that comes from outside the program: server answers,
// realtime frames, function results, saved sessions. Nothing (and the reason in
// `fault`) when the text is not one JSON value, nests deeper than kMaxJsonDepth or
// holds a number it cannot hold. When the value is an array, the read stops at its
// element past `maxRows`: the first `maxRows` are given and the rest of the text is
// neither built nor read (`cut`, when given, says so), so an answer of a million rows
// costs what the rows kept cost. Never throws.
std::optional<Json> parseJson(std::string_view text, JsonFault* fault = nullptr, std::size_t maxRows = kAllJsonRows,
    bool* cut = nullptr);

} // namespace platform
