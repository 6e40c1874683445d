#include "master/OutputSafety.h"

#include <cmath>

namespace
{
constexpr float minRepairLevel = 0.0001f;  // times repairFactor: the smallest spike worth repairing
constexpr float slopeFactor = 3.0f;        // a spike rises this far above the line through its neighbours
constexpr float echoLow = 0.35f, echoHigh = 0.65f; // the curvature before a spike: -1/2 of it, give or take
constexpr float quietBefore = 0.15f;               // ... and two before it: next to nothing
constexpr float neighbourShare = 0.2f;             // a spike stands out from its neighbours' own size
constexpr float curvatureSmoothing = 1.0f / 64.0f;
constexpr float gainFallRetain = 0.001f;  // share of the old gain kept when pulling down
constexpr float gainRecovery = 0.0005f;   // per-sample step back toward unity

float moveToward (float mix, bool on, float step) noexcept
{
    return on ? std::min (1.0f, mix + step) : std::max (0.0f, mix - step);
}

float blend (float bypass, float processed, float mix) noexcept
{
    return mix >= 1.0f ? processed : bypass + mix * (processed - bypass);
}
}

void OutputSafety::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    repairCount.store (0);
    clampCount.store (0);
    for (int c = 0; c < numChannels; ++c)
    {
        deClick[c] = {};
        dcIn[c] = dcOut[c] = 0.0f;
        overCeiling[c] = false;
    }
    safeGain = 1.0f;
    dcCoefficient = (float) (1.0 - 2.0 * juce::MathConstants<double>::pi * dcCornerHz / sampleRate);
    rampStep = (float) (1.0 / std::max (1.0, switchRampMs * 0.001 * sampleRate));
    deClickMix = safeMix = 0.0f;
    started = false;
}

void OutputSafety::followIdle (DeClickChannel& s, const float* data, int n) noexcept
{
    s.previousOutput = n >= 2 ? data[n - 2] : s.pending;
    s.pending = data[n - 1];
    s.previousCurvature = s.curvatureTwoBack = 0.0f;
    s.repairedLast = false;
}

void OutputSafety::primeDeClick (int channel, const float* data, int n) noexcept
{
    // The curvature level starts from this block, not from whatever played when it was last on.
    auto& s = deClick[channel];
    double sum = 0.0;
    for (int i = 1; i + 1 < n; ++i)
    {
        const double e = data[i] - 0.5 * (data[i - 1] + data[i + 1]);
        sum += e * e;
    }
    s.curvatureMeanSquare = n > 2 ? (float) (sum / (n - 2)) : 0.0f;
    s.previousCurvature = s.curvatureTwoBack = 0.0f;
    s.repairedLast = false;
}

float OutputSafety::deClickSample (DeClickChannel& s, float next, juce::int64& repairs) noexcept
{
    const float before = s.previousOutput;
    const float candidate = s.pending;
    const float curvature = candidate - 0.5f * (before + next);
    const float size = std::abs (curvature);

    bool spike = false;
    if (! s.repairedLast && size > repairFactor * minRepairLevel
        && curvature * curvature > repairFactor * repairFactor * s.curvatureMeanSquare
        && size > slopeFactor * 0.5f * std::abs (next - before)
        && size > neighbourShare * std::max (std::abs (before), std::abs (next)))
    {
        const float opposite = curvature > 0.0f ? -s.previousCurvature : s.previousCurvature;
        spike = opposite > echoLow * size && opposite < echoHigh * size
                && std::abs (s.curvatureTwoBack) < quietBefore * size;
    }

    const float out = spike ? 0.5f * (before + next) : candidate;
    const float kept = spike ? 0.0f : curvature;
    s.curvatureMeanSquare += curvatureSmoothing * (kept * kept - s.curvatureMeanSquare);
    // The history keeps the curvature as it was, so a repair cannot make the next samples look isolated.
    s.curvatureTwoBack = s.previousCurvature;
    s.previousCurvature = curvature;
    s.previousOutput = out;
    s.pending = next;
    s.repairedLast = spike;
    if (spike)
        ++repairs;
    return out;
}

float OutputSafety::safeSample (int c, float x, bool rideGain, juce::int64& clamps) noexcept
{
    const float y = x - dcIn[c] + dcCoefficient * dcOut[c];
    dcIn[c] = x;
    dcOut[c] = y;
    if (! rideGain)
        return y;

    const float magnitude = std::abs (y);
    if (magnitude > ceiling)
    {
        if (! overCeiling[c])
            ++clamps;
        overCeiling[c] = true;
        const float target = ceiling / magnitude;
        if (safeGain > target)
            safeGain = target + (safeGain - target) * gainFallRetain;
        else
            safeGain += (1.0f - safeGain) * gainRecovery;
    }
    else
    {
        overCeiling[c] = false;
        safeGain += (1.0f - safeGain) * gainRecovery;
    }
    return safeGain * y;
}

void OutputSafety::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    if (channels <= 0 || numSamples <= 0)
        return;

    const bool deClickTarget = isDeClickOn();
    const bool safeTarget = isSafeOn();
    if (! started)
    {
        // Nothing has played since prepare: the switches apply at once.
        deClickMix = deClickTarget ? 1.0f : 0.0f;
        safeMix = safeTarget ? 1.0f : 0.0f;
        started = true;
    }

    const bool deClickActive = deClickTarget || deClickMix > 0.0f;
    const bool safeActive = safeTarget || safeMix > 0.0f;
    const bool deClickStarting = deClickTarget && deClickMix <= 0.0f;
    juce::int64 repairs = 0, clamps = 0;
    float deClickEnd = deClickMix, safeEnd = safeMix;

    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        auto& dc = deClick[c];
        if (deClickStarting)
            primeDeClick (c, data, numSamples);
        if (! deClickActive)
            followIdle (dc, data, numSamples);

        float mixD = deClickMix, mixS = safeMix;
        for (int i = 0; i < numSamples; ++i)
        {
            float x = data[i];
            if (deClickActive)
            {
                const float repaired = deClickSample (dc, x, repairs);
                mixD = moveToward (mixD, deClickTarget, rampStep);
                x = blend (x, repaired, mixD);
            }

            const float safe = safeSample (c, x, safeActive, clamps);
            if (safeActive)
            {
                mixS = moveToward (mixS, safeTarget, rampStep);
                x = blend (x, safe, mixS);
            }
            data[i] = x;
        }
        deClickEnd = mixD;
        safeEnd = mixS;
    }
    deClickMix = deClickEnd;
    safeMix = safeEnd;

    if (repairs > 0)
        repairCount.fetch_add (repairs, std::memory_order_relaxed);
    if (clamps > 0)
        clampCount.fetch_add (clamps, std::memory_order_relaxed);
}
