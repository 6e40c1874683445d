/*
 * Holds the fixed table of twelve effects with four control slots each, and answers lookups into
 * it with bounds checks that fall back to shared empty entries instead of indexing out of range.
 * `effect` guards the effect index; `param` guards the slot index and then goes through `effect`,
 * so an invalid value in either index yields the empty `none` control. `countParams` counts the
 * named slots of whatever `effect` returns.
 */
#include "editor/fxweb/FxParamTable.h"

namespace FxParamTable
{
namespace
{
// The shared empty control. It has no name and min == max == 0, so `isVariable` is false, and both
// lookups return a reference to it for any invalid slot.
constexpr Param none { nullptr, 0.0f, 0.0f, 0.0f };

// Rows are looked up by effect index, and unused slots are filled with `none`. For example, TAPE
// STOP counts 2 controls and REVERB counts 4.
const std::array<Effect, numEffects> effects { {
    { "REVERB", { { { "Room", 0.0f, 1.0f, 0.5f }, { "Damp", 0.0f, 1.0f, 0.3f }, { "Pre-Dly", 0.0f, 100.0f, 0.0f }, { "Width", 0.0f, 1.0f, 0.5f } } } },
    { "DELAY", { { { "Feedback", 0.0f, 0.95f, 0.5f }, { "Division", 0.0f, 6.0f, 2.0f }, { "Filter", 0.0f, 1.0f, 0.0f }, { "Spread", 0.0f, 1.0f, 0.0f } } } },
    { "DISTORTION", { { { "Drive", 0.0f, 1.0f, 0.5f }, { "Tone", 0.0f, 1.0f, 0.5f }, { "Type", 0.0f, 3.0f, 0.0f }, none } } },
    { "HALFTIME", { { { "Speed", 0.25f, 1.0f, 0.5f }, { "Smooth", 0.0f, 1.0f, 0.5f }, { "Grain", 0.01f, 0.2f, 0.05f }, none } } },
    { "STEREO WIDTH", { { { "Width", 0.0f, 2.0f, 1.0f }, { "Mid", 0.0f, 1.0f, 0.5f }, { "Side", 0.0f, 1.0f, 0.5f }, none } } },
    { "TIME STRETCH", { { { "Ratio", 0.5f, 2.0f, 1.5f }, { "Grain", 0.01f, 0.1f, 0.04f }, { "Smooth", 0.0f, 1.0f, 0.5f }, none } } },
    { "STUTTER", { { { "Rate", 0.0f, 1.0f, 0.5f }, { "Reps", 1.0f, 16.0f, 4.0f }, { "Decay", 0.0f, 1.0f, 0.5f }, { "Chance", 0.0f, 1.0f, 0.5f } } } },
    { "FLANGER", { { { "Rate", 0.0f, 1.0f, 0.5f }, { "Depth", 0.0f, 1.0f, 0.5f }, { "Feedback", 0.0f, 1.0f, 0.5f }, { "Manual", 0.0f, 1.0f, 0.5f } } } },
    { "BITCRUSH", { { { "Bits", 1.0f, 16.0f, 8.0f }, { "Rate", 1.0f, 64.0f, 1.0f }, { "Dither", 0.0f, 1.0f, 0.0f }, none } } },
    { "FREQ SHIFT", { { { "Shift", -500.0f, 500.0f, 0.0f }, { "Mode", 0.0f, 2.0f, 0.0f }, { "Mix", 0.0f, 1.0f, 0.5f }, none } } },
    { "RING MOD", { { { "Freq", 20.0f, 2000.0f, 200.0f }, { "Shape", 0.0f, 3.0f, 0.0f }, { "Depth", 0.0f, 1.0f, 0.5f }, none } } },
    { "TAPE STOP", { { { "Time", 100.0f, 2000.0f, 500.0f }, { "Curve", 0.0f, 2.0f, 0.0f }, none, none } } },
} };

// It is static, so the reference handed out for an out-of-range effect stays valid. Its four
// `none` slots make countParams return 0.
const Effect noEffect { "", { { none, none, none, none } } };
}

const Effect& effect (int index)
{
    return index >= 0 && index < numEffects ? effects[(std::size_t) index] : noEffect;
}

const Param& param (int index, int p)
{
    // Only the slot is checked here; the effect index is checked by `effect`. For example, param
    // (99, 0) gets noEffect's first slot, which is `none`.
    return p >= 0 && p < numParams ? effect (index).params[(std::size_t) p] : none;
}

int countParams (int index)
{
    int n = 0;
    for (const auto& p : effect (index).params)
        n += p.exists() ? 1 : 0;
    return n;
}
}
