#pragma once

#include <cstdint>
#include <memory>
#include <random>

// One pattern tool's random source: a 32-bit Mersenne Twister created on first use and seeded
// from the system's random device, or from a fixed seed (tests).
class PatternRandom
{
public:
    void setSeed (std::uint32_t seed) { engine = std::make_unique<std::mt19937> (seed); }

    std::uint32_t next()
    {
        if (engine == nullptr)
        {
            std::random_device device;
            engine = std::make_unique<std::mt19937> (device());
        }
        return (std::uint32_t) (*engine)();
    }

    // Uniform integer in [lo, hi] by rejection, so every value is equally likely.
    int uniformInt (int lo, int hi)
    {
        if (hi <= lo)
            return lo;
        const std::uint64_t range = (std::uint64_t) ((std::int64_t) hi - (std::int64_t) lo) + 1;
        const std::uint64_t limit = ((std::uint64_t) 1 << 32) / range * range;
        std::uint64_t r;
        do
            r = next();
        while (r >= limit);
        return (int) ((std::int64_t) lo + (std::int64_t) (r % range));
    }

    // Uniform in [0, 1) with 24-bit resolution.
    float uniformFloat() { return (float) (next() >> 8) * (1.0f / 16777216.0f); }

    int stepIndex() { return (int) (next() >> 28); }   // 0..15
    bool coin() { return (next() >> 31) != 0; }

private:
    std::unique_ptr<std::mt19937> engine;
};
