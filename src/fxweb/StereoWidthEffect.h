#pragma once

#include "WebEffect.h"

// Index 4: mid/side width. a = webInput x 0.5 + width; side is scaled by a.
// Controls: Amount 0..2, Mid 0..1 (stored only), Side 0..1 (stored only), p3 ignored.
class StereoWidthEffect : public WebEffect
{
public:
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override {}
    void setParam (int index, float value) override;
    float getParam (int index) const override;

private:
    RelaxedFloat width { 1.0f }, mid { 0.5f }, side { 0.5f };
};
