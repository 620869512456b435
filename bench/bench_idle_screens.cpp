// The idle CPU of screens in demo mode, each shown in the program's root window as the
// tour opens it: for every named screen (QUILLORA_IDLE_SCREENS, a comma list; empty for
// every registered screen, which the tour opens, and the sign-in screen; LoginScreen
// names the sign-in screen) the screen is opened, left to settle and then measured
// while it sits idle in the active window. Prints each screen's share of one core and
// the worst; the goal is under 1 %. bench/idle_cpu runs it under a virtual X server.
//
//   QUILLORA_IDLE_SCREENS   the screens (class names), e.g. LoginScreen,ActivityCenterScreen
//   QUILLORA_IDLE_SHARD     "k/n": of those, every n-th from the k-th (shards run side by side)
//   QUILLORA_IDLE_SECONDS   seconds measured per screen (default 20)
//   QUILLORA_IDLE_SETTLE    seconds a screen is left to settle first (default 4)
//   QUILLORA_REDUCED_MOTION 1 measures without animations (default 0: as a user sees it)
//
// The first line is the reference: the same window holding an empty page.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/navigation/screen_registry.h"
#include "app/quillora_app.h"
#include "app/screens/auth/login_screen.h"
#include "app/theme/fonts.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/tour/tour_screens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcorotask.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A real event loop for `ms`: it sleeps until a timer wakes it.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int secondsFrom(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Demo mode as the owner; the sign-in screens leave it, so every screen starts here.
void enterDemo()
{
    auto& state = app::AppState::instance();
    if (!app::AppConfig::isDemo() || state.role() != QLatin1String("owner") || state.restaurantName().isEmpty())
        QCoro::waitFor(state.enterDemo());
}

// The registered screen of a class name; the sign-in screen, shown before the shell and
// not in the registry, by its name too.
QWidget* makeScreen(const QString& name)
{
    if (name == QLatin1String("LoginScreen"))
        return new app::LoginScreen();
    return app::ScreenRegistry::instance().create(name, tour::argumentsFor(name));
}

bool makeActive(QWidget& window)
{
    window.activateWindow();
    QElapsedTimer clock;
    clock.start();
    while (!window.isActiveWindow() && clock.elapsed() < 3000)
        runFor(20);
    return window.isActiveWindow();
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QUILLORA_REDUCED_MOTION"))
        qputenv("QUILLORA_REDUCED_MOTION", "0");
    QApplication application(argc, argv);
    app::loadBundledFonts();
    platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    testsupport::useDemoBackend();
    enterDemo();

    QStringList screens = qEnvironmentVariable("QUILLORA_IDLE_SCREENS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (screens.isEmpty()) {
        screens = app::ScreenRegistry::instance().names();
        if (!screens.contains(QLatin1String("LoginScreen")))
            screens.prepend(QStringLiteral("LoginScreen"));
    }
    const QString shard = qEnvironmentVariable("QUILLORA_IDLE_SHARD");
    if (const int k = shard.section(QLatin1Char('/'), 0, 0).toInt(), n = shard.section(QLatin1Char('/'), 1, 1).toInt();
        k >= 1 && n >= 1 && k <= n) {
        QStringList mine;
        for (qsizetype i = k - 1; i < screens.size(); i += n)
            mine << screens[i];
        screens = mine;
    }
    const int seconds = secondsFrom("QUILLORA_IDLE_SECONDS", 20);
    const int settle = secondsFrom("QUILLORA_IDLE_SETTLE", 4);

    app::QuilloraApp root;
    root.navigator()->removeAllAndPush(new QWidget);
    root.resize(1366, 900);
    root.show();
    runFor(200);
    if (!makeActive(root))
        std::printf("note: the window did not become active; animations that run only in the active window "
                    "are not measured\n");

    // Seconds of CPU per second of an idle event loop, in percent of one core.
    auto measure = [&] {
        QElapsedTimer wall;
        wall.start();
        const double c0 = cpuSeconds();
        runFor(seconds * 1000);
        return 100 * (cpuSeconds() - c0) / (double(wall.elapsed()) / 1e3);
    };
    std::printf("screen\tidle CPU over %d s (%% of one core)\n", seconds);
    runFor(settle * 1000);
    std::printf("(empty page)\t%.2f\n", measure());
    std::fflush(stdout);
    QString worst;
    double worstPct = -1;
    for (const QString& name : screens) {
        enterDemo();
        QWidget* screen = makeScreen(name);
        if (!screen) {
            std::printf("%s\tnot registered\n", qPrintable(name));
            continue;
        }
        root.navigator()->push(screen);
        makeActive(root);
        runFor(settle * 1000);
        const double pct = measure();
        std::printf("%s\t%.2f\n", qPrintable(name), pct);
        std::fflush(stdout);
        if (pct > worstPct) {
            worstPct = pct;
            worst = name;
        }
        root.navigator()->removeAllAndPush(new QWidget);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &root && top->isVisible())
                top->close();
        runFor(300);
    }
    if (worstPct >= 0)
        std::printf("worst: %s %.2f %% of one core (goal: under 1 %%)\n", qPrintable(worst), worstPct);
    return 0;
}
