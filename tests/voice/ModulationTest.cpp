/*
 * Checks pitch bending, glide, vibrato rate, accent and the mod section's destinations and decay
 * envelope, all heard through a voice's rendered output. Each test builds a patch from cleanPatch,
 * hands it to a fresh Rig, plays and releases notes, and measures the buffers it gets back:
 * frequency, RMS or peak in time windows, or the ratio of two harmonics. Parameter changes arrive
 * between render calls, so a test can tell what a voice does with a value that changes mid-note
 * from what it does at the next note. Two helpers condense a buffer into a vibrato rate and a
 * third-harmonic level.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VoiceTestRig.h"

using namespace voicetest;

namespace
{
// Equal-tempered note to Hz, with note 69 at 440 Hz; note 57 gives 220 Hz.
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// Vibrato rate: the per-cycle pitch crosses its own mean twice per LFO cycle.
double vibratoRate (const std::vector<float>& x, int from, int to)
{
    // Upward zero crossings, each placed between samples by linear interpolation: x[i-1] = -0.2
    // and x[i] = 0.6 put the crossing a quarter of the way from i-1 to i.
    std::vector<double> crossings;
    for (int i = from + 1; i < to; ++i)
        if (x[(size_t) i - 1] <= 0.0f && x[(size_t) i] > 0.0f)
            crossings.push_back (i - 1 + x[(size_t) i - 1] / (double) (x[(size_t) i - 1] - x[(size_t) i]));
    // Carrier periods in samples; they shorten while the vibrato raises the pitch and lengthen
    // while it lowers it.
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); ++i)
        periods.push_back (crossings[i] - crossings[i - 1]);
    double mean = 0.0;
    for (double p : periods)
        mean += p / (double) periods.size();
    // Each change of side of the mean period marks one half of a vibrato cycle.
    int flips = 0;
    for (size_t i = 1; i < periods.size(); ++i)
        flips += (periods[i - 1] < mean) != (periods[i] < mean) ? 1 : 0;
    // Two flips per cycle over the window's length in seconds: 10 flips in a 1 s window read as 5
    // Hz.
    return flips / 2.0 / ((to - from) / sampleRate);
}

// Third harmonic against the fundamental, in dB.
double thirdHarmonicDb (const std::vector<float>& x, int from, int to, double f0)
{
    const int n = to - from;
    // Ratio of the tone magnitudes at 3 x f0 and at f0 over the same window, so more drive gives a
    // higher value.
    return toDb (windowedTone (x.data() + from, n, sampleRate, 3.0 * f0) / windowedTone (x.data() + from, n, sampleRate, f0));
}
} // namespace

TEST (Pitch, WheelBendsAcrossTheBendRange)
{
    struct Case
    {
        int wheel;
        float range;
        double semitones;
    };
    // The cases imply a bend of (wheel - 8192) / 8192 of the range: 16383 falls one step short of
    // +2, and 12288 is half of 7, so 3.5 semitones.
    const Case cases[] = {
        { 8192, 2.0f, 0.0 }, { 16383, 2.0f, 2.0 * 8191.0 / 8192.0 }, { 0, 2.0f, -2.0 }, { 0, 12.0f, -12.0 }, { 12288, 7.0f, 3.5 },
    };
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.bendRange = c.range;
        Rig rig;
        rig.setParams (p);
        rig.noteOn (69);
        // One block first, so the note is already sounding when the wheel message arrives.
        rig.render (blockSize);
        rig.wheel (c.wheel);
        const auto out = rig.render (rig.samples (500.0));
        // Measured from 20 ms on, past any transition to the new pitch.
        EXPECT_NEAR (frequencyOf (out.left, rig.samples (20.0), out.size()), 440.0 * std::pow (2.0, c.semitones / 12.0), 0.05)
            << c.wheel << " with range " << c.range;
    }
}

TEST (Pitch, GlideSmoothsBendAndShiftButNeverSlidesBetweenNotes)
{
    struct Case
    {
        bool byWheel; // else by PitchShift
        float glideMs;
    };
    // The top of a 2-semitone wheel bend, 8191/8192 of the range above 440 Hz.
    const double target = 440.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0);
    for (const Case c : { Case { true, 0.0f }, Case { true, 100.0f }, Case { false, 0.0f }, Case { false, 100.0f } })
    {
        VoiceParams p = cleanPatch();
        p.glideMs = c.glideMs;
        Rig rig;
        rig.setParams (p);
        rig.noteOn (57);
        rig.render (rig.samples (100.0));

        // A new note starts at its own pitch, glide or not (after the 3 ms fade of the note it
        // takes the only voice from).
        rig.noteOn (69);
        // Note 69 takes the only voice from note 57 (220 Hz); from 5 ms on it must already be at
        // 440 Hz, so glide never slides between notes.
        const auto start = rig.render (rig.samples (30.0));
        EXPECT_NEAR (frequencyOf (start.left, rig.samples (5.0), start.size()), 440.0, 0.5) << c.glideMs;

        if (c.byWheel)
            rig.wheel (16383);
        else
        {
            // PitchShift in semitones, chosen to land on the same target as the wheel, so both
            // routes are held to one expectation.
            p.PitchShift = 12.0f * (float) std::log2 (target / 440.0);
            rig.setParams (p);
        }
        const auto moving = rig.render (rig.samples (1000.0));
        const double early = frequencyOf (moving.left, 0, rig.samples (20.0));
        const double late = frequencyOf (moving.left, rig.samples (800.0), moving.size());
        EXPECT_NEAR (late, target, 0.1) << (c.byWheel ? "wheel" : "shift");
        // With 100 ms of glide, the first 20 ms must cover less than 40 % of the way to the
        // target; without glide, they are already there.
        if (c.glideMs > 0.0f)
            EXPECT_LT (early, 440.0 + 0.4 * (target - 440.0)) << (c.byWheel ? "wheel" : "shift");
        else
            EXPECT_NEAR (early, target, 0.5) << (c.byWheel ? "wheel" : "shift");
    }
}

TEST (Pitch, LfoRateIsTakenAtNoteStartOnly)
{
    VoiceParams p = cleanPatch();
    p.lfoTarget = 1;
    p.lfoDepth = 0.5f;
    p.lfoRate = 5.0f;
    Rig rig;
    rig.setParams (p);
    rig.noteOn (69);
    const auto first = rig.render (rig.samples (1000.0));
    EXPECT_NEAR (vibratoRate (first.left, 0, first.size()), 5.0, 0.6);

    // A new rate in the middle of the held note must leave the vibrato at 5 Hz.
    p.lfoRate = 2.0f;
    rig.setParams (p);
    const auto sameNote = rig.render (rig.samples (1000.0));
    EXPECT_NEAR (vibratoRate (sameNote.left, 0, sameNote.size()), 5.0, 0.6);

    rig.noteOff (69);
    rig.render (rig.samples (50.0));
    rig.noteOn (69);
    // The next note picks up 2 Hz; the longer 4 s window holds enough of the slower cycles for a
    // tighter tolerance.
    const auto nextNote = rig.render (rig.samples (4000.0));
    EXPECT_NEAR (vibratoRate (nextNote.left, 0, nextNote.size()), 2.0, 0.3);
}

TEST (Accent, ScalesDriveAndEnvelopeSweepByOnePlusAccentAmount)
{
    // The two velocities sit on either side of 0.8 of full velocity, where accent starts to act.
    constexpr int accented = 102, plain = 101; // 0.803 and 0.795 of full velocity
    struct Played
    {
        double thirdDb;
        float cutoff;
    };
    // warmUp and a fixed start phase keep runs comparable; each run reports the third harmonic
    // from 100 ms on and the voice's smoothed cutoff at 300 ms.
    auto play = [] (int velocity, float accentAmt, float drive, float envAmt) {
        VoiceParams p = cleanPatch();
        p.accentAmt = accentAmt;
        p.drive = drive;
        p.filtEnvAmt = envAmt;
        p.cutoff = 500.0f;
        p.phaseMemory = 1.0f; // same start phases in every run
        Rig rig;
        rig.setParams (p);
        rig.warmUp (57);
        rig.noteOn (57, velocity);
        const auto out = rig.render (rig.samples (300.0));
        return Played { thirdHarmonicDb (out.left, rig.samples (100.0), out.size(), 220.0), rig.voice().getSmoothedCutoff() };
    };

    const auto accentedNote = play (accented, 0.8f, 6.0f, 10.0f);
    // The same note with accent off but drive and envelope amount multiplied by 1.8, which is 1 +
    // the accent amount; it has to sound like the accented note.
    const auto sameByHand = play (accented, 0.0f, 6.0f * 1.8f, 10.0f * 1.8f);
    const auto unaccented = play (plain, 0.8f, 6.0f, 10.0f);
    const auto noAccent = play (plain, 0.0f, 6.0f, 10.0f);

    EXPECT_NEAR (accentedNote.thirdDb, sameByHand.thirdDb, 0.1);
    EXPECT_NEAR (accentedNote.cutoff, sameByHand.cutoff, 0.01f * sameByHand.cutoff);
    // Velocities 102 and 101 barely differ, so the 3 dB gap comes from accent switching on above
    // 0.8.
    EXPECT_GT (accentedNote.thirdDb, unaccented.thirdDb + 3.0);

    // At or below 0.8 the accent amount changes nothing.
    EXPECT_NEAR (unaccented.thirdDb, noAccent.thirdDb, 0.01);
    EXPECT_FLOAT_EQ (unaccented.cutoff, noAccent.cutoff);
    // The sweep itself grows with velocity: 0.5 + 0.5 x velocity of the amount.
    const double octaves = std::log2 (noAccent.cutoff / 500.0);
    // An amount of 10 spans 10/12 of an octave at full velocity; at velocity 101 the sweep is (0.5
    // + 0.5 x 0.795) x 10/12, about 0.748 octave above 500 Hz.
    EXPECT_NEAR (octaves, (0.5 + 0.5 * plain / 127.0) * 10.0 / 12.0, 0.01);
}

TEST (ModSection, DestinationsAmpPanPitchAndCutoff)
{
    // A square mod wave at 4 Hz: +1 for the first 125 ms of the note, -1 for the next.
    struct Case
    {
        int destination;
        float depth;
    };
    // Depths of 0.00005 fall below the 0.0001 threshold and must behave as depth 0.
    const Case cases[] = { { 0, 1.0f }, { 0, 0.5f }, { 1, 1.0f }, { 1, 0.4f }, { 2, 1.0f }, { 2, 0.5f }, { 3, 1.0f }, { 3, 0.5f },
                           { 0, 0.00005f }, { 2, 0.00005f } };
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.modWaveform = 3;
        p.modSpeed = 4.0f;
        p.modDestination = c.destination;
        p.modDepth = c.depth;
        p.cutoff = 1000.0f;
        Rig rig;
        rig.setParams (p);
        rig.noteOn (69);
        const auto out = rig.render (rig.samples (250.0));
        // Each window begins 40 ms after a flip of the square, at 0 or 125 ms, leaving time for
        // smoothing to settle.
        const int upFrom = rig.samples (40.0), upTo = rig.samples (120.0);
        const int downFrom = rig.samples (165.0), downTo = rig.samples (245.0);
        const float upL = rmsOf (out.left, upFrom, upTo), downL = rmsOf (out.left, downFrom, downTo);
        const float upR = rmsOf (out.right, upFrom, upTo), downR = rmsOf (out.right, downFrom, downTo);
        const bool inert = c.depth < 0.0001f;

        if (c.destination == 0)
            EXPECT_NEAR (downL / upL, inert ? 1.0f : 1.0f - c.depth, 0.01f) << "amp " << c.depth;
        if (c.destination == 1)
        {
            // Pan +depth while the wave is up, -depth while it is down.
            EXPECT_NEAR (upL / upR, std::sqrt ((1.0f - c.depth) / (1.0f + c.depth)), 0.01f) << "pan " << c.depth;
            EXPECT_NEAR (downR / downL, std::sqrt ((1.0f - c.depth) / (1.0f + c.depth)), 0.01f) << "pan " << c.depth;
        }
        if (c.destination == 2)
        {
            // Plus or minus 50 cents x depth: depth 0.5 gives 440 x 2^(25/1200), about 446.4 Hz,
            // then about 433.7 Hz.
            const double cents = inert ? 0.0 : 50.0 * c.depth;
            EXPECT_NEAR (frequencyOf (out.left, upFrom, upTo), 440.0 * std::pow (2.0, cents / 1200.0), 0.1) << "pitch " << c.depth;
            EXPECT_NEAR (frequencyOf (out.left, downFrom, downTo), 440.0 * std::pow (2.0, -cents / 1200.0), 0.1) << "pitch " << c.depth;
        }
        if (c.destination == 3)
        {
            // Each half sounds like the filter set 2 x depth octaves up or down.
            auto fixedLevel = [] (float cutoff) {
                VoiceParams q = cleanPatch();
                q.cutoff = cutoff;
                Rig still;
                still.setParams (q);
                still.noteOn (69);
                const auto o = still.render (still.samples (120.0));
                return rmsOf (o.left, still.samples (40.0), o.size());
            };
            // Depth 0.5 puts the halves at 2000 Hz and 500 Hz.
            const float octaves = 2.0f * c.depth;
            EXPECT_NEAR (toDb (upL / fixedLevel (1000.0f * std::exp2 (octaves))), 0.0, 0.2) << "cutoff " << c.depth;
            EXPECT_NEAR (toDb (downL / fixedLevel (1000.0f * std::exp2 (-octaves))), 0.0, 0.2) << "cutoff " << c.depth;
        }
    }
}

TEST (ModSection, DecayEnvelopeFadesEachNoteAndKeepsItSilent)
{
    // With `again`, the note is released, the voice rests 50 ms, and only the second note's render
    // is returned.
    auto render = [] (float decayMs, float lengthMs, bool again) {
        VoiceParams p = cleanPatch();
        p.modDecayMs = decayMs;
        p.phaseMemory = 1.0f;
        Rig rig;
        rig.setParams (p);
        rig.noteOn (84);
        auto out = rig.render (rig.samples (lengthMs));
        if (again)
        {
            rig.noteOff (84);
            rig.render (rig.samples (50.0));
            rig.noteOn (84);
            out = rig.render (rig.samples (lengthMs));
        }
        return out.left;
    };

    for (float decayMs : { 100.0f, 400.0f })
    {
        Rig timing;
        const float lengthMs = 3.0f * decayMs;
        const auto held = render (decayMs, lengthMs, false);
        // A 1 ms decay is off (see the next test), so this gives the note's undecayed level.
        const auto whole = render (1.0f, lengthMs, false); // the same note without the decay
        const float full = peakOf (whole, timing.samples (5.0), (int) whole.size());

        // It falls to 0.001 over the decay time...
        for (double x : { 0.25, 0.5, 0.75 })
        {
            const int at = timing.samples (x * decayMs);
            // Exponential fall to -60 dB at the decay time: at half of it the level is 30 dB down,
            // measured over 48 samples.
            EXPECT_NEAR (toDb (levelAt (held, at, 48) / levelAt (whole, at, 48)), -60.0 * x, 1.0) << decayMs << " " << x;
        }
        // ...and the note stays there: silent once it stops, no return to full level, and no
        // step larger than the faded wave's own where it stops.
        EXPECT_EQ (peakOf (held, timing.samples (1.35 * decayMs), (int) held.size()), 0.0f) << decayMs;
        float largestStep = 0.0f;
        // The largest sample step from the decay time on stays under 1e-3 of full, so the cut to
        // silence adds no click.
        for (size_t i = (size_t) timing.samples (decayMs); i < held.size(); ++i)
            largestStep = std::max (largestStep, std::abs (held[i] - held[i - 1]));
        EXPECT_LT (largestStep, 1e-3f * full) << decayMs;

        // Restarted by the next note.
        const auto again = render (decayMs, 0.5f * decayMs, true);
        // The second note ends at half the decay time, 30 dB down; it would be silent had the
        // envelope not restarted from full.
        EXPECT_NEAR (toDb (levelAt (again, again.size() - 48, 48) / full), -30.0, 1.0) << decayMs;
    }
}

TEST (ModSection, DecayAtOneMillisecondOrBelowIsOff)
{
    auto render = [] (float decayMs) {
        VoiceParams p = cleanPatch();
        p.modDecayMs = decayMs;
        p.phaseMemory = 1.0f;
        Rig rig;
        rig.setParams (p);
        rig.noteOn (69);
        return rig.render (rig.samples (200.0)).left;
    };
    const auto oneMs = render (1.0f);
    // Any value at or below 1 ms, negative included, renders sample for sample like 1 ms.
    for (float below : { 0.5f, 0.0f, -5.0f })
    {
        const auto out = render (below);
        EXPECT_EQ (out, oneMs) << below;
    }
    // The bottom of the range (the default) leaves every note whole from its first sample on:
    // no dip at the start and no silence later. The longest decay barely moves in 10 ms.
    const auto slowest = render (4000.0f);
    Rig timing;
    // Over the first 10 ms the 1 ms setting matches the 4 s decay within 1 %: no dip at the start.
    EXPECT_NEAR (rmsOf (oneMs, 0, timing.samples (10.0)) / rmsOf (slowest, 0, timing.samples (10.0)), 1.0, 0.01);
    // The level from 150 to 200 ms matches the level from 10 to 60 ms within 0.1 dB: no fade later
    // on.
    EXPECT_NEAR (toDb (rmsOf (oneMs, timing.samples (150.0), timing.samples (200.0)) / rmsOf (oneMs, timing.samples (10.0), timing.samples (60.0))), 0.0, 0.1);
}
