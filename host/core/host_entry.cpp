/*
 * Runs the host in a fixed order: console, COM, project and arguments first, then the window, then
 * the message loop until it quits.
 */
#include "host/core/host_entry.h"

#include "host/core/host_window.h"

namespace host {

void OpenDebugConsole(ProcessSystem& process, EngineFactory& engines)
{
    if (!process.AllocConsole())
        return;
    if (!process.ReopenStdoutOnConsole())
        process.DuplicateStdoutOnto(1);
    // Standard output is settled first because this fallback copies it onto descriptor 2, standard
    // error.
    if (!process.ReopenStderrOnConsole())
        process.DuplicateStdoutOnto(2);
    process.SyncStdio();
    engines.ResyncOutputStreams();
}

int RunHost(ProcessSystem& process, WindowSystem& windows, EngineFactory& engines)
{
    if (!process.AttachParentConsole() && process.IsDebuggerPresent())
        OpenDebugConsole(process, engines);

    process.InitializeCom();

    EngineProject project = MakeEngineProject();
    project.entryArguments = EntryArguments(process.SplitCommandLine(), process.utf8Encoder());

    HostWindow window(windows, engines, project);
    if (!window.Open(kWindowTitle, kWindowOrigin, kWindowSize))
        return kExitFailed;
    // Without this the window's destruction posts no quit message, and closing it would not end
    // the loop below.
    window.SetExitOnClose(true);

    process.RunMessageLoop();

    process.UninitializeCom();
    return kExitNormal;
}

} // namespace host
