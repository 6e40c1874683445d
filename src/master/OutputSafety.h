#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

// The optional stages between the master volume and the limiter: "DClk" replaces single-sample
// jumps far above the recent level, "Safe" removes DC (5 Hz corner) and rides a gain that keeps
// the signal under a 0.98 ceiling. Only the first two channels are processed.
//
// De-click judges each channel against its own level and never repairs two samples in a row:
// a jump that persists is a real change (a note starting after silence), not a click, and
// repairing it again would keep the output, and with it the level, near silence for good.
class OutputSafety
{
public:
    static constexpr float ceiling = 0.98f;
    static constexpr double dcCornerHz = 5.0;
    static constexpr float repairFactor = 4.5f;
    static constexpr int levelWindow = 64;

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
    static constexpr int historyLength = 4;

    double sampleRate = 44100.0;
    std::atomic<bool> deClickOn { false }, safeOn { false };
    std::atomic<juce::int64> repairCount { 0 }, clampCount { 0 };

    float previousOutput[numChannels] = {};
    float energySum[numChannels] = {};
    int energyCount[numChannels] = {};
    float level[numChannels] = {};
    bool repairedLast[numChannels] = {};
    float history[numChannels][historyLength] = {};
    float dcIn[numChannels] = {}, dcOut[numChannels] = {};
    float dcCoefficient = 0.9993f;
    float safeGain = 1.0f;
    bool overCeiling[numChannels] = {};
};
