// Controls of effects 0..5 act over their whole range and glide while sound plays, and the
// web's enable fades, mixes and master mix ramp inside a block.
#include "FxTestHelpers.h"

#include "fxweb/DelayEffect.h"
#include "fxweb/DistortionEffect.h"
#include "fxweb/FxWeb.h"
#include "fxweb/HalfTimeEffect.h"
#include "fxweb/ReverbEffect.h"
#include "fxweb/StereoWidthEffect.h"
#include "fxweb/TimeStretchEffect.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <functional>
#include <memory>
#include <numeric>

using namespace fxtest;

namespace
{
struct Stereo
{
    std::vector<float> l, r;
};

std::unique_ptr<WebEffect> makeEffect (int index)
{
    switch (index)
    {
        case 0: return std::make_unique<ReverbEffect>();
        case 1: return std::make_unique<DelayEffect>();
        case 2: return std::make_unique<DistortionEffect>();
        case 3: return std::make_unique<HalfTimeEffect>();
        case 4: return std::make_unique<StereoWidthEffect>();
        default: return std::make_unique<TimeStretchEffect>();
    }
}

// Runs a fresh, enabled effect over the input with one control at `value` (switched to
// `later` from sample `switchAt` on, when given); the other controls keep their defaults,
// except those in `fixed`.
Stereo render (int effect, int control, float value, const Stereo& in,
               std::vector<std::pair<int, float>> fixed = {}, int switchAt = -1, float later = 0.0f, int block = 256)
{
    auto fx = makeEffect (effect);
    fx->prepare (sr, block);
    fx->setEnabled (true);
    for (auto [c, v] : fixed)
        fx->setParam (c, v);
    fx->setParam (control, value);
    Stereo out = in;
    const int n = (int) in.l.size();
    for (int start = 0; start < n; start += block)
    {
        if (switchAt >= 0 && start >= switchAt)
            fx->setParam (control, later);
        fx->process (out.l.data() + start, out.r.data() + start, std::min (block, n - start));
    }
    return out;
}

std::vector<float> minus (const std::vector<float>& a, const std::vector<float>& b, float bScale = 1.0f)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - bScale * b[i];
    return d;
}

double correlation (const std::vector<float>& a, const std::vector<float>& b, int start, int num)
{
    double ab = 0, aa = 0, bb = 0;
    for (int i = start; i < start + num; ++i)
    {
        ab += (double) a[(size_t) i] * b[(size_t) i];
        aa += (double) a[(size_t) i] * a[(size_t) i];
        bb += (double) b[(size_t) i] * b[(size_t) i];
    }
    return ab / std::sqrt (std::max (1.0e-30, aa * bb));
}

// Energy of a one-pole high-passed copy (above about `corner` Hz) relative to the whole, in dB.
double highShareDb (const std::vector<float>& v, int start, int num, double corner)
{
    const double a = std::exp (-twoPi * corner / sr);
    double lp = 0, hi = 0, all = 0;
    for (int i = start; i < start + num; ++i)
    {
        const double x = v[(size_t) i];
        lp = a * lp + (1 - a) * x;
        const double h = x - lp;
        hi += h * h;
        all += x * x;
    }
    return 10.0 * std::log10 (std::max (1.0e-30, hi) / std::max (1.0e-30, all));
}

int firstAbove (const std::vector<float>& v, float threshold)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (std::abs (v[i]) > threshold)
            return (int) i;
    return -1;
}

float maxStep (const std::vector<float>& v, int start, int end)
{
    float m = 0.0f;
    for (int i = std::max (1, start); i < end; ++i)
        m = std::max (m, std::abs (v[(size_t) i] - v[(size_t) i - 1]));
    return m;
}

// A time code: sample n carries n x unit, so whatever an effect reads tells where it read.
constexpr double unit = 1.0e-5;
Stereo timeCode (int n)
{
    Stereo s;
    s.l.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        s.l[(size_t) i] = (float) (i * unit);
    s.r = s.l;
    return s;
}

