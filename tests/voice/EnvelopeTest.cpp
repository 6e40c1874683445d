/*
 * Checks the amp and filter envelopes through the voice rig. Each test plays one fixed note and
 * divides measured levels by the level a note reaches at full envelope. It then checks the curve
 * shape under transient gravity, stage times and sustain, a stage stretched half way through, and
 * a filter release that starts from the current level. Levels are read over a 48-sample window
 * that holds one cycle of the note, so the waveform does not move the reading.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VoiceTestRig.h"

using namespace voicetest;

namespace
{
constexpr int testNote = 84; // about 1046 Hz: one cycle fits a 48-sample window
constexpr int window = 48;

// The output level of a note held at full envelope, for normalising.
float fullLevel (VoiceParams p)
{
    // A 1 ms attack and decay with full sustain: the note sits at its peak long before the 50 to
    // 100 ms span that is measured.
    p.ampAttack = p.ampDecay = 1.0f;
    p.ampSustain = 1.0f;
    Rig rig;
    rig.setParams (p);
    rig.warmUp (testNote);
    rig.noteOn (testNote);
    const auto out = rig.render (rig.samples (100.0));
    return peakOf (out.left, rig.samples (50.0), rig.samples (100.0));
}

// Unlike testsupport::firstAbove, this counts a sample equal to the level as reaching it.
int firstReaching (const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) >= level)
            return (int) i;
    return -1;
}
} // namespace

TEST (AmpEnvelope, TransientGravityCurvesEverySegment)
{
    struct Case
    {
        float gravity;
        double exponent;
    };
    // 2 rises early and fast, 1 is straight, 0.5 starts slowly.
    const Case cases[] = { { 0.5f, 2.0 }, { 1.0f, 1.0 }, { 2.0f, 0.5 } };
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.transientGravity = c.gravity;
        // Each stage lasts 100 ms. A sustain of 0.5 makes the decay fall by half and the release
        // start from half.
        p.ampAttack = p.ampDecay = p.ampRelease = 100.0f;
        p.ampSustain = 0.5f;
        const float full = fullLevel (p);

        Rig rig;
        rig.setParams (p);
        rig.warmUp (testNote);
        rig.noteOn (testNote);
        const int segment = rig.samples (100.0);
        // Attack, decay and 50 ms of sustain, so the release starts from the sustain level.
        const auto held = rig.render (2 * segment + rig.samples (50.0));
        rig.noteOff (testNote);
        const auto released = rig.render (segment + rig.samples (20.0));

        for (double x : { 0.25, 0.5, 0.75 })
        {
            // The sample just before fraction x of a stage, counted from that stage's start.
            const int at = (int) (x * segment) - 1;
            // With gravity 0.5 (exponent 2) at x = 0.5: attack 0.25, decay 1 - 0.5 x 0.25 = 0.875,
            // release 0.5 x 0.75 = 0.375.
            const double curve = std::pow (x, c.exponent);
            EXPECT_NEAR (levelAt (held.left, at, window) / full, curve, 0.02) << "attack, gravity " << c.gravity << " at " << x;
            EXPECT_NEAR (levelAt (held.left, segment + at, window) / full, 1.0 - 0.5 * curve, 0.02) << "decay, gravity " << c.gravity;
            EXPECT_NEAR (levelAt (released.left, at, window) / full, 0.5 * (1.0 - curve), 0.02) << "release, gravity " << c.gravity;
        }
    }
}

TEST (AmpEnvelope, ParametersSetTheTimesAndTheSustainLevel)
{
    struct Case
    {
        float attack, decay, sustain, release;
    };
    const Case cases[] = { { 10.0f, 50.0f, 0.5f, 100.0f }, { 200.0f, 20.0f, 0.2f, 30.0f }, { 2.0f, 300.0f, 0.8f, 500.0f } };
    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.ampAttack = c.attack;
        p.ampDecay = c.decay;
        p.ampSustain = c.sustain;
        p.ampRelease = c.release;
        const float full = fullLevel (p);

        Rig rig;
        rig.setParams (p);
        rig.warmUp (testNote);
        rig.noteOn (testNote);
        // Long enough for the attack, the decay and 100 ms of sustain.
        const int heldFor = rig.samples (c.attack + c.decay + 100.0);
        const auto held = rig.render (heldFor);
        rig.noteOff (testNote);
        const auto released = rig.render (rig.samples (c.release + 10.0));

        // The attack reaches 98% of full at 98% of its time, within 1.5 ms.
        EXPECT_NEAR (firstReaching (held.left, 0.98f * full), rig.samples (0.98 * c.attack), rig.samples (1.5)) << c.attack;
        EXPECT_NEAR (levelAt (held.left, heldFor - window, window) / full, c.sustain, 0.02) << c.decay;
        // Half way through the release the level is half the sustain: the release runs straight
        // down from sustain to zero.
        EXPECT_NEAR (levelAt (released.left, rig.samples (c.release / 2.0), window) / full, c.sustain / 2.0, 0.02) << c.release;
        // 1 ms past the release time, output must be exactly zero and the voice free.
        EXPECT_EQ (peakOf (released.left, rig.samples (c.release + 1.0), released.size()), 0.0f) << c.release;
        EXPECT_FALSE (rig.voice().isVoiceActive());
    }
}

TEST (AmpEnvelope, ARunningStageKeepsItsProgressWhenItsTimeChanges)
{
    // Stretching a stage half way through bends it from where it stands: no jump, and
    // the rest of the stage takes its share of the new length.
    struct Case
    {
        bool inRelease;
    };
    for (const Case c : { Case { false }, Case { true } })
    {
        VoiceParams p = cleanPatch();
        p.ampAttack = 100.0f;
        p.ampRelease = 100.0f;
        const float full = fullLevel (p);

        Rig rig;
        rig.setParams (p);
        rig.warmUp (testNote);
        rig.noteOn (testNote);
        std::vector<float> out;
        if (c.inRelease)
        {
            out = rig.render (rig.samples (150.0)).left;
            rig.noteOff (testNote);
        }
        const int switchAt = 10 * blockSize; // 53.3 ms into the stage
        const auto before = rig.render (switchAt).left;
        p.ampAttack = p.ampRelease = 400.0f;
        rig.setParams (p);
        const auto after = rig.render (rig.samples (300.0)).left;

        // The fraction of the 100 ms stage already done when the times change.
        const float share = switchAt / (float) rig.samples (100.0);
        const float levelBefore = levelAt (before, switchAt - window / 2, window) / full;
        const float levelAfter = levelAt (after, window / 2, window) / full;
        // In the release case the note was held 150 ms, so it releases from full and stands at 1 -
        // share.
        EXPECT_NEAR (levelBefore, c.inRelease ? 1.0f - share : share, 0.02f);
        EXPECT_NEAR (levelAfter, levelBefore, 0.02f);

        // The remaining (1 - share) of the stage now lasts (1 - share) x 400 ms.
        const int remaining = rig.samples ((1.0 - share) * 400.0);
        if (c.inRelease)
        {
            EXPECT_GT (levelAt (after, remaining - rig.samples (20.0), window), 0.0f);
            // Two samples of slack past the stretched end before exact silence is required.
            EXPECT_EQ (peakOf (after, remaining + 2, (int) after.size()), 0.0f);
        }
        else
        {
            // With the stage stretched to 400 ms, 98% is reached 2% of 400 ms before its new end.
            EXPECT_NEAR (firstReaching (after, 0.98f * full), remaining - rig.samples (0.02 * 400.0), rig.samples (2.0));
        }
    }
}

TEST (FilterEnvelope, RunsStraightAndReleasesFromWhereItStands)
{
    VoiceParams p = cleanPatch();
    p.transientGravity = 2.0f; // curves the amp envelope only
    p.ampAttack = 100.0f;
    p.ampRelease = 400.0f;
    p.filtAttack = 100.0f;
    p.filtDecay = 100.0f;
    p.filtSustain = 0.5f;
    p.filtRelease = 200.0f;
    Rig rig;
    rig.setParams (p);
    rig.noteOn (testNote);
    rig.render (rig.samples (30.0));
    const auto& filterEnv = rig.voice().getFilterEnvelope();
    // The filter envelope ignores gravity: 30 ms into a 100 ms attack it stands at 0.3, while the
    // amp envelope, curved by exponent 0.5, stands at the square root of 0.3.
    EXPECT_NEAR (filterEnv.level, 0.3f, 1e-3f);
    EXPECT_NEAR (rig.voice().getAmpEnvelope().level, std::sqrt (0.3f), 1e-3f);

    // Released before its attack ended: it falls from 0.3, not from the peak or sustain.
    rig.noteOff (testNote);
    rig.render (rig.samples (100.0));
    // It falls at a rate that would take the full 200 ms release from where it stood: 0.3 x (1 -
    // 100/200) = 0.15.
    EXPECT_NEAR (filterEnv.level, 0.15f, 1e-3f);
    // The remaining 100 ms, plus one sample, takes it to zero and idle.
    rig.render (rig.samples (100.0) + 1);
    EXPECT_TRUE (filterEnv.isIdle());
}
