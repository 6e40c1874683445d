/*
 * Multiplies both channels by a gain built from a carrier oscillator. The carrier phase runs 0..1
 * and advances by carrierHz / sampleRate each sample. The sine comes from a rotation recurrence,
 * and the other shapes are computed from the phase. Four shape weights and the depth glide toward
 * their targets, so changing the shape crossfades carriers instead of switching them. prepare sets
 * the glide times and must run before processSamples.
 */
#include "RingModEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double smoothingSeconds = 0.01;

// Two-sample polynomial correction of a unit step at phase 0 (t in 0..1, dt the phase step).
inline float polyBlep (float t, float dt) noexcept
{
    // The correction is 0 except within one phase step of the edge. After the edge it rises from
    // -1 to 0; with dt = 0.01 and t = 0.005, t/dt = 0.5 gives -0.25. Just before the edge it rises
    // from 0 to 1.
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}
}

void RingModEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    depthGlide.setTime (sampleRate, smoothingSeconds);
    for (auto& g : shapeGlides)
        g.setTime (sampleRate, smoothingSeconds);
    reset();
}

void RingModEffect::reset()
{
    phase = 0.0;
    depthGlide.snapNext();
    for (auto& g : shapeGlides)
        g.snapNext();
}

void RingModEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: freq.set (limit (value, 20.0f, 2000.0f)); break;
        // Truncated, then clamped, so 2.7 picks saw and any negative value picks sine.
        case 1: shape.set (std::clamp ((int) value, 0, 3)); break;
        case 2: depth.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float RingModEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return freq.get();
        case 1: return (float) shape.get();
        case 2: return depth.get();
        default: return 0.0f;
    }
}

void RingModEffect::processSamples (float* left, float* right, int numSamples)
{
    const int shapeIndex = shape.get();
    depthGlide.setTarget (depth.get());
    // Only the selected shape aims at weight 1; the others aim at 0.
    for (int s = 0; s < 4; ++s)
        shapeGlides[(size_t) s].setTarget (s == shapeIndex ? 1.0f : 0.0f);

    // 440 Hz at 48000 Hz gives about 0.00917 cycles per sample.
    const double inc = carrierHz() / sampleRate;
    const float dt = (float) inc;

    // The sine turns by a fixed rotation per sample, re-anchored on the phase every block.
    float co = (float) std::cos (twoPi * phase);
    float si = (float) std::sin (twoPi * phase);
    const float rotCos = (float) std::cos (twoPi * inc);
    const float rotSin = (float) std::sin (twoPi * inc);

    // Settled controls cost nothing per sample.
    bool gliding = depthGlide.isMoving();
    std::array<float, 4> shapeS;
    for (size_t s = 0; s < 4; ++s)
    {
        gliding = gliding || shapeGlides[s].isMoving();
        shapeS[s] = shapeGlides[s].current();
    }
    float depthS = depthGlide.current();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        if (gliding)
        {
            depthS = depthGlide.next();
            for (size_t s = 0; s < 4; ++s)
                shapeS[s] = shapeGlides[s].next();
        }

        const float p = (float) phase;
        // si still holds the sine at the current phase; it is rotated one step only after use.
        float carrier = shapeS[sine] > 0.0f ? shapeS[sine] * si : 0.0f;
        const float nextCos = co * rotCos - si * rotSin;
        si = si * rotCos + co * rotSin;
        co = nextCos;
        if (shapeS[triangle] > 1.0e-6f)
        {
            // Starts at 0 rising, in phase with the sine.
            const float tri = p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f);
            carrier += shapeS[triangle] * tri;
        }
        if (shapeS[saw] > 1.0e-6f)
        {
            // sp wraps at p = 0.5, which is the saw's falling edge, and that is where the
            // correction applies.
            float sp = p + 0.5f; // rising through 0 at phase 0
            if (sp >= 1.0f)
                sp -= 1.0f;
            carrier += shapeS[saw] * (2.0f * sp - 1.0f - polyBlep (sp, dt));
        }
        if (shapeS[square] > 1.0e-6f)
        {
            float p2 = p + 0.5f;
            if (p2 >= 1.0f)
                p2 -= 1.0f;
            // +1 for the first half of the cycle and -1 for the second. The correction at p
            // handles the rising edge at phase 0, and the one at p2 handles the falling edge at
            // 0.5.
            carrier += shapeS[square] * ((p < 0.5f ? 1.0f : -1.0f) + polyBlep (p, dt) - polyBlep (p2, dt));
        }

        // Depth 0.5 with carrier -1 gives 1 - 0.5 - 0.5 = 0; depth 0 gives 1 whatever the carrier.
        const float gain = 1.0f - depthS + depthS * carrier;
        const float outL = left[i] * gain;
        const float outR = right[i] * gain;
        left[i] = outL;
        right[i] = outR;
        act = followActivity (act, outL, outR);
        // Advanced after the sample, so the sine and the phase-based shapes all used the same
        // phase.
        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
    }
    storeActivity (act);
}
