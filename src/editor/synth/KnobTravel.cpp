/*
 * Builds the custom knob travels. Each value/proportion pair is a mapping and its inverse. apply
 * installs them, with its own snapping rule, on a slider's range. It picks the LFO rate mapping by
 * parameter ID first, then the bipolar mapping by the sign of the range's ends.
 */
#include "editor/synth/KnobTravel.h"

#include "core/Parameters.h"

#include <cmath>

namespace KnobTravel
{
namespace
{
// Non-finite input becomes 0, so callers always get a proportion in 0 .. 1.
double clamp01 (double x) { return juce::jlimit (0.0, 1.0, std::isfinite (x) ? x : 0.0); }

// Logarithmic between two points of the travel.
double logBetween (double t, double from, double to) { return from * std::pow (to / from, t); }
// Inverse of logBetween: where v sits between from and to on a log scale, 0 at from and 1 at to.
double logPosition (double v, double from, double to) { return std::log (v / from) / std::log (to / from); }
}

// The lower half of the travel maps to minimum .. 0 and the upper half to 0 .. maximum, each
// shaped as |d|^(1/skew). With skew 0.5, a proportion of 0.75 gives d 0.5 and shaped 0.25, so a
// quarter of maximum. A proportion of 0.5 is always exactly zero.
double bipolarValue (double proportion, double minimum, double maximum, double skew)
{
    const double d = 2.0 * clamp01 (proportion) - 1.0;
    const double shaped = std::pow (std::abs (d), 1.0 / skew);
    return d >= 0.0 ? maximum * shaped : minimum * shaped;
}

// Inverse of bipolarValue. The value is clamped first, and each half divides by its own end, so
// this needs maximum above zero and minimum below it, as isBipolar requires.
double bipolarProportion (double value, double minimum, double maximum, double skew)
{
    const double v = juce::jlimit (minimum, maximum, value);
    const double d = v >= 0.0 ? std::pow (v / maximum, skew) : -std::pow (v / minimum, skew);
    return clamp01 ((d + 1.0) * 0.5);
}

// The first 0.05 of the travel runs logarithmically from minimum up to 0.05 Hz, and the rest from
// 0.05 to 20 Hz. For example, 0.525 is halfway through the upper part, giving 0.05 · 400^0.5 = 1
// Hz. The maximum argument is ignored.
double lfoRateValue (double proportion, double minimum, double)
{
    const double p = clamp01 (proportion);
    if (p < lfoUsefulStart)
        return logBetween (p / lfoUsefulStart, minimum, lfoUsefulLow);
    return logBetween ((p - lfoUsefulStart) / (lfoUsefulEnd - lfoUsefulStart), lfoUsefulLow, lfoUsefulHigh);
}

// Inverse of lfoRateValue: 1 Hz gives log 20 / log 400 = 0.5 of the upper part, so 0.05 + 0.95 ·
// 0.5 = 0.525.
double lfoRateProportion (double value, double minimum, double maximum)
{
    const double v = juce::jlimit (minimum, maximum, value);
    if (v < lfoUsefulLow)
        return clamp01 (lfoUsefulStart * logPosition (v, minimum, lfoUsefulLow));
    // Values at or above 20 Hz, up to the range's maximum, pin to the end of the travel.
    if (v >= lfoUsefulHigh)
        return 1.0;
    return clamp01 (lfoUsefulStart + (lfoUsefulEnd - lfoUsefulStart) * logPosition (v, lfoUsefulLow, lfoUsefulHigh));
}

juce::String lfoRateText (double hz)
{
    // Two significant decimals below 10 Hz, one above: "0.05 Hz", "9.88 Hz", "20.0 Hz".
    return juce::String (hz, hz < 10.0 ? 2 : 1) + " Hz";
}

bool isBipolar (const juce::NormalisableRange<float>& range)
{
    // Strict on both sides: a range that starts or ends at zero is not bipolar and keeps its own
    // mapping.
    return range.start < 0.0f && range.end > 0.0f;
}

void apply (juce::Slider& knob, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const double lo = range.start, hi = range.end, interval = range.interval;
    // Clamps, rounds to the nearest interval step counted from lo, then clamps again because
    // rounding can step past hi. With lo 0 and interval 0.5, 1.3 snaps to 1.5. A zero interval
    // only clamps.
    auto snap = [lo, hi, interval] (double, double, double v) {
        v = juce::jlimit (lo, hi, v);
        return interval > 0.0 ? juce::jlimit (lo, hi, lo + interval * std::round ((v - lo) / interval)) : v;
    };

    if (parameter.getParameterID() == ParamIDs::lfoRate)
    {
        knob.setNormalisableRange ({ lo, hi, [] (double a, double b, double p) { return lfoRateValue (p, a, b); },
                                     [] (double a, double b, double v) { return lfoRateProportion (v, a, b); }, snap });
        knob.textFromValueFunction = [] (double v) { return lfoRateText (v); };
        // Typed text is read as its leading number, so "2.5 Hz" and "2.5" both give 2.5.
        knob.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue(); };
        // Redraws the text box in the Hz format at once, rather than at the next value change.
        knob.updateText();
        // Returning here keeps the LFO rate out of the bipolar check below.
        return;
    }

    if (isBipolar (range))
    {
        // A non-positive skew falls back to 1 (linear halves), which keeps 1/skew in bipolarValue
        // finite.
        const double skew = range.skew > 0.0f ? (double) range.skew : 1.0;
        knob.setNormalisableRange ({ lo, hi, [skew] (double a, double b, double p) { return bipolarValue (p, a, b, skew); },
                                     [skew] (double a, double b, double v) { return bipolarProportion (v, a, b, skew); },
                                     snap });
    }
}
}
