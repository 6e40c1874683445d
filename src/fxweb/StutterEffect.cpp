/*
 * Randomly freezes a slice of the input and plays it back several times with falling gain. While
 * idle it counts samples to slice boundaries, and at each boundary it may start capturing b
 * samples. It then repeats the captured slice reps times, crossfading each pass's opening from
 * what would have followed the previous pass. After the last pass, a short tail buffer fades the
 * slice's continuation, at the last gain, back into the live input. prepare sizes the capture and
 * tail buffers and sets the base slice from the tempo; it must run before processSamples.
 */
#include "StutterEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double crossfadeSeconds = 0.003;
constexpr int minSlice = 100;

// Raised-cosine fade-in weight of sample j of n.
inline float fadeIn (int j, int n) noexcept
{
    return 0.5f - 0.5f * std::cos (3.14159265f * ((float) j + 0.5f) / (float) n);
}
}

StutterEffect::StutterEffect() = default;

void StutterEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    // Half a second of capture, never under 200 samples; the capture buffers get maxCrossfade
    // extra so a slice's continuation fits after it.
    bufferLength = std::max (2 * minSlice, (int) (sampleRate * 0.5));
    maxCrossfade = std::max (1, (int) std::lround (sampleRate * crossfadeSeconds));
    capL.assign ((size_t) (bufferLength + maxCrossfade), 0.0f);
    capR.assign ((size_t) (bufferLength + maxCrossfade), 0.0f);
    tailL.assign ((size_t) maxCrossfade, 0.0f);
    tailR.assign ((size_t) maxCrossfade, 0.0f);
    const float tempo = bpm.get() > 0.0f ? bpm.get() : 120.0f;
    // Half a beat in samples: 120 bpm at 48000 Hz gives 12000.
    sliceLength.set ((int) (60000.0 / tempo * 0.5 * sampleRate / 1000.0));
    reset();
}

void StutterEffect::reset()
{
    std::fill (capL.begin(), capL.end(), 0.0f);
    std::fill (capR.begin(), capR.end(), 0.0f);
    mode = Mode::idle;
    sinceBoundary = 0;
    pos = repeat = 0;
    tailPos = tailLen = 0;
}

void StutterEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: rate.set (limit (value, 0.0f, 1.0f)); break;
        case 1: reps.set (std::clamp ((int) std::lround (value), 1, 16)); break;
        case 2: decay.set (limit (value, 0.0f, 1.0f)); break;
        case 3: chance.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float StutterEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return rate.get();
        case 1: return (float) reps.get();
        case 2: return decay.get();
        case 3: return chance.get();
        default: return 0.0f;
    }
}

int StutterEffect::currentSliceSamples() const
{
    // Rate 0 keeps the base slice, 0.5 divides it by 4 (lround of 1.5 is 2), and 1 divides it by
    // 8.
    const int divisor = 1 << (int) std::lround (rate.get() * 3.0f);
    const double slice = (double) sliceLength.get() / divisor;
    // 12000 / 4 with no web input gives 3000 x 0.5 = 1500 samples; the result is kept within
    // 100..bufferLength - 1.
    const int b = (int) (slice * (loadWebInput() + 0.5));
    return b < minSlice ? minSlice : std::min (b, bufferLength - 1);
}

int StutterEffect::crossfadeSamples (int sliceSamples) const
{
    // At most half the slice and at most maxCrossfade: at 48000 Hz a 3000-sample slice gets 144
    // and a 100-sample slice gets 50.
    return std::max (1, std::min (maxCrossfade, sliceSamples / 2));
}

void StutterEffect::processSamples (float* left, float* right, int numSamples)
{
    if (capL.empty())
        return;

    // Read once per block; sliceA and fadeA copy it when a capture starts, so a later change
    // cannot resize a slice in progress.
    const int b = currentSliceSamples();
    const float chanceNow = chance.get();
    const float decayFactor = 1.0f - decay.get();
    const int repsNow = reps.get();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];

        if (mode == Mode::idle && sinceBoundary >= b)
        {
            sinceBoundary = 0;
            // With chance 0 no random number is drawn.
            if (chanceNow > 0.0f && random.nextFloat() < chanceNow)
            {
                mode = Mode::capturing;
                pos = 0;
                sliceA = b;
                fadeA = crossfadeSamples (b);
            }
        }

        float outL = inL, outR = inR;
        bool active = mode != Mode::idle;
        const bool tailNow = tailPos < tailLen; // a tail started in this sample begins at the next

        switch (mode)
        {
            case Mode::idle:
                ++sinceBoundary;
                break;

            case Mode::capturing:
                capL[(size_t) pos] = inL;
                capR[(size_t) pos] = inR;
                // While capturing, the dry input still passes through.
                if (++pos >= sliceA)
                {
                    mode = Mode::repeating;
                    pos = 0;
                    repeat = 1;
                    // The first pass already plays at the decayed gain: decay 0.25 gives 0.75,
                    // then 0.5625.
                    prevGain = 1.0f;
                    gain = decayFactor;
                }
                break;

            case Mode::repeating:
            {
                outL = capL[(size_t) pos] * gain;
                outR = capR[(size_t) pos] * gain;
                if (pos < fadeA)
                {
                    // What would have followed the previous pass: during the first repeat the
                    // live input (captured as the slice's continuation), later that
                    // continuation at the previous repeat's gain.
                    const size_t cont = (size_t) (sliceA + pos);
                    // Only the first repeat records the continuation, into sliceA..sliceA + fadeA
                    // - 1; later passes reuse it.
                    if (repeat == 1)
                    {
                        capL[cont] = inL;
                        capR[cont] = inR;
                    }
                    const float w = fadeIn (pos, fadeA);
                    outL = outL * w + capL[cont] * prevGain * (1.0f - w);
                    outR = outR * w + capR[cont] * prevGain * (1.0f - w);
                }
                if (++pos >= sliceA)
                {
                    pos = 0;
                    ++repeat;
                    prevGain = gain;
                    gain *= decayFactor;
                    // With reps 1 the first pass ends with repeat at 2, so exactly reps passes
                    // play.
                    if (repeat > repsNow)
                    {
                        // Done: crossfade from the slice's continuation back to the live input;
                        // the next boundary is now.
                        for (int j = 0; j < fadeA; ++j)
                        {
                            tailL[(size_t) j] = capL[(size_t) (sliceA + j)] * prevGain;
                            tailR[(size_t) j] = capR[(size_t) (sliceA + j)] * prevGain;
                        }
                        tailPos = 0;
                        tailLen = fadeA;
                        mode = Mode::idle;
                        // Setting sinceBoundary to b lets the next idle sample test chance right
                        // away.
                        sinceBoundary = b;
                    }
                }
                break;
            }
        }

        if (tailNow)
        {
            const float w = fadeIn (tailPos, tailLen);
            outL = outL * w + tailL[(size_t) tailPos] * (1.0f - w);
            outR = outR * w + tailR[(size_t) tailPos] * (1.0f - w);
            ++tailPos;
            active = true;
        }

        left[i] = outL;
        right[i] = outR;
        // Idle samples with no tail leave the activity level unchanged.
        if (active)
            act = followActivity (act, outL, outR);
    }
    storeActivity (act);
}
