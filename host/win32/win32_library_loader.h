#pragma once

// Libraries loaded by absolute path from the program's own folder, never through the
// DLL search path (so never from the working directory).

#include "host/core/engine_library.h"

namespace host {

class Win32LibraryLoader : public LibraryLoader {
public:
    std::u16string ProgramFolder() override;
    void* Load(const std::u16string& absolutePath) override;
    void* Resolve(void* library, const char* symbol) override;
};

} // namespace host
