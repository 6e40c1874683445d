// The bank store, the pads, the processor's copy and the FX snapshots that travel with banks.
#include "SequencerFixture.h"
#include <thread>

// Pads hold the live edits and the store holds the banks. Leaving bank 0 commits pad 3's note, its
// ramp and the 7-step loop. Bank 1 was never edited, so it comes up with stored defaults:
// inactive, velocity 80, 16 steps. Coming back, a loop of 7 covers pads 0 to 6, so pad 7 lies
// outside it.
TEST_F (SequencerFixture, BankSwitchCommitsThePadsAndLoadsTheOtherBank)
{
    setStep (3, 50);
    model->setStepRamp (3, StepRamp::decay, { 10, 90, 0.5f, true });
    model->setLoopLength (7);
    model->switchToBank (1);
    EXPECT_FALSE (model->getPad (3).active);
    EXPECT_EQ (model->getCurrentLoopLength(), 16);
    EXPECT_EQ (model->getPad (3).velocity, 80) << "stored defaults, not the pads' own";

    model->switchToBank (0);
    EXPECT_TRUE (model->getPad (3).active);
    EXPECT_EQ (model->getPad (3).note, 50);
    EXPECT_TRUE (model->getPad (3).ramps[StepRamp::decay].enabled) << "ramps survive a bank switch";
    EXPECT_EQ (model->getCurrentLoopLength(), 7);
    EXPECT_FALSE (model->isPadInLoop (7));
}

TEST_F (SequencerFixture, StepSoundsStayOnThePadsWhenTheBankChanges)
{
    model->toggleSoundCapture();
    // With 125 clock units to a step (the wrap case below puts step 10 at 10 mod 4 = 2 after a
    // loop of 4), this runs sixteen steps of capture before stopping.
    clock.advanceTo (125 * 16);
    model->stopSequencer();
    ASSERT_TRUE (model->getPad (5).sound.stored);

    // The captured sound stays on pad 5 through the switch, and bank 2's stored step 5 gains none:
    // switching does not write the pads' sounds into the target bank.
    model->switchToBank (2);
    EXPECT_TRUE (model->getPad (5).sound.stored);
    EXPECT_FALSE (model->getBank (2).steps[5].sound.stored);
}

TEST_F (SequencerFixture, StartingCommitsAndHandsThePatternToTheProcessor)
{
    setStep (2, 44);
    model->setStepRamp (2, StepRamp::pan, { 0, 100, 1.0f, true });
    model->setLoopLength (12);
    model->setBpmText ("133");
    // Starting commits the pads into bank 0, hands the host the pattern, the loop length, the
    // per-bank loop length and the tempo, and puts the host in SEQ mode.
    model->startSequencer();

    const auto& s = host.state;
    EXPECT_TRUE (s.banks[0][2].active);
    EXPECT_EQ (s.banks[0][2].note, 44);
    EXPECT_TRUE (s.banks[0][2].ramps[StepRamp::pan].enabled);
    EXPECT_EQ (s.loopLength, 12);
    EXPECT_EQ (s.bankLoopLengths[0], 12);
    EXPECT_DOUBLE_EQ (s.bpm, 133.0);
    EXPECT_EQ (host.mode, SequencerHost::seqMode);
}

