/*
 * Decides which synth knobs show the mark for sequencer-carried values and sets a knob property
 * the look-and-feel draws from. A knob is marked when the pads hold recorded values for its
 * parameter, or when it is one of the step-sound parameters and any pad has a stored sound.
 * refresh reads each knob's parameter id from the property the synth panel sets, so knobs without
 * that id are never marked.
 */
#include "editor/synth/RecordedMark.h"

#include "editor/synth/SynthPanel.h"

namespace RecordedMark
{
bool carriesRecordedValues (const juce::String& parameterId, const StepPads& pads)
{
    return KnobAutomation::anyRecordedValues (parameterId, pads);
}

bool carriesStepSound (const juce::String& parameterId, const StepPads& pads)
{
    const auto& ids = StepSound::parameterIds();
    if (std::none_of (ids.begin(), ids.end(), [&parameterId] (const char* id) { return parameterId == id; }))
        return false;
    // Any one pad with a stored sound marks every step-sound knob, whichever pad it is on.
    return std::any_of (pads.begin(), pads.end(), [] (const SeqStep& s) { return s.sound.stored; });
}

void refresh (const std::vector<juce::Slider*>& knobs, const StepPads& pads)
{
    for (auto* knob : knobs)
    {
        const auto id = knob->getProperties()[SynthPanel::paramIdProperty].toString();
        const bool marked = id.isNotEmpty() && (carriesRecordedValues (id, pads) || carriesStepSound (id, pads));
        // Only knobs whose mark changes are touched, so an unchanged refresh costs no repaints.
        if (isMarked (*knob) != marked)
        {
            knob->getProperties().set (property, marked);
            knob->repaint();
        }
    }
}

bool isMarked (const juce::Slider& knob)
{
    // A knob never refreshed counts as unmarked.
    return (bool) knob.getProperties().getWithDefault (property, false);
}
}
