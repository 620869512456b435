// The CPU share of an idle sign-in background, offscreen: the aurora as it runs (still
// layers cached, at most one frame per frame period, redrawn only where a glow changed)
// beside the same background redrawn whole at every 60 Hz animation tick.
// Each iteration is one second of the event loop; "cpu_pct" is process CPU time over
// wall time, in percent of one core.

#include "app/widgets/brand_marks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "bench_aurora_idle";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUILLORA_REDUCED_MOTION", "0");
    // Never destroyed: a static one would go after Qt's own globals at exit and crash there.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// The baseline: the whole background painted anew on every tick.
class WholeRedraw : public QWidget {
public:
    WholeRedraw()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        _clock.start();
        auto* tick = new QTimer(this);
        tick->setInterval(16);
        connect(tick, &QTimer::timeout, this, [this] { update(); });
        tick->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal v = app::AuroraBackground::sweepValue(_clock.elapsed());
        app::paintAurora(p, size(), app::auroraGlows(width(), height(), v));
    }

private:
    QElapsedTimer _clock;
};

void runIdle(benchmark::State& state, QWidget& w)
{
    w.resize(1366, 900);
    w.show();
    QCoreApplication::processEvents();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double c0 = processCpuSeconds();
        // A real event loop for one second: it sleeps until the widget's own timers
        // wake it. (processEvents with a time limit never waits, so it would spin.)
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += processCpuSeconds() - c0;
        wall += clock.elapsed() / 1000.0;
    }
    state.counters["cpu_pct"] = wall > 0 ? 100 * cpu / wall : 0;
}

void BM_AuroraIdle(benchmark::State& state)
{
    benchApp();
    app::AuroraBackground aurora;
    runIdle(state, aurora);
}
BENCHMARK(BM_AuroraIdle)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AuroraWholeRedrawBaseline(benchmark::State& state)
{
    benchApp();
    WholeRedraw baseline;
    runIdle(state, baseline);
}
BENCHMARK(BM_AuroraWholeRedrawBaseline)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
