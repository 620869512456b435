/*
 * Finds a function in a shared library by asking the dynamic linker which file this very code was
 * loaded from, then opening the named module in the same folder.
 */
#include "platform/core/library_modules.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace platform {

QFunctionPointer moduleFunction(const char* fileName, const char* symbol, QString* why)
{
    Dl_info self {};
    // dladdr returns 0 on failure; the address is this function's own, so the caller's location
    // plays no part.
    if (!dladdr(reinterpret_cast<void*>(&moduleFunction), &self) || !self.dli_fname) {
        if (why)
            *why = QStringLiteral("the folder of the application library is unknown");
        return nullptr;
    }
    const QString folder = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath();
    return moduleFunctionAt(folder + QLatin1Char('/') + QLatin1String(fileName), symbol, why);
}

QFunctionPointer moduleFunctionAt(const QString& path, const char* symbol, QString* why)
{
    // A QLibrary that goes leaves its library loaded.
    QLibrary library(path);
    if (!library.load()) {
        if (why)
            *why = library.errorString();
        return nullptr;
    }
    const QFunctionPointer function = library.resolve(symbol);
    // The load worked, so the error here concerns the symbol; on success *why is left untouched.
    if (!function && why)
        *why = library.errorString();
    return function;
}

} // namespace platform
