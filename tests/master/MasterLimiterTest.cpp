/*
 * Exercises MasterLimiter's four modes through prepare, setMode, process, getGain and
 * getLatencySamples. Signals go through run in fixed blocks, or through gainTrace one sample at a
 * time so the gain can be read after every input sample. The tests pin down several behaviours.
 * They check the reported look-ahead latency and the exact delay and pass-through of quiet signals
 * in every mode, including while modes change. They also check where the release starts and how
 * fast it runs, the sample and reconstructed peak ceilings, and oversized blocks and huge inputs.
 * Each test builds its own limiter, and prepare is expected to reset the mode to basic.
 */
#include "master/MasterLimiter.h"
#include "master/MasterTestSignals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mastertest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void run (MasterLimiter& limiter, juce::AudioBuffer<float>& buffer, int block = blockSize)
{
    processInBlocks (buffer, block, [&] (juce::AudioBuffer<float>& b, int) { limiter.process (b); });
}

// Processes one sample at a time and returns the limiter gain after each.
std::vector<float> gainTrace (MasterLimiter& limiter, juce::AudioBuffer<float>& buffer)
{
    std::vector<float> gains;
    gains.reserve ((size_t) buffer.getNumSamples());
    // Block size 1 makes gains[i] the gain right after input sample i, so indices in the tests
    // compare directly with input positions.
    processInBlocks (buffer, 1, [&] (juce::AudioBuffer<float>& b, int) {
        limiter.process (b);
        gains.push_back (limiter.getGain());
    });
    return gains;
}
}

TEST (MasterLimiter, PrepareSelectsBasicAndReportsThreeMillisecondsOfLookAhead)
{
    MasterLimiter limiter;
    // A new limiter starts in off; prepare then selects basic even though adaptive was asked for
    // first.
    EXPECT_EQ (limiter.getMode(), MasterLimiter::off);
    limiter.setMode (MasterLimiter::adaptive);
    limiter.prepare (44100.0, 512);
    EXPECT_EQ (limiter.getMode(), MasterLimiter::basic);
    // Latency is ceil(3 ms × rate): 44100 × 0.003 = 132.3 gives 133, and 96000 × 0.003 = 288
    // exactly.
    EXPECT_EQ (limiter.getLatencySamples(), 133);
    limiter.prepare (96000.0, 512);
    EXPECT_EQ (limiter.getLatencySamples(), 288);

    // Out-of-range modes above and below are ignored, leaving the mode unchanged.
    limiter.setMode (7);
    limiter.setMode (-1);
    EXPECT_EQ (limiter.getMode(), MasterLimiter::basic);
}

TEST (MasterLimiter, OffClampsExactlyAtFullScaleAfterTheLookAhead)
{
    MasterLimiter limiter;
    limiter.prepare (sampleRate, blockSize);
    // Off is set after prepare, since prepare resets the mode to basic.
    limiter.setMode (MasterLimiter::off);
    const int latency = limiter.getLatencySamples();

    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    buffer.setSample (0, 10, 1.5f);
    buffer.setSample (1, 20, -1.5f);
    buffer.setSample (0, 30, 0.7f);
    run (limiter, buffer);

    // Exact float compares: off hard-clips to ±1.0 and leaves in-range samples bit for bit,
    // delayed by the look-ahead of 144 samples at 48 kHz.
    EXPECT_EQ (buffer.getSample (0, 10 + latency), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 20 + latency), -1.0f);
    EXPECT_EQ (buffer.getSample (0, 30 + latency), 0.7f);
    // Clipping in off leaves the reported gain at unity.
    EXPECT_EQ (limiter.getGain(), 1.0f);
}

class LimiterSteadySine : public ::testing::TestWithParam<int> {};

TEST_P (LimiterSteadySine, BasicHoldsALoudSineAtTheThreshold)
{
    const int channels = GetParam();
    MasterLimiter limiter;
    limiter.prepare (sampleRate, blockSize);
    auto buffer = makeSine (channels, 24000, sampleRate, 1000.0, 2.0f);
    run (limiter, buffer);
    // -0.5 dB is a factor of about 0.944; the second half of the half-second tone is measured,
    // after the gain has settled.
    const float threshold = std::pow (10.0f, -0.5f / 20.0f);
    EXPECT_NEAR (testsupport::peak (buffer, -1, 12000, 12000), threshold, 0.005f);
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, LimiterSteadySine, ::testing::Values (1, 2));

