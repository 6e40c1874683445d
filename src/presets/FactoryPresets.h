#pragma once

#include "sequencer/SequencerModel.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The six presets built in code. Applying one clears the knob automation, sets its parameters
// (limited to each range and, except for "Init (Zero)", snapped to its interval), sets the FX web
// view and the engine, and, for "Init (Zero)" and the two sequence presets, writes the bank
// store, makes bank A current and resets tempo, division and loop length. Every preset ends by
// handing the sequencer data and FX settings to the processor.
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

    // False (nothing changed) for an index outside 0..5.
    static bool apply (int index, SequencerModel& model, juce::AudioProcessorValueTreeState& parameters);
};
