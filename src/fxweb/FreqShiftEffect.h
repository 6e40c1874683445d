#pragma once

#include "WebEffect.h"

#include <array>

// Index 9: single-sideband frequency shifter.
// A pair of all-pass chains (Hilbert pair) gives two copies of the input 90 degrees apart
// across the audio band; multiplying them by a quadrature carrier and summing moves every
// component by the shift instead of mirroring it as a ring modulator would.
// Shift in Hz (-500..500); the web input adds up to 40 Hz in the shift's direction.
// Mode 0 (up) moves by +shift, 1 (down) by -shift, 2 (both) gives both sidebands.
// Mix 0..1: the effect's own dry/wet balance. At exactly zero shift the effect passes its
// input unchanged (the all-pass phase would otherwise colour the dry/wet sum).
// Mode, mix and the zero-shift bypass glide per sample, so they can move while sound plays.
class FreqShiftEffect : public WebEffect
{
public:
    enum Mode { up = 0, down = 1, both = 2 };

    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float shiftHz() const;

private:
    static constexpr int numSections = 4;

    // The four all-pass chains (left in-phase, left quadrature, right in-phase, right
    // quadrature) run side by side, one lane each, so a section is one vector step.
    // Section: y = k2 (x + y[n-2]) - x[n-2].
    static constexpr int lanes = 4;
    using Lanes = std::array<float, lanes>;
    struct Section
    {
        Lanes k2 {}, x1 {}, x2 {}, y1 {}, y2 {};
    };
    std::array<Section, numSections> sections;
    float quadratureDelayL = 0.0f, quadratureDelayR = 0.0f; // the quadrature chains' extra sample

    double phase = 0.0;

    // Per-sample glides of the mix, the zero-shift bypass and the three mode weights.
    ControlGlide mixGlide, bypassGlide;
    std::array<ControlGlide, 3> modeGlides;

    RelaxedFloat amount { 0.0f }, mix { 0.5f };
    RelaxedInt mode { up };
};
