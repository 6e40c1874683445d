/*
 * Applies, over a chunk, the voice's stages that keep no state between samples: the drive before
 * the filter, and the amplitude, shaper and pan after it, added onto the output channels. Each
 * loop carries ZELVORA_WIDE_CLONES, and its __restrict pointers promise buffers that do not
 * overlap, so the loops can be vectorised. The mono forms read and write left only and spread it
 * onto both sides at the pan stage. shapeAndAdd is built from the shape and add loops.
 */
#include "voice/VoiceStages.h"

#include <algorithm>

#include "voice/VoiceMath.h"
#include "voice/WideClones.h"

namespace voicestages
{
namespace
{
// The input is clamped to ±1.5 before the cubic x - x³/3, which gives 0.4583 at 0.5 and 0.6667 at
// 1. That result goes through the gain and tanh, is halved, and is clamped to ±0.6.
inline float shapeSample (float filtered, float amplitude, float shaperGain) noexcept
{
    const float x = std::clamp (amplitude * filtered, -shaperInputLimit, shaperInputLimit);
    const float cubic = x - x * x * x * (1.0f / 3.0f);
    return std::clamp (voicemath::tanh (cubic * shaperGain) * shaperOutputScale, -voiceOutputLimit, voiceOutputLimit);
}
} // namespace

ZELVORA_WIDE_CLONES
void driveStereo (float* __restrict left, float* __restrict right, float driveGain, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Halving inside and doubling outside keeps small signals at about driveGain times the
        // input, with a ceiling of ±2.
        left[i] = 2.0f * voicemath::tanh (driveGain * left[i] * 0.5f);
        right[i] = 2.0f * voicemath::tanh (driveGain * right[i] * 0.5f);
    }
}

ZELVORA_WIDE_CLONES
void driveMono (float* __restrict left, const float* __restrict right, float driveGain, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The right side is read only; the mean goes into left.
        const float mono = (left[i] + right[i]) * 0.5f;
        left[i] = 2.0f * voicemath::tanh (driveGain * mono * 0.5f);
    }
}

ZELVORA_WIDE_CLONES
void shapeStereo (float* __restrict left, float* __restrict right, const float* __restrict amplitude,
                  const float* __restrict shaperGain, const float* __restrict panLeft,
                  const float* __restrict panRight, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Both sides use the same amplitude and shaper gain but are shaped separately.
        left[i] = panLeft[i] * shapeSample (left[i], amplitude[i], shaperGain[i]);
        right[i] = panRight[i] * shapeSample (right[i], amplitude[i], shaperGain[i]);
    }
}

ZELVORA_WIDE_CLONES
void shapeMono (float* __restrict left, float* __restrict right, const float* __restrict amplitude,
                const float* __restrict shaperGain, const float* __restrict panLeft,
                const float* __restrict panRight, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Shaped once from left; only the pan gains tell the two sides apart.
        const float v = shapeSample (left[i], amplitude[i], shaperGain[i]);
        left[i] = panLeft[i] * v;
        right[i] = panRight[i] * v;
    }
}

ZELVORA_WIDE_CLONES
void addTo (float* __restrict out, const float* __restrict in, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        out[i] += in[i];
}
ZELVORA_WIDE_CLONES
void mixToMono (float* __restrict left, const float* __restrict right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        left[i] = (left[i] + right[i]) * 0.5f;
}

ZELVORA_WIDE_CLONES
void panAndAdd (float* __restrict left, float* __restrict right, const float* __restrict panLeft,
                const float* __restrict panRight, int numSamples, bool stereo, float* __restrict outLeft,
                float* __restrict outRight) noexcept
{
    // A null output skips its side; in mono, left feeds both outputs.
    if (outLeft != nullptr)
        for (int i = 0; i < numSamples; ++i)
            outLeft[i] += panLeft[i] * left[i];
    if (outRight != nullptr)
    {
        const float* side = stereo ? right : left;
        for (int i = 0; i < numSamples; ++i)
            outRight[i] += panRight[i] * side[i];
    }
}

void shapeAndAdd (float* left, float* right, const float* amplitude, const float* shaperGain, const float* panLeft,
                  const float* panRight, int numSamples, bool stereo, float* outLeft, float* outRight) noexcept
{
    // The shapers work in place, so left and right hold the panned chunk afterward; in mono,
    // shapeMono has written right as well, so adding right onto the second output reads that copy.
    if (stereo)
        shapeStereo (left, right, amplitude, shaperGain, panLeft, panRight, numSamples);
    else
        shapeMono (left, right, amplitude, shaperGain, panLeft, panRight, numSamples);
    if (outLeft != nullptr)
        addTo (outLeft, left, numSamples);
    if (outRight != nullptr)
        addTo (outRight, right, numSamples);
}
} // namespace voicestages
