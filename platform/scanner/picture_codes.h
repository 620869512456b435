#pragma once

// Barcodes and QR codes read from pictures (a photo of a label, a scanned page, a camera
// frame): the one reader of both kinds. A photo from a phone can be 4000 × 4000 pixels;
// it is scaled down before reading and read off the interface thread.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

#include <qcorotask.h>

namespace platform::scanner {

enum class CodeKind {
    any, // every kind the reader knows (barcodes and QR codes)
    qr,
};

// The longest side a picture is read at: larger ones are scaled down to it first.
inline constexpr int kPictureCodeSide = 1600;

// The first code of the kind in the picture, its text trimmed; none for a null picture
// or one without a readable code. The picture is drawn on white (a transparent one would
// read as black) at most kPictureCodeSide on its longest side and read in grey.
std::optional<QString> readPictureCode(const QImage& picture, CodeKind kind);

// readPictureCode of encoded picture bytes, decoded and read on a worker thread.
QCoro::Task<std::optional<QString>> readPictureCodeOffThread(QByteArray bytes, CodeKind kind);

} // namespace platform::scanner