// How far behind the input (in samples) the wet part read, at every sample: HalfTime's
// output is 0.5 x (input + read), TimeStretch's 0.6 x input + 0.4 x read.
std::vector<double> readLag (const Stereo& in, const Stereo& out, float dry, float wet)
{
    std::vector<double> lag (in.l.size());
    for (size_t i = 0; i < lag.size(); ++i)
        lag[i] = ((double) in.l[i] - ((double) out.l[i] - dry * (double) in.l[i]) / wet) / unit;
    return lag;
}

double median (std::vector<double> v)
{
    std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Median length of the runs in which the read lag holds still (a grain read at normal speed).
double medianPlateau (const std::vector<double>& lag, int start)
{
    std::vector<double> runs;
    int run = 0;
    for (size_t i = (size_t) start + 1; i < lag.size(); ++i)
    {
        if (std::abs (lag[i] - lag[i - 1]) < 0.05)
            ++run;
        else
        {
            if (run > 0)
                runs.push_back (run);
            run = 0;
        }
    }
    runs.push_back (run);
    return median (runs);
}

// Share of samples in which the read lag falls (HalfTime: a crossfade to the newer head).
double fallingShare (const std::vector<double>& lag, int start)
{
    int falling = 0;
    for (size_t i = (size_t) start + 1; i < lag.size(); ++i)
        if (lag[i] < lag[i - 1] - 0.05)
            ++falling;
    return (double) falling / (double) (lag.size() - (size_t) start - 1);
}

double harmonicDb (const std::vector<float>& v, int start, int num, double f)
{
    return 20.0 * std::log10 (std::max (1.0e-12, magnitude (v, start, num, f)));
}

// Level of `high` Hz against `low` Hz, in dB, after the first tenth of a second.
double tilt (const std::vector<float>& v, double low, double high)
{
    const int start = 4800, num = (int) v.size() - start;
    return harmonicDb (v, start, num, high) - harmonicDb (v, start, num, low);
}

struct ControlCase
{
    const char* name;
    int effect, control;
    float lo, hi;
    std::function<Stereo (int n)> input;
    std::vector<std::pair<int, float>> fixed;
    // The property at the control's minimum and maximum; the check compares them.
    std::function<double (const Stereo& in, const Stereo& out)> measure;
    std::function<void (double atMin, double atMax)> check;
};

Stereo monoOf (std::vector<float> v) { return { v, v }; }
Stereo twoTone (int n)
{
    auto v = sine (200.0, n, 0.3f);
    const auto h = sine (5000.0, n, 0.3f);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] += h[i];
    return monoOf (v);
}

Stereo impulse (int n)
{
    std::vector<float> v ((size_t) n, 0.0f);
    v[100] = 0.5f;
    return monoOf (v);
}

const int second = (int) sr;

