#include "app/demo/demo_random.h"

namespace app {

std::uint64_t DemoRandom::next64()
{
    _state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = _state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int DemoRandom::nextInt(int n)
{
    if (n <= 1)
        return 0;
    // Rejection keeps the draw uniform: values above the last whole multiple of n
    // are drawn again.
    const std::uint64_t bound = static_cast<std::uint64_t>(n);
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % bound);
    std::uint64_t v = next64();
    while (v >= limit)
        v = next64();
    return static_cast<int>(v % bound);
}

double DemoRandom::nextFrac()
{
    const std::uint64_t a = static_cast<std::uint64_t>(nextInt(1 << 26));
    const std::uint64_t b = static_cast<std::uint64_t>(nextInt(1 << 27));
    return static_cast<double>((a << 27) + b) / 9007199254740992.0; // 2^53
}

} // namespace app
