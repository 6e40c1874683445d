/*
 * Exercises the global effects chain from outside, always through prepare and then process. Each
 * test starts from dryDelay, switches on only the stage under test, and feeds a known signal
 * through a Chain that cuts the buffer into blocks. The delay tests read when, how loudly and on
 * which channel an impulse or burst comes back. The band-crusher tests compare against tanh(1.5x)
 * of the input, or undo that tanh to see the bands beneath. The chorus tests find the mix at which
 * the stage is skipped. The last two tests push mono, oversized blocks and non-finite settings
 * through every stage at once.
 */
#include "master/GlobalFxChain.h"
#include "master/MasterMath.h"
#include "support/TestSupport.h"
#include "master/MasterTestSignals.h"

#include <gtest/gtest.h>

using namespace mastertest;

namespace
{
constexpr int blockSize = 512;

// Baseline settings with the delay and chorus mixes at zero. Every other field keeps whatever
// default GlobalFxSettings gives it, so each test sets only the fields it relies on.
GlobalFxSettings dryDelay()
{
    GlobalFxSettings s;
    s.delayMix = 0.0f;
    s.chorusMix = 0.0f;
    return s;
}

// Holds one prepared chain for the whole test, so state such as the delay line carries from one
// block to the next.
struct Chain
{
    explicit Chain (double sr, int maxBlock = blockSize, int channels = 2) : sampleRate (sr)
    {
        fx.prepare (sr, maxBlock, channels);
    }

    // Feeds the buffer through in pieces of at most block samples, as a host would, and hands the
    // same settings to every piece.
    void run (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& s, int block = blockSize)
    {
        processInBlocks (buffer, block, [&] (juce::AudioBuffer<float>& b, int) { fx.process (b, s); });
    }

    double sampleRate;
    GlobalFxChain fx;
};
}

//==============================================================================
struct DelayTimeCase
{
    double sampleRate;
    float bpm, delayTime;
    // Index of the first sample above 0.05, checked on each channel, after a unit impulse at
    // sample 0.
    int expectedSamples;
};

class GlobalDelayTime : public ::testing::TestWithParam<DelayTimeCase> {};

// A bpm above zero sets the delay to one beat, 60/bpm seconds, and delayTime is ignored: at 44100
// Hz and 120 bpm that is 0.5 s, or 22050 samples, and 400 bpm at 48 kHz gives 0.15 s, or 7200. At
// bpm 0, delayTime is read as milliseconds: 250 ms at 48 kHz is 12000 samples.
TEST_P (GlobalDelayTime, EchoOfAnImpulseArrivesAfterTheBeatOrTheFreeTime)
{
    const auto p = GetParam();
    Chain chain (p.sampleRate);
    auto s = dryDelay();
    s.bpm = p.bpm;
    s.delayTime = p.delayTime;
    s.delayMix = 1.0f;

    // At mix 1 the dry impulse at sample 0 must stay below 0.05, so the first sample over the line
    // is the echo; the extra 2000 samples leave room for it to arrive.
    juce::AudioBuffer<float> buffer (2, p.expectedSamples + 2000);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    chain.run (buffer, s);

    EXPECT_EQ (testsupport::firstAbove (buffer.getReadPointer (0), buffer.getNumSamples(), 0.05f), p.expectedSamples);
    EXPECT_EQ (testsupport::firstAbove (buffer.getReadPointer (1), buffer.getNumSamples(), 0.05f), p.expectedSamples);
}

INSTANTIATE_TEST_SUITE_P (Cases, GlobalDelayTime,
                          ::testing::Values (DelayTimeCase { 48000.0, 120.0f, 1.0f, 24000 },   // one beat at 120
                                             DelayTimeCase { 44100.0, 120.0f, 900.0f, 22050 }, // bpm wins over delayTime
                                             DelayTimeCase { 48000.0, 0.0f, 250.0f, 12000 },   // bpm 0: free time
                                             DelayTimeCase { 48000.0, 0.0f, 1500.0f, 72000 },
                                             DelayTimeCase { 48000.0, 400.0f, 1.0f, 7200 }));

