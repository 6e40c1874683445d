#pragma once

#include "voice/HalfBandStages.h"
#include "voice/VoiceFilter.h"

// One side of one voice over a span: its filter (and, when the stages run at twice the rate,
// its drive and shaper), its signal and its per-sample controls.
struct FilterLane
{
    VoiceFilter* state = nullptr;
    float* signal = nullptr;
    const float* tuning = nullptr;
    const float* damping = nullptr;
    const float* gain = nullptr;
    // With the stages: the signal comes in undriven and leaves shaped (before the pan).
    halfband::StageState* stages = nullptr;
    const float* amplitude = nullptr;
    const float* shaperGain = nullptr;
    float driveGain = 1.0f;
};

// Runs several voices' filters side by side, one SIMD lane each. Alone, a filter is a chain
// of dependent steps that leaves the processor waiting; side by side the chains overlap.
// Every lane gets exactly what it gets run alone (numLanes 1), bit for bit. With `stages` each
// lane also runs the drive before its filter and the shaper after it at twice the rate
// (HalfBandStages.h); without, the filter alone, as VoiceFilter::process.
void runFilterLanes (const FilterLane* lanes, int numLanes, int numSamples, int mode, bool stages) noexcept;
