#pragma once

#include "master/GlobalFxSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <vector>

// Three-band crusher: low and high bands from Linkwitz-Riley crossovers, the mid band is
// the rest, so the bands always add back to the input. Each band is driven, sample-held and
// quantised by its own amount; the sum is saturated with tanh(1.5 x).
class BandCrusher
{
public:
    static constexpr float initialLowXoverHz = 200.0f;
    static constexpr float initialHighXoverHz = 4000.0f;
    static constexpr float sumDrive = 1.5f;

    BandCrusher();

    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    void process (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& settings) noexcept;

private:
    static constexpr int numBands = 3;

    juce::dsp::LinkwitzRileyFilter<float> lowCrossover, highCrossover;
    std::vector<float> held[numBands];
    std::vector<int> holdCounter[numBands];
    int numPreparedChannels = 0;
    double sampleRate = 44100.0;
};
