/*
 * Carries a top-level window from creation to destruction and routes its messages to its object.
 * While Open creates the window, kNcCreate reaches WindowProcedure, which links window and object;
 * later messages go to HandleMessage. Teardown is called from Open, the destructor and the destroy
 * message, so it can run again inside itself. A live count and a registration flag, shared by all
 * objects, decide when the window class comes and goes.
 */
#include "host/core/win32_window.h"

namespace host {

int Win32Window::_liveWindowCount = 0;
bool Win32Window::_windowClassRegistered = false;

Win32Window::Win32Window(WindowSystem& system)
    : _system(system)
{
    ++_liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Counted down first, so that Teardown sees zero for the last object and unregisters the
    // class. Virtual calls from here no longer reach a subclass, which must clean up in its own
    // destructor.
    --_liveWindowCount;
    Teardown();
}

bool Win32Window::Open(const std::u16string& title, Point origin, Size size)
{
    // Ends a window this object opened earlier; the object itself is still counted, so the class
    // stays registered.
    Teardown();
    if (!_windowClassRegistered) {
        // A failed registration shows as a failed creation below.
        _system.RegisterWindowClass();
        _windowClassRegistered = true;
    }
    const int dpi = _system.MonitorDpiNearest(origin);
    // At 144 DPI the scale is 1.5: origin 10, 10 and size 1366 by 820 give a frame from 15, 15 to
    // 2064, 1245.
    const Rect frame = ScaledWindowFrame(origin, size, dpi);
    if (!_system.CreateTopLevelWindow(title, frame, this))
        return false;
    // The handle was already set by kNcCreate during the creation call.
    ApplyTitleBarTheme(_system, _windowHandle);
    return OnOpened();
}

bool Win32Window::Show()
{
    return _system.ShowWindowNormal(_windowHandle);
}

void Win32Window::Teardown()
{
    OnClosing();
    if (_windowHandle) {
        WindowHandle window = _windowHandle;
        // Cleared before the destroy call, so the nested Teardown finds no handle and does not
        // destroy the window twice.
        _windowHandle = nullptr;
        // The window's destruction runs this again from its destroy message; the
        // class can only go once the window is gone.
        _destroyingWindow = true;
        _system.DestroyWindow(window);
        _destroyingWindow = false;
    }
    if (!_destroyingWindow && _liveWindowCount == 0 && _windowClassRegistered) {
        _system.UnregisterWindowClass();
        _windowClassRegistered = false;
    }
}

void Win32Window::SetContent(WindowHandle child)
{
    _contentHandle = child;
    _system.SetParent(child, _windowHandle);
    _system.MoveWindow(child, ClientArea());
    _system.SetFocus(child);
}

Rect Win32Window::ClientArea()
{
    return _system.GetClientRect(_windowHandle);
}

void Win32Window::SetExitOnClose(bool exitOnClose)
{
    _exitOnClose = exitOnClose;
}

MessageResult Win32Window::WindowProcedure(
    WindowSystem& system, WindowHandle window, unsigned message, WParam wparam, LParam lparam)
{
    if (message == message::kNcCreate) {
        Win32Window* self = system.CreationParameter(lparam);
        system.SetUserData(window, self);
        system.EnableNonClientDpiScaling(window);
        // Set this early because messages can reach the object before the creation call returns.
        if (self)
            self->_windowHandle = window;
        return system.DefaultProcess(window, message, wparam, lparam);
    }
    if (auto* self = static_cast<Win32Window*>(system.GetUserData(window)))
        return self->HandleMessage(window, message, wparam, lparam);
    return system.DefaultProcess(window, message, wparam, lparam);
}

void Win32Window::ApplyTitleBarTheme(WindowSystem& system, WindowHandle window)
{
    if (const std::optional<bool> dark = TitleBarDark(system.ReadAppsUseLightTheme()))
        system.SetImmersiveDarkMode(window, *dark);
}

MessageResult Win32Window::HandleMessage(WindowHandle window, unsigned message, WParam wparam, LParam lparam)
{
    switch (message) {
    case message::kDestroy:
        // The window is already being destroyed, so with the handle cleared Teardown runs
        // OnClosing but makes no destroy call of its own.
        _windowHandle = nullptr;
        Teardown();
        if (_exitOnClose)
            _system.PostQuit(0);
        return 0;
    case message::kSize:
        if (_contentHandle)
            _system.MoveWindow(_contentHandle, ClientArea());
        return 0;
    case message::kActivate:
        if (_contentHandle)
            _system.SetFocus(_contentHandle);
        return 0;
    case message::kDpiChanged:
        if (lparam)
            _system.SetWindowFrame(window, _system.SuggestedFrame(lparam));
        return 0;
    case message::kDwmColorizationColorChanged:
        ApplyTitleBarTheme(_system, window);
        return 0;
    default:
        // The window the message is for: windowHandle is already clear while the
        // window is being destroyed, and those messages still need their defaults.
        return _system.DefaultProcess(window, message, wparam, lparam);
    }
}

bool Win32Window::OnOpened()
{
    return true;
}

void Win32Window::OnClosing() { }

} // namespace host
