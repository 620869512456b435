/*
 * Stands in for the window system, the engine and the process so that the host's window code can
 * run without real windows. Calls are written as text to a log, whose order shows what happened
 * when. Window messages go straight to the host's own window procedure, and what that passes on as
 * default handling comes back to DefaultProcess, so a single call can nest several others. The
 * engine factory hands its log to the engine and the view controller it makes, and gets the view's
 * window from the fake window system.
 */
#include "tests/host/host_fakes.h"

#include "host/core/win32_window.h"

namespace hosttest {

namespace {

// The last message a window gets; its default handling must reach that window.
constexpr unsigned kNcDestroy = 0x0082;

// Position, then size: a rect at 0,0 that is 800 wide and 600 high reads "0,0 800x600".
QString rectText(const host::Rect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width()).arg(r.height());
}

} // namespace

host::WindowHandle FakeWindowSystem::newHandle()
{
    return reinterpret_cast<host::WindowHandle>(_next++);
}

// Makes a window without logging or sending anything. It has no parent until SetParent is called.
host::WindowHandle FakeWindowSystem::makeChild(const QString& name)
{
    host::WindowHandle h = newHandle();
    _windows[h] = Window {};
    _names[h] = name;
    return h;
}

QString FakeWindowSystem::nameOf(host::WindowHandle handle) const
{
    // Names are not removed when a window is destroyed, so log lines written during and after its
    // destruction can still name it.
    if (!handle)
        return QStringLiteral("none");
    const auto it = _names.find(handle);
    return it == _names.end() ? QStringLiteral("?") : it->second;
}

void FakeWindowSystem::userCloses(host::WindowHandle window)
{
    send(window, host::message::kClose);
}

void FakeWindowSystem::resizeClient(host::WindowHandle window, int width, int height)
{
    // The new size is stored before the message goes out, because a handler that asks
    // GetClientRect must already see it.
    _windows.at(window).client = host::Rect { 0, 0, width, height };
    send(window, host::message::kSize);
}

host::MessageResult FakeWindowSystem::send(
    host::WindowHandle window, unsigned message, host::WParam wparam, host::LParam lparam)
{
    // The procedure runs inside this call, so its effects and log lines are complete when send
    // returns.
    return host::Win32Window::WindowProcedure(*this, window, message, wparam, lparam);
}

bool FakeWindowSystem::RegisterWindowClass()
{
    _log.add(QStringLiteral("class registered"));
    return true;
}

void FakeWindowSystem::UnregisterWindowClass()
{
    _log.add(QStringLiteral("class unregistered"));
}

host::WindowHandle FakeWindowSystem::CreateTopLevelWindow(
    const std::u16string& title, host::Rect frame, host::Win32Window* creator)
{
    // Fails before a handle is made: no message is sent and lastTopLevel keeps its earlier value.
    if (failCreate) {
        _log.add(QStringLiteral("create failed"));
        return nullptr;
    }
    host::WindowHandle h = newHandle();
    Window w;
    w.title = title;
    w.frame = frame;
    w.client = host::Rect { 0, 0, frame.width(), frame.height() };
    // The window must be recorded before the create message goes out, since SetUserData throws for
    // a handle that is not in the map.
    _windows[h] = w;
    _names[h] = QStringLiteral("top");
    lastTopLevel = h;
    _log.add(
        QStringLiteral("create \"%1\" %2 hidden").arg(QString::fromStdU16String(title), rectText(frame)));
    const CreationData creation { title, creator };
    // Points to a local, so it is set just for the length of the send. DefaultProcess compares it
    // with the pointer it receives to tell whether the creation data was passed on.
    _creation = &creation;
    send(h, host::message::kNcCreate, 0, reinterpret_cast<host::LParam>(&creation));
    _creation = nullptr;
    return h;
}

void FakeWindowSystem::DestroyWindow(host::WindowHandle window)
{
    Window& w = _windows.at(window);
    if (!w.alive)
        return;
    // Cleared before the messages go out, so a handler that destroys the same window again returns
    // at the check above instead of recursing.
    w.alive = false;
    w.visible = false;
    _log.add(QStringLiteral("destroy %1").arg(nameOf(window)));
    send(window, host::message::kDestroy);
    send(window, kNcDestroy);
    // Dropped only after both messages, which still need it to find their window object. For the
    // top window the log runs from "destroy top" to "top destroyed", with whatever the handlers
    // did in between.
    w.userData = nullptr;
    _log.add(QStringLiteral("%1 destroyed").arg(nameOf(window)));
}

bool FakeWindowSystem::ShowWindowNormal(host::WindowHandle window)
{
    if (!window)
        return false;
    // Returns whether the window was visible before, as ShowWindow does on Windows, not whether
    // the call worked.
    Window& w = _windows.at(window);
    const bool was = w.visible;
    w.visible = true;
    _log.add(QStringLiteral("show %1").arg(nameOf(window)));
    return was;
}

void FakeWindowSystem::SetParent(host::WindowHandle child, host::WindowHandle parent)
{
    _windows.at(child).parent = parent;
    _log.add(QStringLiteral("parent %1 in %2").arg(nameOf(child), nameOf(parent)));
}

