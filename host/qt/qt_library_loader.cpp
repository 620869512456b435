#include "host/qt/qt_library_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace host {

std::u16string QtLibraryLoader::ProgramFolder()
{
    const QString folder = _programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : _programFolder;
    return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder).toStdU16String() : std::u16string();
}

void* QtLibraryLoader::Load(const std::u16string& absolutePath)
{
    const QString path = QString::fromStdU16String(absolutePath);
    // An absolute file name only: QLibrary then never searches the working
    // directory or the library path.
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isFile()) {
        _lastError = QStringLiteral("no application library at ") + path;
        return nullptr;
    }
    auto* library = new QLibrary(path);
    if (!library->load()) {
        _lastError = library->errorString();
        delete library;
        return nullptr;
    }
    // Kept loaded for the life of the process (see EngineLibrary).
    return library;
}

void* QtLibraryLoader::Resolve(void* library, const char* symbol)
{
    auto* lib = static_cast<QLibrary*>(library);
    return lib ? reinterpret_cast<void*>(lib->resolve(symbol)) : nullptr;
}

} // namespace host
