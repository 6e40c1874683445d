#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

#include "voice/VoiceParams.h"

// Values a host gives one sounding note instead of the whole instrument, and the names it gives
// its notes. They reach the voice of that note alone, on top of the shared parameters, which
// they never change.

// A host's own name for a note it sends: its id (-1 none), the port, the MIDI channel 1..16 and
// the key. The voice that plays the note keeps it, and gives it back when the note ends.
struct NoteTag
{
    int id = -1;
    int port = 0;
    int channel = 1;
    int key = 0;

    bool operator== (const NoteTag& o) const noexcept
    {
        return id == o.id && port == o.port && channel == o.channel && key == o.key;
    }
};

// The notes an event addresses: each part -1 for any. All four -1 addresses every note, and a
// value for the whole instrument.
struct NoteMatch
{
    int id = -1, port = -1, channel = -1, key = -1;

    bool isEveryNote() const noexcept { return id < 0 && port < 0 && channel < 0 && key < 0; }
};

// One note's values. The first ones are offsets in a parameter's normalised range (0..1 across
// it, through its skew), added to the shared value and kept inside the range; the last ones are
// the note's own tuning (semitones), volume (a gain, 1 unchanged) and pan (-1..+1, added).
struct NoteValues
{
    enum Field
    {
        cutoff,
        resonance,
        filterEnvAmount,
        drive,
        oscMix,
        pulseWidth,
        detune,
        pan,
        numOffsets,
        tuning = numOffsets,
        volume,
        panPosition,
        numFields
    };

    using Array = std::array<float, numFields>;
    static constexpr Array neutral { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f };

    // A value that can be set: finite, and a field that exists.
    static bool accepts (int field, float value) noexcept
    {
        return field >= 0 && field < numFields && std::isfinite (value);
    }
};

// The ranges of the parameters the offsets move, in field order (the processor knows them).
using NoteOffsetRanges = std::array<juce::NormalisableRange<float>, NoteValues::numOffsets>;

// The voice parameter each offset moves, in field order.
float& noteOffsetTarget (VoiceParams& p, int field) noexcept;

// Applies a note's values to its voice's copy of the parameters.
void applyNoteValues (VoiceParams& p, const NoteValues::Array& values, const NoteOffsetRanges& ranges) noexcept;

// Host notes whose voices fell silent (or that never got one) since the host was last told.
// Audio thread, and the pool's prepare while no audio runs.
class NoteEndLog
{
public:
    static constexpr int capacity = 256;

    void add (const NoteTag& tag) noexcept
    {
        if (count < capacity)
            tags[(size_t) count++] = tag;
        else
            ++dropped;
    }
    int size() const noexcept { return count; }
    const NoteTag& operator[] (int i) const noexcept { return tags[(size_t) i]; }
    void clear() noexcept { count = 0; }
    // Ends that found the log full (never in practice: eight voices end a few notes a block).
    int getDropped() const noexcept { return dropped; }

private:
    std::array<NoteTag, capacity> tags {};
    int count = 0, dropped = 0;
};

// What the pool shares with its voices about single notes: the ranges, the offsets for every
// note (a value for the whole instrument, kept for notes yet to come), the tag of the note that
// starts now and the log of ended host notes. Audio thread only.
struct VoiceNoteContext
{
    NoteOffsetRanges ranges;
    NoteValues::Array everyNote = NoteValues::neutral;   // offsets only
    bool everyNoteActive = false;
    NoteTag startingTag;
    bool hasStartingTag = false;
    NoteEndLog ends;
};
