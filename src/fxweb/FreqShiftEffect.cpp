/*
 * Implements the single-sideband frequency shifter. prepare sets the 10 ms glide times and calls
 * reset, which loads the squared coefficients into the four lanes and clears all filter and
 * carrier state. processSamples works one block at a time. It derives the shift from the amount
 * and the web input, and feeds each channel through an in-phase and a quadrature all-pass chain.
 * It then multiplies the pair by a rotating carrier and blends the mode weights, the mix and the
 * zero-shift bypass. The carrier phase is kept as a fraction of a cycle between blocks.
 */
#include "FreqShiftEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float sqrtTwo = 1.41421356f;
constexpr double smoothingSeconds = 0.01;

// Squared all-pass coefficients of the two chains: with the quadrature chain delayed by one
// more sample their outputs stay 90 degrees apart within 0.7 degrees (about 44 dB of sideband
// rejection) from 50 Hz to 20 kHz at 44.1 and 48 kHz, within 2 degrees down to 20 Hz; at
// 96 and 192 kHz the accurate band starts near 50 and 100 Hz.
constexpr std::array<double, 4> inPhaseCoefficients { 0.4021921162426, 0.8561710882420, 0.9722909545651, 0.9952884791278 };
constexpr std::array<double, 4> quadratureCoefficients { 0.6923878, 0.9360654322959, 0.9882295226860, 0.9987488452737 };

constexpr std::array<float, 4> squared (const std::array<double, 4>& c)
{
    return { (float) (c[0] * c[0]), (float) (c[1] * c[1]), (float) (c[2] * c[2]), (float) (c[3] * c[3]) };
}

constexpr std::array<float, 4> inPhaseK2 = squared (inPhaseCoefficients);
constexpr std::array<float, 4> quadratureK2 = squared (quadratureCoefficients);
}

void FreqShiftEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    mixGlide.setTime (sampleRate, smoothingSeconds);
    bypassGlide.setTime (sampleRate, smoothingSeconds);
    for (auto& g : modeGlides)
        g.setTime (sampleRate, smoothingSeconds);
    reset();
}

void FreqShiftEffect::reset()
{
    phase = 0.0;
    for (size_t k = 0; k < (size_t) numSections; ++k)
    {
        auto& sec = sections[k];
        // Lane order is left in-phase, left quadrature, right in-phase, right quadrature, so both
        // channels use the same pair of chains.
        sec.k2 = { inPhaseK2[k], quadratureK2[k], inPhaseK2[k], quadratureK2[k] };
        sec.x1.fill (0.0f);
        sec.x2.fill (0.0f);
        sec.y1.fill (0.0f);
        sec.y2.fill (0.0f);
    }
    quadratureDelayL = quadratureDelayR = 0.0f;
    mixGlide.snapNext();
    bypassGlide.snapNext();
    for (auto& g : modeGlides)
        g.snapNext();
}

void FreqShiftEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: amount.set (limit (value, -500.0f, 500.0f)); break;
        // The value is truncated toward zero and then clamped: 1.7 gives 1 (down) and -3 gives 0
        // (up).
        case 1: mode.set (std::clamp ((int) value, 0, 2)); break;
        case 2: mix.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float FreqShiftEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return amount.get();
        case 1: return (float) mode.get();
        case 2: return mix.get();
        default: return 0.0f;
    }
}

float FreqShiftEffect::shiftHz() const
{
    const float a = amount.get();
    // The web input pushes the shift further in its own direction, and zero counts as upward.
    // Amount -100 with web input 0.5 gives -120 Hz, and amount 0 gives +20 Hz.
    return a + (a < 0.0f ? -1.0f : 1.0f) * loadWebInput() * 40.0f;
}

void FreqShiftEffect::processSamples (float* left, float* right, int numSamples)
{
    const float shift = shiftHz();
    // inc is in cycles per sample. A negative shift gives a negative inc, so the phase runs
    // backward.
    const double inc = shift / sampleRate;
    mixGlide.setTarget (mix.get());
    // Only an exact zero shift engages the bypass, so a shift of zero plus any web input still
    // runs the shifter.
    bypassGlide.setTarget (shift == 0.0f ? 1.0f : 0.0f);
    const int modeIndex = mode.get();
    for (int m = 0; m < 3; ++m)
        modeGlides[(size_t) m].setTarget (m == modeIndex ? 1.0f : 0.0f);

    // The carrier turns by a fixed rotation per sample, re-anchored on the exact phase
    // every block so rounding cannot build up.
    float co = (float) std::cos (twoPi * phase);
    float si = (float) std::sin (twoPi * phase);
    const float rotCos = (float) std::cos (twoPi * inc);
    const float rotSin = (float) std::sin (twoPi * inc);

    // Settled controls cost nothing per sample.
    const bool gliding = mixGlide.isMoving() || bypassGlide.isMoving() || modeGlides[up].isMoving()
                         || modeGlides[down].isMoving() || modeGlides[both].isMoving();
    float mixS = mixGlide.current(), bypassS = bypassGlide.current();
    float upW = modeGlides[up].current(), downW = modeGlides[down].current(), bothW = modeGlides[both].current();

    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];

        if (gliding)
        {
            mixS = mixGlide.next();
            bypassS = bypassGlide.next();
            upW = modeGlides[up].next();
            downW = modeGlides[down].next();
            bothW = modeGlides[both].next();
        }

        Lanes x { inL, inL, inR, inR };
        for (auto& sec : sections)
        {
            Lanes y;
            for (size_t j = 0; j < (size_t) lanes; ++j)
                y[j] = sec.k2[j] * (x[j] + sec.y2[j]) - sec.x2[j];
            sec.x2 = sec.x1;
            sec.x1 = x;
            sec.y2 = sec.y1;
            sec.y1 = y;
            x = y;
        }
        // The quadrature lanes are read from the previous sample: this is the extra one-sample
        // delay the coefficients are designed for.
        const float iL = x[0], iR = x[2];
        const float qL = quadratureDelayL, qR = quadratureDelayR;
        quadratureDelayL = x[1];
        quadratureDelayR = x[3];

        // up: I cos - Q sin; down: I cos + Q sin; both: I cos (scaled to the same power).
        const float cosGain = upW + downW + bothW * sqrtTwo;
        const float sinGain = downW - upW;
        const float wetL = cosGain * co * iL + sinGain * si * qL;
        const float wetR = cosGain * co * iR + sinGain * si * qR;

        const float effL = inL + (wetL - inL) * mixS;
        const float effR = inR + (wetR - inR) * mixS;
        // A bypass fully at 1 returns the input exactly, rather than through the crossfade
        // arithmetic.
        left[i] = bypassS >= 1.0f ? inL : effL + (inL - effL) * bypassS;
        right[i] = bypassS >= 1.0f ? inR : effR + (inR - effR) * bypassS;
        act = followActivity (act, wetL, wetR);

        // Angle addition advances the carrier by inc cycles with no per-sample sin or cos.
        const float nextCos = co * rotCos - si * rotSin;
        si = si * rotCos + co * rotSin;
        co = nextCos;
    }
    storeActivity (act);

    phase += inc * numSamples;
    // This keeps the phase in [0, 1): 1.2 becomes 0.2 and -0.1 becomes 0.9.
    phase -= std::floor (phase);
}
