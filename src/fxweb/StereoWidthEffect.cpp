#include "StereoWidthEffect.h"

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
    const float a = loadWebInput() * 0.5f + width.get();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        const float s = (l - r) * 0.5f * a;
        const float m = (l + r) * 0.5f;
        left[i] = m + s;
        right[i] = m - s;
        act = followActivity (act, s, s); // follows |side|
    }
    storeActivity (act);
}