std::vector<ControlCase> controlCases()
{
    return {
        { "Reverb PreDelay (first reflection, ms)", 0, 2, 0.0f, 100.0f, [] (int) { return impulse (second / 2); }, {},
          [] (const Stereo& in, const Stereo& out) { return (firstAbove (minus (out.l, in.l), 1.0e-4f) - 100) * 1000.0 / sr; },
          [] (double lo, double hi) { EXPECT_NEAR (hi - lo, 100.0, 1.0); } },
        { "Reverb Width (wet L/R correlation)", 0, 3, 0.0f, 1.0f, [] (int) { return monoOf (noise (second, 0.3f)); }, {},
          [] (const Stereo& in, const Stereo& out) { return correlation (minus (out.l, in.l), minus (out.r, in.r), 4800, second - 4800); },
          [] (double lo, double hi) { EXPECT_GT (lo, 0.999); EXPECT_LT (hi, 0.0); } },
        { "Delay Filter (taps: 5 kHz against 200 Hz, dB)", 1, 2, 0.0f, 1.0f, [] (int n) { return twoTone (n); }, { { 0, 0.5f } },
          [] (const Stereo& in, const Stereo& out) { return tilt (minus (out.l, in.l), 200.0, 5000.0); },
          [] (double lo, double hi) { EXPECT_GT (lo - hi, 20.0); } },
        { "Delay Spread (right tap behind the left, ms)", 1, 3, 0.0f, 1.0f, [] (int) { return monoOf (noise (second, 0.3f)); }, { { 0, 0.0f } },
          [] (const Stereo& in, const Stereo& out) {
              return lagOf (minus (out.l, in.l), minus (out.r, in.r), 12000, 24000, 1400) * 1000.0 / sr; },
          [] (double lo, double hi) { EXPECT_NEAR (lo, 0.0, 0.05); EXPECT_NEAR (hi, 25.0, 0.1); } },
        { "Distortion Tone (15th harmonic against the 1st, dB)", 2, 1, 0.0f, 1.0f, [] (int) { return monoOf (sine (220.0, second, 0.5f)); }, {},
          [] (const Stereo&, const Stereo& out) { return tilt (out.l, 220.0, 15 * 220.0); },
          [] (double lo, double hi) { EXPECT_GT (hi - lo, 12.0); } },
        { "Distortion Type (2nd harmonic over the fundamental, dB)", 2, 2, 0.0f, 3.0f,
          [] (int) { return monoOf (sine (200.0, second, 0.5f)); }, { { 1, 1.0f } },
          [] (const Stereo&, const Stereo& out) {
              return harmonicDb (out.l, 4800, second - 4800, 400.0) - harmonicDb (out.l, 4800, second - 4800, 200.0); },
          // Rectified: the octave dominates; soft clip: a weak even part from its asymmetry.
          [] (double lo, double hi) { EXPECT_LT (lo, -15.0); EXPECT_GT (hi, 0.0); } },
        { "HalfTime Speed (read speed)", 3, 0, 0.25f, 1.0f, [] (int n) { return timeCode (n); }, { { 1, 0.0f }, { 2, 0.2f } },
          [] (const Stereo& in, const Stereo& out) {
              const auto lag = readLag (in, out, 0.5f, 0.5f);
              std::vector<double> slopes;
              for (size_t i = 4801; i < lag.size(); ++i)
                  slopes.push_back (1.0 - (lag[i] - lag[i - 1]));
              return median (slopes); },
          [] (double lo, double hi) { EXPECT_NEAR (lo, 0.25, 0.01); EXPECT_NEAR (hi, 1.0, 0.01); } },
        { "HalfTime Smooth (share of time crossfading)", 3, 1, 0.0f, 1.0f, [] (int n) { return timeCode (n); }, { { 0, 0.5f } },
          [] (const Stereo& in, const Stereo& out) { return fallingShare (readLag (in, out, 0.5f, 0.5f), 4800); },
          // Grain 50 ms, a jump every 100 ms: a 2 ms crossfade against one of a whole grain,
          // in whose middle 80 % the lag falls.
          [] (double lo, double hi) { EXPECT_NEAR (lo, 0.02, 0.01); EXPECT_NEAR (hi, 0.4, 0.05); } },
        { "HalfTime Grain (longest lag, ms)", 3, 2, 0.01f, 0.2f, [] (int n) { return timeCode (n); }, { { 0, 0.5f }, { 1, 0.0f } },
          [] (const Stereo& in, const Stereo& out) {
              const auto lag = readLag (in, out, 0.5f, 0.5f);
              return *std::max_element (lag.begin() + 4800, lag.end()) * 1000.0 / sr; },
          [] (double lo, double hi) { EXPECT_NEAR (lo, 10.0, 1.0); EXPECT_NEAR (hi, 200.0, 2.0); } },
        { "Width Mid (mid level, dB)", 4, 1, 0.0f, 1.0f, [] (int) { return Stereo { sine (220.0, second / 4, 0.5f), noise (second / 4, 0.3f) }; }, {},
          [] (const Stereo& in, const Stereo& out) {
              std::vector<float> mi (in.l.size()), mo (in.l.size());
              for (size_t i = 0; i < mi.size(); ++i)
              {
                  mi[i] = in.l[i] + in.r[i];
                  mo[i] = out.l[i] + out.r[i];
              }
              return 20.0 * std::log10 (std::max (1.0e-9, rmsOf (mo, 2400, (int) mo.size() - 2400) / rmsOf (mi, 2400, (int) mi.size() - 2400))); },
          [] (double lo, double hi) { EXPECT_LT (lo, -60.0); EXPECT_NEAR (hi, 6.02, 0.05); } },
        { "Width Side (side level, dB)", 4, 2, 0.0f, 1.0f, [] (int) { return Stereo { sine (220.0, second / 4, 0.5f), noise (second / 4, 0.3f) }; }, {},
          [] (const Stereo& in, const Stereo& out) {
              std::vector<float> si (in.l.size()), so (in.l.size());
              for (size_t i = 0; i < si.size(); ++i)
              {
                  si[i] = in.l[i] - in.r[i];
                  so[i] = out.l[i] - out.r[i];
              }
              return 20.0 * std::log10 (std::max (1.0e-9, rmsOf (so, 2400, (int) so.size() - 2400) / rmsOf (si, 2400, (int) si.size() - 2400))); },
          [] (double lo, double hi) { EXPECT_LT (lo, -60.0); EXPECT_NEAR (hi, 6.02, 0.05); } },
        { "Stretch Ratio (source time per output time)", 5, 0, 0.5f, 2.0f, [] (int n) { return timeCode (n); }, { { 1, 0.04f }, { 2, 0.0f } },
          [] (const Stereo& in, const Stereo& out) {
              // The grains' lag moves by (1 - 1 / ratio) samples per sample.
              const auto lag = readLag (in, out, 0.6f, 0.4f);
              const int step = (int) (0.02 * sr); // half a grain: one new grain
              std::vector<double> drift;
              for (size_t i = 4800; i + (size_t) step < lag.size(); i += (size_t) step)
                  drift.push_back ((lag[i + (size_t) step] - lag[i]) / step);
              return 1.0 / (1.0 - median (drift)); },
          [] (double lo, double hi) { EXPECT_NEAR (lo, 0.5, 0.02); EXPECT_NEAR (hi, 2.0, 0.05); } },
        { "Stretch Grain (grain held, ms)", 5, 1, 0.01f, 0.1f, [] (int n) { return timeCode (n); }, { { 0, 2.0f }, { 2, 0.0f } },
          [] (const Stereo& in, const Stereo& out) { return medianPlateau (readLag (in, out, 0.6f, 0.4f), 4800) * 1000.0 / sr; },
          // Each head owns half a grain, less its short crossfade.
          [] (double lo, double hi) { EXPECT_NEAR (lo, 5.0, 0.6); EXPECT_NEAR (hi, 50.0, 5.0); } },
        { "Stretch Smooth (grain held, ms)", 5, 2, 0.0f, 1.0f, [] (int n) { return timeCode (n); }, { { 0, 2.0f }, { 1, 0.04f } },
          [] (const Stereo& in, const Stereo& out) { return medianPlateau (readLag (in, out, 0.6f, 0.4f), 4800) * 1000.0 / sr; },
          // Hann windows crossfade all the time: nothing is held.
          [] (double lo, double hi) { EXPECT_NEAR (lo, 19.0, 1.5); EXPECT_LT (hi, 0.5); } },
    };
}
}

