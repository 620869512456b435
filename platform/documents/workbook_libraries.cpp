/*
 * Opens three shared libraries at run time and hands out tables of their function pointers. Each
 * accessor keeps a function-local static that open() fills on the first call, with a Finder
 * resolving the names one after another, and answer() turns the result into a table pointer or
 * null. A failed load is kept in the static too, so later calls repeat the first reason and do not
 * try again. The QR table takes the same path but stays private to encodeQrCode().
 */
#include "platform/documents/workbook_libraries.h"

#include "platform/documents/qr_code.h"

#include <dlfcn.h>

// QUILLORA_XLSXWRITER_LIBRARY, QUILLORA_LIBZIP_LIBRARY and QUILLORA_QRENCODE_LIBRARY,
// given by the build: the file names the loader knows the libraries by (their SONAME).

namespace platform::documents {

namespace {

// Looks a library's functions up by name; the first one missing is the reason.
class Finder {
public:
    explicit Finder(const char* file)
        : _file(file)
        // Kept for the life of the process, and local: nothing else binds to its names.
        , _library(dlopen(file, RTLD_NOW | RTLD_LOCAL))
    {
        // dlerror() describes the latest failure, so it is read at once, before another dl call
        // can replace the text.
        if (!_library)
            _why = QStringLiteral("%1 could not be loaded: %2").arg(QLatin1String(file), QString::fromLocal8Bit(dlerror()));
    }
    // F is deduced from the table field, so the cast gives the pointer the type declared in the
    // library's header. The compiler cannot tell whether the name fits the field: the two must be
    // kept in step by hand.
    template <typename F> void operator()(F& function, const char* name)
    {
        // Keeps the first reason, and keeps a null handle away from dlsym(), which glibc would
        // take as RTLD_DEFAULT and search the libraries already loaded.
        if (!_why.isEmpty())
            return;
        function = reinterpret_cast<F>(dlsym(_library, name));
        if (!function)
            _why = QStringLiteral("%1 has no function %2").arg(QLatin1String(_file), QLatin1String(name));
    }
    QString why() const { return _why; }

private:
    // Not copied: the text must outlive the Finder, which lives only inside open().
    const char* _file;
    void* _library;
    QString _why;
};

template <typename Table> struct Opened {
    // Value-initialised, so the fields Finder skips after a failure are null.
    Table functions {};
    QString why; // empty when every function was found
};

template <typename Table, typename Fill> Opened<Table> open(const char* file, Fill fill)
{
    Opened<Table> out;
    Finder find(file);
    fill(find, out.functions);
    out.why = find.why();
    return out;
}

// Returns a pointer into `opened`, so the argument must be an object that stays, such as the
// accessors' statics. On success *why is overwritten too, with an empty text.
template <typename Table> const Table* answer(const Opened<Table>& opened, QString* why)
{
    if (why)
        *why = opened.why;
    return opened.why.isEmpty() ? &opened.functions : nullptr;
}

} // namespace

const XlsxWriterFunctions* xlsxWriterFunctions(QString* why)
{
    static const auto opened
        = open<XlsxWriterFunctions>(QUILLORA_XLSXWRITER_LIBRARY, [](Finder& find, XlsxWriterFunctions& f) {
              find(f.workbook_new, "workbook_new");
              find(f.workbook_new_opt, "workbook_new_opt");
              find(f.workbook_add_worksheet, "workbook_add_worksheet");
              find(f.workbook_close, "workbook_close");
              find(f.worksheet_write_string, "worksheet_write_string");
              find(f.worksheet_write_number, "worksheet_write_number");
              find(f.worksheet_set_column, "worksheet_set_column");
              find(f.lxw_strerror, "lxw_strerror");
          });
    return answer(opened, why);
}

const ZipFunctions* zipFunctions(QString* why)
{
    static const auto opened = open<ZipFunctions>(QUILLORA_LIBZIP_LIBRARY, [](Finder& find, ZipFunctions& f) {
        find(f.zip_error_init, "zip_error_init");
        find(f.zip_source_buffer_create, "zip_source_buffer_create");
        find(f.zip_source_free, "zip_source_free");
        find(f.zip_open_from_source, "zip_open_from_source");
        find(f.zip_close, "zip_close");
        find(f.zip_stat_init, "zip_stat_init");
        find(f.zip_stat, "zip_stat");
        find(f.zip_fopen, "zip_fopen");
        find(f.zip_fread, "zip_fread");
        find(f.zip_fclose, "zip_fclose");
    });
    return answer(opened, why);
}

namespace {

struct QrencodeFunctions {
    decltype(&::QRcode_encodeString) QRcode_encodeString;
    decltype(&::QRcode_free) QRcode_free;
};

// The deleter that goes with a null code, for when the library's own QRcode_free could not be had.
void freeNothing(QRcode*) { }

} // namespace

QrCode encodeQrCode(const QByteArray& bytes, QRecLevel level)
{
    static const auto opened = open<QrencodeFunctions>(QUILLORA_QRENCODE_LIBRARY, [](Finder& find, QrencodeFunctions& f) {
        find(f.QRcode_encodeString, "QRcode_encodeString");
        find(f.QRcode_free, "QRcode_free");
    });
    const QrencodeFunctions* qr = answer(opened, nullptr);
    if (!qr)
        return { nullptr, freeNothing };
    // Version 0 lets the library pick the smallest symbol that holds the text, and the final 1
    // keeps upper and lower case apart. The input is read as a C string, so it ends at the first
    // zero byte. The code is paired with the QRcode_free of the same library.
    return { qr->QRcode_encodeString(bytes.constData(), 0, level, QR_MODE_8, 1), qr->QRcode_free };
}

} // namespace platform::documents
