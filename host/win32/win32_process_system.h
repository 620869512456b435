#pragma once

// The process calls over the Windows API: console, COM, the command line and the
// message loop.

#include "host/core/host_entry.h"

namespace host {

class Win32ProcessSystem : public ProcessSystem {
public:
    bool AttachParentConsole() override;
    bool IsDebuggerPresent() override;
    bool AllocConsole() override;
    bool ReopenStdoutOnConsole() override;
    bool ReopenStderrOnConsole() override;
    void DuplicateStdoutOnto(int fd) override;
    void SyncStdio() override;
    void InitializeCom() override;
    void UninitializeCom() override;
    std::optional<std::vector<std::u16string>> SplitCommandLine() override;
    Utf8Encoder utf8Encoder() override;
    void RunMessageLoop() override;
};

// The system's UTF-16 to UTF-8 conversion, failing on invalid input.
int SystemUtf8Encode(const char16_t* input, int inputLength, char* output, int outCapacity);

} // namespace host