TEST (EffectControls, MinimumAndMaximumOfEveryControlSoundDifferent)
{
    for (const auto& c : controlCases())
    {
        SCOPED_TRACE (c.name);
        const auto in = c.input (2 * second);
        const double atMin = c.measure (in, render (c.effect, c.control, c.lo, in, c.fixed));
        const double atMax = c.measure (in, render (c.effect, c.control, c.hi, in, c.fixed));
        c.check (atMin, atMax);
        std::printf ("  %-56s min %9.3f  max %9.3f\n", c.name, atMin, atMax);
    }
}

// Moving any control from one end to the other while a tone plays adds no step larger than
// the output's own at either end.
TEST (EffectControls, EveryControlMovesWithoutAClick)
{
    const int n = second;
    const auto tone = monoOf (sine (110.0, n, 0.5f));
    for (const auto& c : controlCases())
    {
        for (bool up : { true, false })
        {
            SCOPED_TRACE (std::string (c.name) + (up ? " up" : " down"));
            const float from = up ? c.lo : c.hi, to = up ? c.hi : c.lo;
            const auto a = render (c.effect, c.control, from, tone, c.fixed);
            const auto b = render (c.effect, c.control, to, tone, c.fixed);
            const int at = n / 2;
            const auto moved = render (c.effect, c.control, from, tone, c.fixed, at, to);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& pick = [ch] (const Stereo& s) -> const std::vector<float>& { return ch == 0 ? s.l : s.r; };
                const float own = std::max (maxStep (pick (a), 4800, n), maxStep (pick (b), 4800, n));
                EXPECT_LE (maxStep (pick (moved), at - 256, n), 1.25f * own + 1.0e-4f) << "channel " << ch;
            }
        }
    }
}

