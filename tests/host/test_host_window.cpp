// The host window and the process run against a recording fake of the window
// system, the engine and the process.

#include "host/core/host_entry.h"
#include "host/core/host_window.h"
#include "tests/host/host_fakes.h"
#include "tests/support/test_registry.h"

#include <QTest>

using hosttest::FakeEngineFactory;
using hosttest::FakeProcess;
using hosttest::FakeWindowSystem;

namespace {

// One host run's fakes.
struct Rig {
    // The log comes first because the fakes below keep references to it. Members are destroyed in
    // reverse order, so it also goes last; the same holds for windows, which engines refers to.
    hosttest::Log log;
    FakeWindowSystem windows { log };
    FakeEngineFactory engines { log, windows };
    FakeProcess process { log };
    host::EngineProject project = host::MakeEngineProject();

    // The returned window uses the rig's fakes, so it must be destroyed before the rig. Declaring
    // it after the rig in a test ensures that.
    std::unique_ptr<host::HostWindow> open()
    {
        auto window = std::make_unique<host::HostWindow>(windows, engines, project);
        window->Open(host::kWindowTitle, host::kWindowOrigin, host::kWindowSize);
        return window;
    }
    // If the line was never logged the index is -1 and the whole log comes back, so the comparison
    // fails with everything in view.
    QStringList linesFrom(const QString& first) const { return log.lines.mid(log.indexOf(first)); }
};

} // namespace

class HostWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The window count belongs to the class and not to a rig, so a window left alive by one test
    // would carry over into the next. This runs after each test and each data row.
    void cleanup() { QCOMPARE(host::Win32Window::liveWindowCount(), 0); }

    void opensHiddenAndShowsAtTheFirstFrame()
    {
        Rig rig;
        auto window = rig.open();
        QVERIFY(window->windowHandle());
        const host::WindowHandle top = window->windowHandle();
        QVERIFY(!rig.windows.window(top).visible);
        QCOMPARE(rig.windows.window(top).title, std::u16string(u"Quillora"));
        // The whole log is compared, so the order counts: the plug-ins are registered before the
        // view is put into the window, then the view is sized and focused. The redraw comes last,
        // and nothing has shown the window yet, because showing waits for a frame.
        QCOMPARE(rig.log.lines,
            (QStringList { "class registered", "create \"Quillora\" 10,10 1366x820 hidden",
                "nc-create default titles \"Quillora\"", "engine: create 1366x820",
                "engine: plugin app_links", "engine: plugin connectivity", "engine: plugin file_selection",
                "engine: plugin push_core", "engine: plugin geolocation", "engine: plugin local_auth",
                "engine: plugin printing", "engine: plugin url_launcher", "parent view in top",
                "move view to 0,0 1366x820", "focus view", "engine: redraw" }));
        // Hidden while the engine draws nothing.
        QCoreApplication::processEvents();
        QVERIFY(!rig.windows.window(top).visible);

        // Drawing the frame is what makes the window visible, so the user never sees it empty.
        rig.engines.engine->drawFrame();
        QVERIFY(rig.windows.window(top).visible);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("show top"));
        // Once only.
        rig.engines.engine->drawFrame();
        QCOMPARE(rig.log.lines.count(QStringLiteral("show top")), 1);
    }

    void opensScaledForTheMonitorDpi()
    {
        Rig rig;
        // Set before opening, because the DPI is asked for while the window is being created. At
        // 144 / 96 = 1.5 the origin 10 becomes 15 and 1366 x 820 becomes 2049 x 1230.
        rig.windows.dpi = 144;
        auto window = rig.open();
        QVERIFY(rig.log.lines.contains("create \"Quillora\" 15,15 2049x1230 hidden"));
        QVERIFY(rig.log.lines.contains("engine: create 2049x1230"));
    }

    void contentFollowsTheWindow()
    {
        Rig rig;
        auto window = rig.open();
        const host::WindowHandle top = window->windowHandle();
        rig.windows.resizeClient(top, 800, 600);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("move view to 0,0 800x600"));
        // Activating the top-level window hands the keyboard focus on to the engine's view.
        rig.windows.send(top, host::message::kActivate, 1);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("focus view"));

        // The fields are edges, not a size: left 100, top 50, right 2149, bottom 1280. The
        // structure must stay alive during the send, since lparam carries only its address.
        FakeWindowSystem::DpiData suggested { 100, 50, 100 + 2049, 50 + 1230 };
        rig.windows.send(
            top, host::message::kDpiChanged, 0x00900090, reinterpret_cast<host::LParam>(&suggested));
        QCOMPARE(rig.log.lines.last(),
            QStringLiteral("frame top to 100,50 2049x1230, z-order and activation kept"));
    }

    void titleBarFollowsTheSystemTheme()
    {
        Rig rig;
        // The theme is set before opening because the title bar is already coloured while the
        // window opens.
        rig.windows.appsUseLightTheme = 0u;
        auto window = rig.open();
        QVERIFY(rig.log.lines.contains("title bar dark"));
        rig.windows.appsUseLightTheme = 1u;
        rig.windows.send(window->windowHandle(), host::message::kDwmColorizationColorChanged);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("title bar light"));
        // With no value to read, the same message must leave the title bar as it was, which shows
        // as a log that doesn't grow.
        rig.windows.appsUseLightTheme.reset();
        const qsizetype before = rig.log.lines.size();
        rig.windows.send(window->windowHandle(), host::message::kDwmColorizationColorChanged);
        QCOMPARE(rig.log.lines.size(), before); // unchanged
    }

    void everyMessageGoesToTheEngineFirst()
    {
        Rig rig;
        // Set before opening, since the engine receives its set of handled messages when it is
        // constructed.
        rig.engines.engineHandles = { host::message::kSize };
        auto window = rig.open();
        const int offered = rig.engines.engine->offeredMessages;
        // Handled by the engine: the window does not move its content.
        QCOMPARE(rig.windows.send(window->windowHandle(), host::message::kSize), host::MessageResult(42));
        QCOMPARE(rig.log.lines.last(), QStringLiteral("engine: handled 0x5"));
        rig.windows.send(window->windowHandle(), host::message::kActivate);
        // Both messages were offered: the size message, which the engine took, and the activation,
        // which it declined and the window then handled by focusing the view.
        QCOMPARE(rig.engines.engine->offeredMessages, offered + 2);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("focus view"));
    }

    void fontChangeReloadsTheEngineFonts()
    {
        Rig rig;
        auto window = rig.open();
        rig.windows.send(window->windowHandle(), host::message::kFontChange);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("engine: fonts reloaded"));

        // Without a view controller only the default handling runs.
        Rig bare;
        // The base window has no engine behind it, so it shows how messages are handled when there
        // is no one to offer them to.
        host::Win32Window plain(bare.windows);
        QVERIFY(plain.Open(u"x", { 0, 0 }, { 10, 10 }));
        const qsizetype before = bare.log.lines.size();
        bare.windows.send(plain.windowHandle(), host::message::kFontChange);
        QCOMPARE(bare.log.lines.size(), before);
    }

    void closingDropsTheViewBeforeTheWindow_data()
    {
        QTest::addColumn<bool>("exitOnClose");
        QTest::newRow("exit on close") << true;
        QTest::newRow("stay") << false;
    }

    void closingDropsTheViewBeforeTheWindow()
    {
        QFETCH(bool, exitOnClose);
        Rig rig;
        auto window = rig.open();
        window->SetExitOnClose(exitOnClose);
        rig.windows.userCloses(window->windowHandle());
        // The view goes while the top-level window is still being destroyed, before its final
        // message. The quit, if wanted, falls between the two.
        QStringList expected { "destroy top", "engine: view dropped" };
        if (exitOnClose)
            expected << "quit 0";
        expected << "nc-destroy default for top"
                 << "top destroyed";
        QCOMPARE(rig.linesFrom("destroy top"), expected);
        // The host object outlives its window here, so it must have let go of both the handle and
        // the controller.
        QVERIFY(!window->windowHandle());
        QVERIFY(!window->viewController());
        // The window class is given up when the object is destroyed, not when the user closes the
        // window.
        window.reset();
        QCOMPARE(rig.log.lines.last(), QStringLiteral("class unregistered"));
    }

    void destroyingTheObjectDropsTheViewFirst()
    {
        Rig rig;
        auto window = rig.open();
        window.reset();
        // The order differs from a close by the user: the view is dropped first, and only then is
        // the window told to go.
        QCOMPARE(rig.linesFrom("engine: view dropped"),
            (QStringList { "engine: view dropped", "destroy top", "nc-destroy default for top",
                "top destroyed", "class unregistered" }));
    }

    void classRegisteredOnceAndGoesWithTheLastWindow()
    {
        Rig rig;
        auto first = rig.open();
        auto second = rig.open();
        // Two windows share one registration. Closing the first must not take the class away from
        // the second.
        QCOMPARE(rig.log.lines.count("class registered"), 1);
        first.reset();
        QCOMPARE(rig.log.lines.count("class unregistered"), 0);
        QVERIFY(host::Win32Window::windowClassRegistered());
        second.reset();
        QCOMPARE(rig.log.lines.count("class unregistered"), 1);
        QVERIFY(!host::Win32Window::windowClassRegistered());
    }

    void runEndsWithZeroAfterANormalClose()
    {
        Rig rig;
        rig.process.commandLine
            = std::vector<std::u16string> { u"C:\\Apps\\Quillora.exe", u"--x", u"\u00FC" };
        // Runs from inside the message loop, when RunHost has already opened its window, so both
        // the engine and the window can be reached through the fakes.
        rig.process.session = [&rig] {
            rig.engines.engine->drawFrame();
            rig.windows.userCloses(rig.windows.lastTopLevel);
        };
        QCOMPARE(host::RunHost(rig.process, rig.windows, rig.engines), int(host::kExitNormal));
        // The application gets exactly the two arguments, as UTF-8, without the
        // program's own name.
        QCOMPARE(rig.engines.project.entryArguments, (std::vector<std::string> { "--x", "\xC3\xBC" }));
        // The log pins the shutdown order: the loop ends, then COM is released, and the window
        // class goes last, when the host's window object is destroyed.
        QCOMPARE(rig.linesFrom("loop"),
            (QStringList { "loop", "engine: frame drawn", "show top", "destroy top", "engine: view dropped",
                "quit 0", "nc-destroy default for top", "top destroyed", "loop ended", "com uninit",
                "class unregistered" }));
        // There is no parent console and no debugger, so the failed attach is followed directly by
        // COM and no console is allocated.
        QCOMPARE(rig.log.lines.first(), QStringLiteral("attach console: failed"));
        QCOMPARE(rig.log.lines.at(1), QStringLiteral("com init"));
    }

    void runEndsWithOneWhenTheEngineOrWindowFails_data()
    {
        // The enum travels as an int, which QtTest can store without a declared meta-type, and is
        // cast back in the test.
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("windowFails");
        QTest::newRow("no window") << int(FakeEngineFactory::Failure::None) << true;
        QTest::newRow("no engine library") << int(FakeEngineFactory::Failure::NoController) << false;
        QTest::newRow("no engine") << int(FakeEngineFactory::Failure::NoEngine) << false;
        QTest::newRow("no view") << int(FakeEngineFactory::Failure::NoView) << false;
    }

    void runEndsWithOneWhenTheEngineOrWindowFails()
    {
        QFETCH(int, failure);
        QFETCH(bool, windowFails);
        Rig rig;
        rig.windows.failCreate = windowFails;
        rig.engines.failure = FakeEngineFactory::Failure(failure);
        QCOMPARE(host::RunHost(rig.process, rig.windows, rig.engines), int(host::kExitFailed));
        // On failure RunHost returns without entering the loop. COM is not released on this path,
        // the window is not shown and no plug-in is registered.
        QVERIFY(!rig.log.lines.contains("loop"));
        QVERIFY(!rig.log.lines.contains("com uninit"));
        QVERIFY(!rig.log.lines.contains("show top"));
        QVERIFY(!rig.log.lines.contains("engine: plugin app_links"));
        // No window is left behind.
        QCOMPARE(rig.log.lines.count("destroy top"), windowFails ? 0 : 1);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("class unregistered"));
    }

    void consoleUnderADebugger_data()
    {
        QTest::addColumn<bool>("parentConsole");
        QTest::addColumn<bool>("debugger");
        QTest::addColumn<bool>("allocOk");
        QTest::addColumn<bool>("reopenOk");
        QTest::addColumn<QStringList>("console");
        // A debugger is present, but the attach succeeded, so no second console is allocated.
        QTest::newRow("from a prompt")
            << true << true << true << true << QStringList { "attach console: ok" };
        QTest::newRow("from the desktop")
            << false << false << true << true << QStringList { "attach console: failed" };
        QTest::newRow("under a debugger") << false << true << true << true
                                          << QStringList { "attach console: failed", "alloc console: ok",
                                                 "reopen stdout: ok", "reopen stderr: ok", "sync stdio" };
        // Each failed reopen is followed by copying stdout onto that stream's own descriptor, 1
        // for stdout and 2 for stderr. The sync still comes once, after both.
        QTest::newRow("reopen fails")
            << false << true << true << false
            << QStringList { "attach console: failed", "alloc console: ok", "reopen stdout: failed",
                   "dup stdout onto 1", "reopen stderr: failed", "dup stdout onto 2", "sync stdio" };
        // Without a console there is nothing to reopen, so neither the streams nor the sync are
        // touched.
        QTest::newRow("no console to be had")
            << false << true << false << true
            << QStringList { "attach console: failed", "alloc console: failed" };
    }

    void consoleUnderADebugger()
    {
        QFETCH(bool, parentConsole);
        QFETCH(bool, debugger);
        QFETCH(bool, allocOk);
        QFETCH(bool, reopenOk);
        QFETCH(QStringList, console);
        Rig rig;
        rig.process.parentConsole = parentConsole;
        rig.process.debugger = debugger;
        rig.process.allocOk = allocOk;
        rig.process.reopenOk = reopenOk;
        // Failing the window ends the run early and needs no session. The console work is done
        // before COM starts, so the lines of interest are not affected.
        rig.windows.failCreate = true;
        host::RunHost(rig.process, rig.windows, rig.engines);
        // Takes the lines ahead of "com init". If that line were missing the length would be -1
        // and the whole log would be compared.
        QCOMPARE(rig.log.lines.mid(0, rig.log.indexOf("com init")), console);
    }
};

QUILLORA_TEST(HostWindowTest)
#include "test_host_window.moc"
