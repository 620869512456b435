#pragma once

// The code reader (ZXing) is a module of its own, code_reader.so beside the application
// library, opened the first time a picture is read: loading it with the program would
// cost every start for what a few screens do.

class QImage;
class QString;

extern "C" {

// Reads the first code in `grey` (8-bit grey), of any kind the reader knows or QR codes
// only; true with its text in *text when there is one.
typedef bool (*QuilloraReadCode)(const QImage* grey, bool qrOnly, QString* text);

} // extern "C"

#define QUILLORA_READ_CODE_SYMBOL "quillora_read_code"
#define QUILLORA_CODE_READER_MODULE "code_reader.so"
