#pragma once

#include "WebEffect.h"

// Index 4: mid/side width. a = webInput x 0.5 + width; side is scaled by a.
// Controls: Amount 0..2, Mid 0..1 and Side 0..1 (gains of 2 x value on the mid and the
// side signal: 0.5 leaves them as they are, 0 removes them, 1 doubles them), p3 ignored.
// All three glide per sample.
class StereoWidthEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

private:
    RelaxedFloat width { 1.0f }, mid { 0.5f }, side { 0.5f };
    ControlGlide sideScale, midGain, sideGain;
};
