/*
 * Crushes both channels by quantising each new sample to q levels and holding it for several
 * samples, which lowers both resolution and rate. processSamples reads levels() and holdLength()
 * once per block, so changes to the web input take effect only at block boundaries. The hold
 * counter and held values carry over between blocks, so one hold can span a block boundary.
 * prepare sets the dither glide time and then calls reset to clear the hold state.
 */
#include "BitcrushEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double ditherGlideSeconds = 0.01;
}

void BitcrushEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    ditherGlide.setTime (sampleRate, ditherGlideSeconds);
    reset();
}

void BitcrushEffect::reset()
{
    heldL = heldR = 0.0f;
    // A counter of 0 makes the very next sample take a fresh quantised value.
    counter = 0;
    ditherGlide.snapNext();
}

float BitcrushEffect::nextRandom() noexcept
{
    // Unsigned arithmetic wraps modulo 2^32; the top 24 bits scaled by 1/2^24 give a value in [0,
    // 1).
    randomState = randomState * 1664525u + 1013904223u;
    return (float) (randomState >> 8) * (1.0f / 16777216.0f);
}

void BitcrushEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: bits.set (limit (value, 1.0f, 16.0f)); break;
        // Rounded to the nearest integer, so 3.6 becomes 4.
        case 1: rateDivide.set (std::clamp ((int) std::lround (value), 1, 64)); break;
        case 2: dither.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float BitcrushEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return bits.get();
        case 1: return (float) rateDivide.get();
        case 2: return dither.get();
        default: return 0.0f;
    }
}

float BitcrushEffect::levels() const
{
    // Example: bits 8 and web input 0.5 give exp2(6) = 64 levels; the limit keeps q between 2 and
    // 65536.
    return std::exp2 (limit (bits.get() - loadWebInput() * 4.0f, 1.0f, 16.0f));
}

int BitcrushEffect::holdLength() const
{
    // Example: rate 4 and web input 0.5 give 4 + 4 = 8 samples per held value.
    return rateDivide.get() + (int) (8.0f * loadWebInput());
}

void BitcrushEffect::processSamples (float* left, float* right, int numSamples)
{
    const float q = levels();
    const float invQ = 1.0f / q;
    const int reload = holdLength();
    ditherGlide.setTarget (dither.get());
    // Read once per block: when the glide is not moving, ditherS stays at its current value for
    // the whole block.
    const bool gliding = ditherGlide.isMoving();
    float ditherS = ditherGlide.current();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        if (gliding)
            ditherS = ditherGlide.next();
        if (counter <= 0)
        {
            float dL = 0.0f, dR = 0.0f;
            if (ditherS > 0.0f)
            {
                // The difference of two uniform values is triangular over -1..1, so the noise
                // peaks at ±ditherS steps.
                dL = ditherS * (nextRandom() - nextRandom());
                dR = ditherS * (nextRandom() - nextRandom());
            }
            // Example: q 4 and input 0.3 give 1.2, which rounds to 1 and outputs 0.25.
            heldL = std::round (q * left[i] + dL) * invQ;
            heldR = std::round (q * right[i] + dR) * invQ;
            counter = reload;
        }
        // With reload 4, a value is written, then repeated until the counter reaches 0 again,
        // giving 4 output samples per hold.
        --counter;
        left[i] = heldL;
        right[i] = heldR;
        act = followActivity (act, heldL, heldR);
    }
    storeActivity (act);
}
