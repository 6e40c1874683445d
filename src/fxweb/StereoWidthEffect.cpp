/*
 * Rebalances the stereo image by splitting each sample pair into mid and side, scaling the side by
 * a width amount, then applying separate mid and side gains. All three factors glide toward
 * targets set at the start of each block. When none is moving, a loop with constant factors runs
 * instead of stepping the glides. Activity follows the scaled side signal.
 */
#include "StereoWidthEffect.h"

#include <initializer_list>

namespace
{
constexpr double glideSeconds = 0.02;
}

void StereoWidthEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    for (auto* g : { &sideScale, &midGain, &sideGain })
        g->setTime (sampleRate, glideSeconds);
    reset();
}

void StereoWidthEffect::reset()
{
    for (auto* g : { &sideScale, &midGain, &sideGain })
        g->snapNext();
}

void StereoWidthEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: width.set (limit (value, 0.0f, 2.0f)); break;
        case 1: mid.set (limit (value, 0.0f, 1.0f)); break;
        case 2: side.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float StereoWidthEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return width.get();
        case 1: return mid.get();
        case 2: return side.get();
        default: return 0.0f;
    }
}

void StereoWidthEffect::processSamples (float* left, float* right, int numSamples)
{
    // With no web input, width 1, and Mid and Side at 0.5, all three factors are 1; l = m + s and
    // r = m - s then return the input unchanged.
    sideScale.setTarget (loadWebInput() * 0.5f + width.get());
    midGain.setTarget (2.0f * mid.get());
    sideGain.setTarget (2.0f * side.get());
    float act = loadActivity();

    // Both loops compute the same formula; this branch only avoids stepping the glides on every
    // sample.
    if (! sideScale.isMoving() && ! midGain.isMoving() && ! sideGain.isMoving())
    {
        const float a = sideScale.current(), gm = midGain.current(), gs = sideGain.current();
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = left[i];
            const float r = right[i];
            const float s = (l - r) * 0.5f * a;
            const float m = (l + r) * 0.5f;
            left[i] = m * gm + s * gs;
            right[i] = m * gm - s * gs;
            act = followActivity (act, s, s); // follows |side|
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = left[i];
            const float r = right[i];
            const float s = (l - r) * 0.5f * sideScale.next();
            const float m = (l + r) * 0.5f;
            const float gm = midGain.next(), gs = sideGain.next();
            left[i] = m * gm + s * gs;
            right[i] = m * gm - s * gs;
            act = followActivity (act, s, s);
        }
    }
    storeActivity (act);
}
