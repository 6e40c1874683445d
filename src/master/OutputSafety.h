#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

// The optional stages between the master volume and the limiter: "DClk" replaces isolated
// single-sample spikes, "Safe" removes DC (5 Hz corner) and rides a gain that keeps the signal
// under a 0.98 ceiling. Only the first two channels are processed.
//
// De-click judges a sample against both of its neighbours, so it needs one sample of look-ahead:
// while it is on the output is one sample later. A sample is a spike only when it leaves a line
// its neighbours agree on, by far more than the signal's own recent curvature, and the curvature
// one sample earlier has the opposite sign and about half the size (the mark a lone spike leaves).
// Steep but legitimate waveforms (band-limited edges, resonant ringing, note onsets) fail one of
// these tests; so does ringing near the top of the band, whose curvature two samples back is as
// large as its own. It never repairs two samples in a row.
//
// Switching either stage on or off crossfades over a few milliseconds. The DC blocker runs even
// while "Safe" is off, so switching it on never replays a stale state.
class OutputSafety
{
public:
    static constexpr float ceiling = 0.98f;
    static constexpr double dcCornerHz = 5.0;
    static constexpr float repairFactor = 4.5f;
    static constexpr double switchRampMs = 5.0;

    void prepare (double sampleRate);
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Switches written by the message thread, read once per block.
    void setDeClickOn (bool on) noexcept { deClickOn.store (on, std::memory_order_relaxed); }
    void setSafeOn (bool on) noexcept { safeOn.store (on, std::memory_order_relaxed); }
    bool isDeClickOn() const noexcept { return deClickOn.load (std::memory_order_relaxed); }
    bool isSafeOn() const noexcept { return safeOn.load (std::memory_order_relaxed); }

    // Samples replaced by de-click, and excursions over the ceiling caught by the safe stage.
    juce::int64 getRepairCount() const noexcept { return repairCount.load (std::memory_order_relaxed); }
    juce::int64 getClampCount() const noexcept { return clampCount.load (std::memory_order_relaxed); }

private:
    static constexpr int numChannels = 2;

    struct DeClickChannel
    {
        float pending = 0.0f;        // input sample waiting for its right-hand neighbour
        float previousOutput = 0.0f; // the sample before it, as output
        float previousCurvature = 0.0f, curvatureTwoBack = 0.0f;
        float curvatureMeanSquare = 0.0f;
        bool repairedLast = false;
    };

    void deClickChannel (DeClickChannel& s, float* data, int numSamples, float& mix, bool on, juce::int64& repairs) noexcept;
    void safeChannel (int channel, float* data, int numSamples, bool active, float& mix, bool on, juce::int64& clamps) noexcept;
    void primeDeClick (int channel, const float* data, int numSamples) noexcept;
    static void followIdle (DeClickChannel& s, const float* data, int numSamples) noexcept;

    double sampleRate = 44100.0;
    std::atomic<bool> deClickOn { false }, safeOn { false };
    std::atomic<juce::int64> repairCount { 0 }, clampCount { 0 };

    DeClickChannel deClick[numChannels];
    float dcIn[numChannels] = {}, dcOut[numChannels] = {};
    float dcCoefficient = 0.9993f;
    float safeGain = 1.0f;
    bool overCeiling[numChannels] = {};

    // Crossfade positions: 0 = stage bypassed, 1 = stage fully in.
    float deClickMix = 0.0f, safeMix = 0.0f;
    float rampStep = 1.0f;
    bool started = false;
};
