// Characteristic behaviour of effects 6..11.
#include "FxTestHelpers.h"

#include "fxweb/BitcrushEffect.h"
#include "fxweb/FlangerEffect.h"
#include "fxweb/FreqShiftEffect.h"
#include "fxweb/RingModEffect.h"
#include "fxweb/StutterEffect.h"
#include "fxweb/TapeStopEffect.h"

#include <gtest/gtest.h>
#include <set>

using namespace fxtest;

namespace
{
// Every test below calls this before setting parameters or processing, so prepare always comes
// first here, with a fixed block size of 256.
template <typename Fx>
void prepareEnabled (Fx& fx, double rate = sr)
{
    fx.prepare (rate, 256);
    fx.setEnabled (true);
}
}

// ---------------------------------------------------------------- Stutter

namespace
{
// 120 BPM at 48 kHz: half-beat slice S = 12000; Rate 0 and web input 0 give b = 6000.
void setUpStutter (StutterEffect& fx, float reps, float decay, float chance, float rate = 0.0f)
{
    prepareEnabled (fx);
    fx.setTempo (120.0f);
    // 60000 / 120 = 500 ms per beat; half of that is 250 ms, and 250 × 48000 / 1000 gives S =
    // 12000 samples.
    fx.setSliceLength ((int) (0.5 * (60000.0 / 120.0) * sr / 1000.0));
    fx.setParam (0, rate);
    fx.setParam (1, reps);
    fx.setParam (2, decay);
    fx.setParam (3, chance);
    // A fixed seed makes the chance decisions repeat identically on every run, so the
    // chance-dependent tests are deterministic.
    fx.setRandomSeed (42);
}
}

TEST (Stutter, ChanceZeroPassesTheInputUnchanged)
{
    StutterEffect fx;
    setUpStutter (fx, 16.0f, 0.5f, 0.0f);
    const int n = (int) (3.0 * sr);
    // The two channels use different seeds, so swapped or mixed channels would also fail the
    // comparisons.
    auto l = noise (n), r = noise (n, 0.5f, 99u);
    const auto inL = l, inR = r;
    run (fx, l, r);
    // EXPECT_EQ on the vectors demands bit-exact output, not just closeness, when chance is zero.
    EXPECT_EQ (l, inL);
    EXPECT_EQ (r, inR);
    EXPECT_FALSE (fx.isStuttering());
}

TEST (Stutter, ChanceOneRepeatsTheCapturedSliceRepsTimes)
{
    StutterEffect fx;
    setUpStutter (fx, 3.0f, 0.0f, 1.0f);
    const int b = fx.currentSliceSamples();
    ASSERT_EQ (b, 6000);
    // At 48 kHz this is 0.003 × 48000 = 144 samples, the crossfade length used to skip each
    // slice's start below.
    const int x = fx.crossfadeSamples (b);
    EXPECT_EQ (x, (int) std::lround (0.003 * sr));

    // Twelve slices hold two full stutters (capture plus three repeats each) with room after them.
    const int n = 12 * b;
    auto l = noise (n), r = noise (n, 0.5f, 7u);
    const auto in = l;
    run (fx, l, r);

    // Slice 0 live; slice 1 live while captured; slices 2..4 repeat slice 1 (after the edge
    // crossfade); slice 5 is live (a new capture, after the crossfade back).
    EXPECT_EQ (maxAbsDiff (l, 0, in, 0, 2 * b), 0.0f);
    for (int k = 2; k <= 4; ++k)
        EXPECT_LT (maxAbsDiff (l, k * b + x, in, b + x, b - x), 1.0e-6f) << "repeat " << k - 1;
    EXPECT_LT (maxAbsDiff (l, 5 * b + x, in, 5 * b + x, b - x), 1.0e-6f);
    // With chance 1 the pattern goes on: slice 5 captured, repeated in slices 6..8.
    for (int k = 6; k <= 8; ++k)
        EXPECT_LT (maxAbsDiff (l, k * b + x, in, 5 * b + x, b - x), 1.0e-6f) << "second stutter, repeat " << k - 5;
}