TEST (MasterLimiter, TruePeakCatchesInterSamplePeaksThatBasicMisses)
{
    // A quarter-rate sine whose samples fall 30 degrees off its crests: sample peaks read
    // 0.866 of the real peak of 1.05.
    auto truePeakAfter = [] (int mode) {
        MasterLimiter limiter;
        limiter.prepare (sampleRate, blockSize);
        limiter.setMode (mode);
        // Samples 30° off a crest read 1.05 × cos 30° ≈ 0.909, under the 0.944 threshold, so basic
        // sees nothing to reduce.
        auto buffer = makeSine (2, 24000, sampleRate, sampleRate / 4.0, 1.05f, juce::MathConstants<double>::pi / 6.0);
        run (limiter, buffer);
        // At a quarter of the rate, consecutive samples are the sine and cosine of one phase.
        float worst = 0.0f;
        // The loop stops one short of the end so that i + 1 stays inside the 24000 samples; hypot
        // of the pair gives the sine's amplitude at that point.
        for (int i = 12000; i < 23999; ++i)
            worst = std::max (worst, std::hypot (buffer.getSample (0, i), buffer.getSample (0, i + 1)));
        return worst;
    };

    // Basic must leave the real peak above 1.005, and true-peak must bring it below 0.995.
    EXPECT_GT (truePeakAfter (MasterLimiter::basic), 1.005f);
    EXPECT_LT (truePeakAfter (MasterLimiter::truePeak), 0.995f);
}

struct AdaptiveCase
{
    float background;
    double expectedReleaseMs;
};

class LimiterAdaptiveRelease : public ::testing::TestWithParam<AdaptiveCase> {};

TEST_P (LimiterAdaptiveRelease, PicksItsReleaseFromTheCrestFactor)
{
    const auto p = GetParam();
    MasterLimiter limiter;
    limiter.prepare (sampleRate, blockSize);
    limiter.setMode (MasterLimiter::adaptive);
    const int latency = limiter.getLatencySamples();

    // A quiet sine with a 2.0 spike every 512 samples: the crest factor falls as the sine grows.
    constexpr int spikeEvery = 512;
    // Sixteen spikes, one every 512 samples starting at 0, ride on a 440 Hz sine at the case's
    // level in both channels.
    auto buffer = makeSine (2, spikeEvery * 16, sampleRate, 440.0, p.background);
    for (int i = 0; i < buffer.getNumSamples(); i += spikeEvery)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 2.0f);
    const auto gains = gainTrace (limiter, buffer);

    // Release after the last full spike left the window, long after the statistics settled.
    const int spike = spikeEvery * 14;
    // Spike 14 sits at 7168; a and b fall 10 and 210 samples into its release (7322 and 7522 at a
    // latency of 144), both before spike 15 at 7680 enters.
    const int a = spike + latency + 10, b = spike + latency + 210;
    // Real gain reduction is needed at a, otherwise the ratio below divides by a number near zero.
    ASSERT_LT (gains[(size_t) a], 0.9f);
    const double ratio = (1.0 - gains[(size_t) b]) / (1.0 - gains[(size_t) a]);
    // The gain reduction is taken to decay exponentially, so ratio = exp(−200 / τ), and the
    // release is reported as 2.2 τ in ms, the 10-to-90 % rise time. A 100 ms release gives τ ≈
    // 2182 samples and a ratio of about 0.912.
    const double releaseMs = -2.2 * (b - a) / (sampleRate / 1000.0 * std::log (ratio));
    // The tolerance is 10 % of the expected release.
    EXPECT_NEAR (releaseMs, p.expectedReleaseMs, 0.1 * p.expectedReleaseMs);
}

INSTANTIATE_TEST_SUITE_P (Cases, LimiterAdaptiveRelease,
                          ::testing::Values (AdaptiveCase { 0.1f, 50.0 },    // crest about 18
                                             AdaptiveCase { 0.3f, 100.0 },   // about 9
                                             AdaptiveCase { 0.6f, 200.0 })); // about 4.6

