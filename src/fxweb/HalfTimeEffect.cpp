#include "HalfTimeEffect.h"

#include <algorithm>
#include <cmath>

void HalfTimeEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    const int g = std::max (1, (int) (grain.get() * sampleRate));
    bufL.assign ((size_t) (4 * g), 0.0f);
    bufR.assign ((size_t) (4 * g), 0.0f);
    writePos = 0;
    readPos = 0.0;
}

void HalfTimeEffect::reset()
{
    std::fill (bufL.begin(), bufL.end(), 0.0f);
    std::fill (bufR.begin(), bufR.end(), 0.0f);
    readPos = 0.0;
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
    if (length < 2)
        return;

    const double inc = readSpeed();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        bufL[(size_t) writePos] = inL;
        bufR[(size_t) writePos] = inR;
        if (++writePos >= length)
            writePos = 0;

        const int i0 = (int) readPos;
        const int i1 = i0 + 1 >= length ? 0 : i0 + 1;
        const float frac = (float) (readPos - i0);
        const float readL = bufL[(size_t) i0] + (bufL[(size_t) i1] - bufL[(size_t) i0]) * frac;
        const float readR = bufR[(size_t) i0] + (bufR[(size_t) i1] - bufR[(size_t) i0]) * frac;
        readPos += inc;
        if (readPos >= length)
            readPos -= length;

        left[i] = 0.5f * inL + 0.5f * readL;
        right[i] = 0.5f * inR + 0.5f * readR;
        act = followActivity (act, readL, readR);
    }
    storeActivity (act);
}
