// Start-up to the first frame, whole process, offscreen: the desktop program (its
// window shows the splash) against a process of its own that opens a bare QMainWindow
// with one label. Each iteration starts both, one after the other in alternating
// order; a process is timed from its spawn until it writes that its first paint is
// done (host/qt/first_paint_report.h), and then ends itself.
//
// Run: build/bench/bench/bench_first_paint  (the program must be built: target Quillora;
// QUILLORA_BENCH_PROGRAM=<path to a Quillora program> times that one instead)

#include "bench/bench_pair.h"
#include "host/core/host_entry.h"
#include "host/qt/first_paint_report.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kBareFlag = "--bare-window";

std::string& selfPath()
{
    static std::string path;
    return path;
}

// The reference: the least a Qt Widgets program does to show a window, as large as the
// program's own first window (a larger window is more to paint).
int bareWindow(int argc, char** argv)
{
    QApplication application(argc, argv);
    host::ReportFirstPaint(application);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Quillora")));
    window.resize(host::kWindowSize.width, host::kWindowSize.height);
    window.show();
    return application.exec();
}

std::vector<std::string> childEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("QUILLORA_FIRST_PAINT_REPORT=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.emplace_back("QUILLORA_FIRST_PAINT_REPORT=1");
    return env;
}

// Spawns the program and returns once it has written its first-paint line.
void runToFirstPaint(const std::vector<std::string>& command)
{
    static const std::vector<std::string> env = childEnvironment();
    std::vector<char*> argv, envp;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    // The programs' own messages are not part of the figure.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string seen;
    char buffer[256];
    bool painted = false;
    while (!painted) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, std::size_t(n));
        painted = seen.find("first paint\n") != std::string::npos;
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!painted) {
        std::fprintf(stderr, "%s ended before its first paint\n", argv[0]);
        std::exit(1);
    }
}

void BM_FirstPaint(benchmark::State& state)
{
    // QUILLORA_BENCH_PROGRAM times another build of the program (an earlier one, say).
    const char* other = std::getenv("QUILLORA_BENCH_PROGRAM");
    const std::vector<std::string> ours { other && *other ? other : QUILLORA_HOST_PROGRAM };
    const std::vector<std::string> reference { selfPath(), kBareFlag };
    // One start of each outside the timing, so both find the libraries in the page cache.
    runToFirstPaint(ours);
    runToFirstPaint(reference);
    quillora_bench::runPaired(state, [&] { runToFirstPaint(ours); }, [&] { runToFirstPaint(reference); });
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kBareFlag) == 0)
        return bareWindow(argc, argv);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    selfPath() = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
