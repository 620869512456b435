/*
 * Decodes one barcode from a grey QImage with ZXing and exports the function under a C name for
 * lookup at run time.
 */
#include "platform/scanner/code_reader/code_reader.h"

#include <QImage>
#include <QString>

// The reader's texts as UTF-8.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>

extern "C" __attribute__((visibility("default"))) bool quillora_read_code(const QImage* grey, bool qrOnly, QString* text)
{
    if (!grey || !text || grey->format() != QImage::Format_Grayscale8)
        return false;
    ZXing::DecodeHints hints;
    if (qrOnly)
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    // Rows of a QImage are padded to four bytes: 101 grey pixels take 104, so the stride is passed
    // along.
    const ZXing::ImageView view(
        grey->constBits(), grey->width(), grey->height(), ZXing::ImageFormat::Lum, int(grey->bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return false;
    *text = QString::fromStdString(result.text());
    return true;
}
