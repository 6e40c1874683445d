#pragma once

#include <juce_core/juce_core.h>

// How the effect popup writes a control's value: with its unit and a precision that reads at a
// glance in a 50-pixel box ("25 ms", "50%", "1.50×", "200 Hz", "1/16", "Fold"). Rounded before
// it is written, so nothing ever reads "-0".
namespace EffectValueText
{
    enum class Unit
    {
        none,          // the effect has no such control
        percent,       // 0..1 shown as a whole percent
        ms,            // milliseconds, whole
        seconds,       // seconds shown as whole milliseconds
        hz,            // whole Hz (one decimal under 10 Hz)
        signedHz,      // a shift up or down: "+100 Hz"
        times,         // a ratio: "1.50×"
        whole,         // a count
        bits,          // "8 bit"
        divider,       // a rate divider: "÷4"
        choice,        // one of the control's labels
        stutterSlice,  // the stutter's slice: 1/8 .. 1/64 of a bar
        flangerHz,     // the flanger's LFO: rate x 1.5 + 0.1 Hz
    };

    Unit unitOf (int effect, int control);
    juce::String format (int effect, int control, double value);
}
