#pragma once

// What the screen benchmarks share: the resident memory of the process, running the
// event loop for a while, one offscreen application object and demo mode as the
// sign-in screen's demo entry starts it.

#include "app/app_state.h"
#include "tests/app/screens/home/demo_backend_fixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <qcorotask.h>

#include <unistd.h>

#include <fstream>

namespace quillora_bench {

inline double rssMib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline QApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "quillora_bench";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static one would go after Qt's own globals at exit and crash there.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

inline void demoMode()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    benchApp();
    testsupport::useDemoBackend();
    QCoro::waitFor(app::AppState::instance().enterDemo());
}

} // namespace quillora_bench
