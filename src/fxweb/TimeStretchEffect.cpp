#include "TimeStretchEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
}

void TimeStretchEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    grainLength = std::max (4, (int) (grain.get() * sampleRate));
    hop = grainLength / 4;
    bufL.assign ((size_t) (8 * grainLength), 0.0f);
    bufR.assign ((size_t) (8 * grainLength), 0.0f);
    window.resize ((size_t) grainLength);
    for (int e = 0; e < grainLength; ++e)
        window[(size_t) e] = (float) ((1.0 - std::cos (twoPi * e / grainLength)) * 0.5);
    writePos = 0;
    offsetA = 0;
    offsetB = grainLength / 2;
    phase = 0.0;
}

void TimeStretchEffect::reset()
{
    std::fill (bufL.begin(), bufL.end(), 0.0f);
    std::fill (bufR.begin(), bufR.end(), 0.0f);
    phase = 0.0;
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
    if (length < 8)
        return;

    const int n = grainLength;
    const double inc = 1.0 / (loadWebInput() + 1.5);
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        bufL[(size_t) writePos] = inL;
        bufR[(size_t) writePos] = inR;
        if (++writePos >= length)
            writePos = 0;

        const int e = ((int) phase) % n;
        const float wA = window[(size_t) e];
        const float wB = window[(size_t) ((e + n / 2) % n)];
        const int headA = (offsetA + length + writePos - n) % length;
        const int headB = (offsetB + length + writePos - n) % length;

        phase += inc;
        if (phase >= n)
        {
            phase -= n;
            offsetA = (offsetA + hop) % length;
            offsetB = (offsetB + hop) % length;
        }

        const float sumL = wB * bufL[(size_t) headB] + wA * bufL[(size_t) headA];
        const float sumR = wB * bufR[(size_t) headB] + wA * bufR[(size_t) headA];
        left[i] = 0.6f * inL + 0.4f * sumL;
        right[i] = 0.6f * inR + 0.4f * sumR;
        act = followActivity (act, sumL, sumR);
    }
    storeActivity (act);
}