TEST_F (SequencerFixture, DamagedStateIsClampedOnRefresh)
{
    {
        // Every field here is out of its range: loop lengths above 16 and below 1, a chain of 7
        // banks, a negative start bank, bank index 9, a zero tempo, division 11 and scale 99.
        auto& s = host.state;
        s.bankLoopLengths = { 40, 0, -3, 16 };
        s.bankLoopNumBanks = 7;
        s.bankLoopStartBank = -2;
        s.currentBank = 9;
        s.bpm = 0.0;
        s.noteDivision = 11;
        s.selectedKey = 30;
        s.selectedScale = 99;
        s.banks[3][0].active = true;
        s.banks[3][0].note = 70;
    }
    // Raising stateReplaced makes the next clock tick refresh the model from the host's copy; the
    // refresh lowers the flag again, as the last check shows.
    host.stateReplaced = true;
    clock.advanceTo (20);

    // Loop lengths clamp into 1..16 (40 to 16, 0 and -3 to 1), the chain to 4 banks, the start
    // bank to 0 and the current bank to 3, whose step 0 then shows on the pads; division 11 falls
    // to 5 and scale 99 to the last scale.
    EXPECT_EQ (model->getBank (0).loopLength, 16);
    EXPECT_EQ (model->getBank (1).loopLength, 1);
    EXPECT_EQ (model->getBank (2).loopLength, 1);
    EXPECT_EQ (model->getBankLoopNumBanks(), 4);
    EXPECT_EQ (model->getBankLoopStartBank(), 0);
    EXPECT_EQ (model->getCurrentBank(), 3);
    EXPECT_EQ (model->getPad (0).note, 70);
    EXPECT_DOUBLE_EQ (model->getBpm(), SequencerModel::minBpm) << "a zero tempo would stall the clock";
    EXPECT_EQ (model->getNoteDivision(), 5);
    EXPECT_EQ (model->getKeyLock().scale, Scales::numScales - 1);
    EXPECT_FALSE (host.stateReplaced);
}

TEST_F (SequencerFixture, RefreshTakesWholeStepsFromTheProcessorsCopy)
{
    // The copy holds step sounds and recorded values too: a restore replaces the store's.
    SeqBank bank;
    // Bank 1 in the store gets a recorded value and a sound on step 2 that the processor's copy
    // lacks, so the refresh has to drop them.
    bank.steps[2].recordedValues["drive"] = 0.5f;
    bank.steps[2].sound.stored = true;
    model->setBank (1, bank);
    {
        // The copy is written under its own lock, the same one the model takes when it hands state
        // over (see the lock case below).
        const juce::ScopedLock sl (host.state.lock);
        auto& step = host.state.banks[1][1];
        step.note = 33;
        step.recordedValues["cutoff"] = 0.25f;
        step.sound.stored = true;
        step.sound.values[6] = 440.0f;
        step.ramps[StepRamp::pan] = { 10, 90, 0.5f, true };
    }
    host.stateReplaced = true;
    clock.advanceTo (20);

    const auto& restored = model->getBank (1).steps[1];
    EXPECT_EQ (restored.note, 33);
    EXPECT_FLOAT_EQ (restored.recordedValues.at ("cutoff"), 0.25f);
    EXPECT_TRUE (restored.sound.stored);
    EXPECT_FLOAT_EQ (restored.sound.values[6], 440.0f);
    EXPECT_EQ (restored.ramps[StepRamp::pan], (OverTimeRamp { 10, 90, 0.5f, true }));
    // Step 2 comes back as the copy's plain step, so the store's recorded value and sound are
    // gone: the refresh replaces steps whole rather than merging fields.
    EXPECT_TRUE (model->getBank (1).steps[2].recordedValues.empty());
    EXPECT_FALSE (model->getBank (1).steps[2].sound.stored);
}

TEST_F (SequencerFixture, PushAndRefreshCarryTheAutomationBanksAndTheFxSets)
{
    // Sounds on the pads belong to the current automation bank; a new editor gets them back.
    model->toggleSoundCapture();   // one pass captures a sound on every pad
    // Seventeen steps of 125 units: one full pass plus one step.
    clock.advanceTo (125 * 17);
    ASSERT_TRUE (model->getPad (3).sound.stored);
    model->stopSequencer();
    // Switching the automation bank after stopping files pad 3's captured sound under bank 0 and
    // gives the pads bank 2's sounds, which are empty.
    model->switchAutomationBank (2);
    model->toggleFxSnapshotSet();
    model->pushSequencerState();

    EXPECT_EQ (host.state.currentAutomationBank, 2);
    EXPECT_TRUE (host.state.automationBanks[0].sounds[3].stored);
    EXPECT_FALSE (host.state.automationBanks[2].sounds[3].stored);
    EXPECT_EQ (host.state.activeFxSet, 1);

    // A new model built on the same host reads back automation bank 2 and FX set B, so pad 3
    // starts without a sound until bank 0 is chosen again.
    SequencerModel fresh (host, clock);
    EXPECT_EQ (fresh.getKnobAutomation().getCurrentAutomationBank(), 2);
    EXPECT_FALSE (fresh.getPad (3).sound.stored);
    EXPECT_EQ (fresh.getActiveFxSet(), 1);
    fresh.switchAutomationBank (0);
    EXPECT_TRUE (fresh.getPad (3).sound.stored);
}

