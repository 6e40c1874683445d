#include "master/MasterTestSignals.h"
#include "master/OutputSafety.h"

#include <gtest/gtest.h>

// Where de-click draws its line: a lone sample is repaired once it stands out of its neighbours by
// more than a fifth of the signal's own level, and never below 4.5 x 0.0001 (so silence and the
// quietest tails are left alone). Both sides of that line, at levels from silence to loud.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneHz = 60.0;     // 800 samples a period: its peaks fall on samples 200 and 600
constexpr int period = 800;
constexpr float neighbourShare = 0.2f;
constexpr float floorSize = OutputSafety::repairFactor * 0.0001f;

float thresholdAt (float level) { return std::max (neighbourShare * level, floorSize); }

struct LevelCase
{
    float level;     // the tone's peak
    float overLine;  // the lone sample's distance from its neighbours, as a share of the threshold
    bool repaired;
};

class DeClickThreshold : public ::testing::TestWithParam<LevelCase> {};
}

TEST_P (DeClickThreshold, RepairsJustAboveTheLineAndLeavesJustBelowItAlone)
{
    const auto p = GetParam();
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);

    auto input = mastertest::makeSine (2, 12 * period, sampleRate, toneHz, p.level);
    const float bump = p.overLine * thresholdAt (p.level);
    // Outward on the crests, alternately up and down, on both channels.
    const int at[] = { 2 * period + 200, 4 * period + 600, 6 * period + 200, 8 * period + 600 };
    for (size_t k = 0; k < std::size (at); ++k)
        for (int c = 0; c < 2; ++c)
            input.addSample (c, at[k], k % 2 == 0 ? bump : -bump);

    auto output = input;
    mastertest::processInBlocks (output, 256, [&] (juce::AudioBuffer<float>& b, int) { safety.process (b); });

    // The stage delays by one sample; a repaired sample becomes the mean of its neighbours.
    EXPECT_EQ (safety.getRepairCount(), p.repaired ? 2 * (juce::int64) std::size (at) : 0);
    for (int k : at)
        for (int c = 0; c < 2; ++c)
        {
            const float expected = p.repaired ? 0.5f * (input.getSample (c, k - 1) + input.getSample (c, k + 1))
                                              : input.getSample (c, k);
            EXPECT_FLOAT_EQ (output.getSample (c, k + 1), expected) << "sample " << k << " channel " << c;
        }
    if (! p.repaired)
        for (int c = 0; c < 2; ++c)
            for (int i = 1; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - 1)) << "untouched, one sample late";
}

INSTANTIATE_TEST_SUITE_P (
    Levels, DeClickThreshold,
    ::testing::Values (LevelCase { 0.0f, 1.1f, true }, LevelCase { 0.0f, 0.9f, false },
                       LevelCase { 0.001f, 1.1f, true }, LevelCase { 0.001f, 0.9f, false },    // still the floor
                       LevelCase { 0.01f, 1.1f, true }, LevelCase { 0.01f, 0.9f, false },
                       LevelCase { 0.1f, 1.1f, true }, LevelCase { 0.1f, 0.9f, false },
                       LevelCase { 0.5f, 1.1f, true }, LevelCase { 0.5f, 0.9f, false },
                       LevelCase { 0.8f, 1.1f, true }, LevelCase { 0.8f, 0.9f, false }),
    [] (const auto& info) {
        return "Level" + std::to_string ((int) std::lround (info.param.level * 1000)) + "m"
               + (info.param.repaired ? "Above" : "Below");
    });
