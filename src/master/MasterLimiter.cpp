#include "master/MasterLimiter.h"
#include "master/MasterMath.h"

#include <cmath>

namespace
{
constexpr float silentPeak = 0.0001f;
constexpr float minCurvature = 0.0001f;
constexpr float timeConstantScale = 2.2f; // 10 % to 90 % in the given time
constexpr double defaultSampleRate = 44100.0;
constexpr int defaultBlockSize = 512;

constexpr float highCrest = 10.0f, mediumCrest = 6.0f;
constexpr float fastReleaseMs = 50.0f, mediumReleaseMs = 100.0f, slowReleaseMs = 200.0f;
constexpr float quietRms = 0.0001f;
}

MasterLimiter::MasterLimiter()
{
    prepare (defaultSampleRate, defaultBlockSize);
    mode.store (off);
}

int MasterLimiter::latencyForSampleRate (double sr) noexcept
{
    return (int) std::ceil (lookAheadMs * (sr > 0.0 ? sr : defaultSampleRate) / 1000.0);
}

float MasterLimiter::coefficientFor (float ms) const noexcept
{
    return (float) std::exp (-timeConstantScale / (sampleRate * ms / 1000.0));
}

void MasterLimiter::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : defaultSampleRate;
    lookAhead = latencyForSampleRate (sampleRate);
    delayLength = lookAhead + std::max (1, maxBlockSize);
    delayLeft.assign ((size_t) delayLength, 0.0f);
    delayRight.assign ((size_t) delayLength, 0.0f);
    writeIndex = 0;
    window.prepare (lookAhead);

    threshold = std::pow (10.0f, thresholdDb / 20.0f);
    kneeStartLevel = std::pow (10.0f, (thresholdDb - 0.5f * kneeDb) / 20.0f);
    attackCoefficient = coefficientFor (attackMs);
    releaseCoefficient = coefficientFor (releaseMs);
    lastPeak = -1.0f;
    lastTarget = 1.0f;

    adaptivePeak = adaptiveEnergy = 0.0f;
    adaptiveCount = 0;
    for (auto& channel : truePeakHistory)
        for (auto& v : channel)
            v = 0.0f;

    gain.store (1.0f);
    mode.store (basic);
}

void MasterLimiter::setMode (int newMode) noexcept
{
    if (newMode >= off && newMode <= adaptive)
        mode.store (newMode, std::memory_order_relaxed);
}

float MasterLimiter::detectTruePeak (float left, float right) noexcept
{
    const float in[2] = { left, right };
    float estimate = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        float* h = truePeakHistory[c];
        h[0] = h[1];
        h[1] = h[2];
        h[2] = in[c];
        const float a = h[0], b = h[1], cc = h[2];
        float e = std::abs (b);
        const bool extremum = (b > a && b > cc) || (b < a && b < cc);
        const float curvature = 2.0f * (a - 2.0f * b + cc);
        if (extremum && std::abs (curvature) > minCurvature)
        {
            // Vertex of the parabola through the three samples.
            const float p = (a - cc) / curvature;
            if (p > -1.0f && p < 1.0f)
                e = std::max (std::abs (b - 0.25f * (a - cc) * p), e);
        }
        estimate = std::max (estimate, e);
    }
    return estimate;
}

float MasterLimiter::targetGain (float peak) noexcept
{
    if (peak == lastPeak)
        return lastTarget;
    lastPeak = peak;

    float g = 1.0f;
    if (peak > silentPeak && peak > kneeStartLevel)
    {
        const float lv = master::toDbFloored (peak);
        const float th = std::max (master::dbFloor, thresholdDb);
        const float halfKnee = 0.5f * kneeDb;
        float db;
        if (lv >= th + halfKnee)
            db = th - lv;
        else
        {
            const float u = (lv - (th - halfKnee)) / kneeDb;
            db = -halfKnee * u * u;
        }
        g = db > master::dbFloor ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
    lastTarget = g;
    return g;
}

void MasterLimiter::updateAdaptiveRelease (float d) noexcept
{
    adaptiveEnergy += d * d;
    if (++adaptiveCount >= adaptiveWindow)
    {
        const float rms = std::sqrt (adaptiveEnergy / (float) adaptiveCount);
        float ms = slowReleaseMs;
        if (rms > quietRms)
        {
            const float crest = adaptivePeak / rms;
            ms = crest > highCrest ? fastReleaseMs : (crest > mediumCrest ? mediumReleaseMs : slowReleaseMs);
        }
        releaseCoefficient = coefficientFor (ms);
        adaptiveEnergy = 0.0f;
        adaptiveCount = 0;
        adaptivePeak = 0.0f;
    }
    adaptivePeak = std::max (adaptivePeak, d);
}

void MasterLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || delayLength <= lookAhead)
        return;

    const int m = getMode();
    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    float g = gain.load (std::memory_order_relaxed);
    int w = writeIndex;

    for (int j = 0; j < numSamples; ++j)
    {
        const float l = left[j];
        const float r = right != nullptr ? right[j] : l;
        delayLeft[(size_t) w] = l;
        delayRight[(size_t) w] = r;

        // The detector runs in every mode so the window matches the delay line after a switch.
        const float d = m == truePeak ? detectTruePeak (l, r) : std::max (std::abs (l), std::abs (r));
        const float peak = window.push (d);

        int readIndex = w - lookAhead;
        if (readIndex < 0)
            readIndex += delayLength;

        if (m == off)
        {
            left[j] = juce::jlimit (-1.0f, 1.0f, delayLeft[(size_t) readIndex]);
            if (right != nullptr)
                right[j] = juce::jlimit (-1.0f, 1.0f, delayRight[(size_t) readIndex]);
        }
        else
        {
            const float target = targetGain (peak);
            if (m == adaptive)
                updateAdaptiveRelease (d);
            const float coefficient = target < g ? attackCoefficient : releaseCoefficient;
            g = target + (g - target) * coefficient;

            left[j] = juce::jlimit (-ceiling, ceiling, g * delayLeft[(size_t) readIndex]);
            if (right != nullptr)
                right[j] = juce::jlimit (-ceiling, ceiling, g * delayRight[(size_t) readIndex]);
        }

        if (++w == delayLength)
            w = 0;
    }

    writeIndex = w;
    gain.store (g, std::memory_order_relaxed);

    // Channels beyond a stereo pair are only kept in range.
    for (int c = 2; c < numChannels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int j = 0; j < numSamples; ++j)
            data[j] = juce::jlimit (-1.0f, 1.0f, data[j]);
    }
}
