#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Signal measurements shared by the tests: audio is judged by its properties.
namespace testsupport
{
float peak (const juce::AudioBuffer<float>& buffer, int channel = -1, int start = 0, int num = -1);
float rms (const float* data, int numSamples);
bool allFinite (const juce::AudioBuffer<float>& buffer);

// Frequency estimated from upward zero crossings, with sub-sample interpolation.
double zeroCrossingFrequency (const float* data, int numSamples, double sampleRate);

// Magnitude of one frequency (Goertzel), normalised so a unit sine reads about 0.5.
double toneMagnitude (const float* data, int numSamples, double sampleRate, double frequency);

// Index of the first sample whose magnitude exceeds the threshold, or -1.
int firstAbove (const float* data, int numSamples, float threshold);
}
