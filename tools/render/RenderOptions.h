#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// What a zelvora-render command line asks for.
struct RenderOptions
{
    juce::File out;
    juce::File midi;
    juce::File state;
    juce::File pattern;
    juce::File midiOut;
    juce::String preset;    // a factory preset's name or a preset file
    bool sequence = false;  // play the sequencer's pattern from time 0
    std::optional<double> seconds;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::vector<std::pair<juce::String, juce::String>> sets; // id, value text
    // Writes what was loaded and set as a preset file (before any render).
    juce::File savePreset;
    juce::String presetCategory, presetAuthor, presetTags, presetComment;

    // Parses argv; on failure returns nothing and puts a one-line reason in `error`.
    static std::optional<RenderOptions> parse (const juce::StringArray& args, juce::String& error);
    static juce::String usage();
};
