// Screens of the program in demo mode, offscreen, in a window of 1366 x 900:
// - the first paint of the program (a fresh process: start-up, fonts, root widget)
//   paired with the first paint of a bare Qt window in a fresh process;
// - opening Overtime Tracker (until its loads are done and nothing repaints for
//   half a second) beside the median of other screens opened the same way, with the
//   resident memory each adds;
// - peak resident memory with home and 10 screens open, and resident memory after
//   50 screens opened and closed one after the other;
// - idle CPU of sign-in, home, the kitchen display, the table map and the operations
//   monitor, each for 30 s after it settled ("cpu_pct", percent of one core).

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/main.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/auth/login_screen.h"
#include "app/screens/hr/overtime_screen.h"
#include "bench/bench_demo.h"
#include "bench/bench_pair.h"
#include "tests/app/screens/home/demo_backend_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <qcorotask.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

using quillora_bench::benchApp;
using quillora_bench::demoMode;
using quillora_bench::rssMib;
using quillora_bench::runFor;

namespace {

char** gArgv = nullptr;

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double peakRssMib()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Counts paints anywhere in the program.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    QElapsedTimer sinceLast;
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest) {
            painted = true;
            sinceLast.restart();
        }
        return false;
    }
};

// Runs the event loop until nothing has painted for `quietMs` (at most `capMs`);
// the time until the last paint before that quiet.
double settle(int quietMs = 500, int capMs = 15000)
{
    PaintWatch watch;
    QElapsedTimer clock;
    clock.start();
    watch.sinceLast.start();
    double lastPaint = 0;
    while (clock.elapsed() < capMs) {
        runFor(25);
        if (watch.painted) {
            watch.painted = false;
            lastPaint = double(clock.elapsed() - watch.sinceLast.elapsed());
        }
        if (watch.sinceLast.elapsed() >= quietMs)
            break;
    }
    return lastPaint / 1e3;
}

// A window holding one screen, as the navigator shows it.
struct ScreenWindow {
    QWidget window;
    QPointer<QWidget> screen;
    explicit ScreenWindow(QWidget* s)
        : screen(s)
    {
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(s);
        window.resize(1366, 900);
        window.show();
    }
};

QWidget* makeScreen(const QString& name)
{
    if (name == QLatin1String("LoginScreen"))
        return new app::LoginScreen();
    return app::ScreenRegistry::instance().create(name);
}

// Opens a screen and waits until it settles: seconds to settle, MiB it added.
std::pair<double, double> openOnce(const QString& name, const std::function<void(QWidget*)>& look = {})
{
    const double before = rssMib();
    QElapsedTimer clock;
    clock.start();
    ScreenWindow w(makeScreen(name));
    const double built = clock.elapsed() / 1e3;
    const double settled = settle();
    const double added = rssMib() - before;
    if (look && w.screen)
        look(w.screen);
    return { built + settled, added };
}

// The screens opened for memory and for the medians: a spread over the program.
const QStringList& sampleScreens()
{
    static const QStringList names {
        QStringLiteral("HomeScreen"), QStringLiteral("KdsScreen"), QStringLiteral("TableMapScreen"),
        QStringLiteral("OperationsMonitorScreen"), QStringLiteral("PettyCashScreen"),
        QStringLiteral("PayrollScreen"), QStringLiteral("LeaveScreen"), QStringLiteral("EmployeesScreen"),
        QStringLiteral("InventoryScreen"), QStringLiteral("PurchaseOrdersScreen"), QStringLiteral("AttendanceScreen"),
        QStringLiteral("SalesReportsCenterScreen"), QStringLiteral("CashVarianceScreen"),
        QStringLiteral("EquipmentScreen"), QStringLiteral("WasteLogScreen"),
    };
    return names;
}

QStringList registeredSample()
{
    QStringList out;
    for (const QString& n : sampleScreens())
        if (app::ScreenRegistry::instance().has(n))
            out << n;
    return out;
}

