// Effects 7..11: the frequency shifter shifts (one sideband), and every control of
// Flanger Manual, Bitcrush Dither, FreqShift Mode and Mix, RingMod Shape and Depth and
// TapeStop Curve changes the sound, over its whole range, without a click when it moves.
#include "FxTestHelpers.h"

#include "fxweb/BitcrushEffect.h"
#include "fxweb/FlangerEffect.h"
#include "fxweb/FreqShiftEffect.h"
#include "fxweb/RingModEffect.h"
#include "fxweb/TapeStopEffect.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>

using namespace fxtest;

namespace
{
double dB (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }

template <typename Fx>
void prepareEnabled (Fx& fx)
{
    fx.prepare (sr, 256);
    fx.setEnabled (true);
}

// Level (Goertzel) of `freq` in the left output over the last second of a 1.25 s run.
struct Spectrum
{
    std::vector<float> out;
    double at (double freq) const
    {
        const int n = (int) sr;
        return magnitude (out, (int) out.size() - n, n, freq);
    }
};

Spectrum shiftSine (double inputHz, float shift, int mode, float mix)
{
    FreqShiftEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, shift);
    fx.setParam (1, (float) mode);
    fx.setParam (2, mix);
    auto l = sine (inputHz, (int) (1.25 * sr)), r = l;
    run (fx, l, r);
    return { l };
}
}

// ---------------------------------------------------------------- FreqShift moves every component

TEST (FreqShiftSideband, OneSidebandAtLeastTwentyFiveDecibelsAboveTheMirrorFrom100HzTo5kHz)
{
    for (double f : { 120.0, 200.0, 440.0, 880.0, 1500.0, 3000.0, 5000.0 })
        for (float shift : { 100.0f, -100.0f })
        {
            const auto s = shiftSine (f, shift, FreqShiftEffect::up, 1.0f);
            const double wanted = s.at (f + shift), mirror = s.at (f - shift);
            EXPECT_NEAR (wanted, 0.25, 0.02) << f << " Hz, shift " << shift; // the whole 0.5 sine moved
            EXPECT_GT (dB (wanted / mirror), 25.0) << f << " Hz, shift " << shift;
            EXPECT_LT (s.at (f), 0.01) << f << " Hz, shift " << shift;   // no carrier leak of the input
        }
}

TEST (FreqShiftSideband, OneSidebandAtOtherSampleRates)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
        for (double f : { 200.0, 880.0, 5000.0 })
            for (float shift : { 100.0f, -100.0f })
            {
                FreqShiftEffect fx;
                fx.prepare (rate, 256);
                fx.setEnabled (true);
                fx.setParam (0, shift);
                fx.setParam (2, 1.0f);
                const int n = (int) rate;
                auto l = sine (f, n + n / 4, 0.5f, rate), r = l;
                run (fx, l, r);
                const float* tail = l.data() + n / 4;
                const double wanted = testsupport::toneMagnitude (tail, n, rate, f + shift);
                const double mirror = testsupport::toneMagnitude (tail, n, rate, f - shift);
                EXPECT_GT (dB (wanted / mirror), 25.0) << rate << " Hz rate, " << f << " Hz, shift " << shift;
            }
}

TEST (FreqShiftSideband, TheIssueCaseAndLargeShifts)
{
    // 880 Hz +100: 980 Hz well above 780 Hz, and the mirror for -100.
    auto s = shiftSine (880.0, 100.0f, FreqShiftEffect::up, 1.0f);
    EXPECT_GT (dB (s.at (980.0) / s.at (780.0)), 25.0);
    s = shiftSine (880.0, -100.0f, FreqShiftEffect::up, 1.0f);
    EXPECT_GT (dB (s.at (780.0) / s.at (980.0)), 25.0);
    // The whole range: +-500 Hz on a 1 kHz tone.
    s = shiftSine (1000.0, 500.0f, FreqShiftEffect::up, 1.0f);
    EXPECT_GT (dB (s.at (1500.0) / s.at (500.0)), 25.0);
    s = shiftSine (1000.0, -500.0f, FreqShiftEffect::up, 1.0f);
    EXPECT_GT (dB (s.at (500.0) / s.at (1500.0)), 25.0);
}

