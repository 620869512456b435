/*
 * Finds the running program's folder and loads libraries and their symbols through the Windows
 * API; failures come back as an empty path or a null pointer.
 */
#include "host/win32/win32_library_loader.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace host {

std::u16string Win32LibraryLoader::ProgramFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        // A path that doesn't fit is cut and n equals the buffer's size, so only a smaller n is a
        // whole path. Otherwise the buffer doubles from 260 up to 33280, and then the search gives
        // up.
        if (n < buffer.size()) {
            std::u16string path(reinterpret_cast<const char16_t*>(buffer.data()), n);
            const std::size_t slash = path.find_last_of(u"\\/");
            // C:\Quillora\Quillora.exe gives C:\Quillora, without the final backslash.
            return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

void* Win32LibraryLoader::Load(const std::u16string& absolutePath)
{
    // The library's own folder first for its dependencies, then the system's folders;
    // the working directory and PATH are never searched.
    return LoadLibraryExW(reinterpret_cast<const wchar_t*>(absolutePath.c_str()), nullptr,
        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

void* Win32LibraryLoader::Resolve(void* library, const char* symbol)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

} // namespace host
