// The pattern tools, with fixed seeds: ranges are checked over many draws.
#include "SequencerFixture.h"
#include <algorithm>

namespace
{
// This many draws per case is what the exact-extreme checks rely on with these seeds.
constexpr int runs = 200;

// A multiset keeps duplicates, so comparing two of them checks that the pans were permuted, not
// just that the same values occur somewhere.
std::multiset<float> pansOf (const StepPads& pads)
{
    std::multiset<float> s;
    for (const auto& p : pads)
        s.insert (p.pan);
    return s;
}

// Builds a bank where every field differs from pad to pad, so any move or change of a field
// between pads is visible. Every pad whose index is divisible by 3 is inactive.
StepPads variedPads()
{
    StepPads pads;
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& p = pads[(size_t) i];
        p.note = 30 + 3 * i;
        // Cycles the octave through -4..4, which are the limits OctaveShiftStopsAtTheLimits
        // expects.
        p.octave = (i % 9) - 4;
        p.active = i % 3 != 0;
        p.behaviour = i % 5;
        p.stutterCount = 2 + i % 7;
        // The pans run from -1 at pad 0 in steps of 1/7.5, reaching 1.0 at pad 15.
        p.pan = -1.0f + (float) i / 7.5f;
        p.velocity = 6 * i;
        p.attack = i;
        p.decay = 2 * i;
        p.sustain = 3 * i;
        p.release = 4 * i;
    }
    return pads;
}
}

struct SeverityCase
{
    int severity;
    int lo, hi;
};

class NoteRangeTest : public ::testing::TestWithParam<SeverityCase>
{
};

TEST_P (NoteRangeTest, RandomNotesCoverTheSeverityRangeOnly)
{
    const auto c = GetParam();
    PatternTools tools;
    tools.seed (7);
    tools.setSeverity (c.severity);
    KeyLock unlocked;
    StepPads pads {};

    int seenLo = 128, seenHi = -1;
    for (int r = 0; r < runs; ++r)
    {
        tools.randomiseNotes (pads, unlocked);
        for (const auto& p : pads)
        {
            seenLo = std::min (seenLo, p.note);
            seenHi = std::max (seenHi, p.note);
        }
    }
    EXPECT_EQ (seenLo, c.lo);
    EXPECT_EQ (seenHi, c.hi);
}

// Checks the narrowest, a middle and the widest severity against the same bounds as the full table
// test.
INSTANTIATE_TEST_SUITE_P (Severities, NoteRangeTest,
                          ::testing::Values (SeverityCase { 1, 54, 66 }, SeverityCase { 5, 28, 92 },
                                             SeverityCase { 10, 0, 124 }));

TEST (PatternTools, RandomNotesWithKeyLockStayInTheScale)
{
    PatternTools tools;
    tools.seed (3);
    // Key 9 and scale 10 are the A and Minor Pent rows of the tables in ScaleTableTests. No
    // severity is set, so the 28..92 bound below is the severity-5 range, which this test expects
    // a new PatternTools to use.
    KeyLock lock;
    lock.enabled = true;
    lock.key = 9;
    lock.scale = 10;
    StepPads pads {};
    for (int r = 0; r < runs; ++r)
    {
        // With the lock on, the call must still report success, and every note must be both in the
        // scale and in range.
        ASSERT_TRUE (tools.randomiseNotes (pads, lock));
        for (const auto& p : pads)
            ASSERT_TRUE (lock.isNoteInScale (p.note) && p.note >= 28 && p.note <= 92);
    }
}

TEST (PatternTools, PreserveRootNotesChangesOnlyInactiveSteps)
{
    PatternTools tools;
    tools.seed (11);
    auto pads = variedPads();
    const auto before = pads;
    // Only enabled is set, so the lock uses KeyLock's default key and scale.
    KeyLock lock;
    lock.enabled = true;
    tools.applyNoteMenu (PatternTools::NoteMenu::preserveRoots, pads, lock);

    for (size_t i = 0; i < pads.size(); ++i)
    {
        // Active steps must keep their notes exactly. Inactive steps only need to end on a scale
        // note, which may be their old note if that was already in the scale.
        if (before[i].active)
            EXPECT_EQ (pads[i].note, before[i].note);
        else
            EXPECT_TRUE (lock.isNoteInScale (pads[i].note));
    }
}

struct PanCase
{
    int id;
    float lo, hi;
};

class PanRangeTest : public ::testing::TestWithParam<PanCase>
{
};

