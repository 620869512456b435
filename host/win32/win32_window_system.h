#pragma once

// The window system over the Windows API: one window class whose procedure hands
// every message of its windows to Win32Window::WindowProcedure.

#include "host/core/window_system.h"

namespace host {

class Win32WindowSystem : public WindowSystem {
public:
    // The process's one instance, used by the window class's procedure.
    static Win32WindowSystem& instance();

    bool RegisterWindowClass() override;
    void UnregisterWindowClass() override;
    int MonitorDpiNearest(Point screenPoint) override;
    WindowHandle CreateTopLevelWindow(const std::u16string& title, Rect frame, Win32Window* creator) override;
    void DestroyWindow(WindowHandle window) override;
    bool ShowWindowNormal(WindowHandle window) override;
    void SetParent(WindowHandle child, WindowHandle parent) override;
    void MoveWindow(WindowHandle window, Rect rect) override;
    void SetWindowFrame(WindowHandle window, Rect frame) override;
    void SetFocus(WindowHandle window) override;
    Rect GetClientRect(WindowHandle window) override;
    void SetUserData(WindowHandle window, void* data) override;
    void* GetUserData(WindowHandle window) override;
    Win32Window* CreationParameter(LParam lparam) override;
    Rect SuggestedFrame(LParam lparam) override;
    void EnableNonClientDpiScaling(WindowHandle window) override;
    MessageResult DefaultProcess(
        WindowHandle window, unsigned message, WParam wparam, LParam lparam) override;
    void PostQuit(int exitCode) override;
    std::optional<std::uint32_t> ReadAppsUseLightTheme() override;
    void SetImmersiveDarkMode(WindowHandle window, bool dark) override;

private:
    Win32WindowSystem() = default;
};

} // namespace host
