#pragma once

// The window-system calls the host window makes, as one interface: over the Windows
// API on Windows, over Qt elsewhere, and a recording fake in the tests. Message
// numbers and their parameters follow the Windows conventions.

#include "host/core/window_geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace host {

using WindowHandle = void*;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using MessageResult = std::intptr_t;

// The messages the host window reacts to, with the Windows numbers.
namespace message {
inline constexpr unsigned kDestroy = 0x0002;
inline constexpr unsigned kSize = 0x0005;
inline constexpr unsigned kActivate = 0x0006;
inline constexpr unsigned kClose = 0x0010;
inline constexpr unsigned kFontChange = 0x001D;
// lparam carries the creation parameter (WindowSystem::CreationParameter).
inline constexpr unsigned kNcCreate = 0x0081;
// lparam carries the suggested frame (WindowSystem::SuggestedFrame).
inline constexpr unsigned kDpiChanged = 0x02E0;
inline constexpr unsigned kDwmColorizationColorChanged = 0x0320;
} // namespace message

class Win32Window;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The host's one window class.
    virtual bool RegisterWindowClass() = 0;
    virtual void UnregisterWindowClass() = 0;

    // The DPI of the monitor nearest to a screen point.
    virtual int MonitorDpiNearest(Point screenPoint) = 0;

    // Creates a hidden overlapped top-level window with `frame` in physical pixels.
    // Before it returns, the window procedure receives message::kNcCreate with
    // `creator` as lparam. Returns no handle when the window cannot be made.
    virtual WindowHandle CreateTopLevelWindow(const std::u16string& title, Rect frame, Win32Window* creator)
        = 0;
    // Destroys a window; message::kDestroy reaches its procedure on the way.
    virtual void DestroyWindow(WindowHandle window) = 0;
    // Shows a window in its normal state; true when it was visible before.
    virtual bool ShowWindowNormal(WindowHandle window) = 0;
    virtual void SetParent(WindowHandle child, WindowHandle parent) = 0;
    // Moves and sizes a child within its parent's client area, repainting it.
    virtual void MoveWindow(WindowHandle window, Rect rect) = 0;
    // Moves and sizes a top-level window, keeping its z-order and activation.
    virtual void SetWindowFrame(WindowHandle window, Rect frame) = 0;
    virtual void SetFocus(WindowHandle window) = 0;
    virtual Rect GetClientRect(WindowHandle window) = 0;

    // The per-window slot that links a window to its Win32Window.
    virtual void SetUserData(WindowHandle window, void* data) = 0;
    virtual void* GetUserData(WindowHandle window) = 0;

    // What the lparam of message::kNcCreate carries: the Win32Window being created.
    virtual Win32Window* CreationParameter(LParam lparam) = 0;
    // What the lparam of message::kDpiChanged carries: the frame the system suggests.
    virtual Rect SuggestedFrame(LParam lparam) = 0;

    // Lets the system scale the title bar and borders with the DPI, where it can.
    virtual void EnableNonClientDpiScaling(WindowHandle window) = 0;
    // The system's default handling of a message.
    virtual MessageResult DefaultProcess(WindowHandle window, unsigned message, WParam wparam, LParam lparam)
        = 0;
    // Ends the message loop with an exit code.
    virtual void PostQuit(int exitCode) = 0;

    // The system's "AppsUseLightTheme" value, when it can be read.
    virtual std::optional<std::uint32_t> ReadAppsUseLightTheme() = 0;
    virtual void SetImmersiveDarkMode(WindowHandle window, bool dark) = 0;
};

} // namespace host
