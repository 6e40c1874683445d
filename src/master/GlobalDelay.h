#pragma once

#include "master/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Tempo-synced feedback delay with a band-limited repeat path (low-pass 8 kHz, high-pass 40 Hz).
// Always runs: at mix 0 it only records, so raising the mix brings in echoes at once.
class GlobalDelay
{
public:
    static constexpr double maxDelaySeconds = 2.0;
    static constexpr float toneLowPassHz = 8000.0f;
    static constexpr float toneHighPassHz = 40.0f;
    static constexpr float maxFeedback = 0.95f;

    void prepare (double sampleRate);
    void process (juce::AudioBuffer<float>& buffer, float bpm, float delayTimeMs,
                  float feedback, float mix) noexcept;

    // One beat of bpm when bpm is above 0, otherwise the free time in ms.
    static float delayTimeMs (float bpm, float delayTimeMs) noexcept;

    // The delay in whole samples the next block would use.
    int delaySamples (float bpm, float delayTimeMs) const noexcept;

    // True once everything written into the line for its whole length stayed below -120 dBFS:
    // the line then holds nothing louder, heard or not (at mix 0 it still records).
    bool holdsOnlyQuiet() const noexcept { return samplesSinceLoud >= lineLength; }
    static constexpr float quietLevel = 1.0e-6f;

private:
    static constexpr int numLines = 2;

    juce::AudioBuffer<float> line;
    int lineLength = 0;
    int writePosition = 0;
    juce::int64 samplesSinceLoud = 0;
    double sampleRate = 44100.0;
    // One tone pair per channel, so the repeats of left and right never share filter state.
    Biquad lowPass[numLines], highPass[numLines];
};