void FakeWindowSystem::MoveWindow(host::WindowHandle window, host::Rect rect)
{
    // Changes the frame alone: the client rect stays as it was and no size message is sent, unlike
    // resizeClient.
    _windows.at(window).frame = rect;
    _log.add(QStringLiteral("move %1 to %2").arg(nameOf(window), rectText(rect)));
}

void FakeWindowSystem::SetWindowFrame(host::WindowHandle window, host::Rect frame)
{
    Window& w = _windows.at(window);
    w.frame = frame;
    // The fake has no borders or title bar, so the client area is as large as the frame.
    w.client = host::Rect { 0, 0, frame.width(), frame.height() };
    _log.add(
        QStringLiteral("frame %1 to %2, z-order and activation kept").arg(nameOf(window), rectText(frame)));
}

void FakeWindowSystem::SetFocus(host::WindowHandle window)
{
    _log.add(QStringLiteral("focus %1").arg(nameOf(window)));
}

host::Rect FakeWindowSystem::GetClientRect(host::WindowHandle window)
{
    const auto it = _windows.find(window);
    return it == _windows.end() ? host::Rect {} : it->second.client;
}

void FakeWindowSystem::SetUserData(host::WindowHandle window, void* data)
{
    _windows.at(window).userData = data;
}

void* FakeWindowSystem::GetUserData(host::WindowHandle window)
{
    // An unknown handle gives null here, while SetUserData throws for one.
    const auto it = _windows.find(window);
    return it == _windows.end() ? nullptr : it->second.userData;
}

host::MessageResult FakeWindowSystem::DefaultProcess(
    host::WindowHandle window, unsigned message, host::WParam, host::LParam lparam)
{
    if (message == host::message::kNcCreate) {
        // The default handling takes the title from the creation data.
        const auto* data = reinterpret_cast<const CreationData*>(lparam);
        _log.add(data == _creation ? QStringLiteral("nc-create default titles \"%1\"")
                                         .arg(QString::fromStdU16String(data->title))
                                   : QStringLiteral("nc-create default without its creation data"));
    }
    // Closing destroys a window only if the message gets this far; a procedure that keeps it to
    // itself leaves the window alive.
    if (message == host::message::kClose && window)
        DestroyWindow(window);
    if (message == kNcDestroy)
        _log.add(QStringLiteral("nc-destroy default for %1").arg(nameOf(window)));
    return 0;
}

void FakeWindowSystem::PostQuit(int exitCode)
{
    // Only logged: it does not end RunMessageLoop, which returns when its session does.
    _log.add(QStringLiteral("quit %1").arg(exitCode));
}

void FakeWindowSystem::SetImmersiveDarkMode(host::WindowHandle, bool dark)
{
    _log.add(dark ? QStringLiteral("title bar dark") : QStringLiteral("title bar light"));
}

void FakeEngine::drawFrame()
{
    _log.add(QStringLiteral("engine: frame drawn"));
    // Moved to a local first, so the callback can ask for another frame while it runs without
    // replacing itself.
    if (auto frame = std::move(_frame))
        frame();
}

host::PluginRegistrarRef FakeEngine::GetRegistrarForPlugin(const std::string& name)
{
    // The registrar is the address of a string holding the plugin's name, which lets
    // RegisterPlugin notice when a plugin is given another one's registrar, or null.
    _registrars[name] = name;
    return &_registrars[name];
}

void FakeEngine::RegisterPlugin(const std::string& name, host::PluginRegistrarRef registrar)
{
    const auto* r = static_cast<const std::string*>(registrar);
    _log.add(QStringLiteral("engine: plugin %1%2")
                 .arg(QString::fromStdString(name),
                     r && *r == name ? QString() : QStringLiteral(" (wrong registrar)")));
}

std::optional<host::MessageResult> FakeEngine::ProcessTopLevelMessage(
    host::WindowHandle, unsigned message, host::WParam, host::LParam)
{
    // Counts messages the engine declines as well. The 42 below differs from the 0 of
    // DefaultProcess, so a result shows who answered.
    ++offeredMessages;
    if (_handles.count(message)) {
        _log.add(QStringLiteral("engine: handled 0x%1").arg(message, 0, 16));
        return 42;
    }
    return std::nullopt;
}

std::unique_ptr<host::ViewController> FakeEngineFactory::CreateViewController(
    int width, int height, const host::EngineProject& p)
{
    project = p;
    _log.add(QStringLiteral("engine: create %1x%2").arg(width).arg(height));
    if (failure == Failure::NoController)
        return nullptr;
    // The failures differ in how far creation gets: no controller at all, a controller without an
    // engine (and no view window made), or one with an engine that reports no view.
    std::unique_ptr<FakeEngine> made;
    if (failure != Failure::NoEngine)
        made = std::make_unique<FakeEngine>(_log, _windows.makeChild(QStringLiteral("view")), engineHandles);
    // Taken before the move, as the controller then owns the engine; the pointer is good only
    // while that controller lives.
    engine = made.get();
    return std::make_unique<FakeViewController>(_log, std::move(made), failure != Failure::NoView);
}

void FakeProcess::RunMessageLoop()
{
    _log.add(QStringLiteral("loop"));
    // The session plays the part of the user and the system while the loop runs; without one the
    // loop ends at once.
    if (session)
        session();
    _log.add(QStringLiteral("loop ended"));
}

} // namespace hosttest
