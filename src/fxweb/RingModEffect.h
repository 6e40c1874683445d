#pragma once

#include "WebEffect.h"

// Index 10: multiplies both channels by a sine carrier (no dry part). Carrier = Freq (20..2000 Hz) + webInput x 200 Hz.
// Controls: Freq 20..2000 Hz, Shape 0..3 (stored only), Depth and p3 ignored.
class RingModEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override { phase = 0.0; }
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float carrierHz() const { return freq.get() + loadWebInput() * 200.0f; }

private:
    double phase = 0.0;
    RelaxedFloat freq { 440.0f };
    RelaxedInt shape { 1 };
};
