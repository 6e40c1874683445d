#pragma once

#include "WebEffect.h"
#include <array>
#include <vector>

// Index 0: four modulated, damped combs and two all-passes per side.
// Controls: Room 0..1, Damp 0..1, PreDelay 0..100 ms before the combs (the dry part is not
// delayed), Width 0..1 of the reverb's stereo image: 0 mono, 0.5 the combs' own image, 1 the
// side doubled.
class ReverbEffect : public WebEffect
{
public:
    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    // Comb feedback for the current room and web input: room x 0.25 + 0.7 + webInput x 0.05.
    float currentFeedback() const;

private:
    struct Line
    {
        std::vector<float> data;
        int pos = 0;
    };

    static constexpr int numCombs = 4;
    std::array<Line, numCombs> combL, combR;
    std::array<float, numCombs> dampL {}, dampR {};
    std::array<Line, 2> allL, allR;
    double modPhase = 0.0;

    // Pre-delay lines (100 ms and a little more), written before they are read.
    std::vector<float> preL, preR;
    int prePos = 0;
    TapCrossfade preDelayTap;
    ControlGlide sideGain;

    RelaxedFloat room { 0.5f }, damp { 0.4f }, preDelay { 0.0f }, width { 0.5f };
};
