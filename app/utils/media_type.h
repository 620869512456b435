#pragma once

// What a picked file holds, read from its first bytes rather than its name, so an
// upload's content type and extension always match its contents.

#include <QByteArray>
#include <QString>
#include <optional>

namespace app {

struct MediaType {
    QByteArray contentType; // "image/png"
    QString extension; // ".png"
    bool isImage = false;
    bool isVideo = false;
    bool operator==(const MediaType&) const = default;
};

// PNG, JPEG, GIF, WebP, MP4 / M4V, QuickTime and WebM; none for anything else.
std::optional<MediaType> mediaTypeOfBytes(const QByteArray& bytes);

// A picked photo's type: what it is sent as and the extension (without the dot) its
// generated object name takes.
struct SniffedType {
    QByteArray contentType; // "image/jpeg"
    QString extension; // "jpg"
};
// The images of mediaTypeOfBytes, and HEIC as the phone cameras write it; none for
// anything else.
std::optional<SniffedType> sniffImageType(const QByteArray& bytes);

} // namespace app
