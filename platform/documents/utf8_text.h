#pragma once

// The UTF-8 encoder of the document kit's writers: straight into a buffer the caller
// owns, so a cell costs no QString or QByteArray of its own.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

namespace platform::documents {

// Writes the UTF-8 of `text` at `p`, with every double quote doubled when asked, and
// returns the end. Every UTF-16 unit takes at most three bytes (a doubled quote two, a
// surrogate pair four for two units), so room for three per unit is enough. A lone
// surrogate becomes U+FFFD.
inline unsigned char* encodeUtf8(unsigned char* p, const QString& text, bool doubleQuotes)
{
    const qsizetype n = text.size();
    const auto* u = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        // Four plain ASCII letters (no double quote) at a time: the usual cell.
        while (i + 4 <= n) {
            std::uint64_t w;
            std::memcpy(&w, u + i, sizeof w);
            const std::uint64_t quotes = w ^ 0x0022002200220022ULL;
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
        *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return p;
}

// `text` as UTF-8 in `out` (replacing what it held, kept NUL-terminated), reusing its
// storage from call to call.
inline void utf8Into(QByteArray& out, const QString& text)
{
    out.resize(3 * text.size());
    auto* begin = reinterpret_cast<unsigned char*>(out.data());
    out.truncate(encodeUtf8(begin, text, false) - begin);
}

} // namespace platform::documents
