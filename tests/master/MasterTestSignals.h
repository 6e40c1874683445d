#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

// Signal builders for the master-section tests.
namespace mastertest
{
constexpr double twoPi = 6.283185307179586;

inline juce::AudioBuffer<float> makeSine (int channels, int numSamples, double sampleRate,
                                          double frequency, float amplitude, double phase = 0.0)
{
    juce::AudioBuffer<float> b (channels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = amplitude * (float) std::sin (twoPi * frequency * i / sampleRate + phase);
        for (int c = 0; c < channels; ++c)
            b.setSample (c, i, v);
    }
    return b;
}

// Runs a long buffer through a processor in blocks of the given size.
inline void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize,
                             const std::function<void (juce::AudioBuffer<float>&, int startSample)>& process)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        process (block, start);
    }
}

inline double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }
}
