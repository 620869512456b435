#pragma once

// The window system over Qt Widgets: a window handle is a QWidget*, the top-level
// window is a plain QWidget whose Qt events reach the host window as the messages it
// knows (resize, activation, close, font change, a new screen).

#include "host/core/window_system.h"

#include <QHash>
#include <QIcon>

class QWidget;

namespace host {

class QtWindowSystem : public WindowSystem {
public:
    // iconFile: the program's icon, read when a window first shows rather than before the
    // first frame (the first picture a process reads looks up every picture format's
    // plug-in); it is then the icon of the application (its dialogs) and of every window.
    explicit QtWindowSystem(QString iconFile = {});
    ~QtWindowSystem() override;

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

    // Delivers a message to a window's procedure (used by the top-level widget).
    MessageResult Deliver(QWidget* window, unsigned message, WParam wparam, LParam lparam);

    bool classRegistered() const { return _classRegistered; }

private:
    void applyIcon();

    QString _iconFile;
    QIcon _icon;
    bool _classRegistered = false;
    QHash<QWidget*, void*> _userData;
};

} // namespace host
