#pragma once

#include <array>

// The persistent part of the FX web: what the processor keeps for its saved state
// and the editor. Connections and effect controls are not part of it.
// A plain record: values are stored as given; FxWeb::applySnapshot limits them.
struct FxSnapshot
{
    static constexpr int numEffects = 12;

    struct Effect
    {
        bool enabled = false;
        float mix = 0.0f;   // 0..1
        float pan = 0.0f;   // -1..1
        float pitch = 0.0f; // -24..24 semitones
    };

    std::array<Effect, numEffects> effects {};
    float masterMix = 1.0f; // 0..1
    float masterPan = 0.0f; // -1..1
    bool distortionOversample4x = false;
};
