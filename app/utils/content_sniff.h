#pragma once

// The kind of an uploaded file told from its first bytes, never from its name: what a
// picked photo is sent as, and the extension its generated object name takes.

#include <QByteArray>
#include <QString>
#include <optional>

namespace app {

struct SniffedType {
    QByteArray contentType; // "image/jpeg"
    QString extension; // "jpg"
};

// JPEG, PNG, WebP, GIF or HEIC by their signatures; none for anything else.
std::optional<SniffedType> sniffImageType(const QByteArray& bytes);

} // namespace app
