#pragma once

// The engine as the application library provides it: the library is loaded from the
// program's own folder (never from the working directory or a search path) and
// reached through its C entry table.

#include "host/core/engine.h"

#include "app/engine_entry.h"

#include <string>

namespace host {

// Loading a library by absolute path, per platform.
class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // The absolute folder of the running program.
    virtual std::u16string ProgramFolder() = 0;
    // Loads the library at an absolute path; null when it cannot be loaded.
    virtual void* Load(const std::u16string& absolutePath) = 0;
    virtual void* Resolve(void* library, const char* symbol) = 0;
};

class EngineLibrary : public EngineFactory {
public:
    explicit EngineLibrary(LibraryLoader& loader)
        : _loader(loader)
    {
    }

    std::unique_ptr<ViewController> CreateViewController(
        int width, int height, const EngineProject& project) override;

    // The entry table of the loaded library; null before a successful load.
    const QuilloraEngineApi* api() const { return _api; }
    // Where the application library was looked for.
    const std::u16string& libraryPath() const { return _libraryPath; }

private:
    const QuilloraEngineApi* loadApi(const EngineProject& project);

    LibraryLoader& _loader;
    // The library stays loaded for the life of the process: unloading a toolkit
    // library while its objects may still exist is never safe.
    void* _library = nullptr;
    const QuilloraEngineApi* _api = nullptr;
    std::u16string _libraryPath;
};

// True for a path relative to the program's folder that stays inside it (no root,
// no drive, no "..").
bool IsContainedRelativePath(const std::u16string& path);

} // namespace host
