#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

#include "voice/VoiceParams.h"

// Ties each VoiceParams field to its parameter, so the block snapshot is read through
// cached raw value pointers and the de-zip can walk the float fields.
class VoiceParamsBinding
{
public:
    enum class Kind { real, integer, flag };

    struct Field
    {
        const juce::String* id;
        Kind kind;
        float VoiceParams::*real;
        int VoiceParams::*integer;
        bool VoiceParams::*flag;
    };

    static const std::array<Field, VoiceParams::numFields>& fields();

    explicit VoiceParamsBinding (juce::AudioProcessorValueTreeState& tree);

    // Plain values: integers truncated toward zero, flags on above 0.5. Non-finite
    // values read as the parameter's default so nothing downstream sees NaN.
    VoiceParams read() const noexcept;

    // s += c * (target - s) on the float fields; integers and flags are copied. Returns whether
    // any field changed (a de-zip that has arrived steps in place).
    static bool smoothToward (VoiceParams& state, const VoiceParams& target, float coeff) noexcept;

private:
    std::array<std::atomic<float>*, VoiceParams::numFields> values {};
    std::array<float, VoiceParams::numFields> defaults {};
};
