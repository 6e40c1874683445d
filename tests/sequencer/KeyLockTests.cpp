/*
 * Tests KeyLock's scale arithmetic on its own, then through the fixture's model. Scale membership
 * is counted from the key as root, and the nearest scale note breaks ties downwards. A scale step
 * searches from its target and keeps the note when it would leave 0..127. The model quantises pads
 * only while the lock is on, and unlocking leaves them as they are. lockFor builds the enabled
 * locks that the first group of tests uses.
 */
#include "SequencerFixture.h"

namespace
{
// Builds an enabled lock. Key 0 is C and 2 is D, as the note names and "D Minor Pent" below show.
KeyLock lockFor (int key, int scale)
{
    KeyLock k;
    k.enabled = true;
    k.key = key;
    k.scale = scale;
    return k;
}
constexpr int major = 0, minorPent = 10, blues = 12;
}

TEST (KeyLock, ScaleMembershipUsesTheKeyAsRoot)
{
    const auto dMinorPent = lockFor (2, minorPent);
    EXPECT_TRUE (dMinorPent.isNoteInScale (62));
    EXPECT_FALSE (dMinorPent.isNoteInScale (63));
    EXPECT_TRUE (dMinorPent.isNoteInScale (0));   // C is the minor seventh of D
    // C blues includes the flat fifth: 66 is F#4.
    EXPECT_TRUE (lockFor (0, blues).isNoteInScale (66));
}

TEST (KeyLock, NearestScaleNotePrefersTheLowerAtEqualDistance)
{
    const auto cMajor = lockFor (0, major);
    // 61 (C#) lies one from 60 (C) and one from 62 (D); the tie goes to the lower one.
    EXPECT_EQ (cMajor.nearestScaleNote (61), 60);
    // 66 (F#) lies between 65 (F) and 67 (G); again the lower one wins.
    EXPECT_EQ (cMajor.nearestScaleNote (66), 65);
    EXPECT_EQ (cMajor.nearestScaleNote (64), 64);
    EXPECT_EQ (cMajor.nearestScaleNote (127), 127);   // G
    // In D major, 0 (C) sits between C# at 1 and B at -1. -1 is out of range, so the answer is 1
    // even though it is higher.
    EXPECT_EQ (lockFor (2, major).nearestScaleNote (0), 1) << "never below 0";
}

TEST (KeyLock, ScaleStepSearchesFromTheTargetAndKeepsTheNoteAtTheEdges)
{
    const auto cMajor = lockFor (0, major);
    // The target is 61 (C#), which is not in C major, so the search moves on upward to 62.
    EXPECT_EQ (cMajor.scaleStep (60, 1), 62);
    EXPECT_EQ (cMajor.scaleStep (60, -1), 59);
    EXPECT_EQ (cMajor.scaleStep (61, 12), 74) << "73 is C#, the search starts an octave up";
    // 125 + 12 = 137 is past 127, so the note stays at 125. Likewise 0 - 1 keeps 0.
    EXPECT_EQ (cMajor.scaleStep (125, 12), 125);
    EXPECT_EQ (cMajor.scaleStep (0, -1), 0);
}

TEST (KeyLock, NoteNames)
{
    // The octave number is note / 12 - 1, so 0 is C-1 and 127 is G9.
    EXPECT_EQ (Scales::noteName (60), "C4");
    EXPECT_EQ (Scales::noteName (61), "C#4");
    EXPECT_EQ (Scales::noteName (0), "C-1");
    EXPECT_EQ (Scales::noteName (127), "G9");
}

TEST_F (SequencerFixture, LockingQuantisesEveryPadAndUnlockingLeavesThem)
{
    for (int i = 0; i < numSeqSteps; ++i)
        model->setStepNote (i, 61);
    // With the model's default key and scale, every 61 snaps down to 60, the lower note of the
    // tie.
    model->setKeyLockEnabled (true);
    for (const auto& p : model->getPads())
        EXPECT_EQ (p.note, 60);

    // Unlocking does not restore the earlier 61s.
    model->setKeyLockEnabled (false);
    for (const auto& p : model->getPads())
        EXPECT_EQ (p.note, 60);
}

TEST_F (SequencerFixture, ScaleAndKeyChangesQuantiseOnlyWhileLocked)
{
    model->setStepNote (0, 61);
    // The lock is still off, so changing the scale leaves the note at 61.
    model->setScale (minorPent);
    EXPECT_EQ (model->getPad (0).note, 61);

    model->setKeyLockEnabled (true);   // C minor pentatonic: 61 -> 60
    EXPECT_EQ (model->getPad (0).note, 60);
    model->setStepNote (0, 64);
    model->setKey (4);                 // E minor pentatonic holds 64
    EXPECT_EQ (model->getPad (0).note, 64);
    model->setKey (1);                 // C# minor pentatonic: 64 is in it (minor third)
    EXPECT_EQ (model->getPad (0).note, 64);
    model->setKey (2);                 // D: 64 (E) is not; 65 and 62... lower first at equal distance
    EXPECT_EQ (model->getPad (0).note, 65) << "F is one away, D two";
    EXPECT_EQ (model->getKeyScaleText(), "D Minor Pent");
}

// With the lock off, the wheel moves by its full amount and clamps: 120 + 12 stops at 127, and 5 -
// 12 stops at 0.
TEST_F (SequencerFixture, WheelStepsThroughTheScaleOrClampsWithoutIt)
{
    model->setStepNote (0, 120);
    model->wheelStep (0, 12);
    EXPECT_EQ (model->getPad (0).note, 127);
    model->setStepNote (0, 5);
    model->wheelStep (0, -12);
    EXPECT_EQ (model->getPad (0).note, 0);

    model->setKeyLockEnabled (true);
    model->setStepNote (0, 64);
    model->wheelStep (0, 1);
    // Locked, each wheel click moves one scale degree: 64 goes to 65, then 66 is skipped and 65
    // goes to 67.
    EXPECT_EQ (model->getPad (0).note, 65);
    model->wheelStep (0, 1);
    EXPECT_EQ (model->getPad (0).note, 67);
    model->setStepNote (0, 125);
    model->wheelStep (0, 12);
    // A step past 127 leaves the note where it was.
    EXPECT_EQ (model->getPad (0).note, 125);
}

TEST_F (SequencerFixture, PlaybackPlaysStoredNotesEvenWhenTheyAreOutsideTheScale)
{
    setStep (0, 60);
    model->setKeyLockEnabled (true);
    model->setStepNote (0, 61);   // a direct edit bypasses the lock
    // Only step 0 was set, so the single note on is the stored 61, not a quantised 60.
    startAtZero();
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 61 }));
}
