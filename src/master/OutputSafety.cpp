#include "master/OutputSafety.h"

#include <cmath>

namespace
{
constexpr float minRepairLevel = 0.0001f;  // times repairFactor: the smallest spike worth repairing
constexpr float slopeFactor = 3.0f;        // a spike leaves its neighbours' line by this many times their slope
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

void OutputSafety::deClickChannel (DeClickChannel& s, float* data, int n, float& mix, bool on,
                                   juce::int64& repairs) noexcept
{
    // State in locals: this loop runs for every sample while de-click is on.
    float before = s.previousOutput, pending = s.pending;
    float previousCurvature = s.previousCurvature, twoBack = s.curvatureTwoBack;
    float meanSquare = s.curvatureMeanSquare;
    bool repairedLast = s.repairedLast;
    float m = mix;
    const bool steady = on && m >= 1.0f;
    constexpr float floorSize = repairFactor * minRepairLevel;
    constexpr float factorSquared = repairFactor * repairFactor;

    for (int i = 0; i < n; ++i)
    {
        const float next = data[i];
        const float curvature = pending - 0.5f * (before + next);
        const float size = std::abs (curvature);

        bool spike = false;
        if (size > floorSize && curvature * curvature > factorSquared * meanSquare && ! repairedLast
            && size > slopeFactor * 0.5f * std::abs (next - before)
            && size > neighbourShare * std::max (std::abs (before), std::abs (next)))
        {
            const float opposite = curvature > 0.0f ? -previousCurvature : previousCurvature;
            spike = opposite > echoLow * size && opposite < echoHigh * size && std::abs (twoBack) < quietBefore * size;
        }

        const float out = spike ? 0.5f * (before + next) : pending;
        const float kept = spike ? 0.0f : curvature;
        meanSquare += curvatureSmoothing * (kept * kept - meanSquare);
        // The history keeps the curvature as it was, so a repair cannot make the next samples look isolated.
        twoBack = previousCurvature;
        previousCurvature = curvature;
        before = out;
        pending = next;
        repairedLast = spike;
        repairs += spike ? 1 : 0;

        if (steady)
            data[i] = out;
        else
        {
            m = moveToward (m, on, rampStep);
            data[i] = blend (next, out, m);
        }
    }

    s.previousOutput = before;
    s.pending = pending;
    s.previousCurvature = previousCurvature;
    s.curvatureTwoBack = twoBack;
    s.curvatureMeanSquare = meanSquare;
    s.repairedLast = repairedLast;
    mix = m;
}

void OutputSafety::safeChannel (int c, float* data, int n, bool active, float& mix, bool on,
                                juce::int64& clamps) noexcept
{
    float in = dcIn[c], out = dcOut[c];
    const float r = dcCoefficient;
    if (! active)
    {
        // Only the DC blocker runs, so switching on finds it settled on the current signal.
        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            out = x - in + r * out;
            in = x;
        }
        dcIn[c] = in;
        dcOut[c] = out;
        return;
    }

    float g = safeGain, m = mix;
    bool over = overCeiling[c];
    const bool steady = on && m >= 1.0f;
    for (int i = 0; i < n; ++i)
    {
        const float x = data[i];
        const float y = x - in + r * out;
        in = x;
        out = y;

        const float magnitude = std::abs (y);
        if (magnitude > ceiling)
        {
            if (! over)
                ++clamps;
            over = true;
            const float target = ceiling / magnitude;
            if (g > target)
                g = target + (g - target) * gainFallRetain;
            else
                g += (1.0f - g) * gainRecovery;
        }
        else
        {
            over = false;
            g += (1.0f - g) * gainRecovery;
        }

        if (steady)
            data[i] = g * y;
        else
        {
            m = moveToward (m, on, rampStep);
            data[i] = blend (x, g * y, m);
        }
    }
    dcIn[c] = in;
    dcOut[c] = out;
    safeGain = g;
    overCeiling[c] = over;
    mix = m;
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

    // Per channel, de-click over the block, then the safe stage over its output; every channel
    // starts from the same crossfade positions.
    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        auto& dc = deClick[c];
        if (deClickStarting)
            primeDeClick (c, data, numSamples);

        float mixD = deClickMix, mixS = safeMix;
        if (deClickActive)
            deClickChannel (dc, data, numSamples, mixD, deClickTarget, repairs);
        else
            followIdle (dc, data, numSamples);
        safeChannel (c, data, numSamples, safeActive, mixS, safeTarget, clamps);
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
