#pragma once

// The process calls over Qt: the arguments as the program received them, the Qt
// event loop as the message loop. A process here always keeps the standard streams
// of whoever started it, so there is no console to attach or open, and no COM.

#include "host/core/host_entry.h"

#include <QStringList>

namespace host {

class QtProcessSystem : public ProcessSystem {
public:
    // `arguments`: the command line as started, the program's name first.
    explicit QtProcessSystem(QStringList arguments)
        : _arguments(std::move(arguments))
    {
    }

    bool AttachParentConsole() override { return true; }
    bool IsDebuggerPresent() override { return false; }
    bool AllocConsole() override { return false; }
    bool ReopenStdoutOnConsole() override { return true; }
    bool ReopenStderrOnConsole() override { return true; }
    void DuplicateStdoutOnto(int) override { }
    void SyncStdio() override { }
    void InitializeCom() override { }
    void UninitializeCom() override { }

    std::optional<std::vector<std::u16string>> SplitCommandLine() override;
    void RunMessageLoop() override;

private:
    QStringList _arguments;
};

// The raw command line as UTF-16 texts, taken before Qt consumes any of it.
QStringList ArgumentsFromArgv(int argc, char** argv);

} // namespace host
