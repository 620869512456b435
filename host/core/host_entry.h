#pragma once

// The host process from start to exit: console, COM, project, arguments, the main
// window with the engine, the message loop. The process calls go through
// ProcessSystem so the order and the exit codes hold on every platform.

#include "host/core/engine.h"
#include "host/core/utf8_arguments.h"
#include "host/core/window_system.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

enum ExitCode : int {
    kExitNormal = 0, // the window was closed
    kExitFailed = 1, // the window, the engine or its view could not be made
};

inline constexpr char16_t kWindowTitle[] = u"Quillora";
inline constexpr Point kWindowOrigin { 10, 10 };
inline constexpr Size kWindowSize { 1366, 820 };

class ProcessSystem {
public:
    virtual ~ProcessSystem() = default;

    virtual bool AttachParentConsole() = 0;
    virtual bool IsDebuggerPresent() = 0;
    virtual bool AllocConsole() = 0;
    // Reopen the standard stream on the console device; false when that fails.
    virtual bool ReopenStdoutOnConsole() = 0;
    virtual bool ReopenStderrOnConsole() = 0;
    virtual void DuplicateStdoutOnto(int fd) = 0;
    virtual void SyncStdio() = 0;

    virtual void InitializeCom() = 0;
    virtual void UninitializeCom() = 0;

    // The command line split into arguments, the program's name first; nothing when
    // the split fails.
    virtual std::optional<std::vector<std::u16string>> SplitCommandLine() = 0;
    virtual Utf8Encoder utf8Encoder() { return StrictUtf8Encode; }

    // Runs the message loop until the quit message.
    virtual void RunMessageLoop() = 0;
};

// A console for a process started under a debugger without one of its own.
void OpenDebugConsole(ProcessSystem& process, EngineFactory& engines);

// The whole run; returns the process exit code.
int RunHost(ProcessSystem& process, WindowSystem& windows, EngineFactory& engines);

} // namespace host
