#pragma once

// Wave shapes of one oscillator sample, written branch-free over a value type V so that
// the same formulas serve one oscillator (V = float) and a register of oscillator lanes
// (OscillatorBank specialises LaneOps for its SIMD register type).
// t is the phase (0 <= t < 1), d the residual width in cycles (the phase step),
// invD its reciprocal.
namespace oscshape
{
enum WaveType
{
    sine = 0,
    saw = 1,
    square = 2,
    triangle = 3,
    noise = 4,
    sub = 5,
    pwm = 6,
    numWaveTypes = 7
};

constexpr float twoPi = 6.2831855f;
constexpr float minPulseWidth = 0.05f;
constexpr float maxPulseWidth = 0.95f;

// Comparisons and selection for a value type.
template <typename V>
struct LaneOps;

template <>
struct LaneOps<float>
{
    using Mask = bool;
    static bool lessThan (float a, float b) noexcept { return a < b; }
    static bool greaterThan (float a, float b) noexcept { return a > b; }
    static bool atLeast (float a, float b) noexcept { return a >= b; }
    static float select (bool m, float a, float b) noexcept { return m ? a : b; }
};

template <typename V>
inline V wrapUnit (V x) noexcept
{
    using Ops = LaneOps<V>;
    return Ops::select (Ops::atLeast (x, V (1.0f)), x - V (1.0f), x);
}

// sin (2 pi t) for 0 <= t < 1, to within a few float roundings of the library sine.
// Folded to a quarter period so an odd Taylor polynomial of degree 11 suffices.
template <typename V>
inline V sin2Pi (V t) noexcept
{
    using Ops = LaneOps<V>;
    V x = Ops::select (Ops::lessThan (t, V (0.5f)), t, t - V (1.0f));      // -0.5 .. 0.5
    x = Ops::select (Ops::greaterThan (x, V (0.25f)), V (0.5f) - x, x);    // sin (pi - a) = sin a
    x = Ops::select (Ops::lessThan (x, V (-0.25f)), V (-0.5f) - x, x);     // -0.25 .. 0.25
    const V y = x * V (twoPi);
    const V y2 = y * y;
    V p = V (-2.5052108e-8f);            // -1/11!
    p = p * y2 + V (2.7557319e-6f);      //  1/9!
    p = p * y2 - V (1.9841270e-4f);      // -1/7!
    p = p * y2 + V (8.3333333e-3f);      //  1/5!
    p = p * y2 - V (1.6666667e-1f);      // -1/3!
    return y + y * y2 * p;
}

// Polynomial step residual: removes most of the aliasing of a unit step at t = 0.
template <typename V>
inline V stepResidual (V t, V d, V invD) noexcept
{
    using Ops = LaneOps<V>;
    const V u1 = t * invD;
    const V u2 = (t - V (1.0f)) * invD;
    const V early = u1 * V (2.0f) - u1 * u1 - V (1.0f);
    const V late = u2 * u2 + u2 * V (2.0f) + V (1.0f);
    return Ops::select (Ops::lessThan (t, d), early,
                        Ops::select (Ops::greaterThan (t, V (1.0f) - d), late, V (0.0f)));
}

// Residual for a corner (slope change) at t = 0: the step residual integrated over
// the width, so a corner gets the same two-sample smoothing a step gets.
template <typename V>
inline V cornerResidual (V t, V d, V invD) noexcept
{
    using Ops = LaneOps<V>;
    const V v1 = V (1.0f) - t * invD;
    const V v2 = V (1.0f) + (t - V (1.0f)) * invD;
    const V early = v1 * v1 * v1 * V (1.0f / 3.0f);
    const V late = v2 * v2 * v2 * V (1.0f / 3.0f);
    return Ops::select (Ops::lessThan (t, d), early,
                        Ops::select (Ops::greaterThan (t, V (1.0f) - d), late, V (0.0f)));
}

template <typename V>
inline V sawShape (V t, V d, V invD) noexcept
{
    return (t * V (2.0f) - V (1.0f)) - stepResidual (t, d, invD);
}

template <typename V>
inline V pulseShape (V t, V d, V invD, V width) noexcept
{
    using Ops = LaneOps<V>;
    const V t2 = wrapUnit (t - width + V (1.0f));
    const V level = Ops::select (Ops::lessThan (t, width), V (1.0f), V (-1.0f));
    return stepResidual (t, d, invD) + level - stepResidual (t2, d, invD);
}

template <typename V>
inline V triangleShape (V t, V d, V invD) noexcept
{
    using Ops = LaneOps<V>;
    const V naive = Ops::select (Ops::lessThan (t, V (0.5f)), t * V (4.0f) - V (1.0f), V (3.0f) - t * V (4.0f));
    const V t2 = wrapUnit (t + V (0.5f));
    return naive + d * V (4.0f) * (cornerResidual (t, d, invD) - cornerResidual (t2, d, invD));
}

// One of the band-limited shapes (not Noise or Sub) at phase t with residual width d.
template <int shape, typename V>
inline V evaluate (V t, V d, V invD, V width) noexcept
{
    if constexpr (shape == saw)
        return sawShape (t, d, invD);
    else if constexpr (shape == square)
        return pulseShape (t, d, invD, V (0.5f));
    else if constexpr (shape == pwm)
        return pulseShape (t, d, invD, width);
    else if constexpr (shape == triangle)
        return triangleShape (t, d, invD);
    else
        return sin2Pi (t);
}

inline float evaluate (int shape, float t, float d, float invD, float width) noexcept
{
    switch (shape)
    {
        case saw: return evaluate<saw> (t, d, invD, width);
        case square: return evaluate<square> (t, d, invD, width);
        case pwm: return evaluate<pwm> (t, d, invD, width);
        case triangle: return evaluate<triangle> (t, d, invD, width);
        default: return evaluate<sine> (t, d, invD, width);
    }
}
} // namespace oscshape
