#pragma once

#include "fxweb/FractionalTap.h"
#include "WebEffect.h"
#include <vector>

// Index 3: slowed playback from a ring buffer, mixed equally with the input.
// A read head moves at Speed (0.25..1) + webInput x 0.25 samples per sample, so it falls
// behind the input; once it is a grain (0.01..0.2 s) behind, a new head starts next to the
// input and the two crossfade. Smooth (0..1) sets that crossfade's length, from 2 ms to a
// whole grain. Every control acts at once; p3 ignored.
class HalfTimeEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    float readSpeed() const { return speed.get() + loadWebInput() * 0.25f; }
    int bufferLength() const { return (int) bufL.size(); }

private:
    FractionalTap tapAt (double lagBehindNewest) const noexcept
    {
        return FractionalTap::behind (writePos, (int) bufL.size(), lagBehindNewest);
    }

    std::vector<float> bufL, bufR; // room for the longest grain
    int writePos = 0;
    double lag = 0.0;               // the current head's distance behind the newest sample
    double oldLag = 0.0;            // the head being faded out
    int fadeLength = 0, fadePos = 0; // fadePos == fadeLength: no crossfade running

    RelaxedFloat speed { 0.5f }, smooth { 0.5f }, grain { 0.05f };
};
