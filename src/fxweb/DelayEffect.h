#pragma once

#include "WebEffect.h"
#include <vector>

// Index 1: tempo-synced ping-pong delay.
// Controls: Feedback 0..0.95, Division 0..6 (4, 2, 1, 1/2, 1/4, 1/8, 2/3 beats),
// Filter 0..1 (a low-pass on the taps and so on every repeat: 0 open, 1 about 300 Hz),
// Spread 0..1 (the right tap heard up to 25 ms after the left one).
class DelayEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    // Tempo in BPM, set by the FX web every block.
    void setTempo (float bpm) { tempo.set (bpm); }
    float getTempo() const { return tempo.get(); }

    // Delay in samples for the current tempo, division and web input.
    int delaySamples() const;
    // Feedback gain g = webInput x 0.1 + feedback, limited to 0..0.95.
    float feedbackGain() const;

private:
    std::vector<float> lineL, lineR;
    int writePos = 0;
    float fbL = 0.0f, fbR = 0.0f;
    float toneL = 0.0f, toneR = 0.0f, toneSpread = 0.0f; // tap filter states
    ControlGlide toneCoeff;
    TapCrossfade spreadTap;

    RelaxedFloat feedback { 0.5f }, filter { 0.0f }, spread { 0.0f }, tempo { 120.0f };
    RelaxedInt division { 3 };
    bool sync = true; // nothing changes it
};
