/*
 * Tests OutputSafety's two switchable stages: a de-click that replaces isolated single-sample
 * spikes with the mean of their neighbours and delays its output by one sample, and a safe stage
 * that removes DC and pulls excursions under a ceiling. Each test prepares an instance, turns on
 * only the stage it examines, and feeds the buffer through in 256-sample blocks, so whatever state
 * a stage keeps has to carry over between calls. The output is checked against the input shifted
 * by one sample, and against the repair and clamp counters, which prepare returns to zero.
 */
#include "master/MasterTestSignals.h"
#include "master/OutputSafety.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mastertest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Each block is a view that writes straight back into the buffer, so the result lands in place;
// the start offset goes unused. For example, 4800 samples become 18 full blocks and a last one of
// 192.
void run (OutputSafety& safety, juce::AudioBuffer<float>& buffer)
{
    processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& b, int) { safety.process (b); });
}
}

TEST (DeClick, ReplacesASingleSampleSpikeByItsNeighboursOneSampleLaterAndCountsIt)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);

    constexpr int spikeAt = 1000;
    // A 100 Hz sine at 0.01 makes the 0.9 spike about ninety times the signal. The peak check
    // below 0.011 then shows that the spike is gone and that nothing else rose. Only channel 0 is
    // spiked.
    auto input = makeSine (2, 4800, sampleRate, 100.0, 0.01f);
    input.setSample (0, spikeAt, 0.9f);
    auto buffer = input;
    run (safety, buffer);

    // De-click looks one sample ahead, so its output is one sample late; the spike becomes the
    // mean of its two neighbours.
    const float expected = 0.5f * (input.getSample (0, spikeAt - 1) + input.getSample (0, spikeAt + 1));
    // Because of the one-sample delay, the spike at input sample 1000 is read at output sample
    // 1001.
    EXPECT_FLOAT_EQ (buffer.getSample (0, spikeAt + 1), expected);
    EXPECT_LT (testsupport::peak (buffer, 0), 0.011f);
    // Exactly one repair: the unspiked channel must not add to the count.
    EXPECT_EQ (safety.getRepairCount(), 1);

    // The untouched channel passes unchanged, one sample later.
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i - 1));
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

    // Preparing again returns the counter to zero, so the second count covers the tone alone. At
    // 40 Hz and 0.3, the largest sample-to-sample step is about 0.3·2π·40/48000 ≈ 0.0016.
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);
    auto input = makeSine (2, 4800, sampleRate, 40.0, 0.3f);
    auto tone = input;
    run (safety, tone);
    EXPECT_EQ (safety.getRepairCount(), 0);
}

//==============================================================================
// Legitimate steep material: nothing may be repaired and the output is the input one sample late.
struct SteepCase
{
    // Used by the instantiation's name generator as the test's suffix.
    const char* name;
    // Builds the input afresh for each test run.
    std::function<juce::AudioBuffer<float>()> make;
};

class DeClickLeavesAlone : public ::testing::TestWithParam<SteepCase> {};

namespace
{
// 0.5 s at 48 kHz.
constexpr int steepLength = 24000;

// A riff of band-limited saw notes with 1 ms attacks, some after silence, some legato.
juce::AudioBuffer<float> makeRiff (double cutoff, double q)
{
    juce::AudioBuffer<float> riff (2, steepLength);
    riff.clear();
    // Starts and lengths are in samples. Some notes follow a gap (4000 to 4800, 10200 to 12000,
    // 16000 to 17000), and one is legato (4800 + 3000 = 7800). The last note ends at 23000, inside
    // the buffer.
    const struct { int start, length; double hz; } notes[] = {
        { 0, 4000, 41.2 }, { 4800, 3000, 61.7 }, { 7800, 2400, 82.4 }, { 12000, 4000, 55.0 }, { 17000, 6000, 110.0 }
    };
    for (const auto& n : notes)
    {
        const auto saw = makeBandLimitedSaw (n.length, sampleRate, n.hz, 0.6f);
        for (int i = 0; i < n.length; ++i)
        {
            // The attack ramps over 48 samples (1 ms), and the release over the last 240 samples
            // (5 ms). The release never quite reaches zero: the final sample keeps 1/240.
            const float attack = std::min (1.0f, (float) i / 48.0f);
            const float release = std::min (1.0f, (float) (n.length - i) / 240.0f);
            for (int c = 0; c < 2; ++c)
                riff.addSample (c, n.start + i, saw.getSample (c, i) * attack * release);
        }
    }
    // The resonant filter adds ringing at the cutoff on every note edge, which gives steep but
    // legitimate slopes.
    resonantLowPass (riff, sampleRate, cutoff, q);
    return riff;
}

// Takes the buffer by value and zeroes its first samples on every channel, so the signal starts
// abruptly at that point.
juce::AudioBuffer<float> silenceThen (juce::AudioBuffer<float> b, int silent)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        b.clear (c, 0, silent);
    return b;
}
}

