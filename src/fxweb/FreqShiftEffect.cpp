#include "FreqShiftEffect.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
}

void FreqShiftEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    reset();
}

void FreqShiftEffect::reset()
{
    phase = 0.0;
    sL = sR = yPrevL = yPrevR = 0.0f;
}

void FreqShiftEffect::setParam (int index, float value)
{
    if (index == 0)
        amount.set (limit (value, -500.0f, 500.0f));
}

float FreqShiftEffect::getParam (int index) const
{
    return index == 0 ? amount.get() : 0.0f;
}

float FreqShiftEffect::shiftHz() const
{
    const float a = amount.get();
    return a + (a < 0.0f ? -1.0f : 1.0f) * loadWebInput() * 40.0f;
}

void FreqShiftEffect::processSamples (float* left, float* right, int numSamples)
{
    const float c = allPassCoefficient;
    const double inc = shiftHz() / sampleRate;
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        const double a = twoPi * phase;
        const float co = (float) std::cos (a);
        const float si = (float) std::sin (a);

        // The quadrature term is subtracted, not added: with this all-pass a
        // positive shift then moves the dominant sideband up, as the control's name says.
        const float shiftedL = co * inL - si * yPrevL;
        const float shiftedR = co * inR - si * yPrevR;

        const float yL = c * inL + sL;
        sL = inL - c * yL;
        yPrevL = yL;
        const float yR = c * inR + sR;
        sR = inR - c * yR;
        yPrevR = yR;

        left[i] = 0.6f * inL + 0.4f * shiftedL;
        right[i] = 0.6f * inR + 0.4f * shiftedR;
        act = followActivity (act, shiftedL, shiftedR);

        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
        else if (phase < 0.0)
            phase += 1.0;
    }
    storeActivity (act);
}
