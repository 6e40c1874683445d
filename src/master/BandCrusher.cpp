/*
 * Splits each channel into low, mid and high bands, shapes and crushes every band whose amount is
 * above a small floor, and sums and saturates the result in place. prepare must run first: it
 * sizes the crossovers and the per-band, per-channel hold state, and process touches only as many
 * channels as were prepared. Settings are limited and the crossover cutoffs updated once per
 * block.
 */
#include "master/BandCrusher.h"
#include "master/MasterMath.h"

#include <cmath>

namespace
{
constexpr float minLowXover = 60.0f, maxLowXover = 500.0f;
constexpr float minHighXover = 1000.0f, maxHighXover = 8000.0f;
constexpr float minBits = 2.0f, maxBits = 16.0f;
// bitRateDivide is limited to 1..16 samples held.
constexpr int maxHold = 16;
// 36 dB is a gain of about 63.1.
constexpr float maxDriveDb = 36.0f;
// A band at or below this amount passes clean and its hold counter does not advance.
constexpr float bandOffAmount = 0.0001f;
}

BandCrusher::BandCrusher()
{
    lowCrossover.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    highCrossover.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    lowCrossover.setCutoffFrequency (initialLowXoverHz);
    highCrossover.setCutoffFrequency (initialHighXoverHz);
}

void BandCrusher::prepare (double newSampleRate, int maxBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // At least two channels are prepared even for a mono host.
    numPreparedChannels = std::max (2, numChannels);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maxBlockSize),
                                        (juce::uint32) numPreparedChannels };
    lowCrossover.prepare (spec);
    highCrossover.prepare (spec);

    for (int b = 0; b < numBands; ++b)
    {
        held[b].assign ((size_t) numPreparedChannels, 0.0f);
        holdCounter[b].assign ((size_t) numPreparedChannels, 0);
    }
}

void BandCrusher::process (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& s) noexcept
{
    const int numSamples = buffer.getNumSamples();
    // Buffer channels beyond those prepared are left as they are.
    const int numChannels = std::min (buffer.getNumChannels(), numPreparedChannels);
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The crossovers must stay below Nyquist whatever the host rate.
    const float nyquistSafe = (float) (0.45 * sampleRate);
    // Example: at 11025 Hz nyquistSafe is about 4961, so a high crossover of 8000 becomes 4961.
    const float lowX = std::min (master::clampFinite (s.fxLowXover, minLowXover, maxLowXover), nyquistSafe);
    const float highX = std::min (master::clampFinite (s.fxHighXover, minHighXover, maxHighXover), nyquistSafe);
    // Set only on change, so coefficients are not recomputed every block.
    if (lowCrossover.getCutoffFrequency() != lowX)
        lowCrossover.setCutoffFrequency (lowX);
    if (highCrossover.getCutoffFrequency() != highX)
        highCrossover.setCutoffFrequency (highX);

    const float drive = std::pow (10.0f, master::clampFinite (s.distDrive, 0.0f, maxDriveDb) / 20.0f);
    const float mix = master::clampFinite (s.distMix, 0.0f, 1.0f);
    const int hold = juce::jlimit (1, maxHold, s.bitRateDivide);
    const float bits = master::clampFinite (s.bitDepth, minBits, maxBits);
    // Bits are not rounded, so levels moves smoothly; 8 bits gives 128 steps per unit, 2 bits
    // steps of 0.5.
    const float levels = std::pow (2.0f, bits - 1.0f);
    const float invLevels = 1.0f / levels;

    const float amounts[numBands] = { master::clampFinite (s.fxLow, 0.0f, 1.0f),
                                      master::clampFinite (s.fxMid, 0.0f, 1.0f),
                                      master::clampFinite (s.fxHigh, 0.0f, 1.0f) };

    // The hold pattern restarts at the first sample of every block.
    for (int b = 0; b < numBands; ++b)
    {
        std::fill (held[b].begin(), held[b].end(), 0.0f);
        std::fill (holdCounter[b].begin(), holdCounter[b].end(), 0);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            float band[numBands];
            band[0] = lowCrossover.processSample (c, x);
            band[2] = highCrossover.processSample (c, x);
            // The mid band is whatever the two crossovers did not take.
            band[1] = x - band[0] - band[2];

            float sum = 0.0f;
            for (int b = 0; b < numBands; ++b)
            {
                const float v = band[b];
                const float amount = amounts[b];
                if (amount <= bandOffAmount)
                {
                    sum += v;
                    continue;
                }
                int& counter = holdCounter[b][(size_t) c];
                float& h = held[b][(size_t) c];
                // A fresh shaped value is taken only when the count runs out; with hold 4, samples
                // 0, 4, 8 of the block are taken.
                if (counter <= 0)
                {
                    h = mix * std::tanh (v * drive) + (1.0f - mix) * v;
                    counter = hold;
                }
                // Example: levels 4, h 0.3 rounds to 0.25, then blends with the clean band by
                // amount.
                sum += (std::round (levels * h) * invLevels) * amount + v * (1.0f - amount);
                --counter;
            }
            // The final saturation applies even when every band is bypassed.
            data[i] = std::tanh (sumDrive * sum);
        }
    }

    // Flushes tiny filter state once per block.
    lowCrossover.snapToZero();
    highCrossover.snapToZero();
}
