/*
 * Implements a cascade of three biquad stages per channel for the first two channels.
 * computeEqCoefficients turns the low, mid and high gains into normalised coefficients. process
 * rebuilds them only when a gain has moved, then runs each sample through all stages in turn.
 * appliedGains records the gains the current coefficients came from and also serves as the bypass
 * test, and state keeps each channel's per-stage history between blocks.
 */
#include "master/MasterEq.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double shelfSlopeDivisor = 1.414; // shelf slope S = 1
constexpr double peakQTimesTwo = 1.4;       // peak Q 0.7
}

void MasterEq::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // Clears every filter history and sets all stages to pass-through, so the first block starts
    // from silence with flat coefficients.
    for (auto& channel : state)
        for (auto& s : channel)
            s = {};
    computeEqCoefficients (0.0f, 0.0f, 0.0f);
    for (auto& g : appliedGains)
        g = 0.0f;
}

void MasterEq::computeEqCoefficients (float lowDb, float midDb, float highDb) noexcept
{
    const double fs = sampleRate;
    // A default Coefficients has b0 = 1 and the rest 0, so the stage outputs its input unchanged.
    auto passThrough = [] { return Coefficients {}; };

    // Low shelf.
    if (std::abs (lowDb) < activeGainDb)
        stages[0] = passThrough();
    else
    {
        // A is the square root of the linear gain, so +6 dB gives about 1.41. Every term is
        // divided by a0, so the recursion needs no a0, and a1 and a2 keep the sign they are
        // subtracted with in process.
        const double A = std::pow (10.0, lowDb / 40.0);
        const double w = twoPi * lowShelfHz / fs;
        const double cs = std::cos (w);
        const double sq = 2.0 * std::sqrt (A) * std::sin (w) / shelfSlopeDivisor;
        const double p = A + 1.0, q = (A - 1.0) * cs;
        const double a0 = p + q + sq;
        stages[0] = { (float) (A * (p - q + sq) / a0),
                      (float) (2.0 * A * ((A - 1.0) - p * cs) / a0),
                      (float) (A * (p - q - sq) / a0),
                      (float) (-2.0 * ((A - 1.0) + p * cs) / a0),
                      (float) ((p + q - sq) / a0) };
    }

    // Peak.
    if (std::abs (midDb) < activeGainDb)
        stages[1] = passThrough();
    else
    {
        const double A = std::pow (10.0, midDb / 40.0);
        const double w = twoPi * peakHz / fs;
        const double al = std::sin (w) / peakQTimesTwo;
        const double a0 = 1.0 + al / A;
        const double b1 = -2.0 * std::cos (w) / a0;
        // The peak's b1 and a1 are the same value, -2 cos w over a0.
        stages[1] = { (float) ((1.0 + al * A) / a0), (float) b1, (float) ((1.0 - al * A) / a0),
                      (float) b1, (float) ((1.0 - al / A) / a0) };
    }

    // High shelf.
    if (std::abs (highDb) < activeGainDb)
        stages[2] = passThrough();
    else
    {
        const double A = std::pow (10.0, highDb / 40.0);
        const double w = twoPi * highShelfHz / fs;
        const double cs = std::cos (w);
        const double sq = 2.0 * std::sqrt (A) * std::sin (w) / shelfSlopeDivisor;
        const double p = A + 1.0, q = (A - 1.0) * cs;
        const double a0 = p - q + sq;
        stages[2] = { (float) (A * (q + p + sq) / a0),
                      (float) (-2.0 * A * (p * cs + (A - 1.0)) / a0),
                      (float) (A * (q + p - sq) / a0),
                      (float) (2.0 * ((A - 1.0) - p * cs) / a0),
                      (float) ((p - q - sq) / a0) };
    }
}

bool MasterEq::isActive() const noexcept
{
    for (auto g : appliedGains)
        if (std::abs (g) >= activeGainDb)
            return true;
    return false;
}

void MasterEq::process (juce::AudioBuffer<float>& buffer, float lowDb, float midDb, float highDb) noexcept
{
    const float gains[numStages] = { lowDb, midDb, highDb };
    bool changed = false;
    // A move of 0.01 dB or less, for example from 3.000 to 3.005 dB, keeps the old coefficients
    // and the old applied gain.
    for (int k = 0; k < numStages; ++k)
        changed = changed || std::abs (gains[k] - appliedGains[k]) > recomputeStepDb;

    if (changed)
    {
        computeEqCoefficients (lowDb, midDb, highDb);
        for (int k = 0; k < numStages; ++k)
            appliedGains[k] = gains[k];
    }

    // When every applied gain is under 0.1 dB, the buffer is left untouched and the filter
    // histories stay as they were.
    if (! isActive())
        return;

    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    // All bands in one pass per sample, so their recursions overlap instead of running one
    // after another.
    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        State s[numStages];
        // History is copied into a local array for the block and written back afterwards, so the
        // per-sample updates work on local storage.
        std::copy (std::begin (state[c]), std::end (state[c]), s);
        for (int i = 0; i < numSamples; ++i)
        {
            float x = data[i];
            for (int k = 0; k < numStages; ++k)
            {
                const auto& co = stages[k];
                const float y = co.b0 * x + co.b1 * s[k].x1 + co.b2 * s[k].x2 - co.a1 * s[k].y1 - co.a2 * s[k].y2;
                s[k].x2 = s[k].x1;
                s[k].x1 = x;
                s[k].y2 = s[k].y1;
                s[k].y1 = y;
                x = y;
            }
            data[i] = x;
        }
        std::copy (std::begin (s), std::end (s), state[c]);
    }
}