TEST (Stutter, RepsIsACountOverItsWholeRange)
{
    for (int reps : { 1, 2, 7, 16 })
    {
        StutterEffect fx;
        setUpStutter (fx, (float) reps, 0.0f, 1.0f, 1.0f); // Rate 1: b = S / 8 x 0.5 = 750
        const int b = fx.currentSliceSamples();
        ASSERT_EQ (b, 750);
        const int x = fx.crossfadeSamples (b);
        // The check loop covers slices 2 to reps + 4, which is reps + 3 slices. Slices after the
        // last repeat hold new captures, not slice 1, so an extra repeat of slice 1 would raise
        // the count above reps and fail.
        const int n = (reps + 6) * b;
        // Both channels carry the same noise; only the left one is checked.
        auto l = noise (n), r = l;
        const auto in = l;
        run (fx, l, r, 128);
        int repeats = 0;
        // For reps = 1 this checks slices 2 to 5. Only slice 2 should match slice 1; slice 3 is a
        // new capture and slice 4 repeats slice 3.
        for (int k = 2; k < reps + 5; ++k)
            if (maxAbsDiff (l, k * b + x, in, b + x, b - x) < 1.0e-6f)
                ++repeats;
        EXPECT_EQ (repeats, reps) << "reps " << reps;
    }
}

TEST (Stutter, DecayLowersEachRepeat)
{
    StutterEffect fx;
    setUpStutter (fx, 3.0f, 0.5f, 1.0f);
    const int b = fx.currentSliceSamples();
    const int x = fx.crossfadeSamples (b);
    const int n = 6 * b;
    auto l = noise (n), r = l;
    const auto in = l;
    run (fx, l, r);
    // The captured slice's RMS, without its crossfade, is the reference. Repeat k should be 0.5^k
    // of it, i.e. 0.5, 0.25 and 0.125.
    const double captured = rmsOf (in, b + x, b - x);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR (rmsOf (l, (k + 1) * b + x, b - x) / captured, std::pow (0.5, k), 1.0e-4) << "repeat " << k;
}

TEST (Stutter, SliceEdgesAreCrossfadedWithoutClicks)
{
    StutterEffect fx;
    setUpStutter (fx, 4.0f, 0.3f, 1.0f, 0.34f); // Rate 1/3: S / 2
    const int n = (int) (4.0 * sr);
    auto l = sine (110.0, n, 0.5f), r = l;
    run (fx, l, r);
    float maxStep = 0.0f;
    // The largest jump between neighbouring samples anywhere in the output; crossfaded edges
    // should keep it close to the sine's own slope.
    for (int i = 1; i < n; ++i)
        maxStep = std::max (maxStep, std::abs (l[(size_t) i] - l[(size_t) (i - 1)]));
    // The sine itself moves up to 0.0072 per sample; a hard cut could jump by up to 1.0.
    EXPECT_LT (maxStep, 0.03f);
}

TEST (Stutter, SliceLengthFollowsTempoRateAndWebInput)
{
    StutterEffect fx;
    setUpStutter (fx, 4.0f, 0.0f, 1.0f);
    EXPECT_EQ (fx.currentSliceSamples(), 6000);   // S x 0.5
    // Web input scales the slice from S × 0.5 at 0 through S at 0.5 to S × 1.5 at 1.
    fx.setWebInput (0.5f);
    EXPECT_EQ (fx.currentSliceSamples(), 12000);  // 250 ms: b = S
    fx.setWebInput (1.0f);
    EXPECT_EQ (fx.currentSliceSamples(), 18000);
    fx.setWebInput (0.0f);
    // Each Rate step halves the slice: 6000, 3000, 1500, 750, i.e. S/2, S/4, S/8 and S/16.
    fx.setParam (0, 1.0f / 3.0f);
    EXPECT_EQ (fx.currentSliceSamples(), 3000);
    fx.setParam (0, 2.0f / 3.0f);
    EXPECT_EQ (fx.currentSliceSamples(), 1500);
    fx.setParam (0, 1.0f);
    EXPECT_EQ (fx.currentSliceSamples(), 750);
    // With Rate 1 this would be 100 / 16 ≈ 6 samples; the 100-sample floor wins.
    fx.setSliceLength (100); // very fast tempo: never below 100 samples
    EXPECT_EQ (fx.currentSliceSamples(), 100);
    fx.setParam (0, 0.0f);
    fx.setSliceLength (1000000); // very slow: never beyond the 0.5 s buffer
    // At 48 kHz the ceiling is 24000 - 1 = 23999 samples.
    EXPECT_EQ (fx.currentSliceSamples(), (int) (0.5 * sr) - 1);
}

