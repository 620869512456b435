#pragma once

// Modules kept apart from the application library, so that what they link is not loaded
// with the program: each is a file beside the library that holds this layer (bin/data/ for
// the program, lib/ for the programs that link the library's parts), opened the first
// time it is needed and kept loaded for the life of the process.

#include <QString>

namespace platform {

// The function `symbol` of the module `fileName` beside the library; null when the module
// or the function is missing, with the reason in *why. Once loaded, a module stays: a
// second call finds it at once.
QFunctionPointer moduleFunction(const char* fileName, const char* symbol, QString* why = nullptr);
// The same from the module at `path`.
QFunctionPointer moduleFunctionAt(const QString& path, const char* symbol, QString* why = nullptr);

} // namespace platform
