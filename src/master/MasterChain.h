#pragma once

#include "master/Biquad.h"
#include "master/MasterEq.h"

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

// The block's master tone values, plain parameter values read by the processor.
struct MasterSettings
{
    float eqLow = 0.0f;          // dB
    float eqMid = 0.0f;          // dB
    float eqHigh = 0.0f;         // dB
    float eqLowPass = 0.0f;      // percent: 0 = 20 kHz, 100 = 200 Hz
    float eqHighPass = 0.0f;     // percent: 0 = 20 Hz, 100 = 2 kHz
    float monoLowBand = 100.0f;  // percent width kept after the low-pass
    float monoHighBand = 100.0f; // percent width kept after the high-pass
    float masterVolume = 0.0f;   // percent, 0..200
};

// Master tone and stereo chain and master volume: EQ, low-pass, low width, high-pass,
// high width, then volume with its over-unity saturation. The de-zipped volume and EQ
// gains glide only while "DZip" is on.
class MasterChain
{
public:
    static constexpr float dezipSeconds = 0.015f;
    static constexpr float filterRebuildStepHz = 0.5f;
    static constexpr float lowPassOpenHz = 20000.0f;
    static constexpr float lowPassClosedHz = 200.0f;
    static constexpr float highPassOpenHz = 20.0f;
    static constexpr float highPassClosedHz = 2000.0f;

    void prepare (double sampleRate);

    // Audio thread, in place: EQ, low-pass, low width, high-pass, high width.
    void processTone (juce::AudioBuffer<float>& buffer, const MasterSettings& settings) noexcept;
    // Audio thread, in place: master volume and its over-unity saturation.
    void processVolume (juce::AudioBuffer<float>& buffer, const MasterSettings& settings) noexcept;
    // Both, in that order.
    void process (juce::AudioBuffer<float>& buffer, const MasterSettings& settings) noexcept;

    static float lowPassCutoff (float eqLowPassPercent) noexcept;
    static float highPassCutoff (float eqHighPassPercent) noexcept;

    // "DZip" switch, written by the message thread. The processor's own snapshot de-zip reads it too.
    void setDeZipOn (bool on) noexcept { deZipOn.store (on, std::memory_order_relaxed); }
    bool isDeZipOn() const noexcept { return deZipOn.load (std::memory_order_relaxed); }

private:
    static constexpr int numFilterChannels = 2;

    void primeIfNeeded (const MasterSettings& settings) noexcept;
    void updateFilters (float lowPassHz, float highPassHz) noexcept;
    void processStereoFilters (juce::AudioBuffer<float>& buffer, const MasterSettings& settings) noexcept;
    static void applyVolume (juce::AudioBuffer<float>& buffer, float volumePercent) noexcept;

    double sampleRate = 44100.0;
    MasterEq eq;
    Biquad lowPass[numFilterChannels], highPass[numFilterChannels];
    float lowPassHz = lowPassOpenHz, highPassHz = highPassOpenHz;

    // De-zipped masterVolume, eqLow, eqMid, eqHigh; seeded from the first block after prepare.
    float smoothedVolume = 100.0f, smoothedLow = 0.0f, smoothedMid = 0.0f, smoothedHigh = 0.0f;
    bool primed = false;

    std::atomic<bool> deZipOn { false };
};
