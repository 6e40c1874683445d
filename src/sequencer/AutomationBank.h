#pragma once

#include "sequencer/SeqStep.h"

inline constexpr int numAutomationBanks = 4;

// One stored set of per-step knob automation: recorded values and a step sound for each pad.
struct AutomationBank
{
    std::array<std::map<juce::String, float>, numSeqSteps> recordedValues {};
    std::array<StepSound, numSeqSteps> sounds {};
};
