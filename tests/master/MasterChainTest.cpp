/*
 * Checks the master chain's three-band EQ, low- and high-pass filters, stereo width stages and
 * master volume by running sine tones through it and measuring the output. Most tests prepare a
 * fresh MasterChain at 48 kHz and process a tone in 480-sample blocks with one MasterSettings.
 * They then read one frequency's magnitude or the peak, usually from the later half of the output
 * so that filter transients are not measured. Gains are measured against the input amplitude. The
 * chain is always prepared before it processes, and one test re-prepares it at a new rate between
 * runs.
 */
#include "master/MasterChain.h"
#include "master/MasterTestSignals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mastertest;

namespace
{
constexpr double sampleRate = 48000.0;
// 480 samples is 10 ms at 48 kHz; the de-zip test's expected one-pole coefficient is built from
// this block size.
constexpr int blockSize = 480;

// Master volume 100 is the setting the volume cases show passing a quiet tone at its own level;
// every other field keeps MasterSettings' defaults.
MasterSettings unity()
{
    MasterSettings s;
    s.masterVolume = 100.0f;
    return s;
}

// Steady-state gain in dB of channel 0 at one frequency, measured over the second half of one second.
double gainDb (const MasterSettings& s, double frequency, double sr = sampleRate)
{
    MasterChain chain;
    chain.prepare (sr);
    constexpr float amplitude = 0.25f;
    // One second of a two-channel sine; at 48 kHz the first 24000 samples absorb the start-up
    // transient and are not measured.
    auto buffer = makeSine (2, (int) sr, sr, frequency, amplitude);
    processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& b, int) { chain.process (b, s); });
    const int half = buffer.getNumSamples() / 2;
    const double magnitude = testsupport::toneMagnitude (buffer.getReadPointer (0, half), half, sr, frequency);
    // Doubling the measured magnitude and dividing by the input amplitude makes an untouched tone
    // read 0 dB, which the 5 kHz filter case relies on as an absolute value.
    return toDb (2.0 * magnitude / amplitude);
}
}

TEST (MasterEq, IsSkippedUntilAGainReachesATenthOfADecibel)
{
    // Each call builds a new chain, so the three runs start from the same state and differ only in
    // the mid gain.
    auto run = [] (float mid) {
        MasterChain chain;
        chain.prepare (sampleRate);
        auto s = unity();
        s.eqMid = mid;
        auto b = makeSine (2, 4800, sampleRate, 1000.0, 0.3f);
        processInBlocks (b, blockSize, [&] (juce::AudioBuffer<float>& x, int) { chain.process (x, s); });
        return b;
    };

    const auto flat = run (0.0f);
    // 0.05 dB lies under the tenth-of-a-decibel threshold, 0.5 dB above it.
    const auto tiny = run (0.05f);
    const auto small = run (0.5f);
    float tinyDiff = 0.0f, smallDiff = 0.0f;
    for (int i = 0; i < flat.getNumSamples(); ++i)
    {
        tinyDiff = std::max (tinyDiff, std::abs (tiny.getSample (0, i) - flat.getSample (0, i)));
        smallDiff = std::max (smallDiff, std::abs (small.getSample (0, i) - flat.getSample (0, i)));
    }
    // Exact equality: below the threshold the output must match the flat run bit for bit, not just
    // come close.
    EXPECT_EQ (tinyDiff, 0.0f);
    EXPECT_GT (smallDiff, 0.005f);
}

struct EqCase
{
    float low, mid, high;
    double frequency;
    double expectedDb, toleranceDb;
};

class MasterEqBands : public ::testing::TestWithParam<EqCase> {};

TEST_P (MasterEqBands, ShelvesAndPeakShapeTheirOwnRegion)
{
    const auto p = GetParam();
    auto s = unity();
    // The flat run is subtracted so that whatever the chain does at this frequency with all bands
    // at zero does not count against the band under test.
    const double flat = gainDb (s, p.frequency);
    s.eqLow = p.low;
    s.eqMid = p.mid;
    s.eqHigh = p.high;
    EXPECT_NEAR (gainDb (s, p.frequency) - flat, p.expectedDb, p.toleranceDb);
}

