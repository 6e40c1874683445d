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

// Largest sample-to-sample step over all channels from the given sample on.
inline float largestStep (const juce::AudioBuffer<float>& b, int from = 1)
{
    float worst = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = std::max (1, from); i < b.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (b.getSample (c, i) - b.getSample (c, i - 1)));
    return worst;
}

// Band-limited sawtooth (every harmonic below 0.45 x the rate) rising from -amplitude to amplitude.
inline juce::AudioBuffer<float> makeBandLimitedSaw (int numSamples, double sampleRate, double frequency,
                                                    float amplitude, bool oddHarmonicsOnly = false)
{
    juce::AudioBuffer<float> b (2, numSamples);
    b.clear();
    const int harmonics = (int) (0.45 * sampleRate / frequency);
    for (int k = 1; k <= harmonics; ++k)
    {
        if (oddHarmonicsOnly && k % 2 == 0)
            continue;
        // Square: 4/pi sum of odd sin(k x)/k; saw: -2/pi sum of (-1)^k sin(k x)/k.
        const double weight = oddHarmonicsOnly ? 4.0 / (3.141592653589793 * k)
                                               : (k % 2 == 1 ? 2.0 : -2.0) / (3.141592653589793 * k);
        const double w = twoPi * frequency * k / sampleRate;
        for (int i = 0; i < numSamples; ++i)
            b.getWritePointer (0)[i] += (float) (amplitude * weight * std::sin (w * i));
    }
    b.copyFrom (1, 0, b, 0, 0, numSamples);
    return b;
}

// Resonant second-order low-pass (audio-EQ-cookbook), in place on every channel.
inline void resonantLowPass (juce::AudioBuffer<float>& b, double sampleRate, double cutoff, double q)
{
    const double w = twoPi * cutoff / sampleRate, alpha = std::sin (w) / (2.0 * q), cs = std::cos (w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - cs) / 2.0 / a0, b1 = (1.0 - cs) / a0, b2 = b0;
    const double a1 = -2.0 * cs / a0, a2 = (1.0 - alpha) / a0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float* d = b.getWritePointer (c);
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double x = d[i];
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            d[i] = (float) y;
        }
    }
}
}
