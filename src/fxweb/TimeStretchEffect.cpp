#include "TimeStretchEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double maxGrainSeconds = 0.1;
constexpr double wrapGrains = 4.0;      // the stretched timeline wraps within four grains
constexpr float minFadeShare = 0.05f;   // Smooth 0 still fades a little, never clicks
constexpr double smoothGlideSeconds = 0.02;

// Rising crossfade over x in 0..1, of width 1 / `invShare` centred at 0.5: a smoothstep,
// close to a raised cosine, with rise (x) + rise (1 - x) = 1.
inline float rise (float x, float invShare) noexcept
{
    const float u = std::clamp ((x - 0.5f) * invShare + 0.5f, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}
}

void TimeStretchEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    // Grains lengthened by the web input, plus the wrap span and a grain of margin.
    const auto length = (size_t) ((wrapGrains + 2.0) * 1.5 * maxGrainSeconds * sampleRate) + 8;
    bufL.assign (length, 0.0f);
    bufR.assign (length, 0.0f);
    writePos = 0;
    fadeShare.setTime (sampleRate, smoothGlideSeconds);
    reset();
}

void TimeStretchEffect::reset()
{
    std::fill (bufL.begin(), bufL.end(), 0.0f);
    std::fill (bufR.begin(), bufR.end(), 0.0f);
    phase = 0.0;
    stretchLag = 0.0;
    lagA = lagB = 1.0;
    fadeShare.snapNext();
}

void TimeStretchEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: ratio.set (value < 0.5f ? 0.5f : std::min (value, 2.0f)); break;
        case 1: grain.set (limit (value, 0.01f, 0.1f)); break;
        case 2: smooth.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float TimeStretchEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return ratio.get();
        case 1: return grain.get();
        case 2: return smooth.get();
        default: return 0.0f;
    }
}

void TimeStretchEffect::processSamples (float* left, float* right, int numSamples)
{
    const int length = (int) bufL.size();
    if (length < 16)
        return;

    const double grainSamples = std::max (8.0, grain.get() * sampleRate * (1.0 + 0.5 * loadWebInput()));
    const double phaseStep = 1.0 / grainSamples;
    const double lagDrift = 1.0 - 1.0 / (double) ratio.get();
    const double span = wrapGrains * grainSamples;
    const double maxHeadLag = (double) length - grainSamples - 4.0;
    fadeShare.setTarget (std::max (minFadeShare, smooth.get()));
    float invShare = 1.0f / fadeShare.current();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        bufL[(size_t) writePos] = inL;
        bufR[(size_t) writePos] = inR;
        if (++writePos >= length)
            writePos = 0;

        // The stretched timeline; a jump across the span lands on a grain edge, under a window.
        stretchLag += lagDrift;
        if (stretchLag >= span)
            stretchLag -= span;
        else if (stretchLag < 0.0)
            stretchLag += span;

        // A head takes its new lag at the start of its grain, where its window is 0; it then
        // reads at normal speed, so its lag stays put and the pitch is kept.
        const double before = phase;
        phase += phaseStep;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            lagA = std::min (stretchLag, maxHeadLag);
        }
        if (before < 0.5 && phase >= 0.5)
            lagB = std::min (stretchLag, maxHeadLag);

        // Head A's window: rises in the first half grain, falls in the second; B's is its
        // complement, so the two always sum to 1.
        if (fadeShare.isMoving())
            invShare = 1.0f / fadeShare.next();
        const float x = (float) phase * 2.0f;
        const float wA = phase < 0.5 ? rise (x, invShare) : 1.0f - rise (x - 1.0f, invShare);
        const float wB = 1.0f - wA;

        // Outside a crossfade one head plays alone.
        float sumL = 0.0f, sumR = 0.0f;
        if (wA > 0.0f)
        {
            const FractionalTap a = tapAt (lagA);
            sumL += wA * a.read (bufL);
            sumR += wA * a.read (bufR);
        }
        if (wB > 0.0f)
        {
            const FractionalTap b = tapAt (lagB);
            sumL += wB * b.read (bufL);
            sumR += wB * b.read (bufR);
        }
        left[i] = 0.6f * inL + 0.4f * sumL;
        right[i] = 0.6f * inR + 0.4f * sumR;
        act = followActivity (act, sumL, sumR);
    }
    storeActivity (act);
}
