#pragma once

#include "WebEffect.h"
#include <vector>

// Index 7: two LFO-swept taps (right a quarter of pi later) with saturated feedback
// . Delay sweeps m .. m + 5g ms, g = depth x 0.6 + 0.3 + webInput x 0.1, where Manual 0..1
// sets the shortest delay m = 2 + 8 x manual ms (moving every comb notch down as it grows).
// Manual glides per sample, so it can be turned while sound plays.
// Controls: Rate 0..1, Depth 0..1, Feedback 0..1, Manual 0..1.
class FlangerEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    // Sweep limits in milliseconds for the current depth and web input.
    float minDelayMs() const { return baseDelayMs (manual.get()); }
    static float baseDelayMs (float manualValue) { return 2.0f + 8.0f * manualValue; }
    float maxDelayMs() const;
    float lfoHz() const { return rate.get() * 1.5f + 0.1f + loadWebInput() * 0.3f; }

private:
    float readTap (const std::vector<float>& line, float delaySamples) const noexcept;

    std::vector<float> lineL, lineR;
    int writePos = 0;
    double phase = 0.0;
    ControlGlide manualGlide;

    RelaxedFloat rate { 0.5f }, depth { 0.5f }, feedback { 0.6f }, manual { 0.0f };
};
