#pragma once

#include <algorithm>
#include <cmath>

// Small numeric helpers shared by the master stages.
namespace master
{
// Parameter values arrive as plain floats; a non-finite value falls back to the range's low end.
inline float clampFinite (float value, float low, float high) noexcept
{
    if (! std::isfinite (value))
        return low;
    return std::clamp (value, low, high);
}

constexpr float dbFloor = -100.0f;

// 20 log10 of a linear level, never below the -100 dB floor.
inline float toDbFloored (float linear) noexcept
{
    if (! (linear > 0.0f))
        return dbFloor;
    return std::max (dbFloor, 20.0f * std::log10 (linear));
}

// One-pole block-rate coefficient for a time constant in seconds.
inline float blockCoefficient (int numSamples, double sampleRate, double timeConstantSeconds) noexcept
{
    return (float) (1.0 - std::exp (-(double) numSamples / (std::max (sampleRate, 1.0) * timeConstantSeconds)));
}
}