TEST_P (DeClickLeavesAlone, SteepButLegitimateWaveforms)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);
    const auto input = GetParam().make();
    auto buffer = input;
    run (safety, buffer);

    // Equality is exact from sample 1 on: material the de-click leaves alone must come out bit for
    // bit, only one sample late.
    EXPECT_EQ (safety.getRepairCount(), 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i - 1)) << "channel " << c << " sample " << i;
}

// The onset cases are chosen by their periods. At 200 Hz the period is 240 samples, and 4800 is
// twenty periods, so that sine starts at zero. At 100 Hz the period is 480 samples; 4550 lies 230
// samples into a period, just before the saw's wrap at half a period, where it is near +amplitude.
// At 8 kHz the period is 6 samples; with phase 1.0 the sine starts at 0.5·sin(1) ≈ 0.42.
INSTANTIATE_TEST_SUITE_P (
    Cases, DeClickLeavesAlone,
    ::testing::Values (
        SteepCase { "SawLow", [] { return makeBandLimitedSaw (steepLength, sampleRate, 41.2, 0.8f); } },
        SteepCase { "SawMid", [] { return makeBandLimitedSaw (steepLength, sampleRate, 220.0, 0.8f); } },
        SteepCase { "SawHigh", [] { return makeBandLimitedSaw (steepLength, sampleRate, 1760.0, 0.8f); } },
        SteepCase { "SquareLow", [] { return makeBandLimitedSaw (steepLength, sampleRate, 55.0, 0.8f, true); } },
        SteepCase { "SquareHigh", [] { return makeBandLimitedSaw (steepLength, sampleRate, 880.0, 0.8f, true); } },
        SteepCase { "ResonantSaw8k", [] {
            // A Q of 8 at 8 kHz makes every saw jump ring.
            auto b = makeBandLimitedSaw (steepLength, sampleRate, 55.0, 0.5f);
            resonantLowPass (b, sampleRate, 8000.0, 8.0);
            return b; } },
        SteepCase { "ResonantRiff8k", [] { return makeRiff (8000.0, 6.0); } },
        SteepCase { "ResonantRiff3k", [] { return makeRiff (3000.0, 10.0); } },
        SteepCase { "OpenRiff", [] { return makeRiff (20000.0, 0.707); } },
        SteepCase { "SineOnsetAtZero", [] { return silenceThen (makeSine (2, steepLength, sampleRate, 200.0, 0.5f), 4800); } },
        SteepCase { "SawOnsetAtItsPeak", [] { return silenceThen (makeBandLimitedSaw (steepLength, sampleRate, 100.0, 0.5f), 4550); } },
        SteepCase { "HighSineOnset", [] { return silenceThen (makeSine (2, steepLength, sampleRate, 8000.0, 0.5f, 1.0), 4800); } }),
    [] (const auto& info) { return std::string (info.param.name); });

// Isolated single-sample spikes, up and down, on quiet and loud material: each is repaired once.
struct SpikeCase
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
    float spikeSize;
};

class DeClickRepairs : public ::testing::TestWithParam<SpikeCase> {};

