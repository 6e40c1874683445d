#pragma once

#include <juce_core/juce_core.h>

#include "presets/PresetInfo.h"

// What the preset list needs of a preset file, read without building the whole document: whether
// its markup is whole (every element closed, quotes and comments ended, one root named
// "ZelvoraPreset") and its description. A file of a few tens of kilobytes is skimmed in well under
// a tenth of the time a full parse takes, so thousands of files list in a second. A load still
// parses the whole file; what the skim passes and the parser refuses is found then.
namespace PresetDocumentSkim
{
    // The description (the file's name and "User" without one), or false and the reason a load
    // would give. `data` is the file's bytes.
    bool read (const juce::MemoryBlock& data, const juce::String& fallbackName, PresetInfo& info, juce::String& problem);
}