// Cut cases mirror the boost cases with the sign flipped, so the shelves and the peak are expected
// symmetric in dB; tolerances widen to 0.6 dB deep inside a shelf or far from the peak.
INSTANTIATE_TEST_SUITE_P (Cases, MasterEqBands,
                          ::testing::Values (
                              // Low shelf at 200 Hz: full gain well below, half at the corner, none far above.
                              EqCase { 12.0f, 0.0f, 0.0f, 30.0, 12.0, 0.6 },
                              EqCase { 12.0f, 0.0f, 0.0f, 200.0, 6.0, 0.3 },
                              EqCase { 12.0f, 0.0f, 0.0f, 5000.0, 0.0, 0.3 },
                              EqCase { -12.0f, 0.0f, 0.0f, 30.0, -12.0, 0.6 },
                              // Peak at 1 kHz.
                              EqCase { 0.0f, 12.0f, 0.0f, 1000.0, 12.0, 0.2 },
                              EqCase { 0.0f, -12.0f, 0.0f, 1000.0, -12.0, 0.2 },
                              EqCase { 0.0f, 12.0f, 0.0f, 60.0, 0.0, 0.6 },
                              EqCase { 0.0f, 12.0f, 0.0f, 16000.0, 0.0, 0.6 },
                              // High shelf at 4 kHz.
                              EqCase { 0.0f, 0.0f, 12.0f, 16000.0, 12.0, 0.6 },
                              EqCase { 0.0f, 0.0f, 12.0f, 4000.0, 6.0, 0.3 },
                              EqCase { 0.0f, 0.0f, 12.0f, 200.0, 0.0, 0.3 },
                              EqCase { 0.0f, 0.0f, -12.0f, 16000.0, -12.0, 0.6 }));

//==============================================================================
struct FilterCase
{
    float lowPass, highPass;
    double frequency;
    double expectedDb, toleranceDb;
};

class MasterFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P (MasterFilters, CutoffFollowsThePercentControl)
{
    const auto p = GetParam();
    auto s = unity();
    s.eqLowPass = p.lowPass;
    s.eqHighPass = p.highPass;
    // No flat reference here: the gain is absolute, so the passband case at 5 kHz must come out
    // within 0.1 dB of unity.
    EXPECT_NEAR (gainDb (s, p.frequency), p.expectedDb, p.toleranceDb);
}

// The percent maps linearly onto the cutoff: low-pass 20000 − 0.5 × (20000 − 200) = 10100 Hz,
// high-pass 20 + 0.5 × (2000 − 20) = 1010 Hz. Two octaves past a cutoff, -24.1 dB is about 12 dB
// per octave.
INSTANTIATE_TEST_SUITE_P (Cases, MasterFilters,
                          ::testing::Values (
                              // Low-pass: 0 % = 20 kHz, 50 % = 10.1 kHz, 100 % = 200 Hz; -3 dB at the cutoff.
                              FilterCase { 0.0f, 0.0f, 20000.0, -3.01, 0.3 },
                              FilterCase { 0.0f, 0.0f, 5000.0, 0.0, 0.1 },
                              FilterCase { 50.0f, 0.0f, 10100.0, -3.01, 0.3 },
                              FilterCase { 100.0f, 0.0f, 200.0, -3.01, 0.3 },
                              FilterCase { 100.0f, 0.0f, 800.0, -24.1, 0.5 },
                              // High-pass: 0 % = 20 Hz, 50 % = 1010 Hz, 100 % = 2 kHz.
                              FilterCase { 0.0f, 0.0f, 20.0, -3.01, 0.3 },
                              FilterCase { 0.0f, 50.0f, 1010.0, -3.01, 0.3 },
                              FilterCase { 0.0f, 100.0f, 2000.0, -3.01, 0.3 },
                              FilterCase { 0.0f, 100.0f, 500.0, -24.1, 0.5 }));

