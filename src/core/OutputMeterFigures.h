#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The output level as the window's meter shows it. The audio thread publishes each block; the
// window takes the loudest sample since its last look (so no block between two frames is
// missed), reads a 300 ms RMS, and sees a clip flag that stays set until it clears it.
// Everything crosses as atomics: no lock, no allocation.
class OutputMeterFigures
{
public:
    static constexpr int numChannels = 2;
    // RMS integration time: a one-pole on the mean square, block rate.
    static constexpr double rmsSeconds = 0.3;
    // A sample at or beyond full scale counts as a clip.
    static constexpr float clipLevel = 1.0f;

    // Audio thread, once per block, after everything that changes the output.
    void publish (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;

    // Message thread: the loudest sample of each channel since the previous take.
    float takePeak (int channel) noexcept;
    float getRms (int channel) const noexcept;
    bool isClipped() const noexcept { return clipped.load (std::memory_order_relaxed); }
    void clearClip() noexcept { clipped.store (false, std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, numChannels> peakSinceTake { { 0.0f, 0.0f } };
    std::array<std::atomic<float>, numChannels> rms { { 0.0f, 0.0f } };
    std::atomic<bool> clipped { false };
    std::array<double, numChannels> meanSquare { { 0.0, 0.0 } };   // audio thread only
};