// Every type of the distortion in turn: each has its own harmonic signature, and switching
// between neighbours crossfades.
TEST (EffectControls, DistortionTypesHaveTheirOwnHarmonics)
{
    const auto in = monoOf (sine (200.0, second, 0.5f));
    std::array<std::array<double, 6>, 4> h {};
    for (int type = 0; type < 4; ++type)
    {
        const auto out = render (2, 2, (float) type, in, { { 1, 1.0f } });
        for (int k = 0; k < 6; ++k)
            h[(size_t) type][(size_t) k] = harmonicDb (out.l, 4800, second - 4800, 200.0 * (k + 1));
    }
    // Hard clip is symmetric: odd harmonics only.
    EXPECT_LT (h[1][1], h[1][2] - 30.0);
    // Rectify: the octave above the fundamental.
    EXPECT_GT (h[3][1], h[3][0] + 10.0);
    // The fold puts more into the upper harmonics than the soft clip does.
    EXPECT_GT (h[2][4], h[0][4] + 3.0);
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
        {
            double diff = 0.0;
            for (int k = 0; k < 6; ++k)
                diff = std::max (diff, std::abs (h[(size_t) a][(size_t) k] - h[(size_t) b][(size_t) k]));
            EXPECT_GT (diff, 6.0) << "types " << a << " and " << b;
        }
}

TEST (EffectControls, ControlsAtTheirNeutralValuesKeepTheEarlierSound)
{
    // Pre-delay 0, reverb width 0.5, delay filter and spread 0, tone 1, mid and side 0.5:
    // the sound of the effects before these controls acted.
    const auto in = Stereo { sine (220.0, second / 2, 0.4f), noise (second / 2, 0.2f) };
    const auto widthOut = render (4, 1, 0.5f, in, { { 0, 1.3f }, { 2, 0.5f } });
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        const float m = (in.l[i] + in.r[i]) * 0.5f, s = (in.l[i] - in.r[i]) * 0.5f * 1.3f;
        ASSERT_NEAR (widthOut.l[i], m + s, 1.0e-6f);
        ASSERT_NEAR (widthOut.r[i], m - s, 1.0e-6f);
    }

    // Delay at Filter 0, Spread 0: the taps are the plain line reads.
    const auto imp = impulse (second / 2);
    const auto delayOut = render (1, 2, 0.0f, imp, { { 0, 0.5f }, { 3, 0.0f } });
    const int d = (int) (60000.0 / 120.0 * 0.5 * sr / 1000.0); // division 3 at 120 BPM
    EXPECT_FLOAT_EQ (delayOut.l[(size_t) (100 + d)], 0.25f);
    EXPECT_FLOAT_EQ (delayOut.r[(size_t) (100 + d)], 0.25f);
}

// ---------------------------------------------------------------- web gain ramps

namespace
{
// A sustained sine through the web with one action at `at`; returns the left output.
std::vector<float> webRun (int block, const std::function<void (FxWeb&)>& setUp,
                           const std::function<void (FxWeb&)>& action, int at, int n)
{
    FxWeb web;
    web.prepare (sr, block);
    setUp (web);
    web.settleSmoothers();
    const auto x = sine (110.0, n, 0.5f);
    std::vector<float> out ((size_t) n);
    juce::AudioBuffer<float> buf (2, block);
    for (int start = 0; start < n; start += block)
    {
        if (start == at)
            action (web);
        for (int c = 0; c < 2; ++c)
            buf.copyFrom (c, 0, x.data() + start, block);
        web.process (buf, 0.8f);
        std::copy (buf.getReadPointer (0), buf.getReadPointer (0) + block, out.data() + start);
    }
    return out;
}
}

