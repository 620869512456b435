// The readers of files and texts a user hands the program: workbooks, typed numbers,
// timestamps.

#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "app/utils/xlsx_reader.h"
#include "tests/fuzz/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    if (size < 1)
        return 0;
    const QByteArray input = fuzzsupport::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        QString error;
        (void)app::readXlsxFirstSheet(input, &error);
        break;
    }
    case 1:
        (void)app::parseNum(QString::fromUtf8(input));
        break;
    case 2:
        (void)app::parseIsoDateTime(QString::fromUtf8(input));
        break;
    }
    return 0;
}
