#pragma once

// The host's top-level window: one window class for the process, a window sized for
// its monitor's DPI, one child window (the content) filling the client area, a title
// bar that follows the system's dark mode, and the quit message on destruction when
// asked for. Subclasses add behaviour through the four virtual operations.

#include "host/core/window_system.h"

#include <string>

namespace host {

class Win32Window {
public:
    explicit Win32Window(WindowSystem& system);
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the (hidden) window with a title, origin and size in logical pixels
    // and runs OnOpened. False when the window cannot be made or OnOpened fails.
    bool Open(const std::u16string& title, Point origin, Size size);
    // Shows the window normally; true when it was visible before.
    bool Show();
    // Ends the window: OnClosing, then the window itself; the class goes with the
    // last window object.
    void Teardown();
    // Makes `child` the content: re-parented, filling the client area, focused.
    void SetContent(WindowHandle child);
    Rect ClientArea();
    void SetExitOnClose(bool exitOnClose);

    WindowHandle windowHandle() const { return _windowHandle; }
    WindowHandle contentHandle() const { return _contentHandle; }
    bool exitOnClose() const { return _exitOnClose; }

    // The procedure of the window class: links the window to its object on creation
    // and hands every later message to that object.
    static MessageResult WindowProcedure(
        WindowSystem& system, WindowHandle window, unsigned message, WParam wparam, LParam lparam);
    // Sets the title bar's dark mode from the system setting; unchanged when the
    // setting cannot be read.
    static void ApplyTitleBarTheme(WindowSystem& system, WindowHandle window);

    static int liveWindowCount() { return _liveWindowCount; }
    static bool windowClassRegistered() { return _windowClassRegistered; }

protected:
    virtual MessageResult HandleMessage(WindowHandle window, unsigned message, WParam wparam, LParam lparam);
    virtual bool OnOpened();
    virtual void OnClosing();

    WindowSystem& system() { return _system; }

private:
    WindowSystem& _system;
    bool _exitOnClose = false;
    WindowHandle _windowHandle = nullptr;
    WindowHandle _contentHandle = nullptr;
    bool _destroyingWindow = false;

    static int _liveWindowCount;
    static bool _windowClassRegistered;
};

} // namespace host
