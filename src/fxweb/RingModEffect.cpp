#include "RingModEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
}

void RingModEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    reset();
}

void RingModEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: freq.set (limit (value, 20.0f, 2000.0f)); break;
        case 1: shape.set (std::clamp ((int) value, 0, 3)); break;
        default: break;
    }
}

float RingModEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return freq.get();
        case 1: return (float) shape.get();
        default: return 0.0f;
    }
}

void RingModEffect::processSamples (float* left, float* right, int numSamples)
{
    const double inc = carrierHz() / sampleRate;
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float carrier = (float) std::sin (twoPi * phase);
        const float outL = left[i] * carrier;
        const float outR = right[i] * carrier;
        left[i] = outL;
        right[i] = outR;
        act = followActivity (act, outL, outR);
        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
    }
    storeActivity (act);
}
