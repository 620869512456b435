// The Windows program: a GUI process whose entry runs the host over the Windows API.

#include "host/core/engine_library.h"
#include "host/core/host_entry.h"
#include "host/win32/win32_library_loader.h"
#include "host/win32/win32_process_system.h"
#include "host/win32/win32_window_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Libraries loaded later never come from the working directory.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);

    host::Win32ProcessSystem process;
    host::Win32LibraryLoader loader;
    host::EngineLibrary engines(loader);
    return host::RunHost(process, host::Win32WindowSystem::instance(), engines);
}
