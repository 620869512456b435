#pragma once

// The UI engine as the host sees it: a view controller that owns the engine and its
// view. EngineLibrary implements it over the application library; the tests fake it.

#include "host/core/engine_project.h"
#include "host/core/window_system.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host {

using PluginRegistrarRef = void*;

class Engine {
public:
    virtual ~Engine() = default;
    // The registrar through which the plug-in `name` registers on this engine.
    virtual PluginRegistrarRef GetRegistrarForPlugin(const std::string& name) = 0;
    // Runs the registration entry of the plug-in `name` with its registrar.
    virtual void RegisterPlugin(const std::string& name, PluginRegistrarRef registrar) = 0;
    // Runs `callback` once, after the next frame has been drawn.
    virtual void SetNextFrameCallback(std::function<void()> callback) = 0;
    // Offers a top-level window message to the engine; a result when it handled it.
    virtual std::optional<MessageResult> ProcessTopLevelMessage(
        WindowHandle window, unsigned message, WParam wparam, LParam lparam)
        = 0;
    virtual void ReloadSystemFonts() = 0;
};

class View {
public:
    virtual ~View() = default;
    virtual WindowHandle GetNativeWindow() = 0;
};

// Owns the engine and the view; destroying it shuts the engine down.
class ViewController {
public:
    virtual ~ViewController() = default;
    // Either may be missing when creation failed.
    virtual Engine* engine() = 0;
    virtual View* view() = 0;
    virtual void ForceRedraw() = 0;
};

class EngineFactory {
public:
    virtual ~EngineFactory() = default;
    // A controller whose view is `width` x `height` physical pixels; no controller
    // when the engine cannot be reached at all.
    virtual std::unique_ptr<ViewController> CreateViewController(
        int width, int height, const EngineProject& project)
        = 0;
    // Picks up standard streams that were reopened after the engine was loaded.
    virtual void ResyncOutputStreams() { }
};

} // namespace host
