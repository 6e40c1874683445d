/*
 * Runs a tape-stop on a stereo ring buffer that prepare sizes to two seconds, which must happen
 * before processSamples, since a buffer under 16 samples makes it return with the audio untouched.
 * Each sample writes the input, counts toward the flip period, moves speed toward its target with
 * stepSpeed, and reads at the fractional read position with linear interpolation, blending in the
 * old head during a catch-up. The read head then advances by speed and is clamped behind the write
 * head.
 */
#include "TapeStopEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
// One-pole share per sample, a time constant of 10000 samples; the linear step is 0.9 × 0.0001 / 3
// = 0.00003, covering 0.9 in 30000 samples.
constexpr float speedCoefficient = 0.0001f;
// Linear: the 0.9 swing in three time constants of the exponential.
constexpr float linearStep = 0.9f * speedCoefficient / 3.0f;
// Logarithmic: the travelled distance grows from this fraction of the swing, so that it
// arrives after about three time constants (e^3 = 1 + 1 / fraction).
constexpr float logStartFraction = 0.0524f;
}

void TapeStopEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    // Two seconds of audio, e.g. 96000 samples at 48 kHz; the 16-sample minimum matches the guard
    // in processSamples.
    const auto length = (size_t) std::max (16, (int) (2.0 * sampleRate));
    bufL.assign (length, 0.0f);
    bufR.assign (length, 0.0f);
    writePos = 0;
    readPos = 0.0;
    stopping = false;
    speed = target = rampStart = 1.0f;
    counter = 0;
    fadeLeft = 0;
    // Ten milliseconds, 480 samples at 48 kHz; at least 1 so the crossfade weight never divides by
    // zero.
    fadeLength = std::max (1, (int) (0.01 * sampleRate));
}

// Leaves writePos, readPos and counter as they are, so the flip schedule carries on; only prepare
// zeroes them.
void TapeStopEffect::reset()
{
    std::fill (bufL.begin(), bufL.end(), 0.0f);
    std::fill (bufR.begin(), bufR.end(), 0.0f);
    speed = target = rampStart = 1.0f;
    stopping = false;
    fadeLeft = 0;
}

void TapeStopEffect::setParam (int index, float value)
{
    // Curve is truncated toward zero before clamping, so 1.9 selects linear; indices 2 and 3 are
    // ignored.
    if (index == 0)
        time.set (limit (value, 100.0f, 2000.0f));
    else if (index == 1)
        curve.set (std::clamp ((int) value, 0, 2));
}

float TapeStopEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return time.get();
        case 1: return (float) curve.get();
        default: return 0.0f;
    }
}

// Linear and logarithmic land exactly on the target once within one step, so they never overshoot.
// Logarithmic for 1 → 0.1: first step 0.0001 × 0.0472, halfway 0.0001 × (0.45 + 0.0472).
void TapeStopEffect::stepSpeed (int curveIndex) noexcept
{
    if (curveIndex == exponential)
    {
        speed += (target - speed) * speedCoefficient;
        return;
    }

    const float distance = target - speed;
    float step = linearStep;
    if (curveIndex == logarithmic)
    {
        const float swing = std::abs (target - rampStart);
        step = speedCoefficient * (std::abs (speed - rampStart) + logStartFraction * swing);
    }
    speed = std::abs (distance) <= step ? target : speed + (distance > 0.0f ? step : -step);
}

float TapeStopEffect::periodSeconds() const
{
    // Example: Time 500 ms with web input 1 gives 0.25 s; Time 100 ms with input 1 gives exactly
    // the 0.05 s floor.
    return limit (time.get() / 1000.0f * (1.0f - 0.5f * loadWebInput()), 0.05f, 2.0f);
}

// Expects position in [0, length); the second point wraps to index 0 at the buffer's end.
void TapeStopEffect::read (double position, float& outL, float& outR) const noexcept
{
    const int length = (int) bufL.size();
    const int i0 = (int) position;
    const int i1 = i0 + 1 >= length ? 0 : i0 + 1;
    const float frac = (float) (position - i0);
    outL = bufL[(size_t) i0] + (bufL[(size_t) i1] - bufL[(size_t) i0]) * frac;
    outR = bufR[(size_t) i0] + (bufR[(size_t) i1] - bufR[(size_t) i0]) * frac;
}

void TapeStopEffect::processSamples (float* left, float* right, int numSamples)
{
    const int length = (int) bufL.size();
    if (length < 16)
        return;

    const double len = (double) length;
    const double maxLag = 0.8 * len;
    // Read once per block, so web input changes take effect at block boundaries; counter persists
    // across blocks.
    const int periodSamples = std::max (1, (int) (periodSeconds() * sampleRate));
    const int curveIndex = curve.get();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        bufL[(size_t) writePos] = left[i];
        bufR[(size_t) writePos] = right[i];
        ++counter;
        if (++writePos >= length)
            writePos = 0;

        if (counter >= periodSamples)
        {
            // rampStart keeps the speed at the flip, which the logarithmic curve measures its
            // progress from.
            stopping = ! stopping;
            target = stopping ? 0.1f : 1.0f;
            rampStart = speed;
            counter = 0;

            if (stopping)
            {
                // writePos is already one past the newest sample; a lag of two samples or less
                // counts as already live, so no jump is made.
                double lag = (double) writePos - readPos;
                if (lag < 0.0)
                    lag += len;
                if (lag > 2.0)
                {
                    fadePos = readPos;
                    fadeLeft = fadeLength;
                    // The sample just written, wrapping to the last slot when writePos is 0.
                    readPos = writePos > 0 ? (double) (writePos - 1) : len - 1.0;
                }
            }
        }

        stepSpeed (curveIndex);

        float outL, outR;
        read (readPos, outL, outR);
        if (fadeLeft > 0)
        {
            float oldL, oldR;
            read (fadePos, oldL, oldR);
            // Linear crossfade: the first sample is all old head, the last almost all new.
            const float w = (float) (fadeLength - fadeLeft) / (float) fadeLength;
            outL = w * outL + (1.0f - w) * oldL;
            outR = w * outR + (1.0f - w) * oldR;
            // The old head keeps moving at the current speed, so it fades out with its own pitch.
            fadePos += speed;
            if (fadePos >= len)
                fadePos -= len;
            --fadeLeft;
        }

        // Advance and wrap the read position, then keep it within 0.8 of the buffer
        // behind the write position (lag measured around the ring).
        readPos += speed;
        if (readPos >= len)
            readPos -= len;
        // Below speed 1 the lag grows by 1 − speed per sample, 0.9 at the 0.1 target.
        double lag = (double) writePos - readPos;
        if (lag < 0.0)
            lag += len;
        if (lag > maxLag)
        {
            // Example: 96000-sample buffer, maxLag 76800, writePos 1000 gives −75800, wrapped to
            // 20200.
            readPos = (double) writePos - maxLag;
            if (readPos < 0.0)
                readPos += len;
        }

        // Output is entirely the read head, with no dry signal mixed in.
        left[i] = outL;
        right[i] = outR;
        act = followActivity (act, outL, outR);
    }
    storeActivity (act);
}