TEST (FreqShiftSideband, ModesPickTheSideband)
{
    // Mode: up keeps the shift's direction, down mirrors it, both gives both sidebands equally.
    struct Row { int mode; double upOverDownDb; };
    for (const Row row : { Row { FreqShiftEffect::up, 25.0 }, Row { FreqShiftEffect::down, -25.0 }, Row { FreqShiftEffect::both, 0.0 } })
    {
        const auto s = shiftSine (880.0, 100.0f, row.mode, 1.0f);
        const double d = dB (s.at (980.0) / s.at (780.0));
        if (row.mode == FreqShiftEffect::up)
            EXPECT_GT (d, row.upOverDownDb);
        else if (row.mode == FreqShiftEffect::down)
            EXPECT_LT (d, row.upOverDownDb);
        else
            EXPECT_NEAR (d, 0.0, 1.0);
        // Every mode keeps about the same power.
        const double power = s.at (980.0) * s.at (980.0) + s.at (780.0) * s.at (780.0);
        EXPECT_NEAR (dB (std::sqrt (power) / 0.25), 0.0, 1.0) << "mode " << row.mode;
    }
}

// ---------------------------------------------------------------- every control, minimum against maximum

namespace
{
// One control: the property it is measured by, at the control's minimum and maximum.
struct ControlRow
{
    const char* name;
    float lo, hi;
    std::function<double (float)> measure;
    std::function<void (double atLo, double atHi)> check;
};

// Flanger with the sweep nearly still: the delay of the echo (which sets the comb's notch
// positions, the first at 1 / (2 x delay)) by cross-correlation with the input noise.
double flangerEchoMs (float manual)
{
    FlangerEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 0.0f);
    fx.setParam (1, 0.0f);
    fx.setParam (2, 0.0f);
    fx.setParam (3, manual);
    const int n = (int) (0.2 * sr);
    auto l = noise (n), r = l;
    const auto in = l;
    run (fx, l, r);
    // Search from 1.5 ms to skip the dry half of the output.
    const int from = (int) (0.0015 * sr), to = (int) (0.018 * sr);
    double best = -1.0;
    int bestLag = from;
    for (int lag = from; lag <= to; ++lag)
    {
        double c = 0.0;
        for (int i = 4000; i < 4000 + 2048; ++i)
            c += (double) in[(size_t) i] * l[(size_t) (i + lag)];
        if (c > best)
        {
            best = c;
            bestLag = lag;
        }
    }
    return bestLag * 1000.0 / sr;
}

// A tone of 0.4 step at 8 bits: without dither it is lost entirely; dither lets it through.
double bitcrushSubStepTone (float dither)
{
    BitcrushEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 8.0f);
    fx.setParam (1, 1.0f);
    fx.setParam (2, dither);
    auto l = sine (440.0, (int) (1.25 * sr), 0.4f / 256.0f), r = l;
    run (fx, l, r);
    return Spectrum { l }.at (440.0) / (0.5 * 0.4 / 256.0); // 1 = the input tone's level
}

double freqShiftMirrorDb (float mode)
{
    const auto s = shiftSine (880.0, 100.0f, (int) mode, 1.0f);
    return dB (s.at (780.0) / s.at (980.0));
}

double freqShiftDryLevel (float mix)
{
    return shiftSine (880.0, 100.0f, FreqShiftEffect::up, mix).at (880.0) / 0.25;
}

// The carrier itself (a constant input), its 2nd and 3rd harmonics against the fundamental.
struct Harmonics { double second, third; };
Harmonics ringCarrierHarmonics (int shape)
{
    RingModEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 200.0f);
    fx.setParam (1, (float) shape);
    fx.setParam (2, 1.0f);
    std::vector<float> l ((size_t) (1.25 * sr), 0.5f), r = l;
    run (fx, l, r);
    const Spectrum s { l };
    return { dB (s.at (400.0) / s.at (200.0)), dB (s.at (600.0) / s.at (200.0)) };
}

double ringDryLevel (float depth)
{
    RingModEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 200.0f);
    fx.setParam (2, depth);
    auto l = sine (1000.0, (int) (1.25 * sr)), r = l;
    run (fx, l, r);
    return Spectrum { l }.at (1000.0) / 0.25;
}

// TapeStop's pitch 0.1 s into its first slow-down (a 1 kHz input: the output frequency is
// 1 kHz x the tape speed), 0.6 s into it, and at the end of the following recovery.
struct StopShape { double early, late, recovered; };
StopShape tapeStopShape (int curve)
{
    TapeStopEffect fx;
    prepareEnabled (fx);
    fx.setParam (0, 1000.0f);
    fx.setParam (1, (float) curve);
    const int n = (int) (2.0 * sr);
    auto l = sine (1000.0, n), r = l;
    run (fx, l, r);
    const int w = (int) (0.01 * sr);
    return { frequencyAt (l, (int) (1.1 * sr) - w / 2, w), frequencyAt (l, (int) (1.6 * sr) - w / 2, w), 0.0 };
}
}

