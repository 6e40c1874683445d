#include "FreqShiftEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float sqrtTwo = 1.41421356f;
constexpr double smoothingSeconds = 0.01;

// Squared all-pass coefficients of the two chains: their outputs stay 90 degrees apart
// (within about 0.7 degrees, over 35 dB of sideband rejection) from 20 Hz to 20 kHz at
// 44.1 and 48 kHz when the quadrature chain is delayed by one more sample.
constexpr std::array<double, 4> inPhaseCoefficients { 0.4021921162426, 0.8561710882420, 0.9722909545651, 0.9952884791278 };
constexpr std::array<double, 4> quadratureCoefficients { 0.6923878, 0.9360654322959, 0.9882295226860, 0.9987488452737 };

constexpr std::array<float, 4> squared (const std::array<double, 4>& c)
{
    return { (float) (c[0] * c[0]), (float) (c[1] * c[1]), (float) (c[2] * c[2]), (float) (c[3] * c[3]) };
}

constexpr std::array<float, 4> inPhaseK2 = squared (inPhaseCoefficients);
constexpr std::array<float, 4> quadratureK2 = squared (quadratureCoefficients);
}

float FreqShiftEffect::AllPassChain::process (float in, const std::array<float, numSections>& k2) noexcept
{
    float x = in;
    for (int s = 0; s < numSections; ++s)
    {
        const float y = k2[(size_t) s] * (x + y2[(size_t) s]) - x2[(size_t) s];
        x2[(size_t) s] = x1[(size_t) s];
        x1[(size_t) s] = x;
        y2[(size_t) s] = y1[(size_t) s];
        y1[(size_t) s] = y;
        x = y;
    }
    return x;
}

void FreqShiftEffect::AllPassChain::clear() noexcept
{
    x1.fill (0.0f);
    x2.fill (0.0f);
    y1.fill (0.0f);
    y2.fill (0.0f);
}

void FreqShiftEffect::Channel::clear() noexcept
{
    inPhase.clear();
    quadrature.clear();
    quadratureDelay = 0.0f;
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
    chL.clear();
    chR.clear();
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
    return a + (a < 0.0f ? -1.0f : 1.0f) * loadWebInput() * 40.0f;
}

void FreqShiftEffect::processSamples (float* left, float* right, int numSamples)
{
    const float shift = shiftHz();
    const double inc = shift / sampleRate;
    mixGlide.setTarget (mix.get());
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

    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];

        const float mixS = mixGlide.next();
        const float bypassS = bypassGlide.next();
        const float upW = modeGlides[up].next(), downW = modeGlides[down].next(), bothW = modeGlides[both].next();

        const float iL = chL.inPhase.process (inL, inPhaseK2);
        const float qL = chL.quadratureDelay;
        chL.quadratureDelay = chL.quadrature.process (inL, quadratureK2);
        const float iR = chR.inPhase.process (inR, inPhaseK2);
        const float qR = chR.quadratureDelay;
        chR.quadratureDelay = chR.quadrature.process (inR, quadratureK2);

        // up: I cos - Q sin; down: I cos + Q sin; both: I cos (scaled to the same power).
        const float cosGain = upW + downW + bothW * sqrtTwo;
        const float sinGain = downW - upW;
        const float wetL = cosGain * co * iL + sinGain * si * qL;
        const float wetR = cosGain * co * iR + sinGain * si * qR;

        const float effL = inL + (wetL - inL) * mixS;
        const float effR = inR + (wetR - inR) * mixS;
        left[i] = bypassS >= 1.0f ? inL : effL + (inL - effL) * bypassS;
        right[i] = bypassS >= 1.0f ? inR : effR + (inR - effR) * bypassS;
        act = followActivity (act, wetL, wetR);

        const float nextCos = co * rotCos - si * rotSin;
        si = si * rotCos + co * rotSin;
        co = nextCos;
    }
    storeActivity (act);

    phase += inc * numSamples;
    phase -= std::floor (phase);
}