TEST (MasterLimiter, BasicReleasesAtItsFixedHundredMilliseconds)
{
    MasterLimiter limiter;
    limiter.prepare (sampleRate, blockSize);
    const int latency = limiter.getLatencySamples();
    auto buffer = makeSine (2, 8192, sampleRate, 440.0, 0.1f);
    for (int c = 0; c < 2; ++c)
        buffer.setSample (c, 1024, 2.0f);
    const auto gains = gainTrace (limiter, buffer);
    // One 2.0 spike at 1024 over a 0.1 sine, with the same two-point fit as the adaptive test, 10
    // and 210 samples into the release.
    const int a = 1024 + latency + 10, b = a + 200;
    const double releaseMs = -2.2 * (b - a) / (sampleRate / 1000.0 * std::log ((1.0 - gains[(size_t) b]) / (1.0 - gains[(size_t) a])));
    EXPECT_NEAR (releaseMs, 100.0, 10.0);
}

//==============================================================================
struct LatencyCase
{
    int mode;
    double sampleRate;
    int channels;
};

class LimiterLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (LimiterLatency, ReportedLatencyIsTheDelayOfAnImpulse)
{
    const auto p = GetParam();
    MasterLimiter limiter;
    limiter.prepare (p.sampleRate, 64);
    limiter.setMode (p.mode);
    // The latency depends only on the rate, never on the mode: 144 at 48 kHz, 133 at 44.1 kHz, 288
    // at 96 kHz and 576 at 192 kHz.
    EXPECT_EQ (limiter.getLatencySamples(), (int) std::ceil (3.0 * p.sampleRate / 1000.0));

    // 0.5 stays under the threshold, so the impulse must come out unchanged; with 64-sample blocks
    // the delay spans more than two blocks.
    juce::AudioBuffer<float> buffer (p.channels, 2048);
    buffer.clear();
    for (int c = 0; c < p.channels; ++c)
        buffer.setSample (c, 37, 0.5f);
    run (limiter, buffer, 64);
    for (int c = 0; c < p.channels; ++c)
    {
        // The first sample above zero must be exactly 37 + latency, with nothing leaking earlier.
        EXPECT_EQ (testsupport::firstAbove (buffer.getReadPointer (c), buffer.getNumSamples(), 0.0f),
                   37 + limiter.getLatencySamples());
        EXPECT_EQ (testsupport::peak (buffer, c), 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P (
    EveryMode, LimiterLatency,
    ::testing::Values (LatencyCase { 0, 48000.0, 2 }, LatencyCase { 1, 48000.0, 2 }, LatencyCase { 2, 48000.0, 2 },
                       LatencyCase { 3, 48000.0, 2 }, LatencyCase { 0, 44100.0, 2 }, LatencyCase { 2, 44100.0, 2 },
                       LatencyCase { 1, 96000.0, 2 }, LatencyCase { 3, 192000.0, 2 }, LatencyCase { 0, 48000.0, 1 },
                       LatencyCase { 2, 48000.0, 1 }));

TEST (MasterLimiter, SwitchingModesWhilePlayingNeverMovesTheTiming)
{
    MasterLimiter limiter;
    limiter.prepare (sampleRate, 100);
    const int latency = limiter.getLatencySamples();

    juce::AudioBuffer<float> buffer (2, 6000);
    buffer.clear();
    for (int i = 50; i < buffer.getNumSamples(); i += 300)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.5f);

    int block = 0;
    processInBlocks (buffer, 100, [&] (juce::AudioBuffer<float>& b, int) {
        // The mode cycles 0, 1, 2, 3 per 100-sample block. Impulses 300 samples apart fall in
        // blocks 0, 3, 6, 9, …, so they enter in modes 0, 3, 2, 1 in turn and come out 144 samples
        // later in the next block, under the next mode.
        limiter.setMode (block++ % 4);
        limiter.process (b);
    });

    // The loop stops once i + latency runs past the buffer, since those impulses are still in the
    // look-ahead when the input ends.
    for (int i = 50; i + latency < buffer.getNumSamples(); i += 300)
        EXPECT_EQ (buffer.getSample (0, i + latency), 0.5f) << "impulse at " << i;
    // No sample anywhere exceeds 0.5, so switching must add no overshoot.
    EXPECT_EQ (testsupport::peak (buffer), 0.5f);
}

struct WindowCase
{
    std::vector<std::pair<int, float>> spikes;
    int lastSpikeHeld; // the spike whose departure from the window starts the release
};

class LimiterWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P (LimiterWindow, ReleaseStartsExactlyWhenTheLoudestSpikeLeavesTheWindow)
{
    const auto p = GetParam();
    MasterLimiter limiter;
    limiter.prepare (sampleRate, blockSize);
    const int latency = limiter.getLatencySamples();

    juce::AudioBuffer<float> buffer (2, 3000);
    buffer.clear();
    for (auto [index, value] : p.spikes)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, index, value);
    const auto gains = gainTrace (limiter, buffer);

    // firstRise stays -1 if the gain never rises, and the comparison then fails.
    int firstRise = -1;
    for (size_t i = 1; i < gains.size(); ++i)
        if (gains[i] > gains[i - 1])
        {
            firstRise = (int) i;
            break;
        }
    EXPECT_EQ (firstRise, p.lastSpikeHeld + latency);
}

// Case 2: the louder 2.0 at 1050 holds the gain until it leaves. Case 3: of two equal spikes the
// later one decides. Case 4: quieter spikes at 1040 and 1080 do not delay the release that starts
// when the 2.0 at 1000 leaves.
INSTANTIATE_TEST_SUITE_P (
    Cases, LimiterWindow,
    ::testing::Values (WindowCase { { { 1000, 2.0f } }, 1000 },
                       WindowCase { { { 1000, 1.5f }, { 1050, 2.0f } }, 1050 },
                       WindowCase { { { 1000, 2.0f }, { 1100, 2.0f } }, 1100 },
                       WindowCase { { { 1000, 2.0f }, { 1040, 1.2f }, { 1080, 1.6f } }, 1000 }));

TEST (MasterLimiter, BlocksLongerThanPreparedAndLoudInputStayFiniteAndInRange)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        MasterLimiter limiter;
        limiter.prepare (sampleRate, 64);
        limiter.setMode (mode);
        // 5000 samples arrive in one call after preparing for 64, as a tone at 8 times full scale
        // with one sample at the largest finite float.
        auto buffer = makeSine (2, 5000, sampleRate, 3000.0, 8.0f);
        buffer.setSample (1, 100, std::numeric_limits<float>::max());
        limiter.process (buffer);
        EXPECT_TRUE (testsupport::allFinite (buffer)) << mode;
        // Every mode, off included, must keep the output within ±1.0.
        EXPECT_LE (testsupport::peak (buffer), 1.0f) << mode;
    }
}

