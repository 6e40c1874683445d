#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "voice/VoiceEnvelope.h"
#include "voice/VoiceParams.h"

// The one sound of the pool: every note on every channel.
class BasicSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One voice of the pool. Renders a sine at its (glided, bent, shifted) pitch shaped by
// its amp envelope; the full oscillator / filter chain replaces the sine later.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    SynthVoice();
    ~SynthVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override { return sound != nullptr; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void prepareVoice (double rate);
    void setParams (const VoiceParams& p) noexcept { params = p; }
    const VoiceParams& getParams() const noexcept { return params; }

    // Read-outs for tests and meters.
    float getBendSemitones() const noexcept { return bend; }
    float getCurrentFrequency() const noexcept { return currentFrequency; }
    double getVoiceSampleRate() const noexcept { return voiceSampleRate; }
    const VoiceEnvelope& getAmpEnvelope() const noexcept { return ampEnv; }

private:
    double voiceSampleRate = 44100.0;
    VoiceEnvelope ampEnv, filterEnv;
    VoiceParams params;

    float noteFrequency = 440.0f;
    float currentFrequency = 440.0f;
    float bend = 0.0f;
    float velocity = 1.0f;
    bool accent = false;
    double phase = 0.0;
};
