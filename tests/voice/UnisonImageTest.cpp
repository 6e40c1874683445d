/*
 * Plays a low saw with eight-voice unison through a 200 Hz low pass at spreads 0, 0.5 and 1, with
 * fixed start phases so the runs compare. It checks that the share of energy above 2 kHz stays low
 * in each channel whatever the spread, and that spread raises side energy over mid. It also checks
 * that opening the spread mid-note makes no step in the right channel bigger than 1.5 times the
 * note's own steepest step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VoiceTestRig.h"

using namespace voicetest;

// The unison stereo image passes the filter like the rest of the voice.
namespace
{
// Share of the Hann-windowed energy at or above `fromHz`, in dB.
double shareAboveDb (const std::vector<float>& x, int from, int n, double fromHz)
{
    double total = 0.0, above = 0.0;
    // Bin k of an n-point transform sits at k * sampleRate / n Hz, so this is the first bin at or
    // above fromHz.
    const int firstBin = (int) std::ceil (fromHz * n / sampleRate);
    std::vector<double> w ((size_t) n);
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = x[(size_t) (from + i)] * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1)));
    // Bins 1 to n / 2 - 1: DC and Nyquist count in neither sum.
    for (int k = 1; k < n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        const double step = 2.0 * juce::MathConstants<double>::pi * k / n;
        // Rotating phasor, renormalised now and then, instead of a sin and cos per term.
        double c = 1.0, s = 0.0;
        const double dc = std::cos (step), ds = std::sin (step);
        for (int i = 0; i < n; ++i)
        {
            re += w[(size_t) i] * c;
            im -= w[(size_t) i] * s;
            // Angle addition turns the phasor one step per sample.
            const double nc = c * dc - s * ds;
            s = s * dc + c * ds;
            c = nc;
            // Every 256 samples the magnitude is pulled back to 1, so rounding drift cannot grow
            // over 8192 terms.
            if ((i & 255) == 255)
            {
                const double norm = 1.0 / std::sqrt (c * c + s * s);
                c *= norm;
                s *= norm;
            }
        }
        const double e = re * re + im * im;
        total += e;
        if (k >= firstBin)
            above += e;
    }
    // The square root turns the energy ratio into an amplitude ratio for toDb; the floor avoids
    // dividing by zero on silence.
    return toDb (std::sqrt (above / std::max (total, 1e-30)));
}

VoiceParams buzzPatch (float spread)
{
    VoiceParams p = cleanPatch();
    p.osc1Wave = p.osc2Wave = 1; // saw
    p.unisonCount = 8;
    p.unisonDetune = 20.0f;
    p.unisonSpread = spread;
    p.cutoff = 200.0f;
    p.resonance = 0.707f;
    // Full phase memory gives every call the same start phases, so narrow and wide runs differ
    // only in spread.
    p.phaseMemory = 1.0f;
    p.modLevel = 0.3f;
    return p;
}

Stereo play (float spread)
{
    Rig rig;
    rig.setParams (buzzPatch (spread));
    rig.noteOn (28, 100);
    return rig.render (rig.samples (400.0));
}
} // namespace

TEST (UnisonImage, SpreadLeavesTheFilterInCharge)
{
    // The first 4096 samples are skipped, and 8192 after them are analysed.
    const int from = 4096, n = 8192;
    const auto narrow = play (0.0f);
    for (float spread : { 0.5f, 1.0f })
    {
        const auto wide = play (spread);
        for (int side = 0; side < 2; ++side)
        {
            const auto& w = side == 0 ? wide.left : wide.right;
            const auto& m = side == 0 ? narrow.left : narrow.right;
            const double wideDb = shareAboveDb (w, from, n, 2000.0);
            const double narrowDb = shareAboveDb (m, from, n, 2000.0);
            // Wide may exceed narrow by less than 6 dB and must stay under -45 dB in absolute
            // terms.
            EXPECT_LT (wideDb, narrowDb + 6.0) << "spread " << spread << " side " << side;
            EXPECT_LT (wideDb, -45.0) << "spread " << spread << " side " << side;
        }
    }
}

TEST (UnisonImage, SpreadStillWidensTheImage)
{
    auto sideToMidDb = [] (const Stereo& s) {
        double mid = 0.0, side = 0.0;
        for (int i = 4096; i < s.size(); ++i)
        {
            const double m = s.left[(size_t) i] + s.right[(size_t) i];
            const double d = s.left[(size_t) i] - s.right[(size_t) i];
            mid += m * m;
            side += d * d;
        }
        // Side over mid as an amplitude ratio in dB; a perfectly mono signal has no side at all.
        return toDb (std::sqrt (side / mid));
    };
    EXPECT_LT (sideToMidDb (play (0.0f)), -100.0); // a centred image is exactly mono
    const double half = sideToMidDb (play (0.5f));
    const double full = sideToMidDb (play (1.0f));
    EXPECT_GT (half, -30.0);
    // Full spread must be at least 3 dB wider than half spread.
    EXPECT_GT (full, half + 3.0);
}

TEST (UnisonImage, OpeningTheSpreadMidNoteDoesNotJump)
{
    Rig rig;
    rig.setParams (buzzPatch (0.0f));
    rig.noteOn (28, 100);
    auto before = rig.render (rig.samples (200.0));
    rig.setParams (buzzPatch (1.0f));
    auto after = rig.render (rig.samples (50.0));
    float steadyStep = 0.0f, switchStep = 0.0f;
    // The steady step is the largest sample-to-sample change from 100 ms on, before the switch.
    for (int i = rig.samples (100.0); i < before.size(); ++i)
        steadyStep = std::max (steadyStep, std::abs (before.right[(size_t) i] - before.right[(size_t) i - 1]));
    // The first step spans the parameter change between the two renders.
    switchStep = std::abs (after.right[0] - before.right.back());
    // The next 63 steps catch a jump that builds up just after the switch.
    for (int i = 1; i < 64; ++i)
        switchStep = std::max (switchStep, std::abs (after.right[(size_t) i] - after.right[(size_t) i - 1]));
    EXPECT_LT (switchStep, 1.5f * steadyStep);
}