TEST (Stutter, ChanceHalfStartsAboutHalfTheBoundaries)
{
    StutterEffect fx;
    // With reps 1 a stutter spans the capture slice plus one repeat. Each 750-sample block is
    // exactly one slice, so isStuttering is sampled once per slice.
    setUpStutter (fx, 1.0f, 0.0f, 0.5f, 1.0f); // b = 750
    int starts = 0;
    bool was = false;
    std::vector<float> l (750), r (750);
    for (int block = 0; block < 2000; ++block)
    {
        std::fill (l.begin(), l.end(), 0.1f);
        std::fill (r.begin(), r.end(), 0.1f);
        fx.process (l.data(), r.data(), 750);
        // Only rising edges are counted, so a stutter lasting two slices counts once.
        if (fx.isStuttering() && ! was)
            ++starts;
        was = fx.isStuttering();
    }
    // Each stutter lasts two slices; about 2000 / 3 boundaries start one.
    EXPECT_GT (starts, 450);
    // The expected count is about 667; the 450 to 850 band absorbs random spread for seed 42.
    EXPECT_LT (starts, 850);
}

// ---------------------------------------------------------------- Flanger

TEST (Flanger, DepthOneAndWebInputOneSweepTwoToSevenMilliseconds)
{
    FlangerEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.0f); // LFO 0.1 + 0.3 = 0.4 Hz
    fx.setParam (1, 1.0f);
    fx.setParam (2, 0.0f);
    fx.setWebInput (1.0f);
    EXPECT_FLOAT_EQ (fx.maxDelayMs(), 7.0f);
    EXPECT_FLOAT_EQ (fx.lfoHz(), 0.4f);

    // Impulses every 40 ms over one LFO cycle; the first echo after each gives the delay.
    const int spacing = (int) (0.04 * sr);
    // A 0.4 Hz LFO takes 2.5 s per cycle; 2.6 s makes sure the extremes of the sweep are sampled.
    const int n = (int) (2.6 * sr);
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    for (int i = 0; i < n; i += spacing)
        l[(size_t) i] = r[(size_t) i] = 0.2f;
    run (fx, l, r);
    double lo = 1.0e9, hi = 0.0;
    for (int i = 0; i + spacing < n; i += spacing)
    {
        int best = i + 1;
        // The search window of 9.5 ms (456 samples) reaches past the 7 ms maximum. It starts one
        // sample after the impulse, so the dry impulse itself is never picked.
        for (int j = i + 1; j < i + (int) (0.0095 * sr); ++j)
            if (std::abs (l[(size_t) j]) > std::abs (l[(size_t) best]))
                best = j;
        // For example, an echo 96 samples after the impulse gives 96 × 1000 / 48000 = 2.0 ms, and
        // 336 samples gives 7.0 ms.
        const double ms = (best - i) * 1000.0 / sr;
        lo = std::min (lo, ms);
        hi = std::max (hi, ms);
    }
    EXPECT_NEAR (lo, 2.0, 0.1);
    EXPECT_NEAR (hi, 7.0, 0.1);
}

TEST (Flanger, DepthZeroSweepsTwoToThreeAndAHalfMilliseconds)
{
    FlangerEffect fx;
    prepareEnabled (fx);
    fx.setParam (1, 0.0f);
    // Without web input and with depth 0 the sweep tops out at 3.5 ms, against 7 ms with depth and
    // web input both at 1.
    EXPECT_FLOAT_EQ (fx.maxDelayMs(), 3.5f);
}

