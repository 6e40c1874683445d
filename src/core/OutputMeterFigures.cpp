/*
 * Reduces each output block to meter figures per channel: a held peak that only takePeak resets,
 * an RMS from a block-rate one-pole on the mean square, and a sticky clip flag. publish writes
 * them on the audio thread, and the readers see them through relaxed atomics.
 */
#include "core/OutputMeterFigures.h"

#include <cmath>

void OutputMeterFigures::publish (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept
{
    const int n = buffer.getNumSamples();
    if (n <= 0 || sampleRate <= 0.0)
        return;

    // Per-block smoothing step for the set time: 512 samples at 48 kHz give 1 - exp(-512 / 14400),
    // about 0.035, so bigger blocks take bigger steps and the time stays near rmsSeconds.
    const double coefficient = 1.0 - std::exp (-(double) n / (sampleRate * rmsSeconds));
    const int channelsIn = buffer.getNumChannels();
    bool clip = false;

    for (int c = 0; c < numChannels; ++c)
    {
        float peak = 0.0f;
        double blockMeanSquare = 0.0;
        // A cleared or channel-less buffer counts as silence, so the RMS decays instead of
        // holding.
        if (channelsIn > 0 && ! buffer.hasBeenCleared())
        {
            // A mono bus shows the same level on both sides.
            const float* data = buffer.getReadPointer (std::min (c, channelsIn - 1));
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const float x = data[i];
                peak = std::max (peak, std::abs (x));
                sum += (double) x * (double) x;
            }
            blockMeanSquare = sum / n;
        }

        auto& held = peakSinceTake[(size_t) c];
        float previous = held.load (std::memory_order_relaxed);
        // Raises the held peak only upward; a failed exchange reloads previous, so a takePeak
        // reset in between is seen and the new peak still lands.
        while (peak > previous && ! held.compare_exchange_weak (previous, peak, std::memory_order_relaxed))
        {
        }

        auto& ms = meanSquare[(size_t) c];
        ms += coefficient * (blockMeanSquare - ms);
        if (ms < 1.0e-20)
            ms = 0.0;   // no denormal tail once the output falls silent
        rms[(size_t) c].store ((float) std::sqrt (ms), std::memory_order_relaxed);

        clip = clip || peak >= clipLevel;
    }

    if (clip)
        clipped.store (true, std::memory_order_relaxed);
}

float OutputMeterFigures::takePeak (int channel) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return 0.0f;
    return peakSinceTake[(size_t) channel].exchange (0.0f, std::memory_order_relaxed);
}

float OutputMeterFigures::getRms (int channel) const noexcept
{
    if (channel < 0 || channel >= numChannels)
        return 0.0f;
    return rms[(size_t) channel].load (std::memory_order_relaxed);
}
