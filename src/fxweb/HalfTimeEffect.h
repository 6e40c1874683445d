#pragma once

#include "WebEffect.h"
#include <vector>

// Index 3: half-speed playback from a short ring buffer, mixed equally with the input
// . Read speed 0.5 + webInput x 0.25.
// Controls: Speed 0.25..1 (stored only), Smooth 0..1 (stored only),
// Grain 0.01..0.2 s (applied at the next prepare), p3 ignored.
class HalfTimeEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float readSpeed() const { return 0.5f + loadWebInput() * 0.25f; }
    int bufferLength() const { return (int) bufL.size(); }

private:
    std::vector<float> bufL, bufR;
    int writePos = 0;
    double readPos = 0.0;

    RelaxedFloat speed { 0.5f }, smooth { 0.5f }, grain { 0.05f };
};
