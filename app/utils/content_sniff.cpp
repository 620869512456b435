/*
 * Tells an image's type by comparing signatures at fixed offsets; the first match wins, and input
 * too short for a signature fails that test.
 */
#include "app/utils/content_sniff.h"

namespace app {

std::optional<SniffedType> sniffImageType(const QByteArray& bytes)
{
    auto starts = [&bytes](const char* sig, int n, int at = 0) {
        return bytes.size() >= at + n && bytes.mid(at, n) == QByteArray(sig, n);
    };
    if (starts("\xFF\xD8\xFF", 3))
        return SniffedType { "image/jpeg", QStringLiteral("jpg") };
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return SniffedType { "image/png", QStringLiteral("png") };
    // RIFF also wraps other formats such as WAV, so the form type at bytes 8 to 11 must match too.
    if (starts("RIFF", 4) && starts("WEBP", 4, 8))
        return SniffedType { "image/webp", QStringLiteral("webp") };
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return SniffedType { "image/gif", QStringLiteral("gif") };
    if (starts("ftyp", 4, 4) && (starts("heic", 4, 8) || starts("heix", 4, 8) || starts("mif1", 4, 8)))
        return SniffedType { "image/heic", QStringLiteral("heic") };
    return std::nullopt;
}

} // namespace app
