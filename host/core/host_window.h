#pragma once

// The main window: a Win32Window that starts the engine and its view inside itself,
// shows itself with the engine's first frame, and lets the engine see every message
// first.

#include "host/core/engine.h"
#include "host/core/win32_window.h"

#include <memory>

namespace host {

class HostWindow : public Win32Window {
public:
    HostWindow(WindowSystem& system, EngineFactory& engines, const EngineProject& project);
    ~HostWindow() override;

    const EngineProject& project() const { return _project; }
    ViewController* viewController() const { return _viewController.get(); }

protected:
    MessageResult HandleMessage(WindowHandle window, unsigned message, WParam wparam, LParam lparam) override;
    bool OnOpened() override;
    void OnClosing() override;

private:
    void dropViewController();

    EngineFactory& _engines;
    EngineProject _project;
    std::unique_ptr<ViewController> _viewController;
};

} // namespace host