// With a free time of 100 ms and feedback of 0.95, the burst returns every 4800 samples. Each
// one-period window must peak at 0.95 of the window before it, within 0.005, across 39 successive
// ratios.
TEST (GlobalDelay, FullFeedbackRepeatsDecayByAboutFivePercentEach)
{
    constexpr double sr = 48000.0;
    constexpr int period = 4800; // 100 ms
    constexpr int echoes = 40;
    Chain chain (sr);
    auto s = dryDelay();
    s.bpm = 0.0f;
    s.delayTime = 100.0f;
    s.delayFeedback = 0.95f;
    s.delayMix = 1.0f;

    // A smooth 10 ms tone burst at 1 kHz: narrow enough that the repeat path's filters pass it whole.
    constexpr int burst = 480;
    auto buffer = makeSine (2, period * (echoes + 1), sr, 1000.0, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < burst; ++i)
            buffer.setSample (c, i, buffer.getSample (c, i) * 0.5f * (1.0f - (float) std::cos (twoPi * i / burst)));
        buffer.clear (c, burst, buffer.getNumSamples() - burst);
    }
    chain.run (buffer, s);

    // The first echo lies in samples 4800 to 9599 and must return at more than 0.9 before the
    // decay is measured.
    float previous = testsupport::peak (buffer, 0, period, period);
    ASSERT_GT (previous, 0.9f);
    for (int echo = 2; echo <= echoes; ++echo)
    {
        const float level = testsupport::peak (buffer, 0, echo * period, period);
        EXPECT_NEAR (level / previous, 0.95f, 0.005f) << "echo " << echo;
        previous = level;
    }
}

// Only the left channel carries signal. With 10 ms repeats fed back at 0.8 for a full second, the
// right channel must stay exactly zero, not merely small.
TEST (GlobalDelay, RepeatsOfOneChannelNeverLeakIntoTheOther)
{
    constexpr double sr = 48000.0;
    Chain chain (sr);
    auto s = dryDelay();
    s.bpm = 0.0f;
    s.delayTime = 10.0f;
    s.delayFeedback = 0.8f;
    s.delayMix = 1.0f;

    auto buffer = makeSine (2, 48000, sr, 300.0, 0.8f);
    buffer.clear (1, 0, buffer.getNumSamples());
    chain.run (buffer, s, 256);

    EXPECT_GT (testsupport::peak (buffer, 0), 0.5f);
    EXPECT_EQ (testsupport::peak (buffer, 1), 0.0f);
}

// Mix 0 comes from dryDelay, so the first 1024 samples must come out bit for bit unchanged. The
// impulse at sample 10 must still be written into the line: it returns at 10 + 4800 = 4810, which
// is index 3786 in the second buffer, since that buffer starts 1024 samples later.
TEST (GlobalDelay, RecordsAtMixZeroSoRaisingTheMixBringsEarlierInputBack)
{
    constexpr double sr = 48000.0;
    Chain chain (sr);
    auto s = dryDelay();
    s.bpm = 0.0f;
    s.delayTime = 100.0f; // 4800 samples

    juce::AudioBuffer<float> first (2, 1024);
    first.clear();
    first.setSample (0, 10, 1.0f);
    auto copy = first;
    chain.fx.process (first, s);
    for (int i = 0; i < first.getNumSamples(); ++i)
        ASSERT_EQ (first.getSample (0, i), copy.getSample (0, i));

    s.delayMix = 1.0f;
    juce::AudioBuffer<float> rest (2, 8000);
    rest.clear();
    chain.run (rest, s);
    EXPECT_EQ (testsupport::firstAbove (rest.getReadPointer (0), rest.getNumSamples(), 0.05f), 4810 - 1024);
}

//==============================================================================
namespace
{
// Band crusher with a separate amount for each band, distortion off, 16 bits, no rate reduction,
// and crossovers at 250 Hz and 3 kHz.
GlobalFxSettings crusher (float low, float mid, float high)
{
    auto s = dryDelay();
    s.fxEnabled = true;
    s.fxLow = low;
    s.fxMid = mid;
    s.fxHigh = high;
    s.distDrive = 0.0f;
    s.distMix = 0.0f;
    s.bitDepth = 16.0f;
    s.bitRateDivide = 1;
    s.fxLowXover = 250.0f;
    s.fxHighXover = 3000.0f;
    return s;
}

// One partial in each band (80 Hz, 1.2 kHz and 7 kHz), summing to at most 0.9 in magnitude. The
// right channel is the left scaled by -0.5, so the two channels differ.
juce::AudioBuffer<float> richSignal (double sr, int numSamples)
{
    juce::AudioBuffer<float> b (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sr;
        const float v = (float) (0.4 * std::sin (twoPi * 80.0 * t) + 0.3 * std::sin (twoPi * 1200.0 * t)
                                 + 0.2 * std::sin (twoPi * 7000.0 * t + 0.3));
        b.setSample (0, i, v);
        b.setSample (1, i, -0.5f * v);
    }
    return b;
}
}