TEST_F (SequencerFixture, ARestoredFreeModeStopsPlayback)
{
    // Playback is running when a restored state asks for FREE mode; the next refresh stops it and
    // sets the host's mode to match.
    setAllSteps (40);
    startAtZero();
    host.state.noteInputMode = SequencerHost::freeMode;
    host.stateReplaced = true;
    clock.advanceTo (125);
    EXPECT_FALSE (model->isPlaying());
    EXPECT_EQ (host.mode, SequencerHost::freeMode);
}

TEST_F (SequencerFixture, TheStoredInputModeAppliesWhenAnEditorOpensAndOutlivesIt)
{
    // The processor plays FREE while no editor exists; the choice waits in the copy.
    model.reset();
    host.mode = SequencerHost::freeMode;
    host.state.noteInputMode = SequencerHost::seqMode;

    model = std::make_unique<SequencerModel> (host, clock);
    EXPECT_EQ (host.mode, SequencerHost::seqMode);

    model->releaseNoteInput();   // the editor closes
    EXPECT_EQ (host.mode, SequencerHost::freeMode);
    EXPECT_EQ (host.state.noteInputMode, SequencerHost::seqMode);

    model->setInputMode (SequencerHost::freeMode);   // the user's own choice is stored
    EXPECT_EQ (host.state.noteInputMode, SequencerHost::freeMode);
}

TEST_F (SequencerFixture, TheModelHoldsTheStateLockWhileHandingOverTheFxSnapshot)
{
    // juce::CriticalSection is re-entrant, so a tryEnter from the model's own thread would succeed
    // even while the lock is held; only a second thread can tell whether the lock is held during
    // setFxSnapshot.
    struct LockCheckingHost : FakeSequencerHost
    {
        using FakeSequencerHost::FakeSequencerHost;
        bool lockedDuringHandOver = false;
        void setFxSnapshot (const FxBankSnapshot& s) override
        {
            bool otherThreadGotIt = true;
            // The thread is joined before its result is read, so the answer is settled within this
            // call.
            std::thread other ([this, &otherThreadGotIt] {
                otherThreadGotIt = state.lock.tryEnter();
                if (otherThreadGotIt)
                    state.lock.exit();
            });
            other.join();
            lockedDuringHandOver = ! otherThreadGotIt;
            FakeSequencerHost::setFxSnapshot (s);
        }
    };

    VirtualClock c;
    LockCheckingHost h (c);
    SequencerModel m (h, c);
    // pushSequencerState hands the FX snapshot over, which is where the check runs.
    m.pushSequencerState();
    EXPECT_TRUE (h.lockedDuringHandOver);
}

//==============================================================================
TEST_F (SequencerFixture, BankClipboardCopiesPastesAndClears)
{
    // With an empty clipboard, a paste reports false.
    EXPECT_FALSE (model->pasteToBank (2)) << "nothing to paste yet";

    setStep (4, 55);
    model->setLoopLength (9);
    model->copyBank (0);   // commits the pads first
    // The paste carries the loop length of 9 as well as the steps.
    model->pasteToBank (2);
    EXPECT_TRUE (model->getBank (2).steps[4].active);
    EXPECT_EQ (model->getBank (2).loopLength, 9);

    // Clearing the bank that shows resets the pads to the defaults: inactive, velocity 80, decay
    // 30, and a 16-step loop.
    model->clearBank (0);
    const auto& cleared = model->getPad (4);
    EXPECT_FALSE (cleared.active);
    EXPECT_EQ (cleared.velocity, 80);
    EXPECT_EQ (cleared.decay, 30);
    EXPECT_EQ (model->getCurrentLoopLength(), 16);
}

