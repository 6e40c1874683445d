/*
 * A stereo flanger: each channel has a short circular line whose sine-swept delay is read with
 * Catmull-Rom interpolation, and the right sweep runs a quarter pi ahead of the left. The line is
 * written with tanh of the input plus the tap times feedback, so the recirculation saturates
 * instead of growing without bound. Depth, feedback, web input and LFO rate are read once per
 * block, while manual glides per sample through baseDelayMs. prepare must size the lines first;
 * lines shorter than 8 samples make processing a no-op.
 */
#include "FlangerEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr float quarterPi = 0.7853982f;
constexpr double manualGlideSeconds = 0.05;
}

void FlangerEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    // 20 ms of samples (960 at 48 kHz), at least 8; the swept delay is limited to length-1.
    const auto length = (size_t) std::max (8, (int) (sampleRate * 0.02));
    lineL.assign (length, 0.0f);
    lineR.assign (length, 0.0f);
    writePos = 0;
    phase = 0.0;
    manualGlide.setTime (sampleRate, manualGlideSeconds);
    manualGlide.snapNext();
}

// Only the lines and LFO phase are cleared; writePos and the manual glide are kept.
void FlangerEffect::reset()
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    phase = 0.0;
}

void FlangerEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: rate.set (limit (value, 0.0f, 1.0f)); break;
        case 1: depth.set (limit (value, 0.0f, 1.0f)); break;
        case 2: feedback.set (limit (value, 0.0f, 1.0f)); break;
        case 3: manual.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float FlangerEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return rate.get();
        case 1: return depth.get();
        case 2: return feedback.get();
        case 3: return manual.get();
        default: return 0.0f;
    }
}

float FlangerEffect::maxDelayMs() const
{
    // The same g as in processSamples gives a sweep width of 5 × g ms: depth 0.5 with web input 0
    // adds 3 ms.
    return minDelayMs() + 5.0f * (depth.get() * 0.6f + 0.3f + loadWebInput() * 0.1f);
}

// Reads the line delaySamples behind the write position (which has not been written yet
// this sample). Reading at write - trunc(t) + frac would make the delay
// jump by almost two samples each time t crosses an integer; here the read position is
// write - t, so the sweep is continuous.
float FlangerEffect::readTap (const std::vector<float>& line, float t) const noexcept
{
    const int length = (int) line.size();
    const int ti = (int) t;
    const float frac = t - (float) ti;
    int i = writePos - ti;
    float mu = 0.0f;
    // Example: t 3.25 gives ti 3, so i is write-4 and mu is 0.75, which interpolates at
    // write-3.25; an integer t reads exactly at write-t with mu 0.
    if (frac > 0.0f)
    {
        i -= 1;
        mu = 1.0f - frac;
    }
    // The modulo and the added length wrap negative indices back into the line.
    auto at = [&line, length] (int k) { k %= length; return line[(size_t) (k < 0 ? k + length : k)]; };
    return catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), mu);
}

void FlangerEffect::processSamples (float* left, float* right, int numSamples)
{
    const int length = (int) lineL.size();
    if (length < 8)
        return;

    const float web = loadWebInput();
    const float m = web * 0.1f;
    // Depth 0 with web input 0 gives g 0.3, a 1.5 ms sweep; depth 1 gives 0.9, a 4.5 ms sweep.
    const float g = depth.get() * 0.6f + 0.3f + m;
    // Feedback 0..1 maps to 0.4..0.9, plus up to 0.1 more from the web input.
    const float k = feedback.get() * 0.5f + 0.4f + m;
    // The LFO phase advances by this many cycles per sample.
    const double inc = lfoHz() / sampleRate;
    const float msToSamples = (float) (sampleRate / 1000.0);
    const float maxT = (float) (length - 1);
    manualGlide.setTarget (manual.get());
    const bool gliding = manualGlide.isMoving();
    float base = baseDelayMs (manualGlide.current());
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        if (gliding)
            base = baseDelayMs (manualGlide.next());
        const float a = twoPi * (float) phase;
        // The sine is mapped to 0..1, scaled to 0..5 × g ms and offset by the base delay, then
        // converted to samples. Example: g 0.6 with a 1 ms base at 48 kHz sweeps 48..192 samples.
        const float tL = limit (((std::sin (a) * 0.5f + 0.5f) * 5.0f * g + base) * msToSamples, 1.0f, maxT);
        const float tR = limit (((std::sin (a + quarterPi) * 0.5f + 0.5f) * 5.0f * g + base) * msToSamples, 1.0f, maxT);
        const float tapL = readTap (lineL, tL);
        const float tapR = readTap (lineR, tR);

        // tanh keeps every written value inside -1..1, however high k is.
        lineL[(size_t) writePos] = std::tanh (tapL * k + inL);
        lineR[(size_t) writePos] = std::tanh (tapR * k + inR);

        // An equal mix of dry and delayed signal.
        left[i] = 0.5f * tapL + 0.5f * inL;
        right[i] = 0.5f * tapR + 0.5f * inR;
        act = followActivity (act, tapL, tapR);

        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
        if (++writePos >= length)
            writePos = 0;
    }
    storeActivity (act);
}