TEST_P (PanRangeTest, PansStayInTheChosenRangeAndSpreadOverIt)
{
    const auto c = GetParam();
    PatternTools tools;
    tools.seed (5);
    StepPads pads {};
    // The starting values lie outside -1..1, so the first pan drawn replaces them.
    float seenLo = 2.0f, seenHi = -2.0f;
    for (int r = 0; r < runs; ++r)
    {
        tools.applyPanMenu (c.id, pads);
        for (const auto& p : pads)
        {
            ASSERT_GE (p.pan, c.lo);
            ASSERT_LE (p.pan, c.hi);
            seenLo = std::min (seenLo, p.pan);
            seenHi = std::max (seenHi, p.pan);
        }
    }
    // Reaching within 0.05 of each end shows the draws spread over the whole range rather than
    // bunching inside it.
    EXPECT_LT (seenLo, c.lo + 0.05f);
    EXPECT_GT (seenHi, c.hi - 0.05f);
}

// The four items cover the full stereo field, a narrow centre, and the left and right halves.
INSTANTIATE_TEST_SUITE_P (Menu, PanRangeTest,
                          ::testing::Values (PanCase { 1, -1.0f, 1.0f }, PanCase { 2, -0.4f, 0.4f },
                                             PanCase { 3, -1.0f, 0.0f }, PanCase { 4, 0.0f, 1.0f }));

TEST (PatternTools, KeepExistingSpreadPermutesThePans)
{
    PatternTools tools;
    tools.seed (9);
    auto pads = variedPads();
    const auto before = pansOf (pads);
    bool moved = false;
    // Five rounds are run because any single shuffle may leave every pan where it was. One change
    // of place in any round is enough.
    for (int r = 0; r < 5; ++r)
    {
        const auto previous = pads;
        tools.applyPanMenu (PatternTools::PanMenu::keepSpread, pads);
        // The multiset of pans must not change in any round, so no pan value is ever created or
        // lost.
        EXPECT_EQ (pansOf (pads), before);
        for (size_t i = 0; i < pads.size(); ++i)
            moved = moved || pads[i].pan != previous[i].pan;
    }
    EXPECT_TRUE (moved);
}

struct VelocityCase
{
    int id;
    int step;
    int lo, hi;
};

class VelocityRangeTest : public ::testing::TestWithParam<VelocityCase>
{
};

TEST_P (VelocityRangeTest, VelocitiesPerStepStayInRangeAndReachItsEnds)
{
    const auto c = GetParam();
    PatternTools tools;
    tools.seed (21);
    StepPads pads {};
    int seenLo = 1000, seenHi = -1;
    // Only one pad is sampled per case, so ten times the usual draws are made to reach its
    // extremes.
    for (int r = 0; r < 10 * runs; ++r)
    {
        tools.applyVelocityMenu (c.id, pads);
        const int v = pads[(size_t) c.step].velocity;
        seenLo = std::min (seenLo, v);
        seenHi = std::max (seenHi, v);
    }
    EXPECT_EQ (seenLo, c.lo);
    EXPECT_EQ (seenHi, c.hi);
}

// Step 7 samples the flat items. Item 4 is checked at a high pad (0) and a low pad (1). The ramp
// items are checked at pads 0 and 15, where Ramp Up gives 5..15 and 95..100 and Ramp Down gives
// the reverse.
INSTANTIATE_TEST_SUITE_P (Menu, VelocityRangeTest,
                          ::testing::Values (VelocityCase { 1, 7, 0, 100 }, VelocityCase { 2, 7, 20, 60 },
                                             VelocityCase { 3, 7, 60, 100 }, VelocityCase { 4, 0, 90, 100 },
                                             VelocityCase { 4, 1, 20, 39 }, VelocityCase { 5, 0, 5, 15 },
                                             VelocityCase { 5, 15, 95, 100 }, VelocityCase { 6, 0, 95, 100 },
                                             VelocityCase { 6, 15, 5, 15 }));

TEST (PatternTools, BehaviourMenusDrawOnlyFromTheirSetsAndStuttersGetACount)
{
    // Pairs each behaviour menu item with the exact set of behaviours it may assign. seen must
    // equal that set, so every allowed value has to appear as well.
    const std::vector<std::pair<int, std::set<int>>> cases {
        { 1, { 0, 1, 2, 3, 4 } }, { 2, { 0, 4 } }, { 3, { 2, 4 } }, { 4, { 0, 3 } }, { 5, { 0, 1, 2, 3 } }
    };
    // One instance serves every case, so later cases continue the same seeded draw sequence.
    PatternTools tools;
    tools.seed (13);
    for (const auto& [id, allowed] : cases)
    {
        std::set<int> seen, counts;
        StepPads pads {};
        for (int r = 0; r < runs; ++r)
        {
            tools.applyBehaviourMenu (id, pads);
            for (const auto& p : pads)
            {
                seen.insert (p.behaviour);
                if (p.behaviour == StepBehaviour::stutter)
                    counts.insert (p.stutterCount);
            }
        }
        EXPECT_EQ (seen, allowed) << "menu item " << id;
        // For items that can assign stutter, every stutter count from 2 to 8 must also be drawn.
        if (allowed.count (StepBehaviour::stutter) > 0)
            EXPECT_EQ (counts, (std::set<int> { 2, 3, 4, 5, 6, 7, 8 }));
    }
}