// With all three amounts at zero, the split bands must sum back to the input within 1e-5, leaving
// only tanh(1.5x) at the output.
TEST (BandCrusher, WithAllAmountsZeroTheBandsAddBackAndOnlyTheTanhRemains)
{
    constexpr double sr = 48000.0;
    Chain chain (sr);
    auto input = richSignal (sr, 9000);
    auto buffer = input;
    chain.run (buffer, crusher (0.0f, 0.0f, 0.0f));

    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (buffer.getSample (c, i) - std::tanh (1.5f * input.getSample (c, i))));
    EXPECT_LT (worst, 1.0e-5f);
}

// Rate divide 4 with blocks of 10 samples. Because the hold restarts with each block, samples 0 to
// 9 carry the values held at 0, 4 and 8, in runs of 4, 4 and 2. The next block holds at 10 rather
// than 12. The ramp input of 0.01 per sample makes any misplaced hold show up well beyond the 2e-4
// tolerance.
TEST (BandCrusher, HoldPatternRestartsAtTheFirstSampleOfEveryBlock)
{
    constexpr double sr = 48000.0;
    constexpr int block = 10;
    Chain chain (sr, 64);
    auto s = crusher (1.0f, 1.0f, 1.0f);
    s.bitRateDivide = 4;

    juce::AudioBuffer<float> buffer (2, 60);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.01f * (float) i);
    auto input = buffer;
    chain.run (buffer, s, block);

    // Samples 0..3, 4..7 and 8..9 of each block carry the value held at 0, 4 and 8.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const int blockStart = i - i % block;
        const int heldAt = blockStart + ((i - blockStart) / 4) * 4;
        EXPECT_NEAR (buffer.getSample (0, i), std::tanh (1.5f * input.getSample (0, heldAt)), 2.0e-4f) << "sample " << i;
    }
}

// The grid spacing follows 2^(1 - bits): 2 bits give 0.5, and 16 bits give 1/32768.
struct BitDepthCase
{
    float bitDepth;
    double step;
    double tolerance; // in steps
};

class BandCrusherLevels : public ::testing::TestWithParam<BitDepthCase> {};

TEST_P (BandCrusherLevels, EveryCrushedBandSitsOnTheGridOfItsBitDepth)
{
    const auto p = GetParam();
    constexpr double sr = 48000.0;
    Chain chain (sr);
    auto s = crusher (1.0f, 1.0f, 1.0f);
    s.bitDepth = p.bitDepth;

    auto buffer = makeSine (2, 4800, sr, 440.0, 0.45f);
    chain.run (buffer, s);

    // Undo the output tanh; the three quantised bands then sum to a multiple of the step.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // atanh of the output, divided by 1.5, recovers the band sum. Dividing that by the step
        // must give a whole number, within the case's tolerance in steps.
        const double sum = std::atanh ((double) buffer.getSample (0, i)) / 1.5;
        const double steps = sum / p.step;
        ASSERT_NEAR (steps, std::round (steps), p.tolerance) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, BandCrusherLevels,
                          ::testing::Values (BitDepthCase { 2.0f, 0.5, 1.0e-4 },
                                             BitDepthCase { 16.0f, 1.0 / 32768.0, 0.05 }));

