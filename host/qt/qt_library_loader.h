#pragma once

// Libraries loaded with QLibrary by absolute path only, from the running program's
// folder (QCoreApplication::applicationDirPath()).

#include "host/core/engine_library.h"

#include <QString>

namespace host {

class QtLibraryLoader : public LibraryLoader {
public:
    // `programFolder` overrides the running program's folder (tests).
    explicit QtLibraryLoader(QString programFolder = {})
        : _programFolder(std::move(programFolder))
    {
    }

    std::u16string ProgramFolder() override;
    void* Load(const std::u16string& absolutePath) override;
    void* Resolve(void* library, const char* symbol) override;

    // Why the last load failed.
    const QString& lastError() const { return _lastError; }

private:
    QString _programFolder;
    QString _lastError;
};

} // namespace host
