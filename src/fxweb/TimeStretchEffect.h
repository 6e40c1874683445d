#pragma once

#include "WebEffect.h"
#include <vector>

// Index 5: two crossfaded read heads that hop through a ring buffer.
// Controls: Ratio 0.5..2 (stored only), Grain 0.01..0.1 s (applied at the next prepare),
// Smooth 0..1 (stored only), p3 ignored.
class TimeStretchEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

private:
    std::vector<float> bufL, bufR;
    std::vector<float> window; // (1 - cos (2 pi e / N)) / 2 for e = 0 .. N - 1
    int grainLength = 1, hop = 1;
    int writePos = 0, offsetA = 0, offsetB = 0;
    double phase = 0.0;

    RelaxedFloat ratio { 1.5f }, grain { 0.04f }, smooth { 0.5f };
};
