#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#include "RenderOptions.h"

class ZelvoraAudioProcessor;

// Drives ZelvoraAudioProcessor block by block, as a host would, and writes a 24-bit WAV.
class OfflineRenderer
{
public:
    struct TimedEvent
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    explicit OfflineRenderer (const RenderOptions& options);

    // Returns an empty string on success, else a one-line reason.
    juce::String run();

    // Sets a parameter from text in its own units; choices take an index or a label.
    static juce::String applyPlainValue (ZelvoraAudioProcessor& processor, const juce::String& id, const juce::String& text);

    static std::vector<TimedEvent> builtInRiff (double sampleRate);
    static juce::String readMidiFile (const juce::File& file, double sampleRate, std::vector<TimedEvent>& events);
    static juce::String loadState (ZelvoraAudioProcessor& processor, const juce::File& file);

private:
    juce::String savePreset (ZelvoraAudioProcessor& processor) const;

    RenderOptions options;
};
