#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "voice/PrivateMidiEvents.h"
#include "voice/VoiceParams.h"

// A sequencer step's own envelope and pan for the notes it plays, in the parameters' units
// (attack, decay and release in ms, sustain 0..1, pan -1..+1). The voice that plays a
// sequencer note uses it instead of the user's values; host notes never see it.
struct StepShape
{
    static constexpr int numFields = 5;   // 0 attack, 1 decay, 2 sustain, 3 release, 4 pan
    std::array<float, numFields> values { 20.0f, 100.0f, 1.0f, 800.0f, 0.0f };

    void applyTo (VoiceParams& p) const noexcept
    {
        p.ampAttack = values[0];
        p.ampDecay = values[1];
        p.ampSustain = values[2];
        p.ampRelease = values[3];
        p.modPan = values[4];
    }
};

// The shape each sequencer note number plays with, as the last step that set it left it.
struct StepShapeTable
{
    std::array<StepShape, 128> shapes {};
    std::array<bool, 128> valid {};
};

// Shapes travel inside the block's MIDI (PrivateMidiEvents), so the synthesiser splits its
// rendering at them like at any note. Filled by the processor before the voices render; audio
// thread only.
struct StepShapeEntry
{
    int note = 0;
    int field = -1;            // -1: the whole shape, else one field
    StepShape shape;
};

class StepShapeEvents : public PrivateMidiEvents<StepShapeEntry, 0x5a, 512>
{
public:
    static constexpr int channel = 16;   // the sequencer's notes
    using Entry = StepShapeEntry;
};
