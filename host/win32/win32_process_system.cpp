/*
 * Passes the host's process calls to the Windows API, turning its results into bool, std::optional
 * and UTF-16 strings. The calls keep no state of their own but act on the process: the streams can
 * be reopened only once a console is attached or allocated.
 */
#include "host/win32/win32_process_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace host {

bool Win32ProcessSystem::AttachParentConsole()
{
    return ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
}

bool Win32ProcessSystem::IsDebuggerPresent()
{
    return ::IsDebuggerPresent() != 0;
}

bool Win32ProcessSystem::AllocConsole()
{
    return ::AllocConsole() != 0;
}

bool Win32ProcessSystem::ReopenStdoutOnConsole()
{
    return std::freopen("CONOUT$", "w", stdout) != nullptr;
}

bool Win32ProcessSystem::ReopenStderrOnConsole()
{
    return std::freopen("CONOUT$", "w", stderr) != nullptr;
}

// Makes fd refer to whatever stdout refers to now, so a later reopening of stdout is not certain
// to carry over.
void Win32ProcessSystem::DuplicateStdoutOnto(int fd)
{
    _dup2(_fileno(stdout), fd);
}

void Win32ProcessSystem::SyncStdio()
{
    std::ios::sync_with_stdio();
}

void Win32ProcessSystem::InitializeCom()
{
    // Its result is not needed: a failed initialisation leaves COM as it was.
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void Win32ProcessSystem::UninitializeCom()
{
    ::CoUninitialize();
}

std::optional<std::vector<std::u16string>> Win32ProcessSystem::SplitCommandLine()
{
    int count = 0;
    wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!split)
        return std::nullopt;
    // The texts are copied because the block they lie in is freed below.
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(reinterpret_cast<const char16_t*>(split[i]));
    ::LocalFree(split);
    return arguments;
}

// With a null output the capacity is passed as 0, and the call returns the number of bytes needed.
// Invalid input, such as a lone surrogate, returns 0 instead of a replacement character.
int SystemUtf8Encode(const char16_t* input, int inputLength, char* output, int outCapacity)
{
    return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, reinterpret_cast<const wchar_t*>(input),
        inputLength, output, output ? outCapacity : 0, nullptr, nullptr);
}

Utf8Encoder Win32ProcessSystem::utf8Encoder()
{
    return SystemUtf8Encode;
}

void Win32ProcessSystem::RunMessageLoop()
{
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

} // namespace host
