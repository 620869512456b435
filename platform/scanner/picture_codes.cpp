#include "platform/scanner/picture_codes.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

// The reader's texts as UTF-8. Defined here, the only user of ZXing, rather than for the
// whole layer, whose precompiled header the test programs share.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>

#include <qcorofuture.h>

namespace platform::scanner {

std::optional<QString> readPictureCode(const QImage& picture, CodeKind kind)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage image = std::max(picture.width(), picture.height()) > kPictureCodeSide
        ? picture.scaled(kPictureCodeSide, kPictureCodeSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : picture;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    if (kind == CodeKind::qr)
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::ImageView view(
        grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    const QString text = QString::fromStdString(result.text()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<std::optional<QString>> readPictureCodeOffThread(QByteArray bytes, CodeKind kind)
{
    // Named before the await: a closure built inside the awaited expression is destroyed
    // twice by this compiler.
    const auto read = [bytes = std::move(bytes), kind] { return readPictureCode(QImage::fromData(bytes), kind); };
    QFuture<std::optional<QString>> reading = QtConcurrent::run(read);
    co_return co_await reading;
}

} // namespace platform::scanner
