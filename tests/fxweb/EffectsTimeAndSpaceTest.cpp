// Characteristic behaviour of effects 0..5.
#include "FxTestHelpers.h"

#include "fxweb/DelayEffect.h"
#include "fxweb/DistortionEffect.h"
#include "fxweb/HalfTimeEffect.h"
#include "fxweb/ReverbEffect.h"
#include "fxweb/StereoWidthEffect.h"
#include "fxweb/TimeStretchEffect.h"

#include <gtest/gtest.h>
#include <algorithm>

using namespace fxtest;

namespace
{
template <typename Fx>
void prepareEnabled (Fx& fx, double rate = sr)
{
    fx.prepare (rate, 256);
    fx.setEnabled (true);
}
}

// ---------------------------------------------------------------- Reverb

TEST (Reverb, FeedbackFollowsRoomAndWebInput)
{
    ReverbEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.0f);
    fx.setWebInput (0.0f);
    EXPECT_FLOAT_EQ (fx.currentFeedback(), 0.7f);
    fx.setParam (0, 1.0f);
    fx.setWebInput (1.0f);
    EXPECT_FLOAT_EQ (fx.currentFeedback(), 1.0f);
}

namespace
{
// Reverb impulse response (wet part only): RMS of a late window over RMS of an early one.
double reverbTailRatio (float room, float web)
{
    ReverbEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, room);
    fx.setParam (1, 0.0f);
    fx.setWebInput (web);
    const int n = (int) (2.0 * sr);
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    const int burst = (int) (0.02 * sr); // two cycles of 100 Hz
    for (int i = 0; i < burst; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.5f * (float) std::sin (twoPi * 100.0 * i / sr);
    auto inL = l;
    run (fx, l, r);
    for (int i = 0; i < n; ++i)
        l[(size_t) i] -= inL[(size_t) i];
    const double early = rmsOf (l, (int) (0.05 * sr), (int) (0.25 * sr));
    const double late = rmsOf (l, (int) (1.5 * sr), (int) (0.25 * sr));
    return late / std::max (early, 1.0e-12);
}
}

TEST (Reverb, RoomZeroDecaysFastAndRoomOneWithWebInputSustains)
{
    const double shortTail = reverbTailRatio (0.0f, 0.0f); // feedback 0.7
    const double longTail = reverbTailRatio (1.0f, 1.0f);  // feedback 1.0
    EXPECT_LT (shortTail, 1.0e-4);
    EXPECT_GT (longTail, 0.1);
    // Room 1 without web input: feedback 0.95 on combs of about 28 ms, a decay of about
    // 23 dB over the 1.45 s between the windows (the tail lasts seconds).
    const double mid = reverbTailRatio (1.0f, 0.0f);
    EXPECT_GT (mid, 0.02);
    EXPECT_LT (mid, 0.3);
    EXPECT_LT (mid, longTail);
}

TEST (Reverb, KeepsTheInputInTheOutput)
{
    ReverbEffect fx;
    prepareEnabled (fx);
    std::vector<float> l (100, 0.0f), r (100, 0.0f);
    l[0] = r[0] = 1.0f;
    run (fx, l, r);
    EXPECT_FLOAT_EQ (l[0], 1.0f); // the lines are empty at first, the input passes
}

// ---------------------------------------------------------------- Delay

namespace
{
int firstEchoIndex (int division, float tempo)
{
    DelayEffect fx;
    prepareEnabled (fx);
    fx.setTempo (tempo);
    fx.setParam (0, 0.0f);
    fx.setParam (1, (float) division);
    const int n = (int) (2.2 * sr);
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    l[0] = r[0] = 1.0f;
    run (fx, l, r);
    l[0] = 0.0f; // remove the dry impulse
    return testsupport::firstAbove (l.data(), n, 0.25f);
}
}

