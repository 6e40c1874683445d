#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace voicemath
{
// e^x for 0 <= x <= 19, within about one float rounding: range reduction by ln 2 and a short
// polynomial. Inline and free of branches and library calls, so loops over it vectorise and
// never switch into the maths library's AVX code.
inline float expOfNonNegative (float x) noexcept
{
    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;
    const int n = (int) (x * log2e + 0.5f); // x >= 0: truncation rounds to nearest
    // n is 0..28, so the mask changes nothing; it keeps the compiler from turning the round
    // trip into a truncation call, which stops a loop over this from vectorising for AVX2.
    const float k = (float) (n & 0xff);
    const float r = (x - k * ln2High) - k * ln2Low;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float er = p * r * r + r + 1.0f;
    const std::int32_t bits = (n + 127) * (1 << 23);
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return er * scale;
}

// tanh to within a few float roundings of the library's, at a fraction of its cost:
// a short series near zero (where 1 - 2 / (e^2x + 1) would cancel) and the exponential
// form elsewhere. Both are computed and one is picked, so that loops over it vectorise.
inline float tanh (float x) noexcept
{
    constexpr float seriesBelow = 0.25f;
    constexpr float saturatedAbove = 9.5f; // tanh is 1 to float precision
    const float a = std::abs (x);
    const float x2 = x * x;
    const float series = x + x * x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f + x2 * (62.0f / 2835.0f))));
    const float bounded = a < saturatedAbove ? a : saturatedAbove; // NaN too, answered below
    const float t = std::copysign (1.0f - 2.0f / (expOfNonNegative (2.0f * bounded) + 1.0f), x);
    return a < seriesBelow ? series : (a == a ? t : x);
}
} // namespace voicemath
