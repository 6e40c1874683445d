#pragma once

#include <cmath>

namespace voicemath
{
// tanh to within a few float roundings of the library's, at a fraction of its cost:
// a short series near zero (where 1 - 2 / (e^2x + 1) would cancel) and the exponential
// form elsewhere.
inline float tanh (float x) noexcept
{
    constexpr float seriesBelow = 0.25f;
    constexpr float saturatedAbove = 9.5f; // tanh is 1 to float precision
    const float a = std::abs (x);
    if (a < seriesBelow)
    {
        const float x2 = x * x;
        return x + x * x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f + x2 * (62.0f / 2835.0f))));
    }
    if (! (a < saturatedAbove))
        return a >= saturatedAbove ? std::copysign (1.0f, x) : x; // x is NaN
    const float t = 1.0f - 2.0f / (std::exp (2.0f * a) + 1.0f);
    return std::copysign (t, x);
}
} // namespace voicemath