TEST (PatternTools, InvertTwiceIsTheIdentity)
{
    auto pads = variedPads();
    const auto before = pads;
    // invert is static and needs no seed. Pad 3 has velocity 18 and octave -1, so it becomes 82
    // and 1.
    PatternTools::invert (pads);
    EXPECT_EQ (pads[3].velocity, 100 - before[3].velocity);
    EXPECT_EQ (pads[3].octave, -before[3].octave);
    // A second inversion must restore every pad as samePatternAs judges it, which shows the
    // inversion is its own inverse.
    PatternTools::invert (pads);
    for (size_t i = 0; i < pads.size(); ++i)
        EXPECT_TRUE (pads[i].samePatternAs (before[i])) << i;
}

TEST (PatternTools, MutatePitchAndVelocityLeaveInactiveStepsAlone)
{
    PatternTools tools;
    tools.seed (17);
    KeyLock unlocked;
    for (int id : { 10, 11, 12, 30, 31, 32 })
    {
        auto pads = variedPads();
        const auto before = pads;
        tools.applyMutateMenu (id, pads, unlocked);
        // The largest move each mutate id may make, the same spans as in the table test.
        const int span = id == 10 ? 2 : id == 11 ? 5 : id == 12 ? 12 : id == 30 ? 10 : id == 31 ? 20 : 40;
        for (size_t i = 0; i < pads.size(); ++i)
        {
            // Inactive steps must come out unchanged in every field samePatternAs compares.
            if (! before[i].active)
                EXPECT_TRUE (pads[i].samePatternAs (before[i])) << "id " << id << " step " << i;
            // Both bounds are checked for every id, so an id that moves pitch must leave velocity
            // within the span, and the reverse.
            EXPECT_LE (std::abs (pads[i].note - before[i].note), span);
            EXPECT_LE (std::abs (pads[i].velocity - before[i].velocity), span);
            EXPECT_GE (pads[i].velocity, 0);
            EXPECT_LE (pads[i].velocity, 100);
            EXPECT_EQ (pads[i].octave, before[i].octave);
        }
    }
}

TEST (PatternTools, MutateRhythmAndEvolveFlipAtMostTheirCount)
{
    PatternTools tools;
    tools.seed (19);
    KeyLock unlocked;
    // Each pair gives a mutate id and the most pads it may flip. The evolve items 40 and 41 switch
    // up to three pads.
    const std::vector<std::pair<int, int>> cases { { 20, 1 }, { 21, 3 }, { 22, 8 }, { 40, 3 }, { 41, 3 } };
    for (const auto& [id, maxFlips] : cases)
        for (int r = 0; r < 50; ++r)
        {
            auto pads = variedPads();
            const auto before = pads;
            tools.applyMutateMenu (id, pads, unlocked);
            int flips = 0;
            for (size_t i = 0; i < pads.size(); ++i)
            {
                flips += pads[i].active != before[i].active ? 1 : 0;
                // An inactive pad after the call must have been inactive before, so Denser only
                // ever switches pads on.
                if (id == 40)
                    EXPECT_TRUE (pads[i].active || ! before[i].active) << "denser never removes";
                if (id == 41)
                    EXPECT_TRUE (! pads[i].active || before[i].active) << "sparser never adds";
            }
            EXPECT_LE (flips, maxFlips) << "id " << id;
        }
}

TEST (PatternTools, ShuffleMovesStepsButKeepsEnvelopesOnTheirPads)
{
    PatternTools tools;
    tools.seed (23);
    auto pads = variedPads();
    const auto before = pads;
    tools.shuffleSteps (pads);

    std::multiset<int> notesBefore, notesAfter;
    for (size_t i = 0; i < pads.size(); ++i)
    {
        notesBefore.insert (before[i].note);
        notesAfter.insert (pads[i].note);
        // Decay is compared by pad index, so envelopes stay on their pads while the other step
        // data moves.
        EXPECT_EQ (pads[i].decay, before[i].decay);
    }
    // The notes must be a permutation of the originals: each value is kept with its count.
    EXPECT_EQ (notesBefore, notesAfter);
}

