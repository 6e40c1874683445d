#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "sequencer/KnobAutomation.h"

// Which knobs carry values the sequencer plays back: values recorded for the knob on the pads,
// or a captured step sound, which holds gain, waves, pulse width, mix, detune, cutoff, resonance,
// drive, filter envelope amount and the amp envelope. Such a knob shows a mark, and its menu
// clears what it carries.
namespace RecordedMark
{
    // The knob property the look-and-feel reads to draw the mark.
    inline constexpr const char* property = "carriesRecordedValues";

    bool carriesRecordedValues (const juce::String& parameterId, const StepPads& pads);
    bool carriesStepSound (const juce::String& parameterId, const StepPads& pads);

    // Sets the property on each knob (by its "paramId") and repaints those that changed.
    void refresh (const std::vector<juce::Slider*>& knobs, const StepPads& pads);

    bool isMarked (const juce::Slider& knob);
}