//==============================================================================
namespace
{
// Inter-sample peak by 4x reconstruction (the measure of ITU-R BS.1770), here with a long
// Kaiser-windowed sinc so that the reference is more exact than any limiter's own estimate.
float reconstructedPeak (const juce::AudioBuffer<float>& b, int from)
{
    // 48 taps either side of the point, 96 per phase; beta 9 sets the Kaiser window's trade-off
    // between main lobe and sidelobes.
    constexpr int half = 48;
    constexpr double beta = 9.0;
    auto i0 = [] (double x) {
        // i0 sums the power series of the zeroth-order modified Bessel function, Σ ((x/2)^k /
        // k!)^2, each term being the previous one times (x / 2k)^2; with x at most 9, terms past
        // 40 are negligible.
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 40; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    double taps[3][2 * half];
    // Three fractional phases sit a quarter, a half and three quarters of a sample past i; the
    // sample itself covers phase zero, so there are four points per input sample.
    for (int p = 1; p <= 3; ++p)
        for (int k = 0; k < 2 * half; ++k)
        {
            const double t = (k - half + 1) - p / 4.0; // input (i + k - half + 1) against the point i + p/4
            const double sinc = std::sin (juce::MathConstants<double>::pi * t) / (juce::MathConstants<double>::pi * t);
            // t stays within ±47.75, so r stays inside (−1, 1) and the square root is real; t is
            // never an integer, so the sinc never divides by zero.
            const double r = t / (half + 1.0);
            taps[p - 1][k] = sinc * i0 (beta * std::sqrt (1.0 - r * r)) / i0 (beta);
        }

    float worst = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const float* x = b.getReadPointer (c);
        // The scan starts at least half taps in and stops half taps before the end, so every tap
        // index from i − 47 to i + 48 stays in the buffer.
        for (int i = std::max (from, half); i + half < b.getNumSamples(); ++i)
        {
            worst = std::max (worst, std::abs (x[i]));
            for (const auto& phase : taps)
            {
                double v = 0.0;
                for (int k = 0; k < 2 * half; ++k)
                    v += phase[k] * x[i + k - half + 1];
                worst = std::max (worst, (float) std::abs (v));
            }
        }
    }
    return worst;
}

juce::AudioBuffer<float> loudNoise (int numSamples, float amplitude)
{
    juce::AudioBuffer<float> b (2, numSamples);
    // A fixed seed gives every run and mode the same noise, uniform in [−amplitude, amplitude).
    juce::Random random (42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return b;
}
}

struct TruePeakCase
{
    const char* name;
    double sampleRate;
    std::function<juce::AudioBuffer<float> (double sampleRate)> make;
    bool basicOvers; // whether "Basic" lets this signal's reconstruction exceed full scale
};

class LimiterTruePeak : public ::testing::TestWithParam<TruePeakCase> {};

TEST_P (LimiterTruePeak, ReconstructedPeakStaysAtOrBelowTheCeiling)
{
    const auto p = GetParam();
    auto after = [&] (int mode) {
        MasterLimiter limiter;
        limiter.prepare (p.sampleRate, 512);
        limiter.setMode (mode);
        auto buffer = p.make (p.sampleRate);
        run (limiter, buffer, 512);
        return buffer;
    };
    // The first 50 ms are skipped, 2400 samples at 48 kHz.
    const int settled = (int) (0.05 * p.sampleRate);

    const auto truePeak = after (MasterLimiter::truePeak);
    const float peak = reconstructedPeak (truePeak, settled);
    RecordProperty ("truePeakDbTP", std::to_string (toDb (peak)));
    // The ceiling is checked against the reconstructed peak, not the sample peak.
    EXPECT_LE (peak, MasterLimiter::ceiling) << toDb (peak) << " dBTP";
    // It limits to the threshold, not far below it.
    EXPECT_GT (toDb (peak), MasterLimiter::thresholdDb - 1.5) << toDb (peak) << " dBTP";

    const float basicPeak = reconstructedPeak (after (MasterLimiter::basic), settled);
    RecordProperty ("basicDbTP", std::to_string (toDb (basicPeak)));
    // Only the cases marked as overs must exceed 1.05 under basic; the others just record their
    // reading.
    if (p.basicOvers)
        EXPECT_GT (basicPeak, 1.05f);
}

// 12 kHz at 48 kHz is a quarter of the rate, and with phase π/4 every sample sits 45° off a crest:
// basic pulls the samples to about 0.944 and leaves the real crest near 0.944 / 0.707 ≈ 1.34. The
// last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P (
    Signals, LimiterTruePeak,
    ::testing::Values (
        TruePeakCase { "Tone12kAt48k", 48000.0,
                       [] (double sr) { return makeSine (2, (int) sr, sr, 12000.0, 1.6f, juce::MathConstants<double>::pi / 4.0); }, true },
        TruePeakCase { "Tone12kAt44k", 44100.0, [] (double sr) { return makeSine (2, (int) sr, sr, 12000.0, 1.6f); }, false },
        TruePeakCase { "Tone12kJustOver", 44100.0, [] (double sr) { return makeSine (2, (int) sr, sr, 12000.0, 1.1f, 0.3); }, false },
        TruePeakCase { "Tone17kAt44k", 44100.0, [] (double sr) { return makeSine (2, (int) sr, sr, 17000.0, 1.4f, 1.0); }, false },
        TruePeakCase { "LoudNoise", 44100.0, [] (double sr) { return loudNoise ((int) sr, 1.6f); }, true },
        TruePeakCase { "LoudNoiseAt96k", 96000.0, [] (double sr) { return loudNoise ((int) sr, 1.6f); }, true },
        TruePeakCase { "LoudSquare", 48000.0,
                       [] (double sr) { return makeBandLimitedSaw ((int) sr, sr, 1000.0, 1.5f, true); }, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (MasterLimiter, TruePeakAddsNoLatencyBeyondTheLookAhead)
{
    // The same latency for every mode, and a band-limited click comes out exactly that late.
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        MasterLimiter limiter;
        limiter.prepare (sr, 256);
        // Basic is the mode prepare selects, so this is basic's latency.
        const int basicLatency = limiter.getLatencySamples();
        limiter.setMode (MasterLimiter::truePeak);
        EXPECT_EQ (limiter.getLatencySamples(), basicLatency);

        auto buffer = makeSine (2, 4096, sr, 0.25 * sr, 0.3f); // keeps the limiter out of the way
        auto input = buffer;
        run (limiter, buffer, 256);
        // A bit-exact comparison: below threshold the true-peak path must only delay the signal,
        // not reshape it; ASSERT ends the test at the first mismatch.
        for (int i = 0; i + basicLatency < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (0, i + basicLatency), input.getSample (0, i)) << "at " << sr << " Hz";
    }
}
