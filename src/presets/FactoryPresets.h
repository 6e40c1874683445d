#pragma once

#include "sequencer/SequencerModel.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The six presets built in code. Applying one clears the knob automation, sets its parameters
// (limited to each range and, except for "Init (Zero)", snapped to its interval), sets the FX web
// view and the engine, and, for "Init (Zero)" and the two sequence presets, writes the bank
// store, makes bank A current and resets tempo, division and loop length. A preset is a change
// of the whole session, applied in one go: as a host program or from the preset box alike.
class FactoryPresets
{
public:
    enum Index
    {
        initZero = 0,
        twangBass,
        superLead,
        zelvoraOne,
        zelvoraSeqOne,
        zelvoraSeqTwo,
        numPresets
    };

    static const std::array<const char*, numPresets>& names();
    // The index of a preset by its exact name, or -1.
    static int indexOf (const juce::String& name);

    // Changes a session into the preset's (any thread: it only reads the parameters' ranges).
    // False, and nothing changed, for an index outside 0..5.
    static bool buildSession (int index, SessionReplacement& session, const juce::AudioProcessorValueTreeState& parameters);

    // The same through a model: its session, changed, replaced at once (message thread).
    static bool apply (int index, SequencerModel& model, juce::AudioProcessorValueTreeState& parameters);
};
