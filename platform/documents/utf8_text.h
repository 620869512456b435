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

// Writes the UTF-8 of `text` at `p`, with every double quote doubled and every direction
// control left out when asked, and returns the end. Every UTF-16 unit takes at most three
// bytes (a doubled quote two, a surrogate pair four for two units), so room for three per
// unit is enough. A lone surrogate becomes U+FFFD.
inline unsigned char* encodeUtf8(
    unsigned char* p, const QString& text, bool doubleQuotes, bool dropDirectionControls = false)
{
    const qsizetype n = text.size();
    const auto* u = reinterpret_cast<const char16_t*>(text.constData());
    // The fast paths stop at a unit that is not ASCII or is a double quote to double; a
    // quote that stays as it is matches the impossible pattern 0xFFFF instead.
    const char16_t quote = doubleQuotes ? u'"' : char16_t(0xFFFF);
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Eight plain ASCII units at a time, packed into bytes: the usual cell.
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i quoteUnits = _mm_set1_epi16(static_cast<short>(quote));
        while (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128());
            const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, quoteUnits), ascii);
            if (_mm_movemask_epi8(plain) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
            p += 8;
            i += 8;
        }
#endif
        // Four at a time.
        const std::uint64_t quoteWord = 0x0001000100010001ULL * quote;
        while (i + 4 <= n) {
            std::uint64_t w;
            std::memcpy(&w, u + i, sizeof w);
            const std::uint64_t quotes = w ^ quoteWord;
            const bool hasQuote = ((quotes - 0x0001000100010001ULL) & ~quotes & 0x8000800080008000ULL) != 0;
            if ((w & 0xFF80FF80FF80FF80ULL) != 0 || hasQuote)
                break;
            p[0] = static_cast<unsigned char>(w);
            p[1] = static_cast<unsigned char>(w >> 16);
            p[2] = static_cast<unsigned char>(w >> 32);
            p[3] = static_cast<unsigned char>(w >> 48);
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
            if (dropDirectionControls && c == 0x061C)
                continue;
            *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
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
