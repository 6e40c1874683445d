#pragma once

#include <juce_core/juce_core.h>

#include "sequencer/AutomationBank.h"
#include "sequencer/SeqStep.h"

// What a stored "Step" element carries besides its attributes, shared by the session document
// and preset files:
//     <Automation gain="" osc1Wave="" ... ampRelease=""/>      the step sound, when one is stored
//     <KnobAutomation cutoff="0.42" .../>                      recorded values, when there are any
//     <Ramp target="pan|attack|decay|sustain|release" start="" end="" duration="" enabled=""/>
// Readers accept steps without any of them.
namespace StepXml
{
    inline constexpr int maxRecordedValues = 1024;

    // Writes the step sound and the recorded values as children of `step`.
    void writeAutomation (juce::XmlElement& step, const StepSound& sound, const std::map<juce::String, float>& recorded);
    // A missing "Automation" clears the stored flag; a missing "KnobAutomation" empties the values.
    void readAutomation (const juce::XmlElement& step, StepSound& sound, std::map<juce::String, float>& recorded);

    // The five ramps, one "Ramp" child each.
    void writeRamps (juce::XmlElement& step, const std::array<OverTimeRamp, StepRamp::count>& ramps);
    // The first "Ramp" of each known target sets that ramp, its values limited (start and end
    // 0..100, duration to the nearest quarter in 0.25..1); ramps without an element keep theirs.
    void readRamps (const juce::XmlElement& step, std::array<OverTimeRamp, StepRamp::count>& ramps);

    const char* rampTargetName (int ramp);
}