TEST (MasterFilters, APrepareAtANewRateRebuildsTheFiltersForIt)
{
    MasterChain chain;
    auto s = unity();
    s.eqLowPass = 50.0f;
    s.eqLow = 6.0f;
    chain.prepare (44100.0);
    auto warm = makeSine (2, 4410, 44100.0, 1000.0, 0.2f);
    // The whole buffer goes through in a single call at 44.1 kHz, leaving state from the old rate
    // in the chain before it is re-prepared.
    chain.process (warm, s);

    constexpr double newRate = 96000.0;
    chain.prepare (newRate);
    // 10100 Hz is the 50 % low-pass cutoff, so it reads -3.01 dB only if the cutoff stays the same
    // in hertz at 96 kHz; it lies far above the 6 dB low shelf.
    auto buffer = makeSine (2, (int) newRate, newRate, 10100.0, 0.25f);
    // 960-sample blocks are 10 ms at 96 kHz, the same duration as 480 samples at 48 kHz.
    processInBlocks (buffer, 960, [&] (juce::AudioBuffer<float>& b, int) { chain.process (b, s); });
    const int half = buffer.getNumSamples() / 2;
    const double db = toDb (2.0 * testsupport::toneMagnitude (buffer.getReadPointer (0, half), half, newRate, 10100.0) / 0.25);
    EXPECT_NEAR (db, -3.01, 0.3);
}

//==============================================================================
struct WidthCase
{
    float lowBand, highBand;
    double sideKept;
};

class MasterWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P (MasterWidth, StagesKeepTheirShareOfTheSideSignalAndLeaveTheMidAlone)
{
    const auto p = GetParam();
    MasterChain chain;
    chain.prepare (sampleRate);
    auto s = unity();
    s.monoLowBand = p.lowBand;
    s.monoHighBand = p.highBand;

    // Mid at 1 kHz, side at 3 kHz.
    constexpr int n = 9600;
    // Left is mid plus side and right is mid minus side, so half their sum and half their
    // difference recover each tone.
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        const float mid = 0.3f * (float) std::sin (twoPi * 1000.0 * i / sampleRate);
        const float side = 0.2f * (float) std::sin (twoPi * 3000.0 * i / sampleRate);
        b.setSample (0, i, mid + side);
        b.setSample (1, i, mid - side);
    }
    processInBlocks (b, blockSize, [&] (juce::AudioBuffer<float>& x, int) { chain.process (x, s); });

    std::vector<float> mid (n / 2), side (n / 2);
    for (int i = 0; i < n / 2; ++i)
    {
        mid[(size_t) i] = 0.5f * (b.getSample (0, n / 2 + i) + b.getSample (1, n / 2 + i));
        side[(size_t) i] = 0.5f * (b.getSample (0, n / 2 + i) - b.getSample (1, n / 2 + i));
    }
    // The mid tone must come through at 0.3 in every case, within 1 %.
    EXPECT_NEAR (2.0 * testsupport::toneMagnitude (mid.data(), n / 2, sampleRate, 1000.0), 0.3, 0.003);
    EXPECT_NEAR (2.0 * testsupport::toneMagnitude (side.data(), n / 2, sampleRate, 3000.0), 0.2 * p.sideKept, 0.003);
}

// The kept side share is the product of the two band controls taken as fractions: 50 and 50 give
// 0.5 × 0.5 = 0.25 of the 0.2 side, and 0 in either band removes the side entirely.
INSTANTIATE_TEST_SUITE_P (Cases, MasterWidth,
                          ::testing::Values (WidthCase { 100.0f, 100.0f, 1.0 }, WidthCase { 50.0f, 100.0f, 0.5 },
                                             WidthCase { 100.0f, 50.0f, 0.5 }, WidthCase { 50.0f, 50.0f, 0.25 },
                                             WidthCase { 0.0f, 100.0f, 0.0 }, WidthCase { 100.0f, 0.0f, 0.0 }));

//==============================================================================
struct VolumeCase
{
    float volume;
    float inputAmplitude;
    double expectedPeak;
};

class MasterVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P (MasterVolume, ScalesAndSaturatesAboveUnity)
{
    const auto p = GetParam();
    MasterChain chain;
    chain.prepare (sampleRate);
    auto s = unity();
    s.masterVolume = p.volume;
    auto b = makeSine (2, 9600, sampleRate, 1000.0, p.inputAmplitude);
    processInBlocks (b, blockSize, [&] (juce::AudioBuffer<float>& x, int) { chain.process (x, s); });
    // The peak is read after 4800 samples of warm-up.
    EXPECT_NEAR (testsupport::peak (b, -1, 4800, 4800), p.expectedPeak, 0.005);
}

