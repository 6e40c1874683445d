#include "master/MasterTestSignals.h"
#include "master/OutputSafety.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mastertest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void run (OutputSafety& safety, juce::AudioBuffer<float>& buffer)
{
    processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& b, int) { safety.process (b); });
}
}

TEST (DeClick, ReplacesASingleSampleSpikeAndCountsIt)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);

    constexpr int spikeAt = 1000;
    auto input = makeSine (2, 4800, sampleRate, 100.0, 0.01f);
    input.setSample (0, spikeAt, 0.9f);
    auto buffer = input;
    run (safety, buffer);

    // The spike becomes the mean of the previous output and the input two samples back.
    const float expected = 0.5f * (buffer.getSample (0, spikeAt - 1) + input.getSample (0, spikeAt - 2));
    EXPECT_FLOAT_EQ (buffer.getSample (0, spikeAt), expected);
    EXPECT_LT (testsupport::peak (buffer, 0), 0.011f);
    EXPECT_EQ (safety.getRepairCount(), 1);

    // The untouched channel passes unchanged.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i));
}

TEST (DeClick, NeverRepairsSilenceOrASmoothLoudSignal)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);

    juce::AudioBuffer<float> silence (2, 9600);
    silence.clear();
    run (safety, silence);
    EXPECT_EQ (safety.getRepairCount(), 0);

    safety.prepare (sampleRate);
    safety.setDeClickOn (true);
    auto input = makeSine (2, 4800, sampleRate, 40.0, 0.3f);
    auto tone = input;
    run (safety, tone);
    EXPECT_EQ (safety.getRepairCount(), 0);
}

struct OnsetCase
{
    bool leftSounds, rightSounds;
};

class DeClickOnset : public ::testing::TestWithParam<OnsetCase> {};

TEST_P (DeClickOnset, ANoteAfterSilenceComesThroughWithinOneLevelWindow)
{
    const auto p = GetParam();
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);

    constexpr int onset = 4800;
    auto input = makeSine (2, onset + 9600, sampleRate, 200.0, 0.5f);
    for (int c = 0; c < 2; ++c)
        if ((c == 0 && ! p.leftSounds) || (c == 1 && ! p.rightSounds))
            input.clear (c, 0, input.getNumSamples());
        else
            input.clear (c, 0, onset);
    auto buffer = input;
    run (safety, buffer);

    // Two level windows after the onset the signal passes untouched, on each channel by its own level.
    const int settled = onset + 2 * OutputSafety::levelWindow;
    for (int c = 0; c < 2; ++c)
        for (int i = settled; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "channel " << c << " sample " << i;
    EXPECT_LT (safety.getRepairCount(), 2 * OutputSafety::levelWindow);
}

INSTANTIATE_TEST_SUITE_P (Channels, DeClickOnset,
                          ::testing::Values (OnsetCase { true, true }, OnsetCase { false, true },
                                             OnsetCase { true, false }));

TEST (SafeStage, DcDecaysWithAFiveHertzCorner)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setSafeOn (true);

    juce::AudioBuffer<float> buffer (2, 48000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());
    run (safety, buffer);

    const double tau = sampleRate / (2.0 * juce::MathConstants<double>::pi * 5.0); // samples
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (buffer.getSample (c, 0), 0.5f, 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (c, (int) tau), 0.5 * std::exp (-1.0), 0.005);
        EXPECT_NEAR (buffer.getSample (c, (int) (3.0 * tau)), 0.5 * std::exp (-3.0), 0.002);
        EXPECT_LT (std::abs (buffer.getSample (c, 47999)), 0.001f);
    }
    EXPECT_EQ (safety.getClampCount(), 0);
}

class SafeStageSquare : public ::testing::TestWithParam<int> {};

TEST_P (SafeStageSquare, PullsALoudSquareUnderTheCeilingAndCountsEachExcursionPerChannel)
{
    const int channels = GetParam();
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setSafeOn (true);

    // Two bursts of a 1.2 square at 200 Hz, with silence between them.
    juce::AudioBuffer<float> buffer (channels, 19200);
    buffer.clear();
    for (int burst : { 0, 9600 })
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, burst + i, (i / 120) % 2 == 0 ? 1.2f : -1.2f);
    run (safety, buffer);

    EXPECT_LT (testsupport::peak (buffer), 0.981f);
    EXPECT_EQ (safety.getClampCount(), 2 * channels);
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, SafeStageSquare, ::testing::Values (1, 2));

TEST (OutputSafety, BothSwitchesOffLeaveTheSignalAloneAndPrepareResetsTheCounters)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    auto input = makeSine (2, 4800, sampleRate, 50.0, 1.5f);
    input.setSample (0, 100, -1.0f);
    auto buffer = input;
    run (safety, buffer);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));

    safety.setDeClickOn (true);
    safety.setSafeOn (true);
    run (safety, buffer);
    EXPECT_GT (safety.getClampCount(), 0);
    safety.prepare (44100.0);
    EXPECT_EQ (safety.getClampCount(), 0);
    EXPECT_EQ (safety.getRepairCount(), 0);
}
