#pragma once

#include <juce_core/juce_core.h>

// Writes a whole file through a temporary file next to the target, which then replaces it, so a
// crash or a full disk leaves either the old file or the new one, never half of one. The temporary
// name is hidden and ends in ".tmp", so a leftover never shows up among the presets.
class SafeFileWriter
{
public:
    // False, with the target untouched, when the data could not be written in full.
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);
    static bool replaceWithText (const juce::File& target, const juce::String& text);

    static juce::File temporaryFileFor (const juce::File& target);
};
