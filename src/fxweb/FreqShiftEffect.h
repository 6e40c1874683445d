#pragma once

#include "WebEffect.h"

// Index 9: carrier-times-quadrature frequency shifter.
// Shift in Hz (-500..500); the web input adds up to 40 Hz in the shift's direction.
// shifted = cos (2 pi phase) x in - sin (2 pi phase) x allPass (in, previous sample);
// output = 0.6 x in + 0.4 x shifted. The quadrature is one first-order all-pass, so the
// shift is single-sideband only at high frequencies; low notes get both sidebands.
// Controls: Shift -500..500 Hz; Mode, Mix and p3 ignored.
class FreqShiftEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float shiftHz() const;

private:
    static constexpr float allPassCoefficient = 0.94656998f;

    double phase = 0.0;
    float sL = 0.0f, sR = 0.0f, yPrevL = 0.0f, yPrevR = 0.0f;

    RelaxedFloat amount { 0.0f };
};
