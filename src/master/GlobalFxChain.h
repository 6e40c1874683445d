#pragma once

#include "master/BandCrusher.h"
#include "master/GlobalDelay.h"
#include "master/GlobalFxSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The global effects between the voices and the FX web: delay, band crusher (only while
// fxEnabled) and chorus (only above a mix of 0.001), in that order, in place.
class GlobalFxChain
{
public:
    static constexpr float chorusCentreDelayMs = 6.0f;
    static constexpr float chorusDepthFullScaleMs = 15.0f;
    static constexpr float chorusSkipMix = 0.001f;

    GlobalFxChain();

    // Message or audio thread before playback; sizes everything for blocks up to maxBlockSize.
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Audio thread. Longer blocks than prepared are processed in pieces where a stage needs it.
    void process (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& settings) noexcept;

    const GlobalDelay& getDelay() const noexcept { return delay; }

private:
    void applyChorusSettings (const GlobalFxSettings& settings) noexcept;
    void runChorus (juce::AudioBuffer<float>& buffer) noexcept;

    GlobalDelay delay;
    BandCrusher crusher;
    // A mono bus gets its own chorus so each instance always sees the channel count it was prepared for.
    juce::dsp::Chorus<float> stereoChorus, monoChorus;
    int maxBlock = 0;
};
