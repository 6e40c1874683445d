#pragma once

#include "voice/ResidualTable.h"

// Wave shapes of one oscillator sample, written branch-free over a value type V so that
// the same formulas serve one oscillator (V = float) and a register of oscillator lanes
// (OscillatorBank specialises LaneOps for its SIMD register type).
// t is the phase (0 <= t < 1), d the phase step per sample, invD its reciprocal (the period
// in samples). The band-limited shapes are the plain ones plus the residuals of their steps
// and corners (ResidualTable), added lane by lane only near those break points.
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

// Plain (unlimited) shapes at phase t.
template <typename V>
inline V sawNaive (V t) noexcept
{
    return t * V (2.0f) - V (1.0f);
}

template <typename V>
inline V pulseNaive (V t, V width) noexcept
{
    using Ops = LaneOps<V>;
    return Ops::select (Ops::lessThan (t, width), V (1.0f), V (-1.0f));
}

template <typename V>
inline V triangleNaive (V t) noexcept
{
    using Ops = LaneOps<V>;
    return Ops::select (Ops::lessThan (t, V (0.5f)), t * V (4.0f) - V (1.0f), V (3.0f) - t * V (4.0f));
}

template <int shape, typename V>
inline V naive (V t, V width) noexcept
{
    if constexpr (shape == saw)
        return sawNaive (t);
    else if constexpr (shape == square)
        return pulseNaive (t, V (0.5f));
    else if constexpr (shape == pwm)
        return pulseNaive (t, width);
    else if constexpr (shape == triangle)
        return triangleNaive (t);
    else
        return sin2Pi (t);
}

// The shape's second break point (the pulse's falling edge, the triangle's peak) as a phase,
// so that t minus it, wrapped, is the phase since that break point.
template <int shape>
inline float secondBreak (float width) noexcept
{
    if constexpr (shape == pwm)
        return width;
    else
        return 0.5f;
}

// Sum of the step residuals of unit rising steps at every phase wrap within reach of a sample
// at phase t (d the phase step, invD its reciprocal: the period in samples). Steps behind
// count with the residual, steps ahead with its negative mirror.
inline float stepsAround (const ResidualTable& table, float t, float invD) noexcept
{
    constexpr float reach = (float) ResidualTable::reach;
    float sum = 0.0f;
    for (float x = t * invD; x < reach; x += invD)
        sum += table.step (x);
    for (float x = (1.0f - t) * invD; x < reach; x += invD)
        sum -= table.step (x);
    return sum;
}

// The same for unit changes of slope (per sample) at every wrap.
inline float cornersAround (const ResidualTable& table, float t, float invD) noexcept
{
    constexpr float reach = (float) ResidualTable::reach;
    float sum = 0.0f;
    for (float x = t * invD; x < reach; x += invD)
        sum += table.ramp (x);
    for (float x = (1.0f - t) * invD; x < reach; x += invD)
        sum += table.ramp (x);
    return sum;
}

// What turns the plain shape into the band-limited one at phase t: the residuals of its
// steps (saw, pulse) or corners (triangle) within reach. Zero far from them and for a sine.
template <int shape>
inline float correction (const ResidualTable& table, float t, float d, float invD, float width) noexcept
{
    if constexpr (shape == saw)
        return -2.0f * stepsAround (table, t, invD);
    else if constexpr (shape == square || shape == pwm)
    {
        const float t2 = wrapUnit (t - secondBreak<shape> (width) + 1.0f);
        return 2.0f * (stepsAround (table, t, invD) - stepsAround (table, t2, invD));
    }
    else if constexpr (shape == triangle)
    {
        const float t2 = wrapUnit (t + 0.5f);
        return 8.0f * d * (cornersAround (table, t, invD) - cornersAround (table, t2, invD));
    }
    else
        return 0.0f;
}

// True where a sample at phase t lies within reach of one of the shape's break points, so
// that its correction may differ from zero. reachPhase is the reach in phase (reach x d).
template <int shape, typename V>
inline typename LaneOps<V>::Mask nearBreak (V t, V reachPhase, V width) noexcept
{
    using Ops = LaneOps<V>;
    const V far = V (1.0f) - reachPhase;
    const auto nearWrap = Ops::lessThan (t, reachPhase) | Ops::greaterThan (t, far);
    if constexpr (shape == saw)
        return nearWrap;
    else
    {
        V second;
        if constexpr (shape == pwm)
            second = wrapUnit (t - width + V (1.0f));
        else
            second = wrapUnit (t + V (0.5f));
        return nearWrap | Ops::lessThan (second, reachPhase) | Ops::greaterThan (second, far);
    }
}

// One of the band-limited shapes (not Noise or Sub) at phase t with phase step d.
template <int shape>
inline float evaluate (float t, float d, float invD, float width) noexcept
{
    return naive<shape> (t, width) + correction<shape> (ResidualTable::get(), t, d, invD, width);
}

inline float evaluate (int shape, float t, float d, float invD, float width) noexcept
{
    switch (shape)
    {
        case saw: return evaluate<saw> (t, d, invD, width);
        case square: return evaluate<square> (t, d, invD, width);
        case pwm: return evaluate<pwm> (t, d, invD, width);
        case triangle: return evaluate<triangle> (t, d, invD, width);
        default: return sin2Pi (t);
    }
}
} // namespace oscshape
