#pragma once

#include "sequencer/NoteEventLog.h"
#include "sequencer/PlayerPattern.h"

// One pass of a pattern as a standard MIDI file: the current bank's loop, or with bank looping
// on the whole chain (sixteen steps a bank), played from its start on its own clock by the same
// step player as the plug-in, so the notes are those the renderer's MIDI export writes for the
// pattern at that tempo.
namespace PatternMidiExport
{
    // The renderer's own default, so both files agree to the tick.
    inline constexpr double sampleRate = 48000.0;

    int stepsInPass (const PlayerPattern& pattern);
    // Samples from the first step to where the step after the pass would start.
    juce::int64 passSamples (const PlayerPattern& pattern, double sampleRate);

    // The notes of one pass on `channel`, every note ended by the pass's end.
    NoteEventLog playOnePass (PlayerPattern pattern, float midiDelayAmount, int channel, double sampleRate);
}
