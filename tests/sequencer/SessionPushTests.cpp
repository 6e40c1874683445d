// Edits reach the processor's copy (and so a saved session) without pressing PLAY: one push per
// burst of edits, never over a state the host restored, never disturbing playback.
#include "SequencerFixture.h"

namespace
{
// Counts pushes: each one hands the FX snapshot over exactly once.
struct CountingHost : FakeSequencerHost
{
    using FakeSequencerHost::FakeSequencerHost;
    // Incremented once per push, because each push hands over the FX snapshot exactly once.
    int pushes = 0;
    void setFxSnapshot (const FxBankSnapshot& s) override
    {
        ++pushes;
        FakeSequencerHost::setFxSnapshot (s);
    }
};

// One kind of edit. prepare, if set, runs first and its own push is let through, so the checks see
// only what edit changes. saved reads the host's stored fields and FX snapshot and is true once
// the edit has arrived there.
struct EditCase
{
    const char* what;
    std::function<void (SequencerModel&)> prepare;
    std::function<void (SequencerModel&)> edit;
    std::function<bool (const SequencerStateFields&, const FxBankSnapshot&)> saved;
};

// Built once and reused. The "clear" cases need a prepare step: their check is true of an
// untouched state, so the state must first hold an active step, or the "not yet pushed" check
// would fail.
const std::vector<EditCase>& editCases()
{
    static const std::vector<EditCase> cases {
        { "pad click", nullptr, [] (SequencerModel& m) { m.toggleStep (5); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[0][5].active; } },
        { "wheel", nullptr, [] (SequencerModel& m) { m.wheelStep (2, 12); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[0][2].note == 72; } },
        { "step menu velocity", nullptr, [] (SequencerModel& m) { m.handleStepMenu (1, 4030); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[0][1].velocity == 30; } },
        { "step menu ramp", nullptr, [] (SequencerModel& m) { m.handleStepMenu (1, 9000); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[0][1].ramps[StepRamp::attack].enabled; } },
        { "pan editor", nullptr, [] (SequencerModel& m) { m.setStepPan (4, -0.5f); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[0][4].pan == -0.5f; } },
        { "pattern tool", nullptr, [] (SequencerModel& m) { m.toolButtonClicked (SequencerModel::ToolButton::invert); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[0][0].velocity == 20; } },
        { "loop knob", nullptr, [] (SequencerModel& m) { m.setLoopLength (5); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.loopLength == 5 && s.bankLoopLengths[0] == 5; } },
        { "bpm box", nullptr, [] (SequencerModel& m) { m.setBpmText ("97"); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.bpm == 97.0; } },
        { "division", nullptr, [] (SequencerModel& m) { m.setNoteDivision (4); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.noteDivision == 4; } },
        { "key menu", nullptr, [] (SequencerModel& m) { m.handleKeyScaleMenu (105); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.selectedKey == 5; } },
        { "key lock", nullptr, [] (SequencerModel& m) { m.setKeyLockEnabled (true); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.keyLockEnabled; } },
        { "note cut", nullptr, [] (SequencerModel& m) { m.handleLoopKnobMenu (2); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.noteCutOnLoopEnd; } },
        { "bank switch", nullptr, [] (SequencerModel& m) { m.toggleStep (0); m.switchToBank (2); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.currentBank == 2 && s.banks[0][0].active; } },
        { "clear bank", [] (SequencerModel& m) { m.toggleStep (0); }, [] (SequencerModel& m) { m.handleBankPadMenu (0, 3); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return ! s.banks[0][0].active; } },
        { "paste bank", nullptr, [] (SequencerModel& m) { m.toggleStep (7); m.handleBankPadMenu (0, 1); m.handleBankPadMenu (3, 2); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[3][7].active; } },
        { "paste to a bank not shown", [] (SequencerModel& m) { m.toggleStep (7); m.handleBankPadMenu (0, 1); },
          [] (SequencerModel& m) { m.handleBankPadMenu (3, 2); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return s.banks[3][7].active; } },
        { "clear a bank not shown", [] (SequencerModel& m) { m.toggleStep (7); m.handleBankPadMenu (0, 1); m.handleBankPadMenu (2, 2); },
          [] (SequencerModel& m) { m.handleBankPadMenu (2, 3); },
          [] (const SequencerStateFields& s, const FxBankSnapshot&) { return ! s.banks[2][7].active; } },
        { "fx view", nullptr, [] (SequencerModel& m) { auto fx = m.getFxMirror(); fx.masterMix = 0.3f; m.setFxMirror (fx); },
          [] (const SequencerStateFields&, const FxBankSnapshot& fx) { return fx.masterMix == 0.3f; } },
    };
    return cases;
}
}

