#pragma once

// Command-line arguments as the application receives them: UTF-16 units from the
// system turned into UTF-8 texts.

#include <optional>
#include <string>
#include <vector>

namespace host {

// The most UTF-16 units of one text that are converted; further units are dropped.
inline constexpr int kMaxWideUnits = 32767;

// A UTF-16 to UTF-8 encoder with the contract of the system's conversion call: with
// no output buffer it measures, otherwise it writes at most `outCapacity` bytes.
// Returns the number of bytes (no terminating zero), or 0 when the input cannot be
// converted (an unpaired surrogate) or does not fit.
using Utf8Encoder = int (*)(const char16_t* input, int inputLength, char* output, int outCapacity);

// Our own strict encoder: an unpaired surrogate fails the whole text.
int StrictUtf8Encode(const char16_t* input, int inputLength, char* output, int outCapacity);

// The UTF-8 form of a zero-terminated UTF-16 text, counted up to kMaxWideUnits units.
// No text, a text that measures 0 bytes and a text that fails to convert all give "".
std::string ToUtf8(const char16_t* wide, Utf8Encoder encode = StrictUtf8Encode);

// The entry arguments from the split command line: every argument after the first
// (the program's own name), in order, each through ToUtf8 (one that fails stays as an
// empty text). No split (the split call failed) gives no arguments.
std::vector<std::string> EntryArguments(
    const std::optional<std::vector<std::u16string>>& split, Utf8Encoder encode = StrictUtf8Encode);

} // namespace host
