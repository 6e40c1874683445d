#include "master/MasterTestSignals.h"
#include "master/OutputSafety.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Where de-click draws its line: a lone sample is repaired once it stands out of its neighbours by
// more than a fifth of the signal's own level, and never below 4.5 x 0.0001 (so silence and the
// quietest tails are left alone). Both sides of that line, at levels from silence to loud.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneHz = 60.0;     // 800 samples a period: its peaks fall on samples 200 and 600
constexpr int period = 800;
constexpr float neighbourShare = 0.2f;
constexpr float floorSize = 0.00045f;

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

//==============================================================================
// Where the signal's own curvature moves the line: literal sizes on both sides of it, found on
// the current rule and pinned here so that a change to the rule shows up as a moved line.
//  - The crest of a 1 kHz tone at 0.5: the neighbours' line (a fifth of 0.495) decides, and the
//    tone's own curvature at the crest (0.0043) counts toward an outward bump and against an
//    inward one: 0.095 outward, 0.103 inward.
//  - The crest of a 3 kHz tone at 0.5: a spike must leave the mark of a lone one (the sample
//    before it curves back by about half of it), and the tone's curvature (0.038 at the crest)
//    hides that mark until the bump is far larger: 0.32 outward, 0.40 inward.
//  - Half-way up the ramp of a 100 Hz band-limited saw at 0.5 (the signal is 0.02 there): the
//    ramp hardly curves, but the ringing of its edges sets the curvature level the bump must stand
//    4.5 times above: 0.044 either way, ten times what the neighbours' line alone would ask.
namespace
{
enum class Shape { tone1k, tone3k, sawRamp };

struct CurvatureCase
{
    const char* name;
    Shape shape;
    bool outward;  // away from zero at a crest (up on the ramp)
    float bump;
    bool repaired;
};

struct Placed
{
    juce::AudioBuffer<float> signal;
    std::vector<int> at;
    std::vector<float> sign; // direction of "outward" at each place
};

Placed placeBumps (Shape shape)
{
    constexpr int length = 12000, spacing = 2400;
    Placed p;
    if (shape == Shape::sawRamp)
    {
        // Period 480; the ramp passes zero on sample 0 of each period, rising.
        p.signal = mastertest::makeBandLimitedSaw (length, sampleRate, 100.0, 0.5f);
        for (int k = 1; k <= 4; ++k)
        {
            p.at.push_back (k * spacing + 10);
            p.sign.push_back (1.0f);
        }
        return p;
    }
    const double hz = shape == Shape::tone1k ? 1000.0 : 3000.0;
    const int crest = (int) (sampleRate / hz) / 4;
    p.signal = mastertest::makeSine (2, length, sampleRate, hz, 0.5f);
    // Alternately on a positive and a negative crest, where outward is down.
    for (int k = 1; k <= 4; ++k)
    {
        const bool negative = k % 2 == 0;
        p.at.push_back (k * spacing + (negative ? 3 * crest : crest));
        p.sign.push_back (negative ? -1.0f : 1.0f);
    }
    return p;
}

class DeClickCurvature : public ::testing::TestWithParam<CurvatureCase> {};
}

TEST_P (DeClickCurvature, TheSignalsOwnCurvatureMovesTheLine)
{
    const auto c = GetParam();
    auto placed = placeBumps (c.shape);
    auto& input = placed.signal;
    for (size_t k = 0; k < placed.at.size(); ++k)
        for (int ch = 0; ch < 2; ++ch)
            input.addSample (ch, placed.at[k], placed.sign[k] * (c.outward ? c.bump : -c.bump));

    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);
    auto output = input;
    mastertest::processInBlocks (output, 256, [&] (juce::AudioBuffer<float>& b, int) { safety.process (b); });

    EXPECT_EQ (safety.getRepairCount(), c.repaired ? 2 * (juce::int64) placed.at.size() : 0);
    for (int k : placed.at)
        for (int ch = 0; ch < 2; ++ch)
        {
            const float expected = c.repaired ? 0.5f * (input.getSample (ch, k - 1) + input.getSample (ch, k + 1))
                                              : input.getSample (ch, k);
            EXPECT_FLOAT_EQ (output.getSample (ch, k + 1), expected) << "sample " << k << " channel " << ch;
        }
}

INSTANTIATE_TEST_SUITE_P (
    Lines, DeClickCurvature,
    ::testing::Values (CurvatureCase { "Tone1kOutwardBelow", Shape::tone1k, true, 0.092f, false },
                       CurvatureCase { "Tone1kOutwardAbove", Shape::tone1k, true, 0.098f, true },
                       CurvatureCase { "Tone1kInwardBelow", Shape::tone1k, false, 0.100f, false },
                       CurvatureCase { "Tone1kInwardAbove", Shape::tone1k, false, 0.107f, true },
                       CurvatureCase { "Tone3kOutwardBelow", Shape::tone3k, true, 0.30f, false },
                       CurvatureCase { "Tone3kOutwardAbove", Shape::tone3k, true, 0.35f, true },
                       CurvatureCase { "Tone3kInwardBelow", Shape::tone3k, false, 0.37f, false },
                       CurvatureCase { "Tone3kInwardAbove", Shape::tone3k, false, 0.43f, true },
                       CurvatureCase { "SawRampUpBelow", Shape::sawRamp, true, 0.041f, false },
                       CurvatureCase { "SawRampUpAbove", Shape::sawRamp, true, 0.047f, true },
                       CurvatureCase { "SawRampDownBelow", Shape::sawRamp, false, 0.041f, false },
                       CurvatureCase { "SawRampDownAbove", Shape::sawRamp, false, 0.047f, true }),
    [] (const auto& info) { return std::string (info.param.name); });
