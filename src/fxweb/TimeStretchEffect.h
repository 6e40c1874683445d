#pragma once

#include "fxweb/FractionalTap.h"
#include "WebEffect.h"
#include <vector>

// Index 5: granular time stretch, pitch kept. Two read heads play grains of Grain seconds
// (0.01..0.1) at normal speed, half a grain apart, each under a window; the two windows
// always sum to 1. Each new grain starts where the stretched timeline is: that point falls
// behind the input by (1 - 1 / Ratio) samples per sample (Ratio 0.5..2; 2 plays the input at
// half its pace, 0.5 at twice), and wraps around a span of four grains. Smooth (0..1) is the
// share of each half grain spent crossfading: near 0 hard-edged grains, 1 smooth bell-shaped windows. The
// web input lengthens the grains by up to half. Every control acts at once; p3 ignored.
class TimeStretchEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

private:
    FractionalTap tapAt (double lagBehindNewest) const noexcept
    {
        return FractionalTap::behind (writePos, (int) bufL.size(), lagBehindNewest);
    }

    std::vector<float> bufL, bufR; // room for the longest grains
    int writePos = 0;
    double phase = 0.0;          // 0..1 through a grain; head B is half a grain on
    double stretchLag = 0.0;     // where the stretched timeline is, behind the newest sample
    double lagA = 1.0, lagB = 1.0; // each head's lag, fixed for its grain
    ControlGlide fadeShare;

    RelaxedFloat ratio { 1.5f }, grain { 0.04f }, smooth { 0.5f };
};
