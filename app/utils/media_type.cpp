/*
 * Recognises media by signature bytes. mediaTypeOfBytes tests the formats in turn, and
 * sniffImageType reuses its image results, then adds HEIC, which the first function deliberately
 * leaves out.
 */
#include "app/utils/media_type.h"

namespace app {

std::optional<MediaType> mediaTypeOfBytes(const QByteArray& bytes)
{
    // The size check keeps short input from matching. The signature is read as a C string, so it
    // cannot contain a zero byte.
    auto starts = [&](const char* magic, int at = 0) {
        const QByteArray m(magic);
        return bytes.size() >= at + m.size() && bytes.mid(at, m.size()) == m;
    };
    if (starts("\x89PNG\r\n\x1a\n"))
        return MediaType { "image/png", QStringLiteral(".png"), true, false };
    if (starts("\xFF\xD8\xFF"))
        return MediaType { "image/jpeg", QStringLiteral(".jpg"), true, false };
    if (starts("GIF87a") || starts("GIF89a"))
        return MediaType { "image/gif", QStringLiteral(".gif"), true, false };
    // RIFF is a container shared with formats such as WAV, so the WEBP tag at byte 8 must match
    // too.
    if (starts("RIFF") && starts("WEBP", 8))
        return MediaType { "image/webp", QStringLiteral(".webp"), true, false };
    if (starts("ftyp", 4)) {
        const QByteArray brand = bytes.mid(8, 4);
        if (brand == "qt  ")
            return MediaType { "video/quicktime", QStringLiteral(".mov"), false, true };
        // HEIC files carry the same ftyp box as MP4; without this test they would be returned as
        // video.
        if (brand.startsWith("heic") || brand.startsWith("heix") || brand.startsWith("mif1"))
            return std::nullopt;
        return MediaType { "video/mp4", QStringLiteral(".mp4"), false, true };
    }
    if (starts("\x1A\x45\xDF\xA3"))
        return MediaType { "video/webm", QStringLiteral(".webm"), false, true };
    return std::nullopt;
}

std::optional<SniffedType> sniffImageType(const QByteArray& bytes)
{
    if (const std::optional<MediaType> media = mediaTypeOfBytes(bytes); media && media->isImage)
        return SniffedType { media->contentType, media->extension.mid(1) };
    // mid gives a shorter or empty array past the end, so short input simply fails the
    // comparisons.
    const QByteArray brand = bytes.mid(8, 4);
    if (bytes.mid(4, 4) == "ftyp" && (brand == "heic" || brand == "heix" || brand == "mif1"))
        return SniffedType { "image/heic", QStringLiteral("heic") };
    return std::nullopt;
}

} // namespace app
