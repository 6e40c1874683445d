#pragma once

#include "WebEffect.h"
#include <array>

// Index 2: oversampled (2x, or 4x with the "4x OS" switch) asymmetric tanh shaper.
// Controls: Drive 0..1, Tone 0..1 (a low-pass after the shaper: 1 open, 0 about 500 Hz),
// Type 0..3 (0 asymmetric soft clip, 1 hard clip, 2 wave fold, 3 full-wave rectify, an
// octave up; a change
// crossfades over 10 ms), p3 ignored.
// The output lags the input by two samples (the Catmull-Rom up-sampler) plus the small
// group delay of the decimation filter.
class DistortionEffect : public WebEffect
{
public:
    DistortionEffect();

    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    // Read once per block; may be toggled from any thread while audio runs.
    void setOversample4x (bool on) { oversample4x.store (on, std::memory_order_relaxed); }
    bool getOversample4x() const { return oversample4x.load (std::memory_order_relaxed); }

    // Shaper gain k = drive x 18 + 2 + webInput x 4.
    float shaperGain() const;

private:
    // Direct-form-I RBJ low-pass biquad.
    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        void design (double w0, double q);
        void clear() { x1 = x2 = y1 = y2 = 0.0f; }
        void prime (float v) { x1 = x2 = y1 = y2 = v; }
        inline float run (float x) noexcept
        {
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x;
            y2 = y1; y1 = y;
            return y;
        }
    };

    // Per channel: the last eight inputs (h[4..7] are the interpolator's h0..h3, h[7] the newest;
    // the older four are kept to warm up a filter set) and two filter sets (index 0: the
    // 2x path, 1: the 4x path).
    static constexpr int historyLength = 8;
    struct Channel
    {
        float h[historyLength] {};
        Biquad filters[2][2];
        float tone = 0.0f;          // tone filter state
        float rectifiedMean = 0.0f; // running mean of |input| (rectify type)
    };

    // The shaper of type `type` for one up-sampled value s at gain k.
    static float shapeOf (int type, float s, float k, float rectifiedMean) noexcept;

    void processChannel (Channel& ch, float* data, int numSamples, int factor, int set, float k, float* work);
    void warmUp (Channel& ch, int factor, int set, float k) const;

    std::array<Channel, 2> channels;
    std::array<float, 4> workL {}, workR {}; // one input sample's up-sampled group
    int lastFactor = 2;

    // Type crossfade: from typeFrom to typeTo, position 0..1 (1: done), in up-sampled steps.
    int typeFrom = 0, typeTo = 0;
    float typeFade = 1.0f, typeFadeStep = 1.0f, meanCoeff = 1.0f;
    bool typePrimed = false;
    ControlGlide toneCoeff;

    std::atomic<bool> oversample4x { false };
    RelaxedFloat drive { 0.5f }, tone { 0.5f };
    RelaxedInt type { 0 };
};
