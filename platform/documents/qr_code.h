#pragma once

// QR codes (libqrencode). The library is not linked: it is opened the first time a code
// is made, with the other document libraries (workbook_libraries.h), so that sessions
// that never show or print a code do not load it at start.

#include <QByteArray>

#include <memory>
#include <qrencode.h>

namespace platform::documents {

using QrCode = std::unique_ptr<QRcode, void (*)(QRcode*)>;

// The QR code of `bytes` in 8-bit mode, case-sensitive, the smallest version that holds
// them, at the error correction level asked for; null when it cannot be made (too long,
// or the library is missing).
QrCode encodeQrCode(const QByteArray& bytes, QRecLevel level);

} // namespace platform::documents