// Enabling and disabling each effect on a sustained tone: at any block size the fade adds no
// step larger than the signal's own steps with the effect off and on.
TEST (WebRamps, TogglingAnyEffectAddsNoStepAtAnyBlockSize)
{
    for (int block : { 32, 512, 2048 })
    {
        float worst = 0.0f; // largest switching step over the signal's own, for the log
        for (int e = 0; e < FxWeb::numEffects; ++e)
        {
            SCOPED_TRACE ("effect " + std::to_string (e) + ", block " + std::to_string (block));
            const int n = 64 * 2048, at = 16 * 2048, off = 40 * 2048;
            auto setUp = [e] (FxWeb& w) { w.setEffectMix (e, 1.0f); };
            auto on = [e] (FxWeb& w) { w.setEffectEnabled (e, true); };
            const auto dryOnly = webRun (block, setUp, [] (FxWeb&) {}, -1, at);
            const auto wet = webRun (block, setUp, on, 0, n);
            const float own = std::max (maxStep (dryOnly, 1, at), maxStep (wet, 4 * 2048, n));

            const auto toggled = webRun (block, setUp, on, at, n);
            const float onStep = maxStep (toggled, at - 1, at + 4 * 2048);
            EXPECT_LE (onStep, 1.25f * own + 1.0e-4f) << "switched on";
            worst = std::max (worst, onStep / own);

            auto onThenOff = [e] (FxWeb& w) { w.setEffectEnabled (e, ! w.isEffectEnabled (e)); };
            std::vector<float> out ((size_t) n);
            {
                FxWeb web;
                web.prepare (sr, block);
                setUp (web);
                web.settleSmoothers();
                const auto x = sine (110.0, n, 0.5f);
                juce::AudioBuffer<float> buf (2, block);
                for (int start = 0; start < n; start += block)
                {
                    if (start == at || start == off)
                        onThenOff (web);
                    for (int c = 0; c < 2; ++c)
                        buf.copyFrom (c, 0, x.data() + start, block);
                    web.process (buf, 0.8f);
                    std::copy (buf.getReadPointer (0), buf.getReadPointer (0) + block, out.data() + start);
                }
            }
            const float offStep = maxStep (out, off - 1, off + 4 * 2048);
            EXPECT_LE (offStep, 1.25f * own + 1.0e-4f) << "switched off";
            worst = std::max (worst, offStep / own);
        }
        std::printf ("  block %4d: largest step while switching, over the signal's own: %.3f\n", block, worst);
    }
}

// An effect's mix and the master mix jumping from 0.1 to 1 and back glide inside the block.
TEST (WebRamps, MixAndMasterMixGlideInsideTheBlock)
{
    struct Case
    {
        const char* name;
        std::function<void (FxWeb&, float)> set;
    };
    const Case cases[] = {
        { "effect mix", [] (FxWeb& w, float v) { w.setEffectMix (FxWeb::stereoWidth, v); } },
        { "master mix", [] (FxWeb& w, float v) { w.setMasterMix (v); } },
        { "effect pan", [] (FxWeb& w, float v) { w.setEffectPan (FxWeb::stereoWidth, v > 0.5f ? -1.0f : 1.0f); } },
        { "master pan", [] (FxWeb& w, float v) { w.setMasterPan (v > 0.5f ? -1.0f : 1.0f); } },
    };
    for (int block : { 32, 512, 2048 })
        for (const auto& c : cases)
            for (float target : { 1.0f, 0.1f })
            {
                SCOPED_TRACE (std::string (c.name) + ", block " + std::to_string (block) + ", to " + std::to_string (target));
                const int n = 32 * 2048, at = 8 * 2048;
                auto setUp = [&c, target] (FxWeb& w) {
                    w.setEffectEnabled (FxWeb::stereoWidth, true);
                    w.setEffectParam (FxWeb::stereoWidth, 0, 1.0f);
                    w.setEffectMix (FxWeb::stereoWidth, 1.0f);
                    c.set (w, target > 0.5f ? 0.1f : 1.0f);
                };
                const auto before = webRun (block, setUp, [] (FxWeb&) {}, -1, at);
                const auto out = webRun (block, setUp, [&c, target] (FxWeb& w) { c.set (w, target); }, at, n);
                const float own = std::max (maxStep (before, 1, at), maxStep (out, at + 8 * 2048, n));
                // A sine through a gain that changes within a 25 ms one-pole adds well under
                // a tenth of its own step.
                EXPECT_LE (maxStep (out, at - 1, at + 8 * 2048), 1.1f * own) << c.name;
            }
}
