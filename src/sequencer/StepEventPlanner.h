#pragma once

#include "sequencer/SeqStep.h"
#include <vector>

// Parameter identifiers that the step player writes or reads.
namespace SeqParamIds
{
    inline const juce::String modPan { "modPan" };
    inline const juce::String ampAttack { "ampAttack" };
    inline const juce::String ampDecay { "ampDecay" };
    inline const juce::String ampSustain { "ampSustain" };
    inline const juce::String ampRelease { "ampRelease" };
    inline const juce::String bpm { "bpm" };
    inline const juce::String midiDelay { "midiDelay" };
}

// Step clock arithmetic. Divisions: 0 "1/4", 1 "1/8", 2 "1/16", 3 "1/32", 4 "1/8T", 5 "1/16T".
namespace StepTiming
{
    inline constexpr int numDivisions = 6;

    double divisionFactor (int division);          // quarter notes per step
    int stepIntervalMs (double bpm, int division); // int(60000 / bpm x factor), at least 1
    int clockTicksPerStep (int division);          // MIDI clocks (24 per quarter) per step
    int stepsPerQuarter (int division);            // for time-signature loop lengths
    double sixteenthMs (double bpm);               // 15000 / bpm, whatever the division
    int gateMs (double bpm);                       // int(sixteenth x 0.8)
    const char* divisionName (int division);
}

// One timed action of a triggered step, relative to the trigger.
struct StepEvent
{
    enum class Type { noteOn, noteOff, parameter };

    int timeMs = 0;
    Type type = Type::noteOn;
    int note = 0;
    float velocity = 0.0f;        // note-on only, 0..1
    juce::String parameterId;     // parameter only
    float value = 0.0f;           // parameter only, normalised
};

// Works out what a triggered step does and when, as a list in trigger order. The caller sends
// the events at time 0 at once and schedules the rest.
namespace StepEventPlanner
{
    // Everything an active pad does: pan and envelope values, ramps, its notes and its echoes.
    // Returns nothing for an inactive pad.
    std::vector<StepEvent> planStep (const std::array<SeqStep, numSeqSteps>& pads, int stepIndex, double bpm,
                                     float midiDelayAmount);

    // Distance 1..16 to the next active step whose behaviour is not `excludedBehaviour`
    // (positions wrap at 16, so 16 is the step itself); 0 when there is none.
    int distanceToNext (const std::array<SeqStep, numSeqSteps>& pads, int stepIndex, int excludedBehaviour);

    void appendNotes (std::vector<StepEvent>& out, const std::array<SeqStep, numSeqSteps>& pads, int stepIndex,
                      double bpm);
    void appendEchoes (std::vector<StepEvent>& out, int note, float velocity, double bpm, float midiDelayAmount);
    void appendRamp (std::vector<StepEvent>& out, const OverTimeRamp& ramp, const juce::String& parameterId,
                     bool bipolar, int spanMs);
}
