#pragma once

#include "master/SlidingWindowMax.h"

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Look-ahead master limiter with four modes: "Off" (clamp to +-1), "Basic" (sample peak),
// "True Peak" (peak of the 4x-oversampled reconstruction) and "Adaptive" (release chosen from the
// crest factor). Every mode, "Off" included, delays the output by the same look-ahead, so switching
// modes never moves the timing and the host can compensate one fixed latency. The true-peak
// interpolator's own delay fits inside that look-ahead, so "True Peak" adds no latency.
// Switching to or from "Off" ramps the applied gain over a few milliseconds.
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
    static constexpr double switchRampMs = 5.0;
    static constexpr int truePeakOversampling = 4;
    static constexpr int truePeakTaps = 64; // per interpolated phase, a multiple of 8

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
    float detectTruePeak() const noexcept;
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

    void pushTruePeakHistory (float left, float right) noexcept;
    void refillTruePeakHistory() noexcept;

    // Interpolators for the three in-between phases, oldest input first; and the last
    // truePeakTaps inputs per channel, written twice so they can be read as one run.
    float phaseCoefficients[truePeakOversampling - 1][truePeakTaps] = {};
    float truePeakHistory[2][2 * truePeakTaps] = {};
    int truePeakPosition = 0;
    int lastMode = -1;

    // 0 while limiting, 1 in "Off"; in between while ramping.
    float offMix = 0.0f;
    float rampStep = 1.0f;
    bool started = false;
};
