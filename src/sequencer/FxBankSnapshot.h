#pragma once

#include <juce_core/juce_core.h>
#include <array>

// The FX web's mix settings: the view's mirror, its per-bank snapshots A and B, and the
// persistent part of the processor's FX snapshot all carry these values.
struct FxBankSnapshot
{
    static constexpr int numEffects = 12;
    static constexpr float maxPitch = 24.0f;

    float masterMix = 0.0f;   // 0..1
    float masterPan = 0.0f;   // -1..1
    std::array<bool, numEffects> enabled {};
    std::array<float, numEffects> level {};   // 0..1
    std::array<float, numEffects> pan {};     // -1..1
    std::array<float, numEffects> pitch {};   // semitones -24..24

    FxBankSnapshot clamped() const
    {
        FxBankSnapshot s (*this);
        s.masterMix = juce::jlimit (0.0f, 1.0f, masterMix);
        s.masterPan = juce::jlimit (-1.0f, 1.0f, masterPan);
        for (int i = 0; i < numEffects; ++i)
        {
            s.level[(size_t) i] = juce::jlimit (0.0f, 1.0f, level[(size_t) i]);
            s.pan[(size_t) i] = juce::jlimit (-1.0f, 1.0f, pan[(size_t) i]);
            s.pitch[(size_t) i] = juce::jlimit (-maxPitch, maxPitch, pitch[(size_t) i]);
        }
        return s;
    }

    bool operator== (const FxBankSnapshot& o) const
    {
        return masterMix == o.masterMix && masterPan == o.masterPan && enabled == o.enabled && level == o.level
            && pan == o.pan && pitch == o.pitch;
    }
    bool operator!= (const FxBankSnapshot& o) const { return ! (*this == o); }
};

// The FX web's wiring: [source][target], as the engine's setConnection sets it.
using FxConnections = std::array<std::array<bool, FxBankSnapshot::numEffects>, FxBankSnapshot::numEffects>;

// Two sets of per-bank snapshots, switched by the "A"/"B" button.
using FxBankSnapshotSets = std::array<std::array<FxBankSnapshot, 4>, 2>;
