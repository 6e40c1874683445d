#pragma once

#include "master/SlidingWindowMax.h"

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Look-ahead master limiter with four modes: "Off" (clamp to +-1), "Basic" (sample peak),
// "True Peak" (parabolic inter-sample estimate) and "Adaptive" (release chosen from the crest
// factor). Every mode, "Off" included, delays the output by the same look-ahead, so switching
// modes never moves the timing and the host can compensate one fixed latency.
class MasterLimiter
{
public:
    enum Mode
    {
        off = 0,
        basic = 1,
        truePeak = 2,
        adaptive = 3
    };

    static constexpr float thresholdDb = -0.5f;
    static constexpr float ceiling = 1.0f;
    static constexpr float kneeDb = 3.0f;
    static constexpr float attackMs = 0.5f;
    static constexpr float releaseMs = 100.0f;
    static constexpr float lookAheadMs = 3.0f;
    static constexpr int adaptiveWindow = 1024;

    MasterLimiter();

    // Sizes the delay lines for blocks up to maxBlockSize and returns to "Basic" with unity gain.
    void prepare (double sampleRate, int maxBlockSize);
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Look-ahead in samples: the delay every mode adds; pass it to setLatencySamples.
    int getLatencySamples() const noexcept { return lookAhead; }
    static int latencyForSampleRate (double sampleRate) noexcept;

    // Message thread writes, audio thread reads once per block. Out-of-range modes are ignored.
    void setMode (int newMode) noexcept;
    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }

    // The current smoothed gain (linear); it stays frozen while the mode is "Off".
    float getGain() const noexcept { return gain.load (std::memory_order_relaxed); }

private:
    float detectTruePeak (float left, float right) noexcept;
    float targetGain (float windowPeak) noexcept;
    void updateAdaptiveRelease (float detector) noexcept;
    float coefficientFor (float ms) const noexcept;

    double sampleRate = 44100.0;
    int lookAhead = 0;
    int delayLength = 0;
    std::vector<float> delayLeft, delayRight;
    int writeIndex = 0;
    SlidingWindowMax window;

    std::atomic<int> mode { off };
    std::atomic<float> gain { 1.0f };
    float threshold = 1.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;

    // Gain computer cache: the window peak often stays put for many samples.
    float lastPeak = -1.0f, lastTarget = 1.0f;
    float kneeStartLevel = 0.0f;

    float adaptivePeak = 0.0f, adaptiveEnergy = 0.0f;
    int adaptiveCount = 0;

    float truePeakHistory[2][3] = {};
};
