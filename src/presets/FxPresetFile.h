#pragma once

#include "sequencer/FxBankSnapshot.h"
#include <juce_core/juce_core.h>
#include <optional>

// ".zelvorafx": the FX web's mix settings as a fixed block of 1516 little-endian bytes (floats in
// IEEE single precision): master mix and pan, a reserved flag, twelve 16-byte effect records
// (enabled byte, padding, mix, pan, pitch) and eight reserved 164-byte blocks.
class FxPresetFile
{
public:
    static constexpr size_t fileSize = 1516;
    static constexpr const char* extension = ".zelvorafx";

    static juce::MemoryBlock toBytes (const FxBankSnapshot& settings);
    // Nothing when fewer than fileSize bytes are given; bytes after them are ignored. Values are
    // limited to their ranges; NaN and infinities read as the defaults (master mix 1, others 0).
    static std::optional<FxBankSnapshot> fromBytes (const void* data, size_t numBytes);

    // The name with ".zelvorafx" added when it does not already end in it.
    static juce::File withExtension (const juce::File& file);

    // Writes through a temporary file; false (target untouched) on failure.
    static bool save (const juce::File& file, const FxBankSnapshot& settings);
    // Reads only the first fileSize bytes; nothing for a missing, unreadable or short file.
    static std::optional<FxBankSnapshot> load (const juce::File& file);
};
