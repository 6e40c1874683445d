#pragma once

#include <juce_core/juce_core.h>

#include "voice/OscillatorShapes.h"

// One oscillator: seven shapes, band-limited by tabled step and corner residuals, with a
// second evaluation at half the step (and a light smoother) above 5 kHz. The voice runs its
// sixteen oscillators through OscillatorBank, which computes the same thing lane-parallel;
// this single-oscillator form is the reference the bank is held to.
class VoiceOscillator
{
public:
    static constexpr float minFrequency = 1.0f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float antiAliasAbove = 5000.0f;
    static constexpr float antiAliasSmoothing = 0.35f;

    void setSampleRate (double rate) noexcept;
    void setFrequency (float hz) noexcept;
    void setWaveType (int type) noexcept { waveType = type; }
    void setPulseWidth (float width) noexcept;

    // Produces one sample; wrapped() then tells whether the main phase wrapped in it.
    float nextSample() noexcept;
    bool wrapped() const noexcept { return didWrap; }
    // Produces one sample as osc 2 under hard sync, given where osc 1 stood at this sample
    // (its phase before it produced it) and its phase step: the restart falls between samples
    // at the instant osc 1 wrapped.
    float nextSampleSyncedTo (float masterPhase, float masterIncrement) noexcept;

    float getPhase() const noexcept { return phase; }
    void setPhase (float p) noexcept { phase = p; }
    float getSubPhase() const noexcept { return subPhase; }
    float getFrequency() const noexcept { return frequency; }
    float getIncrement() const noexcept { return increment; }
    bool isAntiAliasActive() const noexcept { return antiAliasActive; }
    void resetAntiAlias() noexcept { antiAliasState = 0.0f; }

private:
    double sampleRate = 44100.0;
    float frequency = 440.0f;
    float phase = 0.0f;
    float increment = 0.01f;
    int waveType = oscshape::sine;
    float subPhase = 0.0f;
    float subIncrement = 0.005f;
    float pulseWidth = 0.5f;
    juce::Random random;
    float noiseState = 0.0f;
    bool antiAliasEnabled = true;
    bool antiAliasActive = false;
    float antiAliasState = 0.0f;
    bool didWrap = false;
    const oscshape::ResidualTable* residuals = &oscshape::ResidualTable::get(); // built on the message thread
};
