/*
 * Holds the scale table and the twelve key names and answers the key lock's questions. A note
 * belongs to the scale when its pitch class, measured up from the key, is one of the scale's
 * intervals. The other two methods search outward from a note, one semitone at a time, for such a
 * note. Table lookups clamp their index, so any int is accepted.
 */
#include "sequencer/KeyLock.h"

namespace
{
// Each row gives a name, how many intervals are used, and semitones above the key. Entries past
// the count stay zero and are never read, because isNoteInScale loops only up to numIntervals.
const std::array<ScaleInfo, Scales::numScales> scaleTable { {
    { "Major", 7, { 0, 2, 4, 5, 7, 9, 11 } },
    { "Minor", 7, { 0, 2, 3, 5, 7, 8, 10 } },
    { "Harmonic Min", 7, { 0, 2, 3, 5, 7, 8, 11 } },
    { "Melodic Min", 7, { 0, 2, 3, 5, 7, 9, 11 } },
    { "Dorian", 7, { 0, 2, 3, 5, 7, 9, 10 } },
    { "Phrygian", 7, { 0, 1, 3, 5, 7, 8, 10 } },
    { "Phrygian Dom", 7, { 0, 1, 4, 5, 7, 8, 10 } },
    { "Lydian", 7, { 0, 2, 4, 6, 7, 9, 11 } },
    { "Mixolydian", 7, { 0, 2, 4, 5, 7, 9, 10 } },
    { "Locrian", 7, { 0, 1, 3, 5, 6, 8, 10 } },
    { "Minor Pent", 5, { 0, 3, 5, 7, 10 } },
    { "Major Pent", 5, { 0, 2, 4, 7, 9 } },
    { "Blues", 6, { 0, 3, 5, 6, 7, 10 } },
    { "Hungarian Min", 7, { 0, 2, 3, 6, 7, 8, 11 } },
} };

const std::array<const char*, Scales::numKeys> keyNames { "C", "C#", "D", "D#", "E", "F",
                                                          "F#", "G", "G#", "A", "A#", "B" };

constexpr int maxNearestDistance = 6;
}

namespace Scales
{
const ScaleInfo& get (int scaleIndex)
{
    return scaleTable[(size_t) juce::jlimit (0, numScales - 1, scaleIndex)];
}

const char* keyName (int key)
{
    return keyNames[(size_t) juce::jlimit (0, numKeys - 1, key)];
}

juce::String noteName (int midiNote)
{
    // The double modulo keeps negative notes inside the name table. The octave is midiNote / 12 -
    // 1, so 60 gives "C" + "4" = "C4".
    return juce::String (keyNames[(size_t) (((midiNote % 12) + 12) % 12)]) + juce::String (midiNote / 12 - 1);
}
}

bool KeyLock::isNoteInScale (int note) const
{
    const auto& s = Scales::get (scale);
    // The degree is semitones above the key, wrapped into 0..11. For example, note 61 (C#) with
    // key 2 (D) gives (1 - 2 + 12) % 12 = 11.
    const int degree = (((note % 12) - juce::jlimit (0, 11, key) + 12) % 12 + 12) % 12;
    for (int i = 0; i < s.numIntervals; ++i)
        if (s.intervals[(size_t) i] == degree)
            return true;
    return false;
}

int KeyLock::nearestScaleNote (int note) const
{
    if (isNoteInScale (note))
        return note;

    // At each distance the lower note is tried before the upper one, which is what breaks ties
    // downwards. Candidates outside 0..127 are skipped.
    for (int d = 1; d <= maxNearestDistance; ++d)
    {
        if (note - d >= 0 && isNoteInScale (note - d))
            return note - d;
        if (note + d <= 127 && isNoteInScale (note + d))
            return note + d;
    }
    return note;
}

int KeyLock::scaleStep (int note, int delta) const
{
    int r = note + delta;
    while (r >= 0 && r <= 127)
    {
        if (isNoteInScale (r))
            return r;
        // The search moves upward only for a positive delta. With delta 0 and an off-scale note it
        // therefore searches downward.
        r += delta > 0 ? 1 : -1;
    }
    return note;
}