TEST_F (SequencerFixture, LoopLengthChangeWrapsThePlayingStep)
{
    setAllSteps (40);
    startAtZero();
    clock.advanceTo (125 * 10);
    // Ten steps have passed, so shrinking the loop to 4 wraps the playing step to 10 mod 4 = 2 at
    // once; one more step gives 3.
    model->setLoopLength (4);
    EXPECT_EQ (model->getCurrentStep(), 2);
    clock.advanceTo (125 * 11);
    EXPECT_EQ (model->getCurrentStep(), 3);
}

// Each case is a note division, a time signature index and the loop length that one bar of that
// signature should give.
struct SignatureCase
{
    int division, signature, loopLength;
};

class TimeSignatureTest : public SequencerFixture, public ::testing::WithParamInterface<SignatureCase>
{
};

TEST_P (TimeSignatureTest, OneBarOfTheMeter)
{
    model->setNoteDivision (GetParam().division);
    model->setTimeSignature (GetParam().signature);
    EXPECT_EQ (model->getCurrentLoopLength(), GetParam().loopLength);
    EXPECT_EQ (model->getBank (0).loopLength, GetParam().loopLength);
}

// Signature 2 gives 12 steps at division 2 and 6 at division 1; the last case, signature 5 at
// division 0, yields a single step.
INSTANTIATE_TEST_SUITE_P (Meters, TimeSignatureTest,
                          ::testing::Values (SignatureCase { 2, 0, 16 }, SignatureCase { 2, 1, 12 },
                                             SignatureCase { 2, 2, 12 }, SignatureCase { 2, 3, 16 },
                                             SignatureCase { 2, 4, 14 }, SignatureCase { 2, 5, 6 },
                                             SignatureCase { 1, 2, 6 }, SignatureCase { 5, 1, 16 },
                                             SignatureCase { 0, 5, 1 }));

TEST_F (SequencerFixture, DivisionChangeKeepsTheLoopIn44)
{
    // A division change alone leaves a loop of 9 as it is; only choosing a signature sets the loop
    // to one bar.
    model->setLoopLength (9);
    model->setNoteDivision (1);
    EXPECT_EQ (model->getCurrentLoopLength(), 9);
    model->setTimeSignature (2);   // 6/8 at 1/8
    EXPECT_EQ (model->getCurrentLoopLength(), 6);
}

TEST_F (SequencerFixture, BpmTextSetsTheTempoOnlyWithinRange)
{
    model->setBpmText ("150");
    EXPECT_DOUBLE_EQ (model->getBpm(), 150.0);
    EXPECT_NEAR (host.plainOf ("bpm"), 150.0f, 0.01f);

    // 400 lies outside the accepted tempo range, so the model keeps 150.
    model->setBpmText ("400");
    EXPECT_DOUBLE_EQ (model->getBpm(), 150.0);
    EXPECT_NEAR (host.plainOf ("bpm"), 400.0f, 0.01f) << "the parameter still gets the value";

    // Text that is not a number leaves the tempo alone and the stored text empty.
    model->setBpmText ("x");
    EXPECT_DOUBLE_EQ (model->getBpm(), 150.0);
    EXPECT_EQ (model->getBpmText(), "");
}

