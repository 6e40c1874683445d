#pragma once

#include "sequencer/MenuDescription.h"
#include "sequencer/SequencerHost.h"

// How undo steps are named in the window ("Undo Cutoff 1200 Hz -> 800 Hz").
namespace HistoryNames
{
    // "Cutoff 1200 Hz -> 800 Hz", "Osc1 Wave Saw -> PWM".
    juce::String parameterChange (const juce::String& id, const SequencerHost::ParameterDisplay& before,
                                  const SequencerHost::ParameterDisplay& after);
    // A value as the step names it: a discrete parameter's label, else the number in the
    // parameter's unit.
    juce::String valueText (const juce::String& id, const SequencerHost::ParameterDisplay& value);
    // The unit a parameter's values are named in ("Hz", "ms"), empty for plain numbers.
    juce::String unitOf (const juce::String& id);
    // The host's name without a unit in brackets: "Detune (cents)" -> "Detune".
    juce::String shortName (const juce::String& hostName);
    // A number with three significant figures at most, trailing zeros dropped: 1200, 0.35, 12.5.
    juce::String number (float value);

    // A menu item as a step names it: the top-level submenu it sits in, without the value in
    // brackets its title shows, and the item ("Velocity 60", "Clear (Reset to Default)").
    juce::String menuItem (const MenuDescription& menu, int id);

    // "Step 3", counted from 1.
    juce::String step (int index);
    // "A" .. "D".
    juce::String bank (int index);
}