TEST (PatternTools, OctaveShiftStopsAtTheLimits)
{
    // Pads 0 and 1 start at the limits, and the other pads start at octave 0.
    StepPads pads {};
    pads[0].octave = 4;
    pads[1].octave = -4;
    PatternTools::shiftOctave (pads, 1);
    EXPECT_EQ (pads[0].octave, 4);
    EXPECT_EQ (pads[1].octave, -3);
    EXPECT_EQ (pads[2].octave, 1);
    // Pad 1 goes from -3 to -4, and the second shift must keep it at -4.
    PatternTools::shiftOctave (pads, -1);
    PatternTools::shiftOctave (pads, -1);
    EXPECT_EQ (pads[1].octave, -4);
}

//==============================================================================
TEST_F (SequencerFixture, CrossbreedWritesTheMixIntoTheCurrentBank)
{
    // The parents differ in every field, so each field of the result shows which parent it came
    // from.
    SeqBank a, b;
    for (int i = 0; i < numSeqSteps; ++i)
    {
        a.steps[(size_t) i] = { 40, 1, true, StepBehaviour::shift, 3, -0.5f, 90 };
        b.steps[(size_t) i] = { 70, -1, false, StepBehaviour::snag, 7, 0.5f, 20 };
    }
    model->setBank (0, a);
    model->setBank (1, b);
    // Bank 2 is current, so the result is written into a bank separate from both parents.
    model->switchToBank (2);
    // Sets an envelope value on pad 4, which the test later reads back as its decay.
    model->setStepEnvelope (4, 1, 77);

    model->mutateMenuResult (51);   // "Bank A x Bank B"

    int fromA = 0;
    for (const auto& p : model->getPads())
    {
        // The note alone tells the parents apart (40 against 70). The checks below then require
        // the octave, velocity and active state to come from the same parent.
        const bool isA = p.note == 40;
        fromA += isA ? 1 : 0;
        EXPECT_EQ (p.octave, isA ? 1 : -1);
        EXPECT_EQ (p.velocity, isA ? 90 : 20);
        EXPECT_EQ (p.active, isA);
        EXPECT_TRUE (p.behaviour == StepBehaviour::shift || p.behaviour == StepBehaviour::snag);
    }
    // The result must mix the parents, with at least one pad from each.
    EXPECT_GT (fromA, 0);
    EXPECT_LT (fromA, 16);
    EXPECT_EQ (model->getPad (4).decay, 77) << "envelopes stay on the pads";
    EXPECT_EQ (model->getBank (0).steps[0].note, 40) << "the parents are unchanged";
    EXPECT_EQ (model->getBank (1).steps[0].note, 70);
}

TEST_F (SequencerFixture, EveryToolIsOneStepUndoneAndRedoneInTurn)
{
    for (int i = 0; i < numSeqSteps; ++i)
        setStep (i, 40 + i, StepBehaviour::normal, 50);
    const auto before = model->getPads();

    model->randomiseNotes();
    const auto afterNotes = model->getPads();
    model->randomiseVelocities();
    const auto afterVelocities = model->getPads();

    // Compares the model's current pads to a snapshot with samePatternAs, pad by pad.
    auto samePads = [this] (const StepPads& expected) {
        for (int i = 0; i < numSeqSteps; ++i)
            if (! model->getPad (i).samePatternAs (expected[(size_t) i]))
                return false;
        return true;
    };

    // The most recent tool is undone first, and each undo step carries the tool's short name.
    EXPECT_EQ (model->getUndoName(), "VeloRan");
    EXPECT_TRUE (model->undo());
    EXPECT_TRUE (samePads (afterNotes)) << "one tool back";
    EXPECT_EQ (model->getUndoName(), "NoteRan");
    EXPECT_TRUE (model->undo());
    EXPECT_TRUE (samePads (before)) << "and the one before it";

    EXPECT_TRUE (model->redo());
    EXPECT_TRUE (samePads (afterNotes));
    EXPECT_TRUE (model->redo());
    EXPECT_TRUE (samePads (afterVelocities));
    // Redo fails once both undone steps have been reapplied.
    EXPECT_FALSE (model->redo()) << "nothing left to redo";
}

TEST_F (SequencerFixture, SeverityItemsAreNoStepButTheOctaveShiftIs)
{
    // Item 3 only sets the severity, so it adds no undo step.
    model->noteMenuResult (3);
    EXPECT_EQ (model->getPatternTools().getSeverity(), 3);
    EXPECT_FALSE (model->canUndo());
    // Item 99 must also add no undo step.
    model->noteMenuResult (99);
    EXPECT_FALSE (model->canUndo());
    // An octave shift is recorded as an undo step, and undoing it returns pad 0 to octave 0.
    model->shiftOctave (1);
    EXPECT_EQ (model->getUndoName(), "Octave up");
    EXPECT_EQ (model->getPad (0).octave, 1);
    model->undo();
    EXPECT_EQ (model->getPad (0).octave, 0);
}
