#include "editor/fxweb/EffectValueText.h"

#include <array>
#include <cmath>

namespace EffectValueText
{
namespace
{
using U = Unit;
constexpr std::array<std::array<Unit, 4>, 12> units { {
    { U::percent, U::percent, U::ms, U::percent },           // Reverb: room, damp, pre-delay, width
    { U::percent, U::choice, U::percent, U::percent },       // Delay: feedback, division, filter, spread
    { U::percent, U::percent, U::choice, U::none },          // Distortion: drive, tone, type
    { U::times, U::percent, U::seconds, U::none },           // HalfTime: speed, smooth, grain
    { U::times, U::percent, U::percent, U::none },           // StereoWidth: width, mid, side
    { U::times, U::seconds, U::percent, U::none },           // TimeStretch: ratio, grain, smooth
    { U::stutterSlice, U::whole, U::percent, U::percent },   // Stutter: rate, reps, decay, chance
    { U::flangerHz, U::percent, U::percent, U::percent },    // Flanger: rate, depth, feedback, manual
    { U::bits, U::divider, U::percent, U::none },            // Bitcrush: bits, rate, dither
    { U::signedHz, U::choice, U::percent, U::none },         // FreqShift: shift, mode, mix
    { U::hz, U::choice, U::percent, U::none },               // RingMod: freq, shape, depth
    { U::ms, U::choice, U::none, U::none },                  // TapeStop: time, curve
} };

// The labels of the stepped controls, as the host shows them.
juce::StringArray labelsOf (int effect, int control)
{
    if (effect == 1 && control == 1)
        return { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T" };
    if (effect == 2 && control == 2)
        return { "Soft", "Hard", "Fold", "Rectify" };
    if (effect == 9 && control == 1)
        return { "Up", "Down", "Both" };
    if (effect == 10 && control == 1)
        return { "Sine", "Triangle", "Saw", "Square" };
    if (effect == 11 && control == 1)
        return { "Exponential", "Linear", "Logarithmic" };
    return {};
}

// A number at that many decimals, never "-0".
juce::String number (double v, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    double r = std::round (v * scale) / scale;
    if (r == 0.0)
        r = 0.0;
    return decimals == 0 ? juce::String ((juce::int64) r) : juce::String (r, decimals);
}
}

Unit unitOf (int effect, int control)
{
    if (effect < 0 || effect >= (int) units.size() || control < 0 || control >= 4)
        return Unit::none;
    return units[(size_t) effect][(size_t) control];
}

juce::String format (int effect, int control, double v)
{
    const int step = (int) std::lround (v);
    switch (unitOf (effect, control))
    {
        case Unit::percent: return number (v * 100.0, 0) + "%";
        case Unit::ms: return number (v, 0) + " ms";
        case Unit::seconds: return number (v * 1000.0, 0) + " ms";
        case Unit::hz: return number (v, std::abs (v) < 10.0 ? 1 : 0) + " Hz";
        case Unit::signedHz:
        {
            const auto n = number (v, 0);
            return (n != "0" && v > 0.0 ? "+" : "") + n + " Hz";
        }
        case Unit::times: return number (v, 2) + juce::String::fromUTF8 ("\xc3\x97");
        case Unit::whole: return number (v, 0);
        case Unit::bits: return number (v, 0) + " bit";
        case Unit::divider: return juce::String::fromUTF8 ("\xc3\xb7") + number (v, 0);
        case Unit::choice:
        {
            const auto labels = labelsOf (effect, control);
            return labels.isEmpty() ? number (v, 0) : labels[juce::jlimit (0, labels.size() - 1, step)];
        }
        case Unit::stutterSlice: return "1/" + juce::String (8 << (int) std::lround (juce::jlimit (0.0, 1.0, v) * 3.0));
        case Unit::flangerHz: return number (v * 1.5 + 0.1, 2) + " Hz";
        case Unit::none: break;
    }
    return number (v, 2);
}
}
