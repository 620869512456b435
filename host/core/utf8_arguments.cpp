/*
 * Turns the split command line into UTF-8 arguments. EntryArguments skips the program's name and
 * passes the rest to ToUtf8, which calls its encoder twice: once to measure, once to fill a buffer
 * of that size. The default encoder works code point by code point and returns 0 on failure.
 */
#include "host/core/utf8_arguments.h"

namespace host {

namespace {

bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

int encodedLength(char32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

void writeCodePoint(char32_t cp, char* out)
{
    const int n = encodedLength(cp);
    if (n == 1) {
        out[0] = static_cast<char>(cp);
        return;
    }
    static constexpr unsigned char lead[] = { 0, 0, 0xC0, 0xE0, 0xF0 };
    // Fills from the last byte back, six bits at a time, and leaves the top bits for the lead
    // byte: 0x20AC gives AC, then 82, then E2.
    for (int i = n - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<char>(lead[n] | cp);
}

std::size_t boundedLength(const char16_t* wide)
{
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(kMaxWideUnits) && wide[n] != 0)
        ++n;
    return n;
}

} // namespace

int StrictUtf8Encode(const char16_t* input, int inputLength, char* output, int outCapacity)
{
    int total = 0;
    for (int i = 0; i < inputLength; ++i) {
        char32_t cp = input[i];
        if (isHighSurrogate(input[i])) {
            if (i + 1 >= inputLength || !isLowSurrogate(input[i + 1]))
                return 0;
            // Each half carries ten bits: D83D and DE00 give 0x3D and 0x200, together 0xF600, and
            // with 0x10000 added 0x1F600.
            cp = 0x10000
                + ((static_cast<char32_t>(input[i] - 0xD800) << 10)
                    | static_cast<char32_t>(input[i + 1] - 0xDC00));
            // Skips the low half, which the next round would otherwise reject as unpaired.
            ++i;
        } else if (isLowSurrogate(input[i])) {
            return 0;
        }
        const int n = encodedLength(cp);
        if (output) {
            if (total + n > outCapacity)
                return 0;
            writeCodePoint(cp, output + total);
        }
        total += n;
    }
    return total;
}

std::string ToUtf8(const char16_t* wide, Utf8Encoder encode)
{
    if (!wide)
        return {};
    const int length = static_cast<int>(boundedLength(wide));
    const int measured = encode(wide, length, nullptr, 0);
    if (measured <= 0)
        return {};
    std::string out(static_cast<std::size_t>(measured), '\0');
    const int written = encode(wide, length, out.data(), measured);
    if (written <= 0)
        return {};
    // A supplied encoder may write fewer bytes than it measured; the zero padding left over is cut
    // off.
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::vector<std::string> EntryArguments(
    const std::optional<std::vector<std::u16string>>& split, Utf8Encoder encode)
{
    std::vector<std::string> arguments;
    if (!split || split->empty())
        return arguments;
    // The empty case has returned above, so this subtraction cannot wrap around.
    arguments.reserve(split->size() - 1);
    for (std::size_t i = 1; i < split->size(); ++i)
        arguments.push_back(ToUtf8((*split)[i].c_str(), encode));
    return arguments;
}

} // namespace host
