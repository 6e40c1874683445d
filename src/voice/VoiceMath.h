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

// tanh within 5e-7 everywhere, as an odd rational function of x^2 fitted to it on |x| <= 7.9
// (beyond, tanh is 1 within that): no exponential and one division, for the stages that run
// at twice the rate and call it twice a sample. Written for float and for GCC's vector types
// alike (x < y ? x : y works on both), so lanes of voices get what one voice gets, bit for bit.
template <typename T>
inline __attribute__ ((always_inline)) T rationalTanh (T x) noexcept
{
    const T top = T {} + 7.9f, bottom = T {} - 7.9f;
    x = x < top ? x : top;
    x = x > bottom ? x : bottom;
    const T s = x * x;
    const T p = ((s * 1.14228517e-05f + 2.94919870e-03f) * s + 1.29232907e-01f) * s + 9.99999423e-01f;
    const T q = (((s * 2.45999897e-07f + 2.38497015e-04f) * s + 2.38062260e-02f) * s + 4.62564096e-01f) * s + 1.0f;
    return x * p / q;
}
} // namespace voicemath