TEST (Flanger, SweepIsContinuous)
{
    // A slow sine through a moving delay stays smooth (no jumps where the delay crosses
    // whole samples).
    FlangerEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 1.0f);
    fx.setParam (1, 1.0f);
    fx.setParam (2, 0.0f);
    const int n = (int) sr;
    auto l = sine (50.0, n, 0.3f), r = l;
    run (fx, l, r);
    double maxSecond = 0.0;
    for (int i = 2; i < n; ++i)
        maxSecond = std::max (maxSecond, (double) std::abs (l[(size_t) i] - 2 * l[(size_t) i - 1] + l[(size_t) i - 2]));
    EXPECT_LT (maxSecond, 1.0e-3);
}

// ---------------------------------------------------------------- Bitcrush

TEST (Bitcrush, BitsAreBitsAcrossTheWholeRange)
{
    for (int bits : { 1, 2, 4, 8, 12, 16 })
    {
        BitcrushEffect fx;
        prepareEnabled (fx);
        fx.setParam (0, (float) bits);
        fx.setParam (1, 1.0f);
        // The level count is 2^bits, e.g. 256 for 8 bits.
        EXPECT_FLOAT_EQ (fx.levels(), std::exp2 ((float) bits));
        // A slow full-scale ramp.
        const int n = 1 << 17;
        std::vector<float> l ((size_t) n), r;
        for (int i = 0; i < n; ++i)
            l[(size_t) i] = -1.0f + 2.0f * (float) i / (float) (n - 1);
        r = l;
        run (fx, l, r);
        const double q = std::exp2 (bits);
        std::set<float> values;
        for (float v : l)
        {
            const double scaled = v * q;
            // Each output must be a whole multiple of 1 / 2^bits; for 1 bit that means multiples
            // of 0.5.
            ASSERT_NEAR (scaled, std::round (scaled), 1.0e-3) << "bits " << bits;
            values.insert (v);
        }
        if (bits <= 12)
        {
            // Across [-1, 1] a step of 1 / 2^bits gives 2 × 2^bits + 1 values. At 16 bits that is
            // 131073, more than the ramp has samples, so larger sizes are not counted.
            EXPECT_EQ ((int) values.size(), 2 * (1 << bits) + 1) << "bits " << bits;
        }
        if (bits == 1)
        {
            EXPECT_EQ (values, (std::set<float> { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f }));
        }
    }
}

TEST (Bitcrush, RateIsTheHoldLengthInSamplesAcrossTheWholeRange)
{
    for (int rate : { 1, 2, 5, 16, 33, 64 })
    {
        BitcrushEffect fx;
        prepareEnabled (fx);
        fx.setParam (0, 16.0f);
        fx.setParam (1, (float) rate);
        // Rate maps one to one onto the hold length in samples, from 1 up to 64.
        EXPECT_EQ (fx.holdLength(), rate);
        const int n = 64 * 200;
        std::vector<float> l ((size_t) n);
        for (int i = 0; i < n; ++i) // a ramp: every new held value differs from the last
            l[(size_t) i] = -0.9f + 1.8f * (float) i / (float) n;
        auto r = l;
        run (fx, l, r, 100);
        // The output is constant over runs of exactly `rate` samples.
        for (int start = 0; start + rate <= n; start += rate)
        {
            for (int i = 1; i < rate; ++i)
                ASSERT_EQ (l[(size_t) (start + i)], l[(size_t) start]) << "rate " << rate;
            if (start > 0)
            {
                // A changed value at every run boundary proves the runs are exactly rate samples
                // long and not a multiple of it. Runs start at sample 0, and 12800 need not be a
                // multiple of the rate (33), so the loop stops at the last full run.
                ASSERT_NE (l[(size_t) start], l[(size_t) (start - 1)]) << "rate " << rate;
            }
        }
    }
}

