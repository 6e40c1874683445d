/*
 * Checks single-voice behaviour through the test rig. It covers filter mode responses against an
 * open patch, how harmonic focus scales the settled cutoff with the note, level loss from
 * resonance compensation, an output ceiling before panning, recovery from non-finite parameters,
 * and how phase memory sets oscillator start phases. Levels are ratios to a reference patch
 * measured the same way, so the oscillator's own level cancels out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VoiceTestRig.h"

using namespace voicetest;

namespace
{
// Level of the 440 Hz note in its settled part.
double toneLevel (const VoiceParams& p)
{
    // Each measurement gets its own rig, so no state carries from one patch to the next.
    Rig rig;
    rig.setParams (p);
    rig.warmUp (69);
    rig.noteOn (69);
    const auto out = rig.render (rig.samples (300.0));
    // The first 100 ms of the 300 rendered are skipped, and only the last 200 ms are measured.
    const int from = rig.samples (100.0);
    return windowedTone (out.left.data() + from, out.size() - from, sampleRate, 440.0);
}

// Reads the voice's smoothed cutoff after 100 ms of the note, rather than the knob value, so note
// tracking is included.
float settledCutoff (VoiceParams p, int note)
{
    Rig rig;
    rig.setParams (p);
    rig.noteOn (note);
    rig.render (rig.samples (100.0));
    return rig.voice().getSmoothedCutoff();
}
} // namespace

TEST (Filter, ModesShapeTheResponseAroundTheCutoff)
{
    // The enum order gives 0..3, the filterType values used in these cases.
    enum { lowPass, highPass, bandPass, notch };
    struct Case
    {
        int mode;
        float cutoff; // against a 440 Hz note
        double minDb, maxDb;
    };
    // Cutoffs sit two octaves above, at, and two octaves below the note. The low and high pass
    // bounds fit about -3 dB at the cutoff and -24 dB two octaves beyond it, band pass about -12
    // dB two octaves off, and notch a deep cut at the note.
    const Case cases[] = {
        { lowPass, 1760.0f, -0.5, 0.5 },    { lowPass, 440.0f, -3.5, -2.5 },   { lowPass, 110.0f, -25.0, -23.0 },
        { highPass, 110.0f, -0.5, 0.5 },    { highPass, 440.0f, -3.5, -2.5 },  { highPass, 1760.0f, -25.0, -23.0 },
        { bandPass, 440.0f, -3.5, -2.5 },   { bandPass, 110.0f, -13.0, -11.0 }, { bandPass, 1760.0f, -13.0, -11.0 },
        { notch, 440.0f, -200.0, -40.0 },   { notch, 110.0f, -1.0, 0.0 },      { notch, 1760.0f, -1.0, 0.0 },
    };
    VoiceParams open = cleanPatch();
    // The open clean patch is the 0 dB reference.
    const double reference = toneLevel (open);
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.filterType = c.mode;
        p.cutoff = c.cutoff;
        const double db = toDb (toneLevel (p) / reference);
        EXPECT_GE (db, c.minDb) << "mode " << c.mode << " cutoff " << c.cutoff;
        EXPECT_LE (db, c.maxDb) << "mode " << c.mode << " cutoff " << c.cutoff;
    }
}

TEST (Filter, HarmonicFocusTracksTheCutoffAgainstTheNote)
{
    struct Case
    {
        float focus;
        float lowOverHigh; // cutoff of a 110 Hz note over that of a 440 Hz note
    };
    // The expected ratios follow 2^(2 * focus - 1) across the two octaves between the notes: focus
    // 1 gives 2, 0 gives 0.5, and 0.75 gives 2^0.5.
    const Case cases[] = { { 0.5f, 1.0f }, { 1.0f, 2.0f }, { 0.0f, 0.5f }, { 0.75f, std::sqrt (2.0f) } };
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.cutoff = 1000.0f;
        p.harmonicFocus = c.focus;
        const float high = settledCutoff (p, 69);
        EXPECT_NEAR (settledCutoff (p, 45) / high, c.lowOverHigh, 1e-3f) << c.focus;
        EXPECT_NEAR (high, 1000.0f, 0.5f) << c.focus; // 440 Hz is the pivot
    }
}

TEST (Filter, ResonanceCompensationLowersTheLevel)
{
    struct Case
    {
        float resComp, resonance;
        double ratio; // against the same note without compensation at low resonance
    };
    // The expected ratios fit 1 / (1 + resComp * resonance / 10): compensation 0.5 at resonance 10
    // gives 1 / 1.5, and compensation 1 at resonance 1 gives 1 / 1.1.
    const Case cases[] = { { 0.0f, 10.0f, 1.0 }, { 1.0f, 10.0f, 0.5 }, { 0.5f, 10.0f, 1.0 / 1.5 }, { 1.0f, 1.0f, 1.0 / 1.1 } };
    VoiceParams base = cleanPatch();
    // The reference is the uncompensated level at a resonance of 0.707.
    base.resonance = 0.707f;
    const double reference = toneLevel (base);
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.resonance = c.resonance;
        p.resComp = c.resComp;
        EXPECT_NEAR (toneLevel (p) / reference, c.ratio, 0.005) << c.resComp << " " << c.resonance;
    }
}

TEST (Voice, OutputStaysWithin06BeforePanning)
{
    struct Case
    {
        int wave, note, unison;
        float detune, spread, cutoff, resonance;
    };
    const Case cases[] = {
        { 1, 28, 1, 0.0f, 0.0f, 300.0f, 10.0f },    { 1, 16, 1, 0.0f, 0.0f, 60.0f, 3.0f },
        { 2, 40, 8, 50.0f, 0.0f, 2000.0f, 10.0f },  { 4, 60, 8, 0.0f, 0.0f, 5000.0f, 10.0f },
        { 0, 100, 1, 0.0f, 0.0f, 20000.0f, 1.0f },  { 6, 35, 4, 20.0f, 0.0f, 150.0f, 12.0f },
        { 1, 40, 8, 50.0f, 1.0f, 400.0f, 8.0f },    { 2, 52, 3, 25.0f, 0.7f, 2500.0f, 2.5f },
    };
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.osc1Wave = p.osc2Wave = c.wave;
        p.oscMix = 0.5f;
        p.detuneCents = 7.0f;
        p.unisonCount = c.unison;
        p.unisonDetune = c.detune;
        p.unisonSpread = c.spread;
        p.cutoff = c.cutoff;
        p.resonance = c.resonance;
        // Gain, drive and mod level are set high to push the voice against its ceiling.
        p.gain = 12.0f;
        p.drive = 24.0f;
        p.modLevel = 2.0f;
        p.modPan = -1.0f; // all to the left at unity gain, so the left channel is the voice
        Rig rig;
        rig.setParams (p);
        rig.noteOn (c.note, 127);
        const auto out = rig.render (rig.samples (1000.0));
        const float loudest = peakOf (out.left, 0, out.size());
        // A spread unison image may carry up to twice the voice in one channel, never more.
        const float limit = c.spread > 0.0f ? 2.0f * 0.6f : 0.6f;
        EXPECT_LE (loudest, limit) << "wave " << c.wave << " note " << c.note;
        EXPECT_GT (loudest, 0.4f) << "wave " << c.wave << " note " << c.note; // pushed hard
        // An exactly silent right channel shows the pan sends nothing there.
        EXPECT_EQ (peakOf (out.right, 0, out.size()), 0.0f);
    }
}

TEST (Voice, NonFiniteParametersNeverReachTheOutput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    // Member pointers let each field in turn be corrupted on its own while the rest stay clean.
    float VoiceParams::*fields[] = { &VoiceParams::cutoff, &VoiceParams::resonance, &VoiceParams::gain, &VoiceParams::PitchShift,
                                     &VoiceParams::glideMs, &VoiceParams::modLevel, &VoiceParams::ampAttack, &VoiceParams::transientGravity,
                                     &VoiceParams::harmonicFocus, &VoiceParams::unisonDetune, &VoiceParams::modSpeed, &VoiceParams::drive };
    for (auto field : fields)
        for (float value : bad)
        {
            VoiceParams p = cleanPatch();
            p.*field = value;
            Rig rig;
            rig.setParams (cleanPatch());
            rig.noteOn (60);
            // One clean block first, so the bad value hits a note already sounding.
            rig.render (blockSize);
            rig.setParams (p);
            const auto broken = rig.render (4 * blockSize);
            rig.setParams (cleanPatch());
            const auto after = rig.render (4 * blockSize);
            for (const auto* x : { &broken.left, &broken.right, &after.left, &after.right })
                for (float s : *x)
                    ASSERT_TRUE (std::isfinite (s));
            // Two blocks after clean params return, the note must sound again, so recovery is not
            // mere silence.
            EXPECT_GT (peakOf (after.left, 2 * blockSize, after.size()), 1e-3f);
        }
}

TEST (Voice, PhaseMemoryRandomisesOrContinuesTheStartPhase)
{
    // The values bracket 0.99, the point from which the phase must carry on unchanged.
    for (float memory : { 0.0f, 0.5f, 0.98f, 0.99f, 1.0f })
    {
        VoiceParams p = cleanPatch();
        p.phaseMemory = memory;
        p.unisonCount = 2;
        Rig rig;
        rig.setParams (p);
        auto& voice = rig.voice();
        const auto& osc = voice.getOscillators();
        double sum = 0.0;
        int moved = 0;
        constexpr int notes = 300;
        for (int n = 0; n < notes; ++n)
        {
            // Rendering 37 + n samples varies the running phase at each restart.
            rig.render (37 + n); // the oscillators run on between notes
            const float before[2] = { osc.getPhase (0, 0), osc.getPhase (1, 0) };
            const float unisonBefore = osc.getPhase (0, 1);
            voice.startNote (60, 0.5f, nullptr, 8192);
            for (int g = 0; g < 2; ++g)
            {
                const float after = osc.getPhase (g, 0);
                moved += after != before[g] ? 1 : 0;
                sum += after;
                // At 0.99 and above the retrigger leaves the phase exactly where it was.
                if (memory >= 0.99f)
                    EXPECT_EQ (after, before[g]);
                else
                {
                    // A random share (1 - memory) of a cycle on top of memory x the old phase.
                    const float lowest = memory * before[g];
                    // Adding 1 before fmod wraps the distance into [0, 1). With memory 0.5 and an
                    // old phase of 0.6, the lowest phase is 0.3, and the new phase must lie at
                    // most 0.5 of a cycle past it.
                    const float offset = std::fmod (after - lowest + 1.0f, 1.0f);
                    EXPECT_LE (offset, 1.0f - memory + 1e-5f) << memory;
                }
            }
            EXPECT_EQ (osc.getPhase (0, 1), unisonBefore); // unison voices never restart
        }
        if (memory >= 0.99f)
            EXPECT_EQ (moved, 0);
        else
            EXPECT_EQ (moved, 2 * notes);
        if (memory == 0.0f)
            EXPECT_NEAR (sum / (2 * notes), 0.5, 0.05);
    }
}
