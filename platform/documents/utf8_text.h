#pragma once

// The UTF-8 encoder of the document kit's writers: straight into a buffer the caller
// owns, so a cell costs no QString or QByteArray of its own.

#include "platform/documents/cell_text.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::documents {

namespace utf8_detail {

// Whether the eight (four) units at `u` are plain ASCII and none is `quote`; when they are,
// they are written as eight (four) bytes at `p`.
#if defined(__SSE2__)
inline bool plainEight(unsigned char* p, const char16_t* u, char16_t quote)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
    const __m128i ascii
        = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
    const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(quote))), ascii);
    if (_mm_movemask_epi8(plain) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
    return true;
}
#endif

inline bool plainFour(unsigned char* p, const char16_t* u, char16_t quote)
{
    std::uint64_t w;
    std::memcpy(&w, u, sizeof w);
    const std::uint64_t quotes = w ^ (0x0001000100010001ULL * quote);
    const bool hasQuote = ((quotes - 0x0001000100010001ULL) & ~quotes & 0x8000800080008000ULL) != 0;
    if ((w & 0xFF80FF80FF80FF80ULL) != 0 || hasQuote)
        return false;
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 32);
    p[3] = static_cast<unsigned char>(w >> 48);
    return true;
}

} // namespace utf8_detail

// Writes the UTF-8 of `text` at `p`, with every double quote doubled and every direction
// control left out when asked, and returns the end. Every UTF-16 unit takes at most three
// bytes (a doubled quote two, a surrogate pair four for two units), so room for three per
// unit is enough. A lone surrogate becomes U+FFFD.
inline unsigned char* encodeUtf8(
    unsigned char* p, const QString& text, bool doubleQuotes, bool dropDirectionControls = false)
{
    using utf8_detail::plainFour;
    const qsizetype n = text.size();
    const auto* u = reinterpret_cast<const char16_t*>(text.constData());
    // The fast paths stop at a unit that is not ASCII or is a double quote to double; a
    // quote that stays as it is matches the impossible pattern 0xFFFF instead.
    const char16_t quote = doubleQuotes ? u'"' : char16_t(0xFFFF);
    qsizetype i = 0;
    // The usual cell is plain ASCII from its first letter: eight or four units at a time,
    // and the last few as an eight or a four ending at the text's end, whose units before
    // `i` were already written as the same bytes.
#if defined(__SSE2__)
    using utf8_detail::plainEight;
    while (i + 8 <= n && plainEight(p, u + i, quote)) {
        p += 8;
        i += 8;
    }
    if (i >= 8 && i < n && i + 8 > n && plainEight(p - (i + 8 - n), u + n - 8, quote))
        return p + (n - i);
#endif
    while (i + 4 <= n && plainFour(p, u + i, quote)) {
        p += 4;
        i += 4;
    }
    if (i >= 4 && i < n && i + 4 > n && plainFour(p - (i + 4 - n), u + n - 4, quote))
        return p + (n - i);
    for (; i < n; ++i) {
#if defined(__SSE2__)
        while (i + 8 <= n && plainEight(p, u + i, quote)) {
            p += 8;
            i += 8;
        }
#endif
        while (i + 4 <= n && plainFour(p, u + i, quote)) {
            p += 4;
            i += 4;
        }
        if (i >= n)
            break;
        char32_t c = u[i];
        if (c < 0x80) {
            if (doubleQuotes && c == u'"')
                *p++ = '"';
            *p++ = static_cast<unsigned char>(c);
            continue;
        }
        if (c < 0x800) {
            // A run of two-byte letters (an Arabic word) is written in one go, without
            // going back to the ASCII probes, which fail for each of them.
            while (true) {
                if (!dropDirectionControls || c != 0x061C) {
                    *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
                    *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
                }
                if (i + 1 >= n || u[i + 1] < 0x80 || u[i + 1] >= 0x800)
                    break;
                c = u[++i];
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
            *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        else if (dropDirectionControls && isDirectionControl(static_cast<char16_t>(c)))
            continue;
        *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return p;
}

// `text` as UTF-8 in `out` (replacing what it held, kept NUL-terminated), reusing its
// storage from call to call; without its direction controls when asked.
inline void utf8Into(QByteArray& out, const QString& text, bool dropDirectionControls = false)
{
    out.resize(3 * text.size());
    auto* begin = reinterpret_cast<unsigned char*>(out.data());
    out.truncate(encodeUtf8(begin, text, false, dropDirectionControls) - begin);
}

} // namespace platform::documents