// Each case gets its own clock, host and model, so a push left over from one case cannot satisfy
// the next.
TEST (SessionPush, EveryKindOfEditReachesTheProcessorWithoutPlay)
{
    for (const auto& c : editCases())
    {
        VirtualClock clock;
        FakeSequencerHost host (clock);
        SequencerModel model (host, clock);
        if (c.prepare != nullptr)
        {
            c.prepare (model);
            // Waiting one push delay delivers prepare's edits, so the later checks are about the
            // edit alone.
            clock.advanceBy (SequencerModel::sessionPushDelayMs);
        }

        c.edit (model);
        // Straight after the edit nothing has reached the host yet: pushes wait
        // sessionPushDelayMs, which lets a burst of edits share one push.
        EXPECT_FALSE (c.saved (host.state.copyFields(), host.fxSnapshot)) << c.what << ": pushed once per burst, not per edit";
        clock.advanceBy (SequencerModel::sessionPushDelayMs);
        EXPECT_TRUE (c.saved (host.state.copyFields(), host.fxSnapshot)) << c.what;
        // No edit may start playback just to get its change saved.
        EXPECT_FALSE (model.isPlaying()) << c.what;
    }
}

TEST (SessionPush, ABurstOfEditsIsOnePush)
{
    VirtualClock clock;
    CountingHost host (clock);
    SequencerModel model (host, clock);
    // Constructing the model and loading from the host triggers no push.
    EXPECT_EQ (host.pushes, 0) << "opening pushes nothing back";

    // Twenty one-step wheel turns, 2 ms apart, all fall within 40 ms.
    for (int k = 0; k < 20; ++k)
    {
        model.wheelStep (3, 1);
        clock.advanceBy (2);
    }
    clock.advanceBy (200);
    // Only one push results from the whole burst.
    EXPECT_EQ (host.pushes, 1);
    // Twenty turns take the note from 60 to 80.
    EXPECT_EQ (host.state.banks[0][3].note, 80);

    model.toggleStep (3);
    clock.advanceBy (200);
    EXPECT_EQ (host.pushes, 2) << "the next burst pushes again";
    clock.advanceBy (2000);
    // With no edit pending, a long idle period adds no push.
    EXPECT_EQ (host.pushes, 2) << "nothing to push, nothing pushed";
}

TEST_F (SequencerFixture, AStateTheHostRestoresAfterAnEditIsNotOverwritten)
{
    // While playing, the clock ticks only every step, so the push can come before the tick that
    // would bring a restored state in.
    setAllSteps (40);
    // At 125 ms per step, ticks fall at 0, 125, 250, and so on. The edit at 130 is pushed before
    // the next tick at 250, and the restore written at 150 must win.
    startAtZero();
    clock.advanceTo (130);
    model->setStepNote (0, 50);
    clock.advanceTo (150);
    {
        // Written under the host state's lock, just as a restore would do it.
        const juce::ScopedLock sl (host.state.lock);
        host.state.banks[0][0].note = 99;
        host.state.bpm = 88.0;
    }
    // Tells the model the host replaced its state, so the model adopts it instead of pushing its
    // own edit over it.
    host.stateReplaced = true;
    clock.advanceTo (600);

    // The edit of note 50 never overwrote the restored 99.
    EXPECT_EQ (host.state.banks[0][0].note, 99);
    EXPECT_EQ (model->getPad (0).note, 99) << "the restore reached the pads";
    EXPECT_DOUBLE_EQ (model->getBpm(), 88.0);
    // Adopting the restore does not stop playback.
    EXPECT_TRUE (model->isPlaying());
}

