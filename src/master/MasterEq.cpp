#include "master/MasterEq.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double shelfSlopeDivisor = 1.414; // shelf slope S = 1
constexpr double peakQTimesTwo = 1.4;       // peak Q 0.7
}

void MasterEq::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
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
    auto passThrough = [] { return Coefficients {}; };

    // Low shelf.
    if (std::abs (lowDb) < activeGainDb)
        stages[0] = passThrough();
    else
    {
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
    for (int k = 0; k < numStages; ++k)
        changed = changed || std::abs (gains[k] - appliedGains[k]) > recomputeStepDb;

    if (changed)
    {
        computeEqCoefficients (lowDb, midDb, highDb);
        for (int k = 0; k < numStages; ++k)
            appliedGains[k] = gains[k];
    }

    if (! isActive())
        return;

    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    if (channels == 2 && numStages == 3)
    {
        // Both sides and all three bands in one pass, so the six recursions overlap.
        const auto step = [] (const Coefficients& co, State& s, float x) {
            const float y = co.b0 * x + co.b1 * s.x1 + co.b2 * s.x2 - co.a1 * s.y1 - co.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            return y;
        };
        const Coefficients c0 = stages[0], c1 = stages[1], c2 = stages[2];
        State l0 = state[0][0], l1 = state[0][1], l2 = state[0][2];
        State r0 = state[1][0], r1 = state[1][1], r2 = state[1][2];
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = step (c2, l2, step (c1, l1, step (c0, l0, left[i])));
            right[i] = step (c2, r2, step (c1, r1, step (c0, r0, right[i])));
        }
        state[0][0] = l0, state[0][1] = l1, state[0][2] = l2;
        state[1][0] = r0, state[1][1] = r1, state[1][2] = r2;
        return;
    }
    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int k = 0; k < numStages; ++k)
        {
            const auto co = stages[k];
            auto s = state[c][k];
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = data[i];
                const float y = co.b0 * x + co.b1 * s.x1 + co.b2 * s.x2 - co.a1 * s.y1 - co.a2 * s.y2;
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                s.y1 = y;
                data[i] = y;
            }
            state[c][k] = s;
        }
    }
}