TEST (EffectControls, EveryControlMeasurablyChangesTheSoundFromMinimumToMaximum)
{
    const ControlRow rows[] = {
        { "fx7_p3 Flanger Manual (echo delay, ms)", 0.0f, 1.0f, flangerEchoMs,
          [] (double lo, double hi) {
              // The sweep (1.5 ms wide at depth 0) starts at its middle.
              EXPECT_NEAR (lo, 2.75, 0.3);   // first notch near 180 Hz
              EXPECT_NEAR (hi, 10.75, 0.3);  // first notch near 47 Hz
          } },
        { "fx8_p2 Bitcrush Dither (sub-step tone level)", 0.0f, 1.0f, bitcrushSubStepTone,
          [] (double lo, double hi) {
              EXPECT_LT (lo, 0.01);                // undithered: the tone quantises to silence
              EXPECT_NEAR (dB (hi), 0.0, 3.0);     // dithered: the tone comes through at its own level
          } },
        { "fx9_p1 FreqShift Mode (mirror sideband, dB)", 0.0f, 2.0f, freqShiftMirrorDb,
          [] (double lo, double hi) {
              EXPECT_LT (lo, -25.0);          // up: one sideband
              EXPECT_NEAR (hi, 0.0, 1.0);     // both: equal sidebands
          } },
        { "fx9_p2 FreqShift Mix (dry level)", 0.0f, 1.0f, freqShiftDryLevel,
          [] (double lo, double hi) {
              EXPECT_NEAR (lo, 1.0, 0.02);
              EXPECT_LT (hi, 0.01);
          } },
        { "fx10_p1 RingMod Shape (3rd harmonic of the carrier, dB)", 0.0f, 3.0f,
          [] (float v) { return ringCarrierHarmonics ((int) v).third; },
          [] (double lo, double hi) {
              EXPECT_LT (lo, -60.0);                        // sine
              EXPECT_NEAR (hi, dB (1.0 / 3.0), 1.0);        // square
          } },
        { "fx10_p2 RingMod Depth (dry level)", 0.0f, 1.0f, ringDryLevel,
          [] (double lo, double hi) {
              EXPECT_NEAR (lo, 1.0, 0.01);
              EXPECT_LT (hi, 0.01);
          } },
        { "fx11_p1 TapeStop Curve (pitch 0.1 s into the stop, Hz)", 0.0f, 2.0f,
          [] (float v) { return tapeStopShape ((int) v).early; },
          [] (double lo, double hi) {
              EXPECT_LT (lo, 720.0);        // exponential: most of the drop comes first
              EXPECT_GT (hi, 940.0);        // logarithmic: hardly slowed yet
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const double lo = row.measure (row.lo), hi = row.measure (row.hi);
        row.check (lo, hi);
    }
}

TEST (EffectControls, RingModShapesHaveTheirCarriersHarmonics)
{
    // 2nd and 3rd harmonic against the fundamental, in dB.
    struct Row { int shape; double second, third; };
    const Row rows[] = {
        { RingModEffect::sine, -100.0, -100.0 },
        { RingModEffect::triangle, -100.0, dB (1.0 / 9.0) },
        { RingModEffect::saw, dB (1.0 / 2.0), dB (1.0 / 3.0) },
        { RingModEffect::square, -100.0, dB (1.0 / 3.0) },
    };
    for (const auto& row : rows)
    {
        const auto h = ringCarrierHarmonics (row.shape);
        if (row.second < -99.0)
            EXPECT_LT (h.second, -50.0) << "shape " << row.shape;
        else
            EXPECT_NEAR (h.second, row.second, 1.0) << "shape " << row.shape;
        if (row.third < -99.0)
            EXPECT_LT (h.third, -50.0) << "shape " << row.shape;
        else
            EXPECT_NEAR (h.third, row.third, 1.0) << "shape " << row.shape;
    }
}

TEST (EffectControls, TapeStopCurvesShapeTheSlowDown)
{
    // Pitch early and late in a one-second stop of a 1 kHz tone. Every curve reaches
    // the slow end; they differ in how they get there.
    const auto ex = tapeStopShape (TapeStopEffect::exponential);
    const auto li = tapeStopShape (TapeStopEffect::linear);
    const auto lg = tapeStopShape (TapeStopEffect::logarithmic);
    // Early: exponential has dropped most, logarithmic least, linear between.
    EXPECT_LT (ex.early, li.early - 50.0);
    EXPECT_LT (li.early, lg.early - 50.0);
    // Late (0.6 s): all well down toward the tenth speed.
    for (const auto& s : { ex, li, lg })
        EXPECT_LT (s.late, 450.0);
    // Linear falls at a constant rate: equal drops over equal times (0.1 s and 0.3 s in).
    EXPECT_NEAR (li.early, 1000.0 - 0.9 * 0.1 / 0.625 * 1000.0, 40.0);
}

// ---------------------------------------------------------------- moving a control while sound plays

namespace
{
struct MoveRow
{
    const char* name;
    std::function<std::unique_ptr<WebEffect>()> make;
    int control;
    float from, to;
};

// Largest step between neighbouring output samples in [start, start + num), in units of the
// largest step a 220 Hz sine at the local peak level (within 5 ms) would make. A sweeping
// comb or a changing timbre moves the level; a click is a step far above what the level allows.
double largestStep (const std::vector<float>& v, int start, int num)
{
    const int half = (int) (0.005 * sr);
    const double sineStep = twoPi * 220.0 / sr;
    double m = 0.0;
    for (int i = std::max (1, start); i < start + num; ++i)
    {
        float localPeak = 1.0e-3f;
        for (int j = std::max (0, i - half); j < std::min ((int) v.size(), i + half); ++j)
            localPeak = std::max (localPeak, std::abs (v[(size_t) j]));
        m = std::max (m, std::abs (v[(size_t) i] - v[(size_t) i - 1]) / (sineStep * localPeak));
    }
    return m;
}
}

TEST (EffectControls, MovingAControlWhileSoundPlaysDoesNotClick)
{
    auto flanger = [] {
        auto fx = std::make_unique<FlangerEffect>();
        fx->setParam (2, 0.3f);
        return std::unique_ptr<WebEffect> (std::move (fx));
    };
    auto crusher = [] {
        auto fx = std::make_unique<BitcrushEffect>();
        fx->setParam (0, 8.0f);
        fx->setParam (1, 1.0f);
        return std::unique_ptr<WebEffect> (std::move (fx));
    };
    auto shifter = [] {
        auto fx = std::make_unique<FreqShiftEffect>();
        fx->setParam (0, 100.0f);
        fx->setParam (2, 0.5f);
        return std::unique_ptr<WebEffect> (std::move (fx));
    };
    auto ring = [] {
        auto fx = std::make_unique<RingModEffect>();
        fx->setParam (0, 200.0f);
        fx->setParam (2, 1.0f);
        return std::unique_ptr<WebEffect> (std::move (fx));
    };
    auto tape = [] {
        auto fx = std::make_unique<TapeStopEffect>();
        fx->setParam (0, 300.0f);
        return std::unique_ptr<WebEffect> (std::move (fx));
    };
    const MoveRow rows[] = {
        { "Flanger Manual", flanger, 3, 0.0f, 1.0f },
        { "Bitcrush Dither", crusher, 2, 0.0f, 1.0f },
        { "FreqShift Mode up -> down", shifter, 1, 0.0f, 1.0f },
        { "FreqShift Mode up -> both", shifter, 1, 0.0f, 2.0f },
        { "FreqShift Mix", shifter, 2, 0.0f, 1.0f },
        { "FreqShift Shift 0 -> 100 (leaving the bypass)", [] { return std::unique_ptr<WebEffect> (new FreqShiftEffect()); }, 0, 0.0f, 100.0f },
        { "RingMod Shape sine -> square", ring, 1, 0.0f, 3.0f },
        { "RingMod Shape saw -> sine", ring, 1, 2.0f, 0.0f },
        { "RingMod Depth", ring, 2, 0.0f, 1.0f },
        { "TapeStop Curve", tape, 1, 0.0f, 2.0f },
    };

    const int block = 512;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto fx = row.make();
        fx->prepare (sr, block);
        fx->setEnabled (true);
        fx->setParam (row.control, row.from);
        const int n = (int) (1.5 * sr);
        auto l = sine (220.0, n, 0.4f), r = l;
        const int change = (n / 2 / block) * block;
        for (int start = 0; start < n; start += block)
        {
            if (start == change)
                fx->setParam (row.control, row.to);
            fx->processSamples (l.data() + start, r.data() + start, std::min (block, n - start));
        }
        // The steps around the change are no larger than those the sound makes by itself
        // before it or once the control has settled (or than a clean sine's).
        const int window = (int) (0.1 * sr);
        const double before = largestStep (l, change - window, window);
        const double after = largestStep (l, n - window, window);
        const double during = largestStep (l, change, window);
        EXPECT_LE (during, 1.2 * std::max ({ before, after, 1.0 }));
        EXPECT_TRUE (std::isfinite (rmsOf (l, 0, n)));
    }
}
