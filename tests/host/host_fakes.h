#pragma once

// Recording fakes of the window system, the engine and the process for the host's
// tests. Every call that matters lands in one shared log, in order.

#include "host/core/engine.h"
#include "host/core/host_entry.h"
#include "host/core/window_system.h"

#include <QStringList>

#include <functional>
#include <map>
#include <set>

namespace hosttest {

struct Log {
    QStringList lines;
    void add(const QString& line) { lines << line; }
    // Finds the first line that matches in full, or gives -1 when there is none.
    int indexOf(const QString& line) const { return lines.indexOf(line); }
};

class FakeWindowSystem : public host::WindowSystem {
public:
    explicit FakeWindowSystem(Log& log)
        : _log(log)
    {
    }

    struct Window {
        std::u16string title;
        host::Rect frame;
        host::Rect client;
        bool visible = false;
        host::WindowHandle parent = nullptr;
        void* userData = nullptr;
        bool alive = true;
    };

    // Settings of the fake system.
    int dpi = host::kBaseDpi;
    bool failCreate = false;
    // Zero asks for a dark title bar and one for a light one. No value stands for a setting that
    // can't be read, and the title bar is then left alone.
    std::optional<std::uint32_t> appsUseLightTheme;
    // RunHost hands no window back, so a session running inside its loop finds the window to close
    // here.
    host::WindowHandle lastTopLevel = nullptr;

    // The user's actions and the system's notifications.
    void userCloses(host::WindowHandle window);
    void resizeClient(host::WindowHandle window, int width, int height);
    host::MessageResult send(
        host::WindowHandle window, unsigned message, host::WParam wparam = 0, host::LParam lparam = 0);

    // The lookup throws std::out_of_range for a handle the fake doesn't know, so a wrong handle
    // ends the test instead of yielding an empty window.
    const Window& window(host::WindowHandle handle) { return _windows.at(handle); }
    // A child window (such as the engine's view) known to the fake.
    host::WindowHandle makeChild(const QString& name);
    QString nameOf(host::WindowHandle handle) const;

    bool RegisterWindowClass() override;
    void UnregisterWindowClass() override;
    // The point is ignored: every position is on a monitor with the same DPI.
    int MonitorDpiNearest(host::Point) override { return dpi; }
    host::WindowHandle CreateTopLevelWindow(
        const std::u16string& title, host::Rect frame, host::Win32Window* creator) override;
    void DestroyWindow(host::WindowHandle window) override;
    bool ShowWindowNormal(host::WindowHandle window) override;
    void SetParent(host::WindowHandle child, host::WindowHandle parent) override;
    void MoveWindow(host::WindowHandle window, host::Rect rect) override;
    void SetWindowFrame(host::WindowHandle window, host::Rect frame) override;
    void SetFocus(host::WindowHandle window) override;
    host::Rect GetClientRect(host::WindowHandle window) override;
    void SetUserData(host::WindowHandle window, void* data) override;
    void* GetUserData(host::WindowHandle window) override;
    // Like the system's: the creation parameter and the suggested frame sit inside
    // structures that lparam points to, and default handling needs the originals.
    struct CreationData {
        std::u16string title;
        host::Win32Window* creator = nullptr;
    };
    struct DpiData {
        host::Rect suggested;
    };
    host::Win32Window* CreationParameter(host::LParam lparam) override
    {
        // The lparam must be the address of a live CreationData, since it is dereferenced without
        // a check for zero.
        return reinterpret_cast<const CreationData*>(lparam)->creator;
    }
    host::Rect SuggestedFrame(host::LParam lparam) override
    {
        return reinterpret_cast<const DpiData*>(lparam)->suggested;
    }
    void EnableNonClientDpiScaling(host::WindowHandle) override { }
    host::MessageResult DefaultProcess(
        host::WindowHandle window, unsigned message, host::WParam, host::LParam) override;
    void PostQuit(int exitCode) override;
    // The read adds nothing to the log, so a theme message that changes nothing leaves the log at
    // its old length.
    std::optional<std::uint32_t> ReadAppsUseLightTheme() override { return appsUseLightTheme; }
    void SetImmersiveDarkMode(host::WindowHandle, bool dark) override;

private:
    host::WindowHandle newHandle();

    Log& _log;
    // A handle made from 0 would be null, which the tests read as no window.
    std::intptr_t _next = 1;
    std::map<host::WindowHandle, Window> _windows;
    std::map<host::WindowHandle, QString> _names;
    const CreationData* _creation = nullptr;
};

class FakeEngineFactory;

// One object plays both the engine and its view, so the controller hands out the same instance for
// either.
class FakeEngine : public host::Engine, public host::View {
public:
    // The set is taken by value, so changing it elsewhere afterwards does not alter an engine that
    // already exists.
    FakeEngine(Log& log, host::WindowHandle view, std::set<unsigned> handles)
        : _log(log)
        , _view(view)
        , _handles(std::move(handles))
    {
    }

