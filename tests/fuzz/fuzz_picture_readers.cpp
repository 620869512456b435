// The barcode and QR readers (ZXing) fed the bytes of a picked picture: the product
// barcode reader and the equipment QR reader. Input: the picture file's bytes.

#include "app/screens/inventory/product_barcodes_screen.h"
#include "app/screens/operations/maintenance_scan_screen.h"
#include "tests/fuzz/fuzz_main.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    const QByteArray picture = fuzzsupport::bytes(data, size);
    if (const auto code = app::barcodeFromImage(picture))
        fuzzsupport::require(!code->isEmpty() && *code == code->trimmed(), "a read code is trimmed text", *code);
    if (const auto code = app::maintenanceScanDecode(QImage::fromData(picture)))
        fuzzsupport::require(!code->isEmpty() && *code == code->trimmed(), "a read code is trimmed text", *code);
    return 0;
}