TEST_P (DeClickRepairs, IsolatedSingleSampleSpikes)
{
    const auto p = GetParam();
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setDeClickOn (true);

    const auto clean = p.make();
    auto input = clean;
    // Five spikes, thousands of samples apart so each one is isolated. Their signs alternate, and
    // each is added to both channels.
    const int spikes[] = { 3001, 7433, 11000, 15555, 20011 };
    float sign = 1.0f;
    for (int at : spikes)
    {
        for (int c = 0; c < 2; ++c)
            input.addSample (c, at, sign * p.spikeSize);
        sign = -sign;
    }
    auto buffer = input;
    run (safety, buffer);

    // Repairs count per channel and per spike, so 2 × 5 = 10. Around each spike the output must
    // stay within a quarter of the spike's size of the clean signal, for example 0.1 for the 0.4
    // spikes.
    EXPECT_EQ (safety.getRepairCount(), 2 * (juce::int64) std::size (spikes));
    // After repair the output stays close to the clean signal (one sample late) around every spike.
    for (int at : spikes)
        for (int i = at - 2; i <= at + 2; ++i)
            EXPECT_NEAR (buffer.getSample (0, i + 1), clean.getSample (0, i), 0.25f * p.spikeSize) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, DeClickRepairs,
    ::testing::Values (
        SpikeCase { "OnSilence", [] { juce::AudioBuffer<float> b (2, steepLength); b.clear(); return b; }, 0.5f },
        SpikeCase { "OnQuietSine", [] { return makeSine (2, steepLength, sampleRate, 100.0, 0.01f); }, 0.3f },
        SpikeCase { "OnLoudBass", [] { return makeSine (2, steepLength, sampleRate, 55.0, 0.7f); }, 0.3f },
        SpikeCase { "OnLowSaw", [] { return makeBandLimitedSaw (steepLength, sampleRate, 41.2, 0.5f); }, 0.4f },
        SpikeCase { "OnFilteredRiff", [] { return makeRiff (1200.0, 2.0); }, 0.4f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SafeStage, DcDecaysWithAFiveHertzCorner)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    safety.setSafeOn (true);

    juce::AudioBuffer<float> buffer (2, 48000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());
    run (safety, buffer);

    // A 5 Hz corner gives a time constant of 48000/(2π·5) ≈ 1528 samples. The 0.5 step then falls
    // to about 0.184 after one constant and to 0.025 after three (about 4584 samples). Sample
    // 47999 is about 31 constants in.
    const double tau = sampleRate / (2.0 * juce::MathConstants<double>::pi * 5.0); // samples
    for (int c = 0; c < 2; ++c)
    {
        // The first sample still carries the full step.
        EXPECT_NEAR (buffer.getSample (c, 0), 0.5f, 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (c, (int) tau), 0.5 * std::exp (-1.0), 0.005);
        EXPECT_NEAR (buffer.getSample (c, (int) (3.0 * tau)), 0.5 * std::exp (-3.0), 0.002);
        EXPECT_LT (std::abs (buffer.getSample (c, 47999)), 0.001f);
    }
    // A level of 0.5 never reaches the ceiling, so nothing is clamped.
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
    // Integer division by 120 flips the sign every 120 samples, which gives a 240-sample period
    // (200 Hz). Each burst lasts 4800 samples and is followed by 4800 silent ones.
    for (int burst : { 0, 9600 })
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, burst + i, (i / 120) % 2 == 0 ? 1.2f : -1.2f);
    run (safety, buffer);

    EXPECT_LT (testsupport::peak (buffer), 0.981f);
    // Each burst counts once per channel, however many of its half-cycles exceed the ceiling.
    EXPECT_EQ (safety.getClampCount(), 2 * channels);
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, SafeStageSquare, ::testing::Values (1, 2));

TEST (OutputSafety, BothSwitchesOffLeaveTheSignalAloneAndPrepareResetsTheCounters)
{
    OutputSafety safety;
    safety.prepare (sampleRate);
    // A 1.5 sine with a jump to -1.0 gives both stages something to act on. With both switches
    // off, the output equals the input at the same index, with no delay.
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
    // A different rate is used here; the assertions check only that both counters return to zero.
    safety.prepare (44100.0);
    EXPECT_EQ (safety.getClampCount(), 0);
    EXPECT_EQ (safety.getRepairCount(), 0);
}