    // The engine draws its first frame.
    void drawFrame();
    // Tests compare this count before and after sending, so messages offered while the window
    // opened don't matter.
    int offeredMessages = 0;

    host::PluginRegistrarRef GetRegistrarForPlugin(const std::string& name) override;
    void RegisterPlugin(const std::string& name, host::PluginRegistrarRef registrar) override;
    // Only stores the callback, and a later call replaces an earlier one. Nothing runs until a
    // frame is drawn.
    void SetNextFrameCallback(std::function<void()> callback) override { _frame = std::move(callback); }
    std::optional<host::MessageResult> ProcessTopLevelMessage(
        host::WindowHandle, unsigned message, host::WParam, host::LParam) override;
    void ReloadSystemFonts() override { _log.add(QStringLiteral("engine: fonts reloaded")); }
    host::WindowHandle GetNativeWindow() override { return _view; }

private:
    Log& _log;
    host::WindowHandle _view;
    std::set<unsigned> _handles;
    std::function<void()> _frame;
    std::map<std::string, std::string> _registrars;
};

class FakeViewController : public host::ViewController {
public:
    FakeViewController(Log& log, std::unique_ptr<FakeEngine> engine, bool hasView)
        : _log(log)
        , _engine(std::move(engine))
        , _hasView(hasView)
    {
    }
    // The destructor body runs before the members go, so the line is logged while the engine still
    // exists.
    ~FakeViewController() override { _log.add(QStringLiteral("engine: view dropped")); }

    host::Engine* engine() override { return _engine.get(); }
    // With hasView false the engine is still there but the view is null. Without an engine both
    // are null, whatever hasView says.
    host::View* view() override { return _hasView ? _engine.get() : nullptr; }
    void ForceRedraw() override { _log.add(QStringLiteral("engine: redraw")); }

private:
    Log& _log;
    std::unique_ptr<FakeEngine> _engine;
    bool _hasView;
};

class FakeEngineFactory : public host::EngineFactory {
public:
    FakeEngineFactory(Log& log, FakeWindowSystem& windows)
        : _log(log)
        , _windows(windows)
    {
    }

    // Each value stops the opening at a different stage: no controller at all, a controller
    // without an engine, or one without a view.
    enum class Failure { None, NoController, NoEngine, NoView };
    Failure failure = Failure::None;
    // Messages the engine handles itself.
    std::set<unsigned> engineHandles;

    // Not owned here. The view controller owns its engine, so this pointer must not be followed
    // once the window has dropped that controller.
    FakeEngine* engine = nullptr; // the last one made
    // Held by value, so it can still be read after RunHost has returned.
    host::EngineProject project; // as the last controller was made with

    std::unique_ptr<host::ViewController> CreateViewController(
        int width, int height, const host::EngineProject& project) override;

private:
    Log& _log;
    FakeWindowSystem& _windows;
};

class FakeProcess : public host::ProcessSystem {
public:
    explicit FakeProcess(Log& log)
        : _log(log)
    {
    }

    // By default only the program's own name, which yields no entry arguments. No value stands for
    // a command line that could not be split.
    std::optional<std::vector<std::u16string>> commandLine = std::vector<std::u16string> { u"Quillora.exe" };
    bool parentConsole = false;
    bool debugger = false;
    bool allocOk = true;
    bool reopenOk = true;
    // Runs inside the message loop (the user's session).
    std::function<void()> session;

    bool AttachParentConsole() override { return note("attach console", parentConsole); }
    bool IsDebuggerPresent() override { return debugger; }
    bool AllocConsole() override { return note("alloc console", allocOk); }
    bool ReopenStdoutOnConsole() override { return note("reopen stdout", reopenOk); }
    bool ReopenStderrOnConsole() override { return note("reopen stderr", reopenOk); }
    void DuplicateStdoutOnto(int fd) override { _log.add(QStringLiteral("dup stdout onto %1").arg(fd)); }
    void SyncStdio() override { _log.add(QStringLiteral("sync stdio")); }
    void InitializeCom() override { _log.add(QStringLiteral("com init")); }
    void UninitializeCom() override { _log.add(QStringLiteral("com uninit")); }
    std::optional<std::vector<std::u16string>> SplitCommandLine() override { return commandLine; }
    void RunMessageLoop() override;

private:
    // Logs the outcome and passes it through, so one call both records and answers: with allocOk
    // false the log gets "alloc console: failed" and the host gets false.
    bool note(const char* what, bool result)
    {
        _log.add(QString::fromLatin1(what) + (result ? QStringLiteral(": ok") : QStringLiteral(": failed")));
        return result;
    }
    Log& _log;
};

} // namespace hosttest
