#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Three-band master equaliser: low shelf at 200 Hz, peak at 1 kHz, high shelf at 4 kHz,
// direct-form-I biquads on the first two channels. Costs nothing while all gains are flat.
class MasterEq
{
public:
    static constexpr float lowShelfHz = 200.0f;
    static constexpr float peakHz = 1000.0f;
    static constexpr float highShelfHz = 4000.0f;
    static constexpr float activeGainDb = 0.1f;     // a stage below this is pass-through
    static constexpr float recomputeStepDb = 0.01f; // gains closer than this keep their coefficients

    void prepare (double sampleRate);

    // Recomputes the coefficients of all three stages for the given gains in dB.
    void computeEqCoefficients (float lowDb, float midDb, float highDb) noexcept;

    // Rebuilds when a gain moved by more than 0.01 dB, then filters channels 0 and 1
    // unless every applied gain is within 0.1 dB of flat.
    void process (juce::AudioBuffer<float>& buffer, float lowDb, float midDb, float highDb) noexcept;

    bool isActive() const noexcept;

private:
    static constexpr int numStages = 3;
    static constexpr int numChannels = 2;

    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct State
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    double sampleRate = 44100.0;
    Coefficients stages[numStages];
    State state[numChannels][numStages];
    float appliedGains[numStages] = { 0.0f, 0.0f, 0.0f };
};
