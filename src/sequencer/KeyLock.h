#pragma once

#include <juce_core/juce_core.h>
#include <array>

// Scales, key names and note names.
struct ScaleInfo
{
    const char* name;
    int numIntervals;
    std::array<int, 12> intervals;
};

namespace Scales
{
    inline constexpr int numScales = 14;
    inline constexpr int numKeys = 12;

    const ScaleInfo& get (int scaleIndex);        // clamped to the table
    const char* keyName (int key);                // "C" .. "B", clamped
    juce::String noteName (int midiNote);         // 60 -> "C4"
}

// Key lock: keeps edited notes inside a key and scale. Playback never consults it.
struct KeyLock
{
    bool enabled = false;
    int key = 0;     // 0..11
    int scale = 0;   // 0..13

    bool isNoteInScale (int note) const;

    // The note itself when in the scale, else the closest scale note within 6 semitones
    // (the lower one at equal distance), else the note unchanged.
    int nearestScaleNote (int note) const;

    // The first scale note from note + delta onwards in delta's direction, or the note unchanged
    // when the search leaves 0..127.
    int scaleStep (int note, int delta) const;
};