TEST (SessionPush, ARestoreIsNotPushedBack)
{
    VirtualClock clock;
    CountingHost host (clock);
    SequencerModel model (host, clock);
    // The restore selects bank 2, so pad 6 of the current bank must show bank 2's step 6.
    host.state.banks[2][6].note = 20;
    host.state.currentBank = 2;
    host.stateReplaced = true;
    clock.advanceBy (500);
    EXPECT_EQ (model.getPad (6).note, 20);
    // Loading a restored state into the model does not push it back to the host.
    EXPECT_EQ (host.pushes, 0);
}

TEST (SessionPush, ClosingRightAfterAnEditKeepsIt)
{
    VirtualClock clock;
    FakeSequencerHost host (clock);
    {
        // The clock never advances while the model exists, so only its destruction can write these
        // edits to the host.
        SequencerModel model (host, clock);
        model.toggleStep (9);
        model.setBpmText ("140");
    }
    EXPECT_TRUE (host.state.banks[0][9].active);
    EXPECT_DOUBLE_EQ (host.state.bpm, 140.0);
}

TEST_F (SequencerFixture, PushingWhilePlayingKeepsTimingUndoAndClipboards)
{
    setAllSteps (40);
    startAtZero();
    clock.advanceTo (130);
    // At 130 ms the step clipboard and the bank clipboard (bank pad menu id 1) are filled. Then
    // velocities are randomised, and the push of that edit lands during playback.
    model->copyStep (2);
    model->handleBankPadMenu (0, 1);
    model->randomiseVelocities();
    const auto randomised = model->getPads();
    clock.advanceTo (1000);

    // Nine note-ons, one every 125 ms from 0 to 1000, show that the push did not shift timing.
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, 125, 250, 375, 500, 625, 750, 875, 1000 }));
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_EQ (host.state.banks[0][(size_t) i].velocity, randomised[(size_t) i].velocity);

    // The undo history is untouched by the push, so undo restores the 100 that setAllSteps wrote.
    EXPECT_TRUE (model->undo()) << "the push left the history alone";
    EXPECT_EQ (model->getPad (5).velocity, 100);
    EXPECT_TRUE (model->getStepClipboard().valid);
    EXPECT_TRUE (model->isBankClipboardValid());
    // Bank pad menu id 2 pastes the bank clipboard into bank 1. The copy was taken before
    // randomising, so it still holds velocity 100.
    model->handleBankPadMenu (1, 2);
    EXPECT_EQ (model->getBank (1).steps[5].velocity, 100) << "the bank clipboard holds the copy, not the later edit";
}

TEST_F (SequencerFixture, ALoadIsPushedWhole)
{
    // A loader writes settings, then banks, then reloads the current bank: a push in between
    // would hand the processor half of it.
    SequencerStateFields settings;
    settings.bpm = 90.0;
    settings.selectedKey = 4;
    model->applySettings (settings);
    // applySettings pushes nothing on its own: the host still holds its default 120 BPM.
    EXPECT_DOUBLE_EQ (host.state.bpm, 120.0) << "no push in the middle of the load";

    SeqBank bank;
    bank.steps[1].active = true;
    bank.steps[1].note = 45;
    model->setBank (1, bank);
    // Reloading makes bank 1 current. Only after the push delay do the settings and the bank
    // arrive together.
    model->reloadBank (1);
    clock.advanceBy (SequencerModel::sessionPushDelayMs);

    EXPECT_DOUBLE_EQ (host.state.bpm, 90.0);
    EXPECT_EQ (host.state.selectedKey, 4);
    EXPECT_EQ (host.state.currentBank, 1);
    EXPECT_EQ (host.state.banks[1][1].note, 45);
}
