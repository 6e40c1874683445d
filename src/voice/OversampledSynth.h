#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "voice/Voice.h"
#include "voice/VoicePoolSynthesiser.h"

// The pool of eight voices, rendered at the host rate or at twice it and decimated.
class OversampledSynth
{
public:
    static constexpr int numVoices = 8;

    OversampledSynth();

    // Stores the rates, re-rates the voices (which stops all notes without tail when the
    // rate changes) and sizes the 2x buffers for blocks up to blockSize. Allocates: call it
    // from prepareToPlay, never while audio runs on another thread.
    void prepareSynth (double sampleRate, int blockSize);

    // Switches the 2x path. Meant for the audio thread at the start of a block: it only
    // re-rates the voices; the buffers were sized by prepareSynth.
    void setOversample (bool shouldOversample);
    bool isOversampled() const noexcept { return oversample; }

    // Renders one block at twice the host rate into `buffer`, replacing its content.
    void renderSynth (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    void setVoiceParams (const VoiceParams& p) noexcept;

    VoicePoolSynthesiser synth;

    double getHostSampleRate() const noexcept { return hostSampleRate; }
    int getHostBlockSize() const noexcept { return hostBlockSize; }
    int getVoiceCount() const noexcept { return voiceCount; }
    SynthVoice* getSynthVoice (int index) const;
    // Seeds every voice's random draws (each voice its own), for renders that must repeat.
    void seedRandom (juce::int64 seed) noexcept;

private:
    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct BiquadState
    {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    static Biquad designDecimatorStage (double q);
    void applyRate();
    void renderChunk (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int num);

    double hostSampleRate = 44100.0;
    int hostBlockSize = 512;
    int voiceCount = numVoices;
    bool oversample = false;

    juce::AudioBuffer<float> buffer2x;
    juce::MidiBuffer midi2x;
    Biquad stage1, stage2;
    std::array<std::array<BiquadState, 2>, 2> decimatorState {}; // [channel][stage]
};