TEST (Bitcrush, WebInputRemovesBitsAndLengthensTheHold)
{
    BitcrushEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 8.0f);
    fx.setParam (1, 4.0f);
    fx.setWebInput (1.0f);
    // Full web input takes 4 bits away (8 → 4, 16 levels) and triples the hold, 4 → 12.
    EXPECT_FLOAT_EQ (fx.levels(), 16.0f);
    EXPECT_EQ (fx.holdLength(), 12);
    fx.setParam (0, 1.0f);
    EXPECT_FLOAT_EQ (fx.levels(), 2.0f); // never below 1 bit
}

// ---------------------------------------------------------------- FreqShift

TEST (FreqShift, ShiftZeroPassesTheInput)
{
    FreqShiftEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.0f);
    auto l = noise (4096), r = noise (4096, 0.5f, 3u);
    const auto inL = l, inR = r;
    run (fx, l, r);
    // Zero shift is held to a 1e-6 tolerance rather than exact equality.
    EXPECT_LT (maxAbsDiff (l, 0, inL, 0, 4096), 1.0e-6f);
    EXPECT_LT (maxAbsDiff (r, 0, inR, 0, 4096), 1.0e-6f);
}

TEST (FreqShift, ShiftIsInHertzAcrossTheWholeRange)
{
    const double f = 9000.0;
    for (float shift : { -500.0f, -200.0f, 150.0f, 500.0f })
    {
        FreqShiftEffect fx;
        prepareEnabled (fx);
        fx.setParam (0, shift);
        EXPECT_FLOAT_EQ (fx.shiftHz(), shift);
        const int n = (int) sr;
        auto l = sine (f, n), r = l;
        run (fx, l, r);
        // For -500 Hz the sideband toward the shift is at 8500 Hz and the one away from it is at
        // 9500 Hz.
        const double toward = magnitude (l, 0, n, f + shift);
        const double away = magnitude (l, 0, n, f - shift);
        EXPECT_GT (toward, 0.05) << shift;
        EXPECT_GT (toward, 2.0 * away) << shift; // the dominant sideband is on the shift's side
        // Nothing may appear at twice the shift from the input, e.g. 10000 Hz for 500 Hz.
        EXPECT_LT (magnitude (l, 0, n, f + 2.0 * shift), 0.01) << shift;
    }
}

TEST (FreqShift, WebInputAddsUpToFortyHertzInTheShiftsDirection)
{
    FreqShiftEffect fx;
    prepareEnabled (fx);
    fx.setWebInput (1.0f);
    fx.setParam (0, 100.0f);
    // Web input adds 40 Hz to the size of the shift and keeps its sign: 100 → 140 and -100 → -140.
    EXPECT_FLOAT_EQ (fx.shiftHz(), 140.0f);
    fx.setParam (0, -100.0f);
    EXPECT_FLOAT_EQ (fx.shiftHz(), -140.0f);
}

// ---------------------------------------------------------------- RingMod

TEST (RingMod, CarrierIsTheFreqControlInHertz)
{
    for (float freq : { 20.0f, 55.0f, 440.0f, 2000.0f })
    {
        RingModEffect fx;
        prepareEnabled (fx);
        fx.setParam (0, freq);
        const int n = (int) (2.0 * sr);
        std::vector<float> l ((size_t) n, 0.5f), r = l; // constant input: the output is the carrier
        run (fx, l, r);
        // The tolerance is 0.2 % of the carrier, e.g. ±0.88 Hz at 440 Hz.
        EXPECT_NEAR (frequencyAt (l, 0, n), freq, freq * 0.002) << freq;
        float peak = 0.0f;
        for (float v : l)
            peak = std::max (peak, std::abs (v));
        // A constant 0.5 times a unit carrier should peak at 0.5.
        EXPECT_NEAR (peak, 0.5f, 0.01f);
    }
}