void BM_OvertimeOpen(benchmark::State& state)
{
    demoMode();
    std::vector<double> others;
    for (const QString& n : registeredSample().mid(4, 5))
        others.push_back(openOnce(n).first);
    std::vector<double> times, mib;
    std::size_t entries = 0, cards = 0;
    for (auto _ : state) {
        const auto [t, m] = openOnce(QStringLiteral("OvertimeScreen"), [&](QWidget* screen) {
            const auto* overtime = static_cast<app::OvertimeScreen*>(screen);
            entries = overtime->entries().size();
            cards = overtime->shownCards();
        });
        state.SetIterationTime(t);
        times.push_back(t);
        mib.push_back(m);
    }
    // What every card costs once the list is scrolled to its end (what opening used to
    // build at once).
    {
        const double before = rssMib();
        QElapsedTimer clock;
        clock.start();
        ScreenWindow w(makeScreen(QStringLiteral("OvertimeScreen")));
        settle();
        auto* overtime = static_cast<app::OvertimeScreen*>(w.screen.data());
        const double opened = rssMib();
        QScrollArea* scroll = nullptr;
        if (QWidget* card = overtime->findChild<QWidget*>(QStringLiteral("overtimeCard")))
            for (QWidget* p = card; p && !scroll; p = p->parentWidget())
                scroll = qobject_cast<QScrollArea*>(p);
        clock.restart();
        for (int i = 0; scroll && i < 1000 && overtime->shownCards() < overtime->entries().size(); ++i) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        settle();
        state.counters["open_added_mib"] = opened - before;
        state.counters["all_cards_added_mib"] = rssMib() - before;
        state.counters["all_cards_ms"] = double(clock.elapsed());
    }
    state.counters["entries"] = double(entries);
    state.counters["cards_built"] = double(cards);
    state.counters["first_added_mib"] = mib.empty() ? 0 : mib.front();
    state.counters["open_ms"] = quillora_bench::median(times) * 1e3;
    state.counters["added_mib"] = quillora_bench::median(mib);
    state.counters["others_ms"] = quillora_bench::median(others) * 1e3;
    state.counters["ratio"] = quillora_bench::median(times) / std::max(1e-9, quillora_bench::median(others));
}
BENCHMARK(BM_OvertimeOpen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MemoryHomeAndTenScreens(benchmark::State& state)
{
    demoMode();
    for (auto _ : state) {
        const double start = rssMib();
        std::vector<std::unique_ptr<ScreenWindow>> open;
        open.push_back(std::make_unique<ScreenWindow>(makeScreen(QStringLiteral("HomeScreen"))));
        settle();
        const QStringList names = registeredSample();
        for (int i = 1; i < names.size() && open.size() < 11; ++i) {
            open.push_back(std::make_unique<ScreenWindow>(makeScreen(names.at(i))));
            settle();
        }
        state.counters["screens"] = double(open.size());
        state.counters["rss_mib"] = rssMib();
        state.counters["peak_rss_mib"] = peakRssMib();
        state.counters["added_mib"] = rssMib() - start;
        open.clear();
        settle();
        // 50 screens opened and closed one after the other.
        const double beforeCycles = rssMib();
        for (int i = 0; i < 50; ++i) {
            auto w = std::make_unique<ScreenWindow>(makeScreen(names.at(i % names.size())));
            settle(300);
            w.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        settle();
        state.counters["after_50_rss_mib"] = rssMib();
        state.counters["after_50_growth_mib"] = rssMib() - beforeCycles;
    }
}
BENCHMARK(BM_MemoryHomeAndTenScreens)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleCpu(benchmark::State& state, const char* screen)
{
    demoMode();
    qputenv("QUILLORA_REDUCED_MOTION", "0");
    ScreenWindow w(makeScreen(QString::fromLatin1(screen)));
    settle(1000, 10000);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double c0 = cpuSeconds();
        runFor(30000);
        cpu += cpuSeconds() - c0;
        wall += clock.elapsed() / 1e3;
    }
    state.counters["cpu_pct"] = wall > 0 ? 100 * cpu / wall : 0;
}
BENCHMARK_CAPTURE(BM_IdleCpu, SignIn, "LoginScreen")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, Home, "HomeScreen")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, KitchenDisplay, "KdsScreen")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, TableMap, "TableMapScreen")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, OperationsMonitor, "OperationsMonitorScreen")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The first paint of a fresh process: this program run as "--first-paint program" or
// "--first-paint bare" prints the milliseconds from its start to its first paint.
double firstPaintOf(const char* what)
{
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QUILLORA_CONFIG"), home.filePath(QStringLiteral("none.ini")));
    env.remove(QStringLiteral("QUILLORA_BACKEND_URL"));
    env.remove(QStringLiteral("QUILLORA_BACKEND_ANON_KEY"));
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QString::fromLocal8Bit(gArgv[0]),
        { QStringLiteral("--first-paint"), QString::fromLatin1(what) });
    child.waitForReadyRead(60000);
    const double seconds = clock.elapsed() / 1e3;
    child.kill();
    child.waitForFinished();
    return seconds;
}

void BM_FirstPaintVsBareWindow(benchmark::State& state)
{
    quillora_bench::runPaired(
        state, [] { firstPaintOf("program"); }, [] { firstPaintOf("bare"); });
}
BENCHMARK(BM_FirstPaintVsBareWindow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child side: writes one line at the first paint of its window, then waits.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            std::printf("painted\n");
            std::fflush(stdout);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

int firstPaintChild(int argc, char** argv, bool program)
{
    QApplication application(argc, argv);
    FirstPaint watch;
    application.installEventFilter(&watch);
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    col->setContentsMargins(0, 0, 0, 0);
    if (program) {
        app::startUp();
        col->addWidget(app::createRoot());
    }
    window.resize(1366, 900);
    window.show();
    return application.exec();
}

} // namespace

int main(int argc, char** argv)
{
    gArgv = argv;
    if (argc == 3 && std::strcmp(argv[1], "--first-paint") == 0)
        return firstPaintChild(1, argv, std::strcmp(argv[2], "program") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
