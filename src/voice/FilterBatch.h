#pragma once

#include "voice/VoiceFilter.h"

// One voice's filter over a span: its state, its signal (the driven input, replaced by the
// filtered output) and its per-sample tuning, damping and gain.
struct FilterLane
{
    VoiceFilter* state = nullptr;
    float* signal = nullptr;
    const float* tuning = nullptr;
    const float* damping = nullptr;
    const float* gain = nullptr;
};

// Runs several voices' filters side by side, one SIMD lane each. Alone, a filter is a chain
// of dependent steps that leaves the processor waiting; side by side the chains overlap.
// Every lane gets exactly what VoiceFilter::process gives it sample by sample, bit for bit.
void runFilterLanes (const FilterLane* lanes, int numLanes, int numSamples, int mode) noexcept;
