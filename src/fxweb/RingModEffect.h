#pragma once

#include "WebEffect.h"

#include <array>

// Index 10: ring modulator. Carrier = Freq (20..2000 Hz) + webInput x 200 Hz.
// Shape 0..3 picks the carrier: 0 sine, 1 triangle, 2 saw, 3 square (saw and square
// band-limited at their edges); each peaks at 1. Depth 0..1 blends from the dry input
// (0) to the full ring product (1): out = in x (1 - depth + depth x carrier).
// Shape and depth glide per sample, so they can move while sound plays.
class RingModEffect : public WebEffect
{
public:
    enum Shape { sine = 0, triangle = 1, saw = 2, square = 3 };

    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float carrierHz() const { return freq.get() + loadWebInput() * 200.0f; }

private:
    double phase = 0.0;
    ControlGlide depthGlide;
    std::array<ControlGlide, 4> shapeGlides; // one weight per carrier shape

    RelaxedFloat freq { 440.0f }, depth { 1.0f };
    RelaxedInt shape { sine };
};
