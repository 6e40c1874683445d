#include "HalfTimeEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double maxGrainSeconds = 0.2;
constexpr double minFadeSeconds = 0.002; // Smooth 0 still never jumps
constexpr double minLag = 2.0;           // samples: the head never reads the sample being written
}

void HalfTimeEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    // A head lags at most a grain plus a crossfade (another grain) behind the input.
    const auto length = (size_t) (4.0 * maxGrainSeconds * sampleRate) + 8;
    bufL.assign (length, 0.0f);
    bufR.assign (length, 0.0f);
    writePos = 0;
    reset();
}

void HalfTimeEffect::reset()
{
    std::fill (bufL.begin(), bufL.end(), 0.0f);
    std::fill (bufR.begin(), bufR.end(), 0.0f);
    lag = oldLag = minLag;
    fadeLength = fadePos = 0;
}

void HalfTimeEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: speed.set (limit (value, 0.25f, 1.0f)); break;
        case 1: smooth.set (limit (value, 0.0f, 1.0f)); break;
        case 2: grain.set (limit (value, 0.01f, 0.2f)); break;
        default: break;
    }
}

float HalfTimeEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return speed.get();
        case 1: return smooth.get();
        case 2: return grain.get();
        default: return 0.0f;
    }
}

void HalfTimeEffect::processSamples (float* left, float* right, int numSamples)
{
    const int length = (int) bufL.size();
    if (length < 8)
        return;

    const double drift = 1.0 - limit (readSpeed(), 0.25f, 1.25f); // lag growth per sample
    const double grainSamples = std::max (8.0, (double) grain.get() * sampleRate);
    const double maxLag = minLag + grainSamples;
    const double maxOldLag = (double) length - 4.0;
    const int crossfade = std::max ((int) (minFadeSeconds * sampleRate),
                                    (int) (smooth.get() * grainSamples));
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        bufL[(size_t) writePos] = inL;
        bufR[(size_t) writePos] = inR;
        if (++writePos >= length)
            writePos = 0;

        lag += drift;
        if (fadePos < fadeLength)
            oldLag = std::clamp (oldLag + drift, 0.0, maxOldLag); // the fading head stays in the buffer
        else if (lag > maxLag || lag < minLag)
        {
            // A new head next to the input (a grain behind it when reading faster than the
            // input), and a crossfade from the old one.
            oldLag = lag;
            lag = lag > maxLag ? minLag : maxLag;
            fadeLength = crossfade;
            fadePos = 0;
        }

        const FractionalTap head = tapAt (lag);
        float readL = head.read (bufL);
        float readR = head.read (bufR);
        if (fadePos < fadeLength)
        {
            // Smoothstep, close to a raised cosine and cheaper.
            const float t = (float) (fadePos + 1) / (float) (fadeLength + 1);
            const float w = t * t * (3.0f - 2.0f * t);
            const FractionalTap old = tapAt (oldLag);
            const float oldL = old.read (bufL), oldR = old.read (bufR);
            readL = oldL + (readL - oldL) * w;
            readR = oldR + (readR - oldR) * w;
            ++fadePos;
        }

        left[i] = 0.5f * inL + 0.5f * readL;
        right[i] = 0.5f * inR + 0.5f * readR;
        act = followActivity (act, readL, readR);
    }
    storeActivity (act);
}