TEST (Delay, TimePerDivisionAt120Bpm)
{
    const double beats[] = { 4, 2, 1, 0.5, 0.25, 0.125, 0.667 };
    for (int d = 0; d < 7; ++d)
    {
        const int expected = std::min ((int) (500.0f * (float) beats[d] * (float) sr / 1000.0f), (int) (2 * sr) - 1);
        EXPECT_EQ (firstEchoIndex (d, 120.0f), expected) << "division " << d;
    }
    EXPECT_EQ (firstEchoIndex (3, 120.0f), (int) (0.25 * sr));   // 250 ms
    EXPECT_EQ (firstEchoIndex (6, 120.0f), (int) (0.3335 * sr)); // 333.5 ms
}

TEST (Delay, FeedbackNeverExceeds095)
{
    DelayEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.95f);
    fx.setWebInput (1.0f);
    EXPECT_FLOAT_EQ (fx.feedbackGain(), 0.95f);
    fx.setParam (0, 5.0f);
    EXPECT_FLOAT_EQ (fx.getParam (0), 0.95f);

    // Audio: successive echoes of an impulse never grow.
    fx.setTempo (120.0f);
    fx.setParam (1, 5.0f); // 1/8 beat = 62.5 ms = 3000 samples
    const int d = fx.delaySamples();
    const int n = 40 * d;
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    l[0] = r[0] = 1.0f;
    run (fx, l, r);
    double previous = 1.0e9;
    for (int k = 1; k < 39; ++k)
    {
        const double e = rmsOf (l, k * d - 50, d);
        EXPECT_LE (e, previous * 1.0001) << "echo " << k;
        previous = e;
    }
}

TEST (Delay, PingPongAlternatesSides)
{
    DelayEffect fx;
    prepareEnabled (fx);
    fx.setTempo (120.0f);
    fx.setParam (0, 0.9f);
    fx.setParam (1, 3.0f); // 250 ms
    const int d = fx.delaySamples();
    const int n = 4 * d;
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    l[0] = 1.0f; // impulse on the left only
    run (fx, l, r);
    l[0] = 0.0f;

    auto energy = [] (const std::vector<float>& v, int centre) { return rmsOf (v, centre - 20, 400); };
    // First repeat on the left (from the left line), the right silent.
    EXPECT_GT (energy (l, d), 0.01);
    EXPECT_LT (energy (r, d), 1.0e-6);
    // Its feedback continues on the right, then back on the left.
    EXPECT_GT (energy (r, 2 * d), 0.005);
    EXPECT_LT (energy (l, 2 * d), 1.0e-6);
    EXPECT_GT (energy (l, 3 * d), 0.002);
    EXPECT_LT (energy (r, 3 * d), 1.0e-6);
}

// ---------------------------------------------------------------- Distortion

namespace
{
std::vector<float> distort (bool fourX, bool toggle, const std::vector<float>& input, int block = 64)
{
    DistortionEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.0f); // k = 2: nearly linear for small signals
    fx.setParam (1, 1.0f); // tone filter open: the lag measured is the shaper path's own
    fx.setOversample4x (fourX);
    auto l = input, r = input;
    const int n = (int) l.size();
    for (int start = 0, b = 0; start < n; start += block, ++b)
    {
        if (toggle)
            fx.setOversample4x (b % 2 == 1);
        fx.process (l.data() + start, r.data() + start, std::min (block, n - start));
    }
    return l;
}
}