TEST (BandCrusher, SixteenBitsStayCloseToTheInputButTwoBitsDoNot)
{
    constexpr double sr = 48000.0;
    auto input = makeSine (2, 4800, sr, 440.0, 0.45f);

    // Each bit depth gets a fresh chain, so no filter or hold state passes between the two runs.
    auto errorFor = [&] (float bits) {
        Chain chain (sr);
        auto s = crusher (1.0f, 1.0f, 1.0f);
        s.bitDepth = bits;
        auto b = input;
        chain.run (b, s);
        float worst = 0.0f;
        for (int i = 0; i < b.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (b.getSample (0, i) - std::tanh (1.5f * input.getSample (0, i))));
        return worst;
    };

    EXPECT_LT (errorFor (16.0f), 1.0e-4f);
    EXPECT_GT (errorFor (2.0f), 0.1f);
}

//==============================================================================
struct ChorusCase
{
    float mix;
    bool expectChange;
};

class GlobalChorus : public ::testing::TestWithParam<ChorusCase> {};

// The chorus must leave the input exactly unchanged at mixes of 0 and 0.001, and change it by more
// than 1e-4 at 0.002 and 0.5. The skip threshold therefore lies between 0.001 and 0.002.
TEST_P (GlobalChorus, IsSkippedAtMixOfOneThousandthAndBelow)
{
    const auto p = GetParam();
    constexpr double sr = 48000.0;
    Chain chain (sr);
    auto s = dryDelay();
    s.chorusMix = p.mix;
    s.chorusRate = 2.0f;
    s.chorusDepth = 10.0f;

    auto input = makeSine (2, 9600, sr, 700.0, 0.5f);
    auto buffer = input;
    chain.run (buffer, s);

    float difference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (buffer.getSample (c, i) - input.getSample (c, i)));

    if (p.expectChange)
        EXPECT_GT (difference, 1.0e-4f);
    else
        EXPECT_EQ (difference, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, GlobalChorus,
                          ::testing::Values (ChorusCase { 0.0f, false }, ChorusCase { 0.001f, false },
                                             ChorusCase { 0.002f, true }, ChorusCase { 0.5f, true }));

//==============================================================================
TEST (GlobalFxChain, MonoAndOversizedBlocksRunEveryStageWithoutFault)
{
    // Every stage is on at once, including bit reduction, rate divide 3 and drive 12. The chain is
    // run on one and then two channels, each prepared for 64 samples but given a single
    // 4000-sample call. The output must be finite and peak above 0.1.
    constexpr double sr = 44100.0;
    auto s = dryDelay();
    s.bpm = 0.0f;
    s.delayTime = 30.0f;
    s.delayFeedback = 0.6f;
    s.delayMix = 0.5f;
    s.chorusMix = 0.7f;
    s.chorusRate = 1.0f;
    s.chorusDepth = 8.0f;
    s.fxEnabled = true;
    s.fxLow = s.fxMid = s.fxHigh = 0.7f;
    s.bitDepth = 6.0f;
    s.bitRateDivide = 3;
    s.distDrive = 12.0f;
    s.distMix = 0.5f;

    for (int channels : { 1, 2 })
    {
        GlobalFxChain fx;
        fx.prepare (sr, 64, channels);
        auto buffer = makeSine (channels, 4000, sr, 220.0, 0.6f);
        fx.process (buffer, s); // 4000 samples against a prepared 64
        EXPECT_TRUE (testsupport::allFinite (buffer)) << channels;
        EXPECT_GT (testsupport::peak (buffer), 0.1f) << channels;
    }
}

// NaN or an infinity is set in nearly every field, with fxHigh the only finite band amount. Twenty
// thousand samples through the whole chain must still come out finite.
TEST (GlobalFxChain, NonFiniteSettingsAreClampedNotPropagated)
{
    constexpr double sr = 48000.0;
    Chain chain (sr);
    auto s = dryDelay();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    s.bpm = nan;
    s.delayTime = inf;
    s.delayFeedback = inf;
    s.delayMix = nan;
    s.chorusMix = inf;
    s.chorusRate = nan;
    s.chorusDepth = -inf;
    s.fxEnabled = true;
    s.fxLow = nan;
    s.fxMid = inf;
    s.fxHigh = 1.0f;
    s.distDrive = inf;
    s.bitDepth = nan;
    s.fxLowXover = nan;
    s.fxHighXover = inf;

    auto buffer = makeSine (2, 20000, sr, 100.0, 0.5f);
    chain.run (buffer, s);
    EXPECT_TRUE (testsupport::allFinite (buffer));
}
