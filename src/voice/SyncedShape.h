#pragma once

#include <cmath>

#include "voice/OscillatorShapes.h"

// Osc 2 under hard sync: it restarts at the very instant osc 1 wraps, between samples, so
// its phase is osc 1's phase times the frequency ratio and the waveform repeats exactly with
// osc 1. Every step and corner near the sample gets its residual: osc 2's own wraps and break
// points, and the restart, whose jump is where osc 2 stood against where it starts again.
namespace oscshape
{
namespace synced
{
// Value and slope (per cycle of osc 2) just before phase e (0 < e <= 1) and just after 0.
template <int shape>
inline void edgeValues (float e, float width, float& before, float& slopeBefore, float& after, float& slopeAfter) noexcept
{
    if constexpr (shape == saw)
    {
        before = 2.0f * e - 1.0f;
        after = -1.0f;
        slopeBefore = slopeAfter = 2.0f;
    }
    else if constexpr (shape == square || shape == pwm)
    {
        const float w = shape == pwm ? width : 0.5f;
        before = e <= w ? 1.0f : -1.0f;
        after = 1.0f;
        slopeBefore = slopeAfter = 0.0f;
    }
    else if constexpr (shape == triangle)
    {
        before = e <= 0.5f ? 4.0f * e - 1.0f : 3.0f - 4.0f * e;
        slopeBefore = e <= 0.5f ? 4.0f : -4.0f;
        after = -1.0f;
        slopeAfter = 4.0f;
    }
    else
    {
        before = sin2Pi (e < 1.0f ? e : 0.0f);
        slopeBefore = twoPi * std::cos (twoPi * e);
        after = 0.0f;
        slopeAfter = twoPi;
    }
}

// Residual of a step of size jump and a change of slope (per distance unit) at distance x
// (positive: behind the sample).
inline float residualAt (const ResidualTable& table, float x, float jump, float bend) noexcept
{
    const float ax = std::abs (x);
    const float s = table.step (ax);
    return jump * (x >= 0.0f ? s : -s) + bend * table.ramp (ax);
}

// Osc 2's sample when osc 1 stands at phase tm with step dm and osc 2 runs with step ds.
// unit is the distance unit in samples' fractions: 1 for a whole sample, 2 for the
// two-evaluation path's half samples.
template <int shape>
inline float sample (float tm, float dm, float ds, float width, float unit) noexcept
{
    const ResidualTable& table = ResidualTable::get();
    const float ratio = ds / dm;
    const float u = tm * ratio;                 // osc 2's phase run since the restart
    const float s = u - std::floor (u);
    const float plain = naive<shape> (s < 1.0f ? s : 0.0f, width);
    const float d = ds / unit, invD = unit / ds; // osc 2's step and period in distance units
    const float reachT = (float) ResidualTable::reach / unit; // in samples
    const float since = tm / dm, until = (1.0f - tm) / dm, period = 1.0f / dm;
    if (since >= reachT && until >= reachT)
        return plain + correction<shape> (table, s, d, invD, width);

    // Near a restart: every break point in the master cycles that reach the sample.
    float e = ratio - std::floor (ratio);
    if (e <= 0.0f)
        e = 1.0f;
    float before, slopeBefore, after, slopeAfter;
    edgeValues<shape> (e, width, before, slopeBefore, after, slopeAfter);
    const float restartJump = after - before, restartBend = (slopeAfter - slopeBefore) * d;

    float sum = 0.0f;
    const int firstCycle = (int) std::ceil ((since - reachT) / period) - 1;
    const int lastCycle = (int) std::floor ((since + reachT) / period);
    for (int c = firstCycle; c <= lastCycle; ++c)
    {
        const float start = (float) c * period - since; // the cycle's start, in samples from now
        const float restart = start + period;
        if (std::abs (restart) < reachT)
            sum += residualAt (table, -restart * unit, restartJump, restartBend);

        // Break points inside the cycle, at osc 2 phases m + b for 0 < m + b < ratio.
        const float lo = std::max (0.0f, (-reachT - start) * ds), hi = std::min (ratio, (reachT - start) * ds);
        if (! (lo < hi))
            continue;
        constexpr int numBreaks = shape == sine ? 0 : (shape == saw ? 1 : 2);
        for (int k = 0; k < numBreaks; ++k)
        {
            const float b = k == 0 ? 0.0f : secondBreak<shape> (width);
            float jump = 0.0f, bend = 0.0f;
            if constexpr (shape == saw)
                jump = -2.0f;
            else if constexpr (shape == square || shape == pwm)
                jump = k == 0 ? 2.0f : -2.0f;
            else if constexpr (shape == triangle)
                bend = (k == 0 ? 8.0f : -8.0f) * d;
            for (float m = std::ceil (lo - b); m + b < hi; m += 1.0f)
            {
                const float phase = m + b;
                if (phase <= 0.0f || phase >= ratio)
                    continue;
                const float at = start + phase / ds;
                sum += residualAt (table, -at * unit, jump, bend);
            }
        }
    }
    return plain + sum;
}
} // namespace synced
} // namespace oscshape