TEST (RingMod, NoDrySignalAndWebInputAddsTwoHundredHertz)
{
    RingModEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 20.0f);
    fx.setWebInput (1.0f);
    // 20 Hz plus 200 Hz from full web input.
    EXPECT_FLOAT_EQ (fx.carrierHz(), 220.0f);
    const int n = (int) sr;
    auto l = sine (1000.0, n), r = l;
    run (fx, l, r);
    // Multiplying 1000 Hz by a 220 Hz carrier gives sidebands at 1220 and 780 Hz; almost nothing
    // left at 1000 Hz shows there is no dry path.
    EXPECT_LT (magnitude (l, 0, n, 1000.0), 0.002);
    EXPECT_GT (magnitude (l, 0, n, 1220.0), 0.1);
    EXPECT_GT (magnitude (l, 0, n, 780.0), 0.1);
}

// ---------------------------------------------------------------- TapeStop

namespace
{
// Time (s) of the first 5 ms window whose frequency falls below 95 % of the input's.
double firstSlowDown (float timeMs, float web, double seconds)
{
    TapeStopEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, timeMs);
    fx.setWebInput (web);
    const int n = (int) (seconds * sr);
    auto l = sine (1000.0, n), r = l;
    run (fx, l, r);
    // Windows are 240 samples long and move by half a window (120 samples, 2.5 ms), which sets the
    // timing resolution.
    const int w = (int) (0.005 * sr);
    for (int s = w; s + w < n; s += w / 2)
        if (frequencyAt (l, s, w) < 950.0)
            return (double) s / sr;
    // -1 means no slow-down was seen, which fails every lower bound in the test below.
    return -1.0;
}
}

TEST (TapeStop, PeriodIsTheTimeControlInMilliseconds)
{
    double t = firstSlowDown (100.0f, 0.0f, 0.5);
    EXPECT_GT (t, 0.095);
    EXPECT_LT (t, 0.14);
    t = firstSlowDown (500.0f, 0.0f, 1.0);
    EXPECT_GT (t, 0.495);
    EXPECT_LT (t, 0.54);
    t = firstSlowDown (2000.0f, 0.0f, 2.5);
    EXPECT_GT (t, 1.995);
    EXPECT_LT (t, 2.04);
    // The web input shortens the period by up to half.
    t = firstSlowDown (1000.0f, 1.0f, 1.0);
    EXPECT_GT (t, 0.495);
    EXPECT_LT (t, 0.54);
}

TEST (TapeStop, SlowDownAndRecoveryKeepWorkingAfterTheBufferWraps)
{
    TapeStopEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 600.0f);
    const int period = (int) (0.6 * sr);
    const int cycles = 12; // 14.4 s: the 2 s buffer wraps seven times
    // The run is 24 periods. Odd periods (2c + 1) are slow-downs and even ones recoveries, which
    // is the layout the checks below expect.
    const int n = 2 * cycles * period;
    auto l = sine (1000.0, n), r = l;
    const int block = 256;
    for (int start = 0; start < n; start += block)
    {
        fx.process (l.data() + start, r.data() + start, std::min (block, n - start));
        // The read position is checked after every block and must stay inside [0, bufferLength)
        // through every wrap.
        ASSERT_GE (fx.readPosition(), 0.0);
        ASSERT_LT (fx.readPosition(), (double) fx.bufferLength());
    }
    // Each check looks only at the last 20 ms (960 samples) of a phase, where the pitch change is
    // largest.
    const int w = (int) (0.02 * sr);
    for (int c = 0; c < cycles; ++c)
    {
        const int stopStart = (2 * c + 1) * period;
        const int stopEnd = stopStart + period;
        // Late in every slow-down the pitch has fallen a long way...
        EXPECT_LT (frequencyAt (l, stopEnd - w, w), 400.0) << "cycle " << c;
        // ...and it has recovered most of the way late in the following recovery.
        if (stopEnd + period <= n)
        {
            EXPECT_GT (frequencyAt (l, stopEnd + period - w, w), 800.0) << "cycle " << c;
        }
    }
    // A NaN or infinite sample anywhere would make the overall RMS non-finite.
    EXPECT_TRUE (std::isfinite (rmsOf (l, 0, n)));
    // The final second must still carry signal, so the effect has not died out after many cycles.
    EXPECT_GT (rmsOf (l, n - (int) sr, (int) sr), 0.1);
}
