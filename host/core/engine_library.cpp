/*
 * Reaches the UI engine through the C entry table of the application library. CreateViewController
 * gets the table from loadApi, has it create an engine, and wraps the handle in a controller that
 * destroys it at the end. The engine and view handed out by that controller are one adapter
 * object, which forwards its calls to the table with the same handle.
 */
#include "host/core/engine_library.h"

#include <vector>

namespace host {

namespace {

// Borrows the table and the handle; ApiViewController owns the handle and must outlive every use
// of this object.
class ApiEngine : public Engine, public View {
public:
    ApiEngine(const QuilloraEngineApi& api, QuilloraEngine* engine)
        : _api(api)
        , _engine(engine)
    {
    }

    PluginRegistrarRef GetRegistrarForPlugin(const std::string& name) override
    {
        return _api.registrarForPlugin(_engine, name.c_str());
    }

    void RegisterPlugin(const std::string& name, PluginRegistrarRef registrar) override
    {
        _api.registerPlugin(name.c_str(), static_cast<QuilloraPluginRegistrar*>(registrar));
    }

    void SetNextFrameCallback(std::function<void()> callback) override
    {
        // There is one slot, so a second call before the frame replaces the first callback.
        _frameCallback = std::move(callback);
        _api.setNextFrameCallback(_engine, &ApiEngine::onFrame, this);
    }

    std::optional<MessageResult> ProcessTopLevelMessage(
        WindowHandle window, unsigned message, WParam wparam, LParam lparam) override
    {
        intptr_t result = 0;
        // The flag, not the value, tells whether the message was handled: a handled message may
        // well have result 0.
        if (_api.handleTopLevelMessage(_engine, window, message, wparam, lparam, &result))
            return result;
        return std::nullopt;
    }

    void ReloadSystemFonts() override { _api.reloadSystemFonts(_engine); }

    WindowHandle GetNativeWindow() override { return _api.viewWindow(_engine); }

private:
    static void onFrame(void* user)
    {
        auto* self = static_cast<ApiEngine*>(user);
        // Moved out before it runs, so a callback that sets the next one does not overwrite the
        // function being executed.
        if (auto callback = std::move(self->_frameCallback))
            callback();
    }

    const QuilloraEngineApi& _api;
    QuilloraEngine* _engine;
    std::function<void()> _frameCallback;
};

class ApiViewController : public ViewController {
public:
    ApiViewController(const QuilloraEngineApi* api, QuilloraEngine* engine)
        : _api(api)
    {
        if (api && engine) {
            _handle = engine;
            _engine = std::make_unique<ApiEngine>(*api, engine);
            _hasView = api->viewWindow(engine) != nullptr;
        }
    }

    ~ApiViewController() override
    {
        // The adapter holds the raw handle, so it goes before the engine is destroyed.
        _engine.reset();
        if (_handle)
            _api->destroy(_handle);
    }

    Engine* engine() override { return _engine.get(); }
    View* view() override { return _hasView ? _engine.get() : nullptr; }
    void ForceRedraw() override
    {
        if (_handle)
            _api->forceRedraw(_handle);
    }

private:
    const QuilloraEngineApi* _api;
    QuilloraEngine* _handle = nullptr;
    std::unique_ptr<ApiEngine> _engine;
    bool _hasView = false;
};

} // namespace

bool IsContainedRelativePath(const std::u16string& path)
{
    if (path.empty() || path[0] == u'/' || path[0] == u'\\' || path.find(u':') != std::u16string::npos)
        return false;
    std::size_t start = 0;
    // Checks each part between separators: "a/../b" fails at its second part, while "a/..b"
    // passes. With <= a trailing separator just gives an empty last part.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(u"/\\", start);
        if (end == std::u16string::npos)
            end = path.size();
        if (path.compare(start, end - start, u"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

const QuilloraEngineApi* EngineLibrary::loadApi(const EngineProject& project)
{
    // The first table accepted serves all later calls, whatever library path their project names.
    if (_api)
        return _api;
    if (!IsContainedRelativePath(project.appLibraryPath))
        return nullptr;
    const std::u16string folder = _loader.ProgramFolder();
    if (folder.empty())
        return nullptr;
    _libraryPath = ResolveAgainst(folder, project.appLibraryPath);
    // Kept even if the checks below fail, so a retry does not load it again.
    if (!_library)
        _library = _loader.Load(_libraryPath);
    if (!_library)
        return nullptr;
    const auto entry
        = reinterpret_cast<QuilloraEngineApiEntry>(_loader.Resolve(_library, QUILLORA_ENGINE_API_SYMBOL));
    const QuilloraEngineApi* api = entry ? entry() : nullptr;
    if (!api || api->version != QUILLORA_ENGINE_API_VERSION)
        return nullptr;
    _api = api;
    return _api;
}

std::unique_ptr<ViewController> EngineLibrary::CreateViewController(
    int width, int height, const EngineProject& project)
{
    const QuilloraEngineApi* api = loadApi(project);
    if (!api)
        return nullptr;
    // These pointers borrow the project's strings, valid only while those stay unchanged.
    std::vector<const char*> arguments;
    arguments.reserve(project.entryArguments.size());
    for (const std::string& a : project.entryArguments)
        arguments.push_back(a.c_str());
    QuilloraEngine* engine = api->create(width, height, arguments.data(), static_cast<int>(arguments.size()));
    // A null engine still yields a controller, whose engine() and view() are then null.
    return std::make_unique<ApiViewController>(api, engine);
}

} // namespace host
