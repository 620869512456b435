#pragma once

#include <cstdint>

namespace app {

// The demo data set's pseudo-random generator: a fixed algorithm of our own
// (SplitMix64), so one seed gives the same sequence on every machine and compiler.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : _state(seed) { }

    // A uniform whole number from 0 to n - 1 (n at least 1). One draw.
    int nextInt(int n);
    // A fraction in [0, 1) made of two draws: nextInt(2^26), then nextInt(2^27).
    double nextFrac();

private:
    std::uint64_t next64();
    std::uint64_t _state;
};

} // namespace app