TEST (Distortion, OutputLagsTheInputByTwoSamplesAt2xAnd4x)
{
    const auto in = sine (300.0, 9600, 0.05f);
    const auto out2 = distort (false, false, in);
    const auto out4 = distort (true, false, in);
    const double lag2 = lagOf (in, out2, 1000, 6000, 12);
    const double lag4 = lagOf (in, out4, 1000, 6000, 12);
    // Two samples of interpolation lag plus about one sample of decimation-filter delay.
    EXPECT_GE (lag2, 2.0);
    EXPECT_LE (lag2, 3.5);
    EXPECT_GE (lag4, 2.0);
    EXPECT_LE (lag4, 3.5);
    EXPECT_NEAR (lag2, lag4, 0.15);

    // An impulse: nothing before the interpolator has it between h1 and h2 (index 1 at the
    // earliest, from the t > 0 points of the previous group), the bulk from index 2 on.
    std::vector<float> imp (64, 0.0f);
    imp[10] = 0.05f;
    const auto resp = distort (false, false, imp);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (resp[(size_t) i], 0.0f) << i;
    int peakAt = 0;
    for (int i = 0; i < 64; ++i)
        if (std::abs (resp[(size_t) i]) > std::abs (resp[(size_t) peakAt]))
            peakAt = i;
    EXPECT_GE (peakAt, 12);
    EXPECT_LE (peakAt, 14);
}

TEST (Distortion, Toggling4xMidStreamKeepsOneSampleOutPerSampleInWithoutClicks)
{
    const auto in = sine (300.0, 19200, 0.05f);
    const auto steady = distort (false, false, in);
    const auto toggled = distort (false, true, in);
    ASSERT_EQ (toggled.size(), in.size());
    const double lagT = lagOf (in, toggled, 1000, 12000, 12);
    EXPECT_NEAR (lagT, lagOf (in, steady, 1000, 12000, 12), 0.1);
    // The toggled stream stays close to the steady one (no clicks at the switches).
    const float peakAmp = testsupport::rms (steady.data(), 19200) * 1.4142f;
    EXPECT_LT (maxAbsDiff (steady, 100, toggled, 100, 19000), 0.05f * peakAmp);
    float maxStep = 0.0f;
    for (size_t i = 101; i < toggled.size(); ++i)
        maxStep = std::max (maxStep, std::abs (toggled[i] - toggled[i - 1]));
    // A 300 Hz sine moves at most 2 pi 300 / 48000 of its amplitude per sample.
    EXPECT_LT (maxStep, 1.3f * (float) (twoPi * 300.0 / sr) * peakAmp);
}

TEST (Distortion, DriveAndWebInputRaiseTheShaperGain)
{
    DistortionEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.0f);
    EXPECT_FLOAT_EQ (fx.shaperGain(), 2.0f);
    fx.setParam (0, 1.0f);
    fx.setWebInput (1.0f);
    EXPECT_FLOAT_EQ (fx.shaperGain(), 24.0f);
    // A loud sine is squashed: output peak near 0.7 (positive) and 0.63 (negative).
    auto l = sine (200.0, 4800, 0.9f), r = l;
    run (fx, l, r);
    float hi = 0.0f, lo = 0.0f;
    for (size_t i = 500; i < l.size(); ++i)
    {
        hi = std::max (hi, l[i]);
        lo = std::min (lo, l[i]);
    }
    EXPECT_NEAR (hi, 0.7f, 0.05f);
    EXPECT_NEAR (lo, -0.63f, 0.05f);
}

// ---------------------------------------------------------------- HalfTime

TEST (HalfTime, ReadsAtHalfSpeedMixedEquallyWithTheInput)
{
    HalfTimeEffect fx;
    prepareEnabled (fx);
    EXPECT_FLOAT_EQ (fx.readSpeed(), 0.5f);
    const int n = (int) (2.0 * sr);
    auto l = sine (1000.0, n), r = l;
    run (fx, l, r);
    // Dry half at 1 kHz (0.5 x 0.5 amplitude reads 0.125), read half at 500 Hz.
    EXPECT_NEAR (magnitude (l, 4800, n - 4800, 1000.0), 0.125, 0.01);
    EXPECT_GT (magnitude (l, 4800, n - 4800, 500.0), 0.09);
    EXPECT_LT (magnitude (l, 4800, n - 4800, 750.0), 0.02);
}

