#pragma once

#include "WebEffect.h"

// Index 8: quantiser with sample-and-hold.
// Bits 1..16 in bits: levels q = 2^(bits - webInput x 4, limited to 1..16), output steps 1/q.
// Rate 1..64: the hold length in samples, plus trunc(8 x webInput).
// Dither 0..1: triangular (TPDF) noise of up to one step peak is added before each new
// value is quantised, turning the quantiser's distortion into a steady noise floor and
// letting details below one step through. It glides per sample.
// Controls: Bits 1..16, Rate 1..64, Dither 0..1, p3 ignored.
class BitcrushEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float levels() const;
    int holdLength() const;

private:
    float nextRandom() noexcept; // uniform in 0..1

    float heldL = 0.0f, heldR = 0.0f;
    int counter = 0;
    unsigned randomState = 0x2545f491u;
    ControlGlide ditherGlide;

    RelaxedFloat bits { 8.0f }, dither { 0.0f };
    RelaxedInt rateDivide { 4 };
};
