#pragma once

// Paired measurement: every iteration runs our code and its reference one after the
// other (in alternating order, so neither always finds the caches warm), on the same
// machine at the same moment. The benchmark's time is ours; the counters give the
// medians of both and the median of the per-iteration ratios, which stays meaningful
// on a busy machine where absolute times drift.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace quillora_bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename F> double secondsOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Register with ->UseManualTime()->Iterations(n).
template <typename Ours, typename Reference>
void runPaired(benchmark::State& state, Ours&& ours, Reference&& reference)
{
    std::vector<double> mine, theirs, ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (oursFirst) {
            a = secondsOf(ours);
            b = secondsOf(reference);
        } else {
            b = secondsOf(reference);
            a = secondsOf(ours);
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(a);
        mine.push_back(a);
        theirs.push_back(b);
        ratios.push_back(b > 0 ? a / b : 0);
    }
    state.counters["ours_ms"] = median(mine) * 1e3;
    state.counters["ref_ms"] = median(theirs) * 1e3;
    state.counters["ratio"] = median(ratios);
}

// Medians by size (rows), one per named column, and the growth exponent of each
// (time ~ rows^k) per step of rows and over the whole span.
struct Growth {
    std::vector<std::string> columns;
    std::map<long, std::vector<double>> medians;

    void print(const char* title) const
    {
        if (medians.size() < 2)
            return;
        std::printf("\nGrowth exponents of %s (time ~ rows^k):\n%10s %10s", title, "from", "to");
        for (const std::string& c : columns)
            std::printf(" %8s", c.c_str());
        std::printf("\n");
        const auto line = [&](const auto& lo, const auto& hi) {
            std::printf("%10ld %10ld", lo.first, hi.first);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const double a = lo.second.at(i), b = hi.second.at(i);
                std::printf(" %8.3f",
                    a > 0 && b > 0 ? std::log(b / a) / std::log(double(hi.first) / double(lo.first)) : 0.0);
            }
            std::printf("\n");
        };
        for (auto a = medians.begin(), b = std::next(a); b != medians.end(); ++a, ++b)
            line(*a, *b);
        line(*medians.begin(), *medians.rbegin());
    }
};

// What BENCHMARK_MAIN does, then `after` (a summary of the figures gathered by the runs).
template <typename After> int benchmarkMain(int argc, char** argv, After&& after)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    after();
    return 0;
}

} // namespace quillora_bench
