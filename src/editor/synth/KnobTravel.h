#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How a knob's travel maps to its parameter's values, where the parameter's own mapping (what
// the host automates) reads badly on a knob. The knob sends and shows plain values, so the host,
// sessions and recorded automation see the parameter exactly as before.
//  - Bipolar controls (a range from below zero to above it) put zero at twelve o'clock; each
//    half keeps the parameter's skew, measured from zero outwards.
//  - LFO rate spreads 0.05 .. 20 Hz evenly (logarithmically) over the travel above its first
//    twentieth, which reaches down to 0.01 Hz, and reads in Hz. The LFO runs at 20 Hz at most,
//    so a higher value (from the host or an old session) shows at the end of the travel.
namespace KnobTravel
{
    // Travel proportion (0 .. 1) to value and back, for a bipolar range.
    double bipolarValue (double proportion, double minimum, double maximum, double skew);
    double bipolarProportion (double value, double minimum, double maximum, double skew);

    // The LFO rate's travel.
    inline constexpr double lfoUsefulLow = 0.05, lfoUsefulHigh = 20.0;
    inline constexpr double lfoUsefulStart = 0.05, lfoUsefulEnd = 1.0;   // where they sit on the travel
    double lfoRateValue (double proportion, double minimum, double maximum);
    double lfoRateProportion (double value, double minimum, double maximum);
    juce::String lfoRateText (double hz);

    bool isBipolar (const juce::NormalisableRange<float>& range);

    // Gives a knob attached to the parameter its travel (and, for the LFO rate, its Hz text).
    // Call after the attachment is made and after any value-text rule: knobs of other
    // parameters are left as they are.
    void apply (juce::Slider& knob, const juce::RangedAudioParameter& parameter);
}
