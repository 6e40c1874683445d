#pragma once

#include "WebEffect.h"
#include <vector>

// Index 11: alternately slows the playback toward 0.1x and lets it recover.
// Time 100..2000 ms is the period between flips; the web input shortens it by up to half:
// period = Time / 1000 x (1 - 0.5 x webInput) s, limited to 0.05 .. 2 s.
// The read position stays inside the buffer for good (it wraps as the write position does)
// and is pulled back to 0.8 of the buffer behind the write position when it falls further.
// Each slow-down starts from the live input: when a stop begins with lag built up by the
// previous cycle, the read head jumps to the newest sample with a 10 ms crossfade from the
// old head. Without that the lag reaches the 0.8 limit after a few cycles and the read
// head, pinned there, moves at full speed: the slow-downs would no longer be heard.
// Curve 0..2 is how the speed moves toward its target after each flip (0 is the curve the
// effect always had, so stored sessions keep their sound):
// 0 exponential (fast at first, then settling: a one-pole of 0.0001 per sample),
// 1 linear (a constant rate that covers the 0.9 swing in three of those time constants),
// 2 logarithmic (slow at first, then faster: the mirror of the exponential, arriving at
// about the same time). The speed itself never jumps, so the curve can change while sound plays.
// Controls: Time 100..2000 ms, Curve 0..2; p2, p3 ignored.
class TapeStopEffect : public WebEffect
{
public:
    enum Curve { exponential = 0, linear = 1, logarithmic = 2 };

    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float periodSeconds() const;
    float currentSpeed() const { return speed; }
    bool isStopping() const { return stopping; }
    double readPosition() const { return readPos; }
    int bufferLength() const { return (int) bufL.size(); }

private:
    void read (double position, float& outL, float& outR) const noexcept;
    void stepSpeed (int curveIndex) noexcept;

    std::vector<float> bufL, bufR;
    int writePos = 0;
    double readPos = 0.0;
    float speed = 1.0f, target = 1.0f;
    float rampStart = 1.0f; // the speed at the last flip
    bool stopping = false;
    int counter = 0;
    double fadePos = 0.0; // the old read head during a catch-up crossfade
    int fadeLeft = 0, fadeLength = 480;

    RelaxedFloat time { 500.0f };
    RelaxedInt curve { exponential };
};
