#pragma once

#include "master/BandCrusher.h"
#include "master/GlobalDelay.h"
#include "master/GlobalFxSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The global effects between the voices and the FX web: delay, band crusher (only while
// fxEnabled) and chorus (only above a mix of 0.001), in that order, in place. When the chorus
// mix falls to 0.001 or below the chorus keeps running until its own mix glide has reached the
// dry signal; it starts again from an empty delay line, kept dry until the line holds fresh
// audio and then gliding in, so neither change clicks.
class GlobalFxChain
{
public:
    static constexpr float chorusCentreDelayMs = 6.0f;
    static constexpr float chorusDepthFullScaleMs = 15.0f;
    static constexpr float chorusSkipMix = 0.001f;
    static constexpr double chorusTailMs = 60.0;  // beyond the chorus's 50 ms mix glide
    static constexpr double chorusPrimeMs = 20.0; // beyond its longest delay (6 ms + 10 ms of sweep)

    GlobalFxChain();

    // Message or audio thread before playback; sizes everything for blocks up to maxBlockSize.
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Audio thread: the three stages in order. Longer blocks than prepared are processed in
    // pieces where a stage needs it.
    void process (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& settings) noexcept;

    // The same stages one at a time, for a pipeline that runs them as separate steps.
    void processDelay (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& settings) noexcept;
    void processCrusher (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& settings) noexcept;
    void processChorus (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& settings) noexcept;

    // The delay line holds nothing at or above -120 dBFS. The crusher and the chorus keep
    // no tail longer than their output shows (the chorus has no feedback).
    bool tailsQuiet() const noexcept { return delay.holdsOnlyQuiet(); }

private:
    bool canProcess (const juce::AudioBuffer<float>& buffer) const noexcept;
    void applyChorusSettings (const GlobalFxSettings& settings) noexcept;
    void runChorus (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;

    GlobalDelay delay;
    BandCrusher crusher;
    // A mono bus gets its own chorus so each instance always sees the channel count it was prepared for.
    juce::dsp::Chorus<float> stereoChorus, monoChorus;
    int maxBlock = 0;
    int chorusTailSamples = 0, chorusTailLeft = 0;
    int chorusPrimeSamples = 0, chorusPrimeLeft = 0;
    bool chorusRunning = false;
};
