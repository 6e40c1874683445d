#include "master/OutputSafety.h"

#include <cmath>

namespace
{
constexpr float initialLevel = 0.001f;
constexpr float levelOffset = 0.0001f;
constexpr float minRepairThreshold = 0.0001f;
constexpr float gainFallRetain = 0.001f;  // share of the old gain kept when pulling down
constexpr float gainRecovery = 0.0005f;   // per-sample step back toward unity
}

void OutputSafety::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    repairCount.store (0);
    clampCount.store (0);
    for (int c = 0; c < numChannels; ++c)
    {
        previousOutput[c] = 0.0f;
        dcIn[c] = dcOut[c] = 0.0f;
        overCeiling[c] = false;
        for (auto& h : history[c])
            h = 0.0f;
        energySum[c] = 0.0f;
        energyCount[c] = 0;
        level[c] = initialLevel;
        repairedLast[c] = false;
    }
    safeGain = 1.0f;
    dcCoefficient = (float) (1.0 - 2.0 * juce::MathConstants<double>::pi * dcCornerHz / sampleRate);
}

void OutputSafety::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool deClick = isDeClickOn();
    const bool safe = isSafeOn();
    if (! deClick && ! safe)
        return;

    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    juce::int64 repairs = 0, clamps = 0;

    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        float* h = history[c];
        for (int i = 0; i < numSamples; ++i)
        {
            float x = data[i];

            if (deClick)
            {
                h[0] = h[1];
                h[1] = h[2];
                h[2] = h[3];
                h[3] = x;
                const float threshold = repairFactor * level[c];
                const bool jump = std::abs (x - previousOutput[c]) > threshold && threshold > minRepairThreshold;
                if (jump && ! repairedLast[c])
                {
                    x = 0.5f * (previousOutput[c] + h[1]);
                    h[3] = x;
                    ++repairs;
                    repairedLast[c] = true;
                }
                else
                {
                    repairedLast[c] = false;
                }
                previousOutput[c] = x;

                energySum[c] += x * x;
                if (++energyCount[c] == levelWindow)
                {
                    level[c] = std::sqrt (energySum[c] / (float) levelWindow) + levelOffset;
                    energySum[c] = 0.0f;
                    energyCount[c] = 0;
                }
            }

            if (safe)
            {
                const float y = x - dcIn[c] + dcCoefficient * dcOut[c];
                dcIn[c] = x;
                dcOut[c] = y;

                const float magnitude = std::abs (y);
                if (magnitude > ceiling)
                {
                    if (! overCeiling[c])
                        ++clamps;
                    overCeiling[c] = true;
                    const float target = ceiling / magnitude;
                    if (safeGain > target)
                        safeGain = target + (safeGain - target) * gainFallRetain;
                    else
                        safeGain += (1.0f - safeGain) * gainRecovery;
                }
                else
                {
                    overCeiling[c] = false;
                    safeGain += (1.0f - safeGain) * gainRecovery;
                }
                x = safeGain * y;
            }

            data[i] = x;
        }
    }

    if (repairs > 0)
        repairCount.fetch_add (repairs, std::memory_order_relaxed);
    if (clamps > 0)
        clampCount.fetch_add (clamps, std::memory_order_relaxed);
}
