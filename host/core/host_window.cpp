/*
 * Ties the engine's view controller to the life of the window. OnOpened creates the controller and
 * embeds its view, HandleMessage offers messages to the engine before the base class, and
 * OnClosing drops the controller again.
 */
#include "host/core/host_window.h"

#include "host/core/native_plugins.h"

namespace host {

HostWindow::HostWindow(WindowSystem& system, EngineFactory& engines, const EngineProject& project)
    : Win32Window(system)
    , _engines(engines)
    , _project(project)
{
}

HostWindow::~HostWindow()
{
    // The base destructor can no longer reach OnClosing of this class.
    dropViewController();
}

bool HostWindow::OnOpened()
{
    if (!Win32Window::OnOpened())
        return false;
    const Rect client = ClientArea();
    _viewController = _engines.CreateViewController(client.width(), client.height(), _project);
    if (!_viewController || !_viewController->engine() || !_viewController->view())
        return false;
    Engine& engine = *_viewController->engine();
    RegisterNativePlugins(engine);
    SetContent(_viewController->view()->GetNativeWindow());
    // The window is still hidden and this callback shows it, so it is registered before the redraw
    // that asks for a frame.
    engine.SetNextFrameCallback([this] { Show(); });
    _viewController->ForceRedraw();
    return true;
}

void HostWindow::OnClosing()
{
    // Teardown and the destroy message it causes can both lead here; the second time the field is
    // already empty and nothing happens.
    dropViewController();
    Win32Window::OnClosing();
}

void HostWindow::dropViewController()
{
    // Clear the field first: the engine's shutdown may deliver messages that must no
    // longer reach it.
    std::unique_ptr<ViewController> controller = std::move(_viewController);
    controller.reset();
}

MessageResult HostWindow::HandleMessage(WindowHandle window, unsigned message, WParam wparam, LParam lparam)
{
    // A result from the engine ends the handling: neither the font reload nor the base class then
    // sees the message.
    if (_viewController && _viewController->engine()) {
        if (const std::optional<MessageResult> result
            = _viewController->engine()->ProcessTopLevelMessage(window, message, wparam, lparam))
            return *result;
    }
    if (message == message::kFontChange && _viewController && _viewController->engine())
        _viewController->engine()->ReloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

} // namespace host
