/*
 * Tests the oscillator bank and single VoiceOscillator objects directly, with no voice around
 * them. runBank configures a bank from its Settings and then pulls one stereo sample per process
 * call with a fixed frequency, pulse width and osc mix, so each run depends only on those inputs
 * and the bank's own state. The tests cover the pitch of each shape, the sub's octave, aliasing
 * against naive waveforms, the smoothed path above 5 kHz, pulse-width limits, noise independence,
 * the unison detune and pan layout, hard sync, and the bank's agreement with sixteen single
 * oscillators. They also check that reconfiguring keeps every lane's phase, and that the sine and
 * tanh approximations match the library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "VoiceTestRig.h"
#include "voice/OscillatorBank.h"
#include "voice/VoiceMath.h"
#include "voice/VoiceOscillator.h"

using namespace voicetest;

namespace
{
// One run's inputs: the settings passed to configure and the per-sample values held constant for
// every sample. An oscMix of 0 plays osc 1 only and 1 plays osc 2 only.
struct BankRun
{
    OscillatorBank::Settings settings;
    float frequency = 440.0f;
    float pulseWidth = 0.5f;
    float oscMix = 0.0f;
};

Stereo runBank (OscillatorBank& bank, const BankRun& run, int numSamples)
{
    // configure comes before the first sample, so the run uses the new settings throughout.
    bank.configure (run.settings);
    Stereo out;
    out.left.resize ((size_t) numSamples);
    out.right.resize ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f;
        bank.process (run.frequency, run.pulseWidth, run.oscMix, l, r);
        out.left[(size_t) i] = l;
        out.right[(size_t) i] = r;
    }
    return out;
}

Stereo runBank (const BankRun& run, int numSamples)
{
    // A fresh bank at the test rate each call, so runs share no phase or noise state.
    OscillatorBank bank;
    bank.setSampleRate (sampleRate);
    return runBank (bank, run, numSamples);
}

BankRun single (int shape, float frequency, float pulseWidth = 0.5f)
{
    BankRun r;
    // Both oscillators get the same shape, so the mix changes only which one is heard, never the
    // waveform.
    r.settings.wave1 = r.settings.wave2 = shape;
    r.frequency = frequency;
    r.pulseWidth = pulseWidth;
    return r;
}

// Share of the signal's power that folded back below Nyquist, in dB against the power of
// the true harmonics. The fundamental is a whole number of Hz and the signal one second
// long, so every component falls on an exact analysis bin.
double aliasingDb (const std::vector<float>& x, int f0)
{
    double harmonics = 0.0, aliases = 0.0;
    // One second of samples; combined with a whole-number f0, every harmonic lands on an exact
    // bin.
    const int n = (int) sampleRate;
    for (int k = 1; k < 300; ++k)
    {
        const double f = (double) k * f0;
        // The frequency each harmonic folds to: at 48 kHz, 9 x 3001 = 27009 Hz folds to 48000 -
        // 27009 = 20991 Hz.
        double folded = std::fmod (f, sampleRate);
        if (folded > sampleRate / 2)
            folded = sampleRate - folded;
        // Components that fold onto DC have no bin to measure and are skipped.
        if (folded < 1.0)
            continue;
        const double m = testsupport::toneMagnitude (x.data(), n, sampleRate, folded);
        (f < sampleRate / 2 ? harmonics : aliases) += m * m;
    }
    return 10.0 * std::log10 (aliases / harmonics);
}

float naiveShape (int shape, float t, float width)
{
    switch (shape)
    {
        case oscshape::saw: return 2.0f * t - 1.0f;
        case oscshape::square: return t < 0.5f ? 1.0f : -1.0f;
        case oscshape::pwm: return t < width ? 1.0f : -1.0f;
        // Any other shape gets a triangle: -1 at t = 0, +1 at t = 0.5, back to -1 at t = 1.
        default: return t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
    }
}
} // namespace

TEST (Oscillator, EachShapeSoundsAtItsFrequency)
{
    struct Case
    {
        int shape;
        int note;
        double expected;
    };
    const Case cases[] = {
        { oscshape::sine, 69, 440.0 },     { oscshape::sine, 33, 55.0 },      { oscshape::saw, 57, 220.0 },
        { oscshape::saw, 93, 1760.0 },     { oscshape::square, 45, 110.0 },   { oscshape::triangle, 81, 880.0 },
        { oscshape::pwm, 60, 261.6256 },   { oscshape::sub, 69, 220.0 },      { oscshape::sub, 45, 55.0 },
        { oscshape::sine, 111, 4978.0320 }, { oscshape::saw, 114, 5919.9111 }, // the second above 5 kHz
    };
    for (const auto& c : cases)
    {
        // The case's note as a frequency; width 0.3 is used only by pwm.
        const float f = (float) (440.0 * std::pow (2.0, (c.note - 69) / 12.0));
        const auto out = runBank (single (c.shape, f, 0.3f), 48000);
        // Measured from sample 2000 onward, within one part in 10000 of the expected pitch; sub
        // lands an octave below the note, so note 69 gives 220 Hz.
        EXPECT_NEAR (frequencyOf (out.left, 2000, 48000), c.expected, c.expected * 1e-4) << c.shape << " " << c.note;
    }
}

TEST (Oscillator, SubStaysAnOctaveDownWhateverTheDetune)
{
    for (float detune : { 0.0f, 7.0f, 25.0f })
    {
        BankRun r = single (oscshape::sub, 440.0f);
        r.settings.detuneCents = detune;
        r.oscMix = 1.0f; // osc 2 only: the detuned one
        const auto out = runBank (r, 48000);
        // The sub on osc 2 keeps the detune: 25 cents moves 220 Hz up by 2^(25/1200).
        EXPECT_NEAR (frequencyOf (out.left, 2000, 48000), 220.0 * std::pow (2.0, detune / 1200.0), 0.05) << detune;
    }
}

TEST (Oscillator, BandLimitedShapesAliasFarLessThanNaiveOnes)
{
    struct Case
    {
        int shape;
        int f0;
        double minImprovementDb;
    };
    // The last row runs the two-evaluation path (above 5 kHz).
    const Case cases[] = {
        { oscshape::saw, 3001, 12.0 },  { oscshape::saw, 4999, 12.0 },      { oscshape::square, 3001, 12.0 },
        { oscshape::pwm, 3001, 12.0 },  { oscshape::triangle, 3001, 10.0 }, { oscshape::triangle, 4999, 8.0 },
        { oscshape::saw, 7001, 12.0 },  { oscshape::square, 7001, 12.0 },
    };
    constexpr float width = 0.3f;
    for (const auto& c : cases)
    {
        const auto out = runBank (single (c.shape, (float) c.f0, width), 48000);

        std::vector<float> naive (48000);
        double t = 0.0;
        for (auto& s : naive)
        {
            // Naive reference: the same shape sampled at a phase that advances by f0 / sampleRate
            // per sample and wraps to [0, 1).
            s = naiveShape (c.shape, (float) t, width);
            t += c.f0 / sampleRate;
            t -= std::floor (t);
        }

        const double bandLimited = aliasingDb (out.left, c.f0);
        const double reference = aliasingDb (naive, c.f0);
        // The band-limited output's alias power must sit at least the case's margin below the
        // naive one's.
        EXPECT_LT (bandLimited, reference - c.minImprovementDb) << c.shape << " at " << c.f0 << " Hz";
    }
}

TEST (Oscillator, AboveFiveKilohertzTheSmoothedTwoStepPathTakesOver)
{
    VoiceOscillator at5k, above;
    for (auto* o : { &at5k, &above })
    {
        o->setSampleRate (sampleRate);
        o->setWaveType (oscshape::sine);
    }
    at5k.setFrequency (5000.0f);
    above.setFrequency (6000.0f);
    // The switch to the smoothed two-step path lies between 5 kHz and 6 kHz.
    EXPECT_FALSE (at5k.isAntiAliasActive());
    EXPECT_TRUE (above.isAntiAliasActive());

    // The smoother takes a visible bite out of a 6 kHz sine; at 5 kHz the sine is untouched.
    const float levelAt5k = peakOf (runBank (single (oscshape::sine, 5000.0f), 4800).left, 100, 4800);
    const float levelAbove = peakOf (runBank (single (oscshape::sine, 6000.0f), 4800).left, 100, 4800);
    // A full-scale sine at centre pan peaks at sqrt (0.5) per channel.
    EXPECT_NEAR (levelAt5k, std::sqrt (0.5f), 1e-3f);
    EXPECT_LT (levelAbove, 0.6f * std::sqrt (0.5f));
    EXPECT_GT (levelAbove, 0.3f * std::sqrt (0.5f));
}

TEST (Oscillator, PwmFollowsPulseWidthWithinItsLimitsAndSquareIgnoresIt)
{
    struct Case
    {
        float width;
        float expectedDuty;
    };
    // Widths are clamped to 0.05 .. 0.95: 0.01 plays as 0.05 and 0.99 as 0.95.
    const Case cases[] = { { 0.01f, 0.05f }, { 0.2f, 0.2f }, { 0.5f, 0.5f }, { 0.8f, 0.8f }, { 0.99f, 0.95f } };
    for (const auto& c : cases)
        for (int shape : { oscshape::pwm, oscshape::square })
        {
            const auto out = runBank (single (shape, 100.0f, c.width), 48000);
            // Duty is measured as the share of positive samples across one second at 100 Hz.
            int high = 0;
            for (float s : out.left)
                high += s > 0.0f ? 1 : 0;
            const float expected = shape == oscshape::pwm ? c.expectedDuty : 0.5f;
            EXPECT_NEAR (high / 48000.0f, expected, 0.005f) << shape << " width " << c.width;
        }
}

TEST (Oscillator, NoiseGeneratorsAreIndependent)
{
    // Unison sums are scaled by 1 / sqrt (n): independent noises keep their level, copies
    // of one noise would grow by sqrt (n).
    auto noiseLevel = [] (int unison, float mix) {
        BankRun r = single (oscshape::noise, 440.0f);
        r.settings.unisonCount = unison;
        r.oscMix = mix;
        const auto out = runBank (r, 48000);
        return rmsOf (out.left, 0, 48000);
    };
    const float one = noiseLevel (1, 0.0f);
    EXPECT_NEAR (noiseLevel (8, 0.0f) / one, 1.0f, 0.05f);
    EXPECT_NEAR (noiseLevel (8, 1.0f) / one, 1.0f, 0.05f);
    // Half of each oscillator: independent noises sum to a power of 0.25 + 0.25, hence sqrt (0.5);
    // one shared noise would keep full level.
    EXPECT_NEAR (noiseLevel (1, 0.5f) / one, std::sqrt (0.5f), 0.03f); // osc 1 and osc 2 differ

    // Two voices never share their noise.
    const auto a = runBank (single (oscshape::noise, 440.0f), 48000);
    const auto b = runBank (single (oscshape::noise, 440.0f), 48000);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        ab += a.left[i] * b.left[i];
        aa += a.left[i] * a.left[i];
        bb += b.left[i] * b.left[i];
    }
    // Normalised correlation of two separate banks' noise stays under 0.03.
    EXPECT_LT (std::abs (ab / std::sqrt (aa * bb)), 0.03);
}

TEST (Oscillator, UnisonSpreadsDetuneAndPanEvenlyBetweenTheOuterVoices)
{
    struct Case
    {
        int count;
        float detune;
        float spread;
    };
    const Case cases[] = { { 8, 10.0f, 1.0f }, { 8, 25.0f, 0.5f }, { 3, 50.0f, 0.7f }, { 1, 50.0f, 1.0f } };
    const float f = 4000.0f;
    for (const auto& c : cases)
    {
        BankRun r = single (oscshape::sine, f);
        r.settings.unisonCount = c.count;
        r.settings.unisonDetune = c.detune;
        r.settings.unisonSpread = c.spread;
        const auto out = runBank (r, 48000);

        for (int i = 0; i < c.count; ++i)
        {
            // Lanes spread evenly from k = -0.5 to +0.5; with 3 voices k is -0.5, 0, 0.5, so at 50
            // cents the outer lanes sit 50 cents below and above.
            const double k = c.count > 1 ? (double) i / (c.count - 1) - 0.5 : 0.0;
            const double hz = f * std::pow (2.0, 2.0 * k * c.detune / 1200.0);
            // The outer lanes pan to plus and minus spread, and the inner lanes fall evenly
            // between them.
            const double pan = 2.0 * k * c.spread;
            // Each lane's expected magnitude shrinks by 1 / sqrt (count), then splits between
            // channels by equal-power pan.
            const double each = 0.5 / std::sqrt ((double) c.count);
            EXPECT_NEAR (windowedTone (out.left.data(), 48000, sampleRate, hz), each * std::sqrt ((1.0 - pan) / 2.0), 0.004)
                << c.count << " voices, voice " << i;
            EXPECT_NEAR (windowedTone (out.right.data(), 48000, sampleRate, hz), each * std::sqrt ((1.0 + pan) / 2.0), 0.004)
                << c.count << " voices, voice " << i;
        }
    }
}

TEST (Oscillator, HardSyncRestartsOsc2AtEveryOsc1Cycle)
{
    // osc 1 at 200 Hz repeats every 240 samples; osc 2 runs 25 cents higher.
    auto largestRepeatError = [] (bool sync) {
        BankRun r = single (oscshape::saw, 200.0f);
        r.settings.detuneCents = 25.0f;
        r.settings.sync = sync;
        r.oscMix = 1.0f;
        const auto out = runBank (r, 9600);
        float worst = 0.0f;
        // Compares each sample with the one a period of osc 1 later (240 samples), from sample 480
        // on; only a synced osc 2 repeats at that period.
        for (int i = 480; i + 240 < 9600; ++i)
            worst = std::max (worst, std::abs (out.left[(size_t) i] - out.left[(size_t) i + 240]));
        return worst;
    };
    EXPECT_GT (largestRepeatError (false), 0.1f);
    EXPECT_LT (largestRepeatError (true), 1e-3f);

    // osc 2 restarts at the instant osc 1 wraps, between samples: right after each wrap it has
    // run for exactly as long as osc 1 has since, so its phase is osc 1's times the ratio.
    OscillatorBank bank;
    bank.setSampleRate (sampleRate);
    BankRun r = single (oscshape::saw, 200.0f);
    r.settings.detuneCents = 25.0f;
    r.settings.sync = true;
    bank.configure (r.settings);
    // Frequency ratio of osc 2 to osc 1, about 1.0145 for 25 cents.
    const float ratio = (float) std::pow (2.0, 25.0 / 1200.0);
    int restarts = 0;
    for (int i = 0; i < 4800; ++i)
    {
        const float before = bank.getPhase (0, 0);
        float l = 0.0f, rr = 0.0f;
        bank.process (200.0f, 0.5f, 1.0f, l, rr);
        // A phase lower than the sample before means osc 1 wrapped during this sample.
        if (bank.getPhase (0, 0) < before)
        {
            ++restarts;
            EXPECT_NEAR (bank.getPhase (1, 0), bank.getPhase (0, 0) * ratio, 1e-6f) << "sample " << i;
        }
    }
    // 4800 samples at 200 Hz hold 20 cycles of osc 1, so nearly every wrap has to be seen.
    EXPECT_GE (restarts, 19);
}

// The bank must compute what sixteen single oscillators compute, whatever the shape, the
// unison layout, sync, and a mix of lanes on either side of 5 kHz.
TEST (Oscillator, BankMatchesSixteenSingleOscillators)
{
    struct Case
    {
        int shape1, shape2, unison;
        float frequency, detune, unisonDetune, spread;
        bool sync;
    };
    const Case cases[] = {
        { oscshape::saw, oscshape::square, 8, 110.0f, 7.0f, 20.0f, 0.8f, false },
        { oscshape::triangle, oscshape::pwm, 5, 330.0f, 12.0f, 50.0f, 1.0f, true },
        { oscshape::sine, oscshape::sub, 3, 1000.0f, 25.0f, 10.0f, 0.3f, false },
        { oscshape::saw, oscshape::saw, 8, 4950.0f, 3.0f, 50.0f, 0.5f, true },  // lanes on both sides of 5 kHz
        { oscshape::pwm, oscshape::triangle, 2, 7000.0f, 0.0f, 5.0f, 0.0f, false },
        { oscshape::square, oscshape::sine, 1, 55.0f, 5.0f, 0.0f, 0.0f, true },
        // One shape, no sync, unison 1 or 2: both oscillators share one register.
        { oscshape::saw, oscshape::saw, 1, 110.0f, 7.0f, 0.0f, 0.0f, false },
        { oscshape::triangle, oscshape::triangle, 2, 4990.0f, 20.0f, 30.0f, 0.7f, false }, // lanes on both sides of 5 kHz
        { oscshape::pwm, oscshape::pwm, 2, 7000.0f, 9.0f, 12.0f, 1.0f, false },
        { oscshape::sub, oscshape::sub, 1, 80.0f, 30.0f, 0.0f, 0.0f, false },
    };
    constexpr int length = 4800;
    constexpr float width = 0.3f, mix = 0.4f;
    for (const auto& c : cases)
    {
        BankRun r;
        // Aggregate order follows the Settings fields: unison count, wave 1, wave 2, detune,
        // unison detune, spread, sync.
        r.settings = { c.unison, c.shape1, c.shape2, c.detune, c.unisonDetune, c.spread, c.sync };
        r.frequency = c.frequency;
        r.pulseWidth = width;
        r.oscMix = mix;
        const auto bank = runBank (r, length);

        // Up to 8 lanes for each of the two oscillators, sixteen in all; only the first `unison`
        // lanes are used.
        VoiceOscillator osc[2][8];
        for (int i = 0; i < c.unison; ++i)
            for (int g = 0; g < 2; ++g)
            {
                osc[g][i].setSampleRate (sampleRate);
                osc[g][i].setWaveType (g == 0 ? c.shape1 : c.shape2);
                osc[g][i].setPulseWidth (width);
            }
        float worst = 0.0f;
        for (int s = 0; s < length; ++s)
        {
            double left = 0.0, right = 0.0;
            for (int i = 0; i < c.unison; ++i)
            {
                const double k = c.unison > 1 ? (double) i / (c.unison - 1) - 0.5 : 0.0;
                const double ratio = std::pow (2.0, 2.0 * k * c.unisonDetune / 1200.0);
                const double pan = 2.0 * k * c.spread;
                osc[0][i].setFrequency ((float) (ratio * c.frequency));
                // Osc 2 runs at osc 1's lane frequency times the detune ratio.
                osc[1][i].setFrequency ((float) (std::pow (2.0, c.detune / 1200.0) * c.frequency * ratio));
                // Osc 1's phase before it advances, passed with its increment so the synced osc 2
                // can place the wrap inside this sample.
                const float masterPhase = osc[0][i].getPhase();
                const float o1 = osc[0][i].nextSample();
                const float o2 = c.sync ? osc[1][i].nextSampleSyncedTo (masterPhase, osc[0][i].getIncrement())
                                        : osc[1][i].nextSample();
                // The mix weights osc 2 against osc 1, and the lane sum is scaled by 1 / sqrt
                // (unison), as the bank does.
                const double v = (o2 * mix + o1 * (1.0 - mix)) / std::sqrt ((double) c.unison);
                left += std::sqrt ((1.0 - pan) / 2.0) * v;
                right += std::sqrt ((1.0 + pan) / 2.0) * v;
            }
            worst = std::max ({ worst, (float) std::abs (left - bank.left[(size_t) s]), (float) std::abs (right - bank.right[(size_t) s]) });
        }
        EXPECT_LT (worst, 1e-3f) << "case with shapes " << c.shape1 << "/" << c.shape2 << " at " << c.frequency;
    }
}

// Folding osc 2 into osc 1's register and back keeps every oscillator's phase where it was.
TEST (Oscillator, FoldingTheLanesKeepsEveryPhase)
{
    OscillatorBank bank;
    bank.setSampleRate (sampleRate);
    OscillatorBank::Settings s;
    s.wave1 = s.wave2 = oscshape::saw;
    s.detuneCents = 11.0f;
    s.unisonDetune = 25.0f;
    // Counts of 2 or below fold osc 2 into osc 1's register; the list switches between the two
    // layouts at every step.
    const int layouts[] = { 8, 2, 3, 1, 4, 2 }; // unfolded, folded, unfolded, folded, ...
    float frequency[64], width[64], mix[64], left[64], right[64];
    std::fill_n (width, 64, 0.5f);
    std::fill_n (mix, 64, 0.5f);
    for (int step = 0; step < (int) std::size (layouts); ++step)
    {
        // A different frequency at each step, so the phases read below differ from one step to the
        // next.
        std::fill_n (frequency, 64, 100.0f + 37.0f * (float) step);
        float before[2][8];
        for (int g = 0; g < 2; ++g)
            for (int l = 0; l < 8; ++l)
                before[g][l] = bank.getPhase (g, l);
        s.unisonCount = layouts[step];
        bank.configure (s);
        EXPECT_EQ (bank.isFolded(), layouts[step] <= 2) << "unison " << layouts[step];
        // configure may repack lanes but must leave every (oscillator, lane) phase exactly as it
        // was.
        for (int g = 0; g < 2; ++g)
            for (int l = 0; l < 8; ++l)
                EXPECT_EQ (bank.getPhase (g, l), before[g][l]) << "unison " << layouts[step] << ", osc " << g + 1 << ", lane " << l;
        // 64 samples of block processing between layouts move the phases on before the next check.
        bank.process (frequency, width, mix, left, right, 64);
    }
    // Sync keeps osc 2 in its own lane, whatever the unison count.
    s.sync = true;
    bank.configure (s);
    EXPECT_FALSE (bank.isFolded()) << "sync restarts osc 2 from osc 1: they run one after the other";
}

TEST (Approximation, SineAndTanhMatchTheLibraryToFloatPrecision)
{
    double worst = 0.0;
    for (int i = 0; i < (1 << 20); ++i)
    {
        // 2^20 points across one cycle, compared with the double-precision sine.
        const float t = (float) i / (float) (1 << 20);
        worst = std::max (worst, std::abs ((double) oscshape::sin2Pi (t) - std::sin (2.0 * juce::MathConstants<double>::pi * t)));
    }
    EXPECT_LT (worst, 3e-7);

    double worstTanh = 0.0;
    for (int i = -(1 << 20); i <= (1 << 20); ++i)
    {
        // 2^21 + 1 points from -16 to 16, in steps of 1/65536.
        const float x = (float) i / (float) (1 << 16); // -16 .. 16
        const double exact = std::tanh ((double) x);
        // Relative error, with the divisor held at 0.0625 or above so values near zero are judged
        // on absolute error times 16.
        worstTanh = std::max (worstTanh, std::abs ((double) voicemath::tanh (x) - exact) / std::max (std::abs (exact), 0.0625));
    }
    EXPECT_LT (worstTanh, 1e-6);
    // A NaN input comes back as NaN.
    EXPECT_TRUE (std::isnan (voicemath::tanh (std::numeric_limits<float>::quiet_NaN())));
}