TEST_F (SequencerFixture, FreeModeReleasesNotesAndDisablesPlay)
{
    // A snag step holds its note, so switching to FREE has to release it, leaving nothing held.
    setStep (0, 40, StepBehaviour::snag);
    startAtZero();
    model->setInputMode (SequencerHost::freeMode);
    EXPECT_FALSE (model->isPlaying());
    EXPECT_TRUE (host.held.empty());
    EXPECT_FALSE (model->isPlayEnabled());
    // Play is disabled in FREE mode, so the click does nothing until SEQ mode returns.
    model->playButtonClicked();
    EXPECT_FALSE (model->isPlaying());
    model->setInputMode (SequencerHost::seqMode);
    model->playButtonClicked();
    EXPECT_TRUE (model->isPlaying());
}

//==============================================================================
namespace
{
FxBankSnapshot fxWithMix (float mix)
{
    // The mix goes into the master and into slot 3's level, so each push to the engine can be
    // traced by either value.
    FxBankSnapshot s;
    s.masterMix = mix;
    s.enabled[3] = true;
    s.level[3] = mix;
    return s;
}
}

TEST_F (SequencerFixture, EachBankRecallsItsOwnFxSettings)
{
    // Set A of bank 0 takes 0.3; bank 1 starts with the default snapshot and then takes 0.6.
    model->setFxMirror (fxWithMix (0.3f));
    model->switchToBank (1);
    EXPECT_EQ (model->getFxMirror(), FxBankSnapshot {}) << "bank B's set A is still empty";
    model->setFxMirror (fxWithMix (0.6f));
    // Cleared so that only the switch back to bank 0 is counted, which pushes bank 0's set exactly
    // once.
    host.enginePushes.clear();

    model->switchToBank (0);
    EXPECT_FLOAT_EQ (model->getFxMirror().masterMix, 0.3f);
    ASSERT_EQ (host.enginePushes.size(), 1u);
    EXPECT_FLOAT_EQ (host.enginePushes.back().level[3], 0.3f);
    EXPECT_FLOAT_EQ (model->getFxBankSnapshot (0, 1).masterMix, 0.6f);
}

TEST_F (SequencerFixture, TheABButtonSwapsBetweenTwoSetsOfTheCurrentBank)
{
    model->setFxMirror (fxWithMix (0.2f));
    model->toggleFxSnapshotSet();   // stores A, loads B (empty)
    EXPECT_EQ (model->getActiveFxSet(), 1);
    EXPECT_FLOAT_EQ (model->getFxMirror().masterMix, 0.0f);
    model->setFxMirror (fxWithMix (0.9f));
    // Toggling from B stores 0.9 in B and loads A's 0.2; toggling again loads 0.9.
    model->toggleFxSnapshotSet();
    EXPECT_FLOAT_EQ (model->getFxMirror().masterMix, 0.2f);
    model->toggleFxSnapshotSet();
    EXPECT_FLOAT_EQ (model->getFxMirror().masterMix, 0.9f);
}

TEST_F (SequencerFixture, FxSettingsTravelThroughTheProcessorAndAreClampedOnTheWayBack)
{
    model->setFxMirror (fxWithMix (0.4f));
    model->pushSequencerState();
    EXPECT_FLOAT_EQ (host.fxSnapshot.masterMix, 0.4f);
    EXPECT_FLOAT_EQ (host.state.fxBankSnapshots[0][0].masterMix, 0.4f);

    // The host's live snapshot is damaged after the push: mix 3 and pitch -40.
    host.fxSnapshot.masterMix = 3.0f;
    host.fxSnapshot.pitch[2] = -40.0f;
    host.stateReplaced = true;
    clock.advanceTo (20);
    // The refresh clamps the mix to 1 and the pitch to -24 and pushes the clamped values to the
    // engine, while the stored sets come back from the state's copy still at 0.4.
    EXPECT_FLOAT_EQ (model->getFxMirror().masterMix, 1.0f);
    EXPECT_FLOAT_EQ (model->getFxMirror().pitch[2], -24.0f);
    EXPECT_FLOAT_EQ (host.enginePushes.back().masterMix, 1.0f);
    EXPECT_FLOAT_EQ (model->getFxBankSnapshot (0, 0).masterMix, 0.4f) << "the sets come back from the processor";
}