TEST (HalfTime, WebInputOneReadsAtThreeQuarterSpeed)
{
    HalfTimeEffect fx;
    prepareEnabled (fx);
    fx.setWebInput (1.0f);
    EXPECT_FLOAT_EQ (fx.readSpeed(), 0.75f);
    const int n = (int) (2.0 * sr);
    auto l = sine (1000.0, n), r = l;
    run (fx, l, r);
    EXPECT_GT (magnitude (l, 4800, n - 4800, 750.0), 0.09);
    EXPECT_LT (magnitude (l, 4800, n - 4800, 500.0), 0.02);
}

TEST (HalfTime, GrainActsAtOnceWithoutReallocating)
{
    HalfTimeEffect fx;
    fx.prepare (sr, 256);
    const int length = fx.bufferLength();
    EXPECT_GE (length, (int) (0.2 * sr)); // the longest grain fits from the start
    fx.setParam (2, 0.2f);
    fx.setEnabled (true);
    auto l = sine (1000.0, 4096), r = l;
    run (fx, l, r);
    EXPECT_EQ (fx.bufferLength(), length);
    fx.setParam (2, 0.01f);
    run (fx, l, r);
    EXPECT_EQ (fx.bufferLength(), length);
}

// ---------------------------------------------------------------- StereoWidth

TEST (StereoWidth, WidthZeroGivesMonoAndTwoDoublesTheSide)
{
    const auto a = sine (220.0, 2048, 0.6f);
    const auto b = noise (2048, 0.3f);
    for (float width : { 0.0f, 1.0f, 2.0f })
    {
        StereoWidthEffect fx;
        prepareEnabled (fx);
        fx.setParam (0, width);
        auto l = a, r = b;
        run (fx, l, r);
        for (size_t i = 0; i < l.size(); ++i)
        {
            const float mid = (a[i] + b[i]) * 0.5f, side = (a[i] - b[i]) * 0.5f;
            EXPECT_NEAR ((l[i] + r[i]) * 0.5f, mid, 1.0e-6f);
            EXPECT_NEAR ((l[i] - r[i]) * 0.5f, side * width, 1.0e-6f);
        }
    }
}

TEST (StereoWidth, WebInputWidens)
{
    StereoWidthEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.0f);
    fx.setWebInput (1.0f); // a = 0.5
    std::vector<float> l { 1.0f }, r { 0.0f };
    fx.process (l.data(), r.data(), 1);
    EXPECT_NEAR (l[0] - r[0], 0.5f, 1.0e-6f);
}

// ---------------------------------------------------------------- TimeStretch

TEST (TimeStretch, KeepsSixTenthsOfTheInputAndAddsWindowedGrains)
{
    TimeStretchEffect fx;
    prepareEnabled (fx);
    const int n = (int) sr;
    auto l = sine (500.0, n), r = l;
    const auto in = l;
    run (fx, l, r);
    EXPECT_TRUE (std::isfinite (rmsOf (l, 0, n)));
    // The first grain's window starts at zero: the first sample is 0.6 x input.
    EXPECT_NEAR (l[0], 0.6f * in[0], 1.0e-6f);
    // The grains carry the input's tone at its pitch (their phase wanders against the dry
    // part as the timeline stretches, so the wet part is measured on its own).
    std::vector<float> wet ((size_t) n);
    for (int i = 0; i < n; ++i)
        wet[(size_t) i] = l[(size_t) i] - 0.6f * in[(size_t) i];
    EXPECT_GT (rmsOf (wet, 4800, n - 4800), 0.4 * 0.5 * 0.7071 * 0.7);
    // In every 20 ms the wet part sounds at 500 Hz, not at the 333 Hz that slowing the
    // input down by the ratio 1.5 would give.
    double at500 = 0.0, at333 = 0.0;
    for (int start = 4800; start + 960 <= n; start += 960)
    {
        at500 += magnitude (wet, start, 960, 500.0);
        at333 += magnitude (wet, start, 960, 333.3);
    }
    EXPECT_GT (at500, 4.0 * at333);
    EXPECT_GT (fx.getActivity(), 0.0f);
}