// Below the knee the peak is amplitude × volume / 100, e.g. 0.25 at 200 gives 0.5. Above it the
// expected peaks fit knee + width × tanh((x − knee) / width): at 200 the input 0.5 becomes 1.0,
// (1.0 − 0.6) / 0.2 = 2, so 0.6 + 0.2 × tanh 2 ≈ 0.793, and an input of 5.0 saturates at 0.8.
INSTANTIATE_TEST_SUITE_P (Cases, MasterVolume,
                          ::testing::Values (VolumeCase { 0.0f, 0.5f, 0.0 },
                                             VolumeCase { 50.0f, 0.5f, 0.25 },
                                             VolumeCase { 100.0f, 0.5f, 0.5 },
                                             // At 100 the knee starts at 0.9 with width 0.1.
                                             VolumeCase { 100.0f, 1.0f, 0.9 + 0.1 * std::tanh (1.0) },
                                             VolumeCase { 200.0f, 0.25f, 0.5 },
                                             // At 200 it starts at 0.6 with width 0.2, so peaks never pass 0.8.
                                             VolumeCase { 200.0f, 0.5f, 0.6 + 0.2 * std::tanh (2.0) },
                                             VolumeCase { 200.0f, 5.0f, 0.8 }));

TEST (MasterVolume, DeZippedValueMovesOnlyWhileDZipIsOn)
{
    MasterChain chain;
    chain.prepare (sampleRate);
    auto s = unity();
    constexpr float amplitude = 0.4f;
    // Each call pushes a fresh 480-sample tone through the same chain, so the de-zipped state
    // carries over between calls, and returns the block's peak as a fraction of the input.
    auto blockPeak = [&] {
        auto b = makeSine (2, blockSize, sampleRate, 1000.0, amplitude);
        chain.process (b, s);
        return testsupport::peak (b, 0) / amplitude;
    };

    for (int i = 0; i < 10; ++i) // the first block seeds the de-zipped value at 100
        blockPeak();
    EXPECT_NEAR (blockPeak(), 1.0, 0.005);
    s.masterVolume = 50.0f;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (blockPeak(), 0.5, 0.005) << "DZip off jumps at once, block " << i;

    // Switched on, the volume glides from the value kept while off (100) with the 15 ms block one-pole.
    chain.setDeZipOn (true);
    // c = 1 − exp(−480 / 720) ≈ 0.487: block 0 expects 100 + 0.487 × (50 − 100) ≈ 75.7, a peak
    // ratio of 0.757, and block 1 about 63.2.
    const double c = 1.0 - std::exp (-blockSize / (sampleRate * 0.015));
    double expected = 100.0;
    for (int block = 0; block < 8; ++block)
    {
        expected += c * (50.0 - expected);
        EXPECT_NEAR (blockPeak(), expected / 100.0, 0.005) << "block " << block;
    }
}

TEST (MasterChain, MonoBufferIsFilteredAndWidthStagesDoNothing)
{
    MasterChain chain;
    chain.prepare (sampleRate);
    auto s = unity();
    s.eqLowPass = 100.0f; // 200 Hz
    s.monoLowBand = 0.0f;
    s.monoHighBand = 0.0f;
    // One channel only: with both width controls at 0 a stereo buffer would lose its side signal,
    // so a mono buffer must still pass through and be filtered; 3 kHz lies about 3.9 octaves above
    // the 200 Hz cutoff.
    auto b = makeSine (1, 9600, sampleRate, 3000.0, 0.5f);
    processInBlocks (b, blockSize, [&] (juce::AudioBuffer<float>& x, int) { chain.process (x, s); });
    EXPECT_TRUE (testsupport::allFinite (b));
    EXPECT_LT (testsupport::peak (b, 0, 4800, 4800), 0.5f * 0.01f); // about -47 dB at 3 kHz
}
