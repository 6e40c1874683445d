// The model's undo history on its own: gestures, bursts, every kind of edit, loads, the budget.
#include "SequencerFixture.h"
#include "sequencer/HistoryNames.h"
#include "sequencer/SessionStepScope.h"

#include <cmath>

namespace
{
// A fixture with helpers that act the way the editor window does and that compare captured model
// states.
class History : public SequencerFixture
{
protected:
    // A knob turned the way the window turns it: a gesture around the change.
    void turn (const juce::String& id, float plain, bool instant = false)
    {
        // `instant` marks a one-shot change such as a wheel click, which can merge into a burst. A
        // drag passes false.
        model->beginParameterGesture (id, instant);
        // setPlain changes the fake's value without logging a write, so the gesture is the only
        // thing the model sees around the change.
        host.setPlain (id, plain);
        model->endParameterGesture (id);
    }

    float plain (const juce::String& id) const { return host.plainOf (id); }

    // Two states count as the same when ModelDelta::between finds nothing to record. Equality is
    // therefore judged by what a delta would hold.
    bool sameState (const ModelState& a, const ModelState& b) const { return ModelDelta::between (a, b).isEmpty(); }
    bool stateIs (const ModelState& expected) const { return sameState (model->captureModelState(), expected); }

    // Changes described as what the musician sees, for failure messages.
    static juce::String differences (const ModelState& a, const ModelState& b)
    {
        // Only the size of each part of the delta is printed, which is enough to show which kind
        // of state failed to come back.
        const auto d = ModelDelta::between (a, b);
        return juce::String ((int) d.steps.size()) + " steps, " + juce::String ((int) d.loopLengths.size()) + " loops, "
             + juce::String ((int) d.automation.size()) + " automation, " + (d.settings ? "settings, " : "")
             + juce::String ((int) d.fxSets.size()) + " fx sets, " + (d.activeFxSet ? "A/B, " : "")
             + juce::String ((int) d.connections.size()) + " wires";
    }
};
}

//==============================================================================
TEST_F (History, AKnobGestureIsOneStepNamedByItsValues)
{
    // A value set before any gesture becomes the starting point of the first step, not a step of
    // its own.
    host.setPlain ("cutoff", 1200.0f);
    EXPECT_FALSE (model->canUndo());
    EXPECT_EQ (model->getUndoName(), "");

    turn ("cutoff", 800.0f);
    ASSERT_TRUE (model->canUndo());
    // The name comes from the fake host's description, with the id capitalised, and from
    // HistoryNames' value text with its unit.
    EXPECT_EQ (model->getUndoName(), "Cutoff 1200 Hz -> 800 Hz");
    EXPECT_FALSE (model->canRedo());

    EXPECT_TRUE (model->undo());
    EXPECT_NEAR (plain ("cutoff"), 1200.0f, 0.5f);
    EXPECT_EQ (model->getRedoName(), "Cutoff 1200 Hz -> 800 Hz");
    EXPECT_FALSE (model->canUndo());

    EXPECT_TRUE (model->redo());
    EXPECT_NEAR (plain ("cutoff"), 800.0f, 0.5f);
    EXPECT_FALSE (model->redo()) << "nothing left to redo";

    // A choice is named by its label.
    turn ("osc1Wave", 6.0f);
    EXPECT_EQ (model->getUndoName(), "Osc1Wave Sine -> PWM");
}

TEST_F (History, ValuesSetWithoutAGestureNeverEnterIt)
{
    // Host automation, controllers and the sequencer's recorded values set values directly.
    host.setParameterNormalised ("cutoff", 0.3f);
    // These go through the host's own setter and are logged as writes, but no gesture surrounds
    // them, so the history stays empty.
    host.setParameterNormalised ("resonance", 0.6f);
    EXPECT_FALSE (model->canUndo());

    // A gesture that ends where it began is no step either.
    model->beginParameterGesture ("gain", false);
    model->endParameterGesture ("gain");
    EXPECT_FALSE (model->canUndo());
}

TEST_F (History, AHandThatChangesNothingLeavesThePresetUnedited)
{
    // The processor marks the preset edited as a gesture begins; one that changes nothing (a box
    // set to the choice it shows) takes the mark back.
    host.presetName = { "Acid: Rubber", false };
    model->beginParameterGesture ("osc1Wave", true);
    // Here the test plays the processor, marking the preset edited while the gesture is open.
    host.presetName.edited = true;
    model->endParameterGesture ("osc1Wave");
    EXPECT_FALSE (host.presetName.edited);
    EXPECT_FALSE (model->canUndo());

    // A gesture that changes something keeps the mark, and its undo takes it back.
    model->beginParameterGesture ("osc1Wave", true);
    host.presetName.edited = true;
    // A real change from choice 0 to choice 3.
    host.setPlain ("osc1Wave", 3.0f);
    model->endParameterGesture ("osc1Wave");
    EXPECT_TRUE (host.presetName.edited);
    model->undo();
    // Undo restores both the name and the edited flag to what they held before the gesture began.
    EXPECT_EQ (host.presetName, (PresetNameState { "Acid: Rubber", false }));
}

TEST_F (History, AHostChangeBetweenTwoStepsLeavesEachStepItsOwnBefore)
{
    host.setPlain ("cutoff", 1200.0f);
    host.setPlain ("resonance", 1.0f);
    turn ("cutoff", 800.0f);
    // Each step keeps only its own parameter's before and after values, so automation between
    // steps changes neither step.
    host.setPlain ("cutoff", 5000.0f);     // automation moves it on
    host.setPlain ("drive", 6.0f);         // and a parameter no step touches
    turn ("resonance", 4.0f);

    ASSERT_TRUE (model->undo());
    EXPECT_NEAR (plain ("resonance"), 1.0f, 1.0e-3f);
    EXPECT_NEAR (plain ("cutoff"), 5000.0f, 1.0f) << "the second step did not touch the cutoff";
    ASSERT_TRUE (model->undo());
    EXPECT_NEAR (plain ("cutoff"), 1200.0f, 0.5f) << "the musician's own value before the turn";
    EXPECT_NEAR (plain ("drive"), 6.0f, 1.0e-3f);

    ASSERT_TRUE (model->redo());
    EXPECT_NEAR (plain ("cutoff"), 800.0f, 0.5f) << "the musician's own value after the turn";
    ASSERT_TRUE (model->redo());
    EXPECT_NEAR (plain ("resonance"), 4.0f, 1.0e-3f);
    EXPECT_NEAR (plain ("drive"), 6.0f, 1.0e-3f);
}

TEST_F (History, InstantGesturesOnOneControlMergeWhileTheyComeWithinTheBurstWindow)
{
    struct Case
    {
        const char* name;
        std::vector<std::tuple<juce::int64, const char*, float, bool>> turns;   // time, id, plain, instant
        int steps;
    };
    // The third click at 690 ms still joins the burst, but at 800 ms it starts a new step. Another
    // control in between ends the burst. A burst that comes back to its starting value leaves no
    // step at all.
    const Case cases[] = {
        { "wheel clicks in a row", { { 0, "cutoff", 300, true }, { 100, "cutoff", 400, true }, { 690, "cutoff", 500, true } }, 1 },
        { "a pause past the window", { { 0, "cutoff", 300, true }, { 100, "cutoff", 400, true }, { 800, "cutoff", 500, true } }, 2 },
        { "drags never merge", { { 0, "cutoff", 300, false }, { 10, "cutoff", 400, false } }, 2 },
        { "another control between", { { 0, "cutoff", 300, true }, { 10, "drive", 3, true }, { 20, "cutoff", 500, true } }, 3 },
        { "a burst back to its start", { { 0, "cutoff", 300, true }, { 100, "cutoff", 20, true } }, 0 },
    };
    for (const auto& c : cases)
    {
        // SetUp is run again for each case. The values are then pinned at cutoff 20 and drive 0,
        // so undoing everything must land exactly there.
        SetUp();
        host.setPlain ("cutoff", 20.0f);
        host.setPlain ("drive", 0.0f);
        // Turn times are measured from this start, because the clock moves on from case to case.
        const auto start = clock.nowMs();
        for (const auto& [at, id, value, instant] : c.turns)
        {
            clock.advanceTo (start + at);
            turn (id, value, instant);
        }
        EXPECT_EQ (model->getHistory().numUndo(), c.steps) << c.name;
        // Undoes every step, however many the case made, until undo reports there is nothing left.
        while (model->undo())
        {
        }
        EXPECT_NEAR (plain ("cutoff"), 20.0f, 0.1f) << c.name;
        EXPECT_NEAR (plain ("drive"), 0.0f, 1.0e-3f) << c.name;
    }
}

TEST_F (History, ABurstIsNamedFromItsFirstValueToItsLast)
{
    host.setPlain ("cutoff", 1200.0f);
    turn ("cutoff", 1000.0f, true);
    turn ("cutoff", 900.0f, true);
    turn ("cutoff", 800.0f, true);
    // A burst is named from the value before its first click to the value after its last: 1200 Hz
    // to 800 Hz.
    EXPECT_EQ (model->getUndoName(), "Cutoff 1200 Hz -> 800 Hz");

    model->wheelStep (0, 1);
    model->wheelStep (0, 1);
    model->wheelStep (0, 1);
    // Three wheel steps up from C4 reach D#4. The wheel burst is a second step next to the cutoff
    // burst, which makes two.
    EXPECT_EQ (model->getUndoName(), "Step 1 note C4 -> D#4");
    EXPECT_EQ (model->getHistory().numUndo(), 2);
}

//==============================================================================
TEST_F (History, EveryKindOfEditIsOneStepThatUndoesAndRedoesExactly)
{
    fillDistinctBanks();
    host.setPlain ("cutoff", 1000.0f);

    // Each row has the undo name it must produce and its edit. An optional prepare runs before the
    // "before" state is captured, so what it changes is not part of the row's step.
    struct Row
    {
        const char* name;
        std::function<void()> edit;
        std::function<void()> prepare = {};
    };
    using Tool = SequencerModel::ToolButton;
    auto& m = *model;
    auto& h = host;
    // Rows run in order, and each starts from the state the previous row left after its redo.
    // "Step 3 on", "Key lock off", "MIDI Out off" and "Loop Banks off" only change something
    // because the row before them turned that thing on or off.
    const std::vector<Row> rows {
        { "Step 3 off", [&] { m.toggleStep (2); } },
        { "Step 3 on", [&] { m.setStepActive (2, true); } },
        { "Step 3 note D-1 -> D#-1", [&] { m.wheelStep (2, 1); } },
        { "Step 4 note", [&] { m.setStepNote (3, 50); } },
        { "Step 4 velocity", [&] { m.setStepVelocity (3, 33); } },
        { "Step 4 octave", [&] { m.setStepOctave (3, -2); } },
        { "Step 4 behaviour", [&] { m.setStepBehaviour (3, StepBehaviour::snag); } },
        { "Step 4 stutter", [&] { m.setStepStutter (3, 5); } },
        { "Step 4 pan", [&] { m.setStepPan (3, -0.4f); } },
        { "Step 4 envelope", [&] { m.setStepEnvelope (3, 1, 77); } },
        { "Step 4 ramp", [&] { m.setStepRamp (3, StepRamp::pan, { 10, 90, 0.5f, true }); } },
        { "Step 5: Velocity 60", [&] { m.applyStepMenuResult (4, StepMenu::velocityBase + 60); } },
        { "Step 5: Clear (Reset to Default)", [&] { m.applyStepMenuResult (4, StepMenu::clear); } },
        { "Paste to Step 7", [&] { m.copyStep (3); m.pasteStep (6); } },
        { "Clear Step 4", [&] { m.clearStep (3); } },
        { "Paste to Bank C", [&] { m.copyBank (1); m.pasteToBank (2); } },
        { "Clear Bank D", [&] { m.clearBank (3); } },
        { "Loop length 16 -> 8", [&] { m.setLoopLength (8); } },
        { "Division 1/16 -> 1/8", [&] { m.setNoteDivision (1); } },
        { "Time signature 4/4 -> 3/4", [&] { m.setTimeSignature (1); } },
        { "Key lock on", [&] { m.setKeyLockEnabled (true); } },
        { "Key D", [&] { m.setKey (2); } },
        { "Scale Minor", [&] { m.setScale (1); } },
        { "Key lock off", [&] { m.setKeyLockEnabled (false); } },
        { "Cut on Each Step on", [&] { m.setNoteCutOnStep (true); } },
        { "Cut at Loop End on", [&] { m.setNoteCutOnLoopEnd (true); } },
        { "Loop Banks 3 from B", [&] { m.setBankLoop (1, 3); } },
        { "Loop Banks off", [&] { m.setBankLoopOff(); } },
        { "Auto-Advance every 2 loops", [&] { m.setAutoAdvanceInterval (2); } },
        { "Transition Probability 75%", [&] { m.setTransitionProbability (0.75f); } },
        { "Transition Immediate", [&] { m.setTransitionImmediate(); } },
        { "Align with host latency compensation off", [&] { m.setAlignWithHostLatency (false); } },
        { "MIDI Out channel 5", [&] { m.setMidiOutChannel (5); } },
        { "MIDI Out off", [&] { m.setMidiOutChannel (0); } },
        { "BPM 120.0 -> 128", [&] { m.setBpmText ("128"); } },
        { "NoteRan", [&] { m.toolButtonClicked (Tool::noteRan); } },
        { "PanRan", [&] { m.toolButtonClicked (Tool::panRan); } },
        { "StepRan", [&] { m.toolButtonClicked (Tool::stepRan); } },
        { "VeloRan", [&] { m.toolButtonClicked (Tool::veloRan); } },
        { "BehavRan", [&] { m.toolButtonClicked (Tool::behavRan); } },
        { "Invert", [&] { m.toolButtonClicked (Tool::invert); } },
        { "Soft (20-60)", [&] { m.handleToolMenu (Tool::veloRan, PatternTools::VelocityMenu::soft); } },
        { "Bank A x Bank C", [&] { m.handleToolMenu (Tool::invert, 52); } },
        { "Octave up", [&] { m.shiftOctave (1); } },
        { "Recall FX B", [&] { m.toggleFxSnapshotSet(); } },
        { "FX web", [&] {
              // beginEdit and endEdit gather the mirror change and the wire change into one step
              // named "FX web".
              m.beginEdit ("FX web");
              auto fx = m.getFxMirror();
              fx.enabled[3] = true;
              fx.level[3] = 0.7f;
              m.setFxMirror (fx);
              auto wires = m.getFxConnections();
              wires[3][5] = true;
              m.setFxConnections (wires);
              m.endEdit();
          } },
        { "Clear Automation for cutoff", [&] { m.clearRecordedValues ("cutoff"); }, [&] {
              auto bank = m.getBank (m.getCurrentBank());
              for (auto& s : bank.steps)
                  s.recordedValues["cutoff"] = 0.25f;
              // setBank adds no step, as the recorder test below shows, so the undo count for this
              // row still rises by exactly one.
              m.setBank (m.getCurrentBank(), bank);   // what a recording leaves
          } },
    };

    for (const auto& row : rows)
    {
        if (row.prepare)
            row.prepare();
        const auto before = model->captureModelState();
        const float bpmParam = h.getParameterNormalised ("bpm");
        const int steps = model->getHistory().numUndo();
        row.edit();
        const auto after = model->captureModelState();
        // Each edit must add exactly one step with the row's name and must change the captured
        // state.
        EXPECT_EQ (model->getUndoName(), row.name);
        EXPECT_EQ (model->getHistory().numUndo(), steps + 1) << row.name;
        EXPECT_FALSE (sameState (before, after)) << row.name << " changed nothing";

        ASSERT_TRUE (model->undo()) << row.name;
        EXPECT_TRUE (stateIs (before)) << row.name << ": " << differences (before, model->captureModelState());
        // The normalised bpm parameter must come back too, not just the model's own copy of the
        // tempo.
        EXPECT_EQ (h.getParameterNormalised ("bpm"), bpmParam) << row.name;
        ASSERT_TRUE (model->redo()) << row.name;
        EXPECT_TRUE (stateIs (after)) << row.name << ": " << differences (after, model->captureModelState());
    }

    // All of them back, one by one, to where the table started.
    const auto count = model->getHistory().numUndo();
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (model->undo());
    EXPECT_FALSE (model->canUndo());
    EXPECT_EQ (model->getHistory().numRedo(), count);
}

TEST_F (History, AnEditIsUndoneInItsOwnBankWhicheverBankIsShown)
{
    fillDistinctBanks();
    const auto padsOfB = model->getBank (1).steps;
    model->setStepNote (5, 99);   // bank A is current
    // Switching banks adds no step, so the note edit is still the newest step.
    model->switchToBank (1);      // choosing a bank is no step
    EXPECT_EQ (model->getUndoName(), "Step 6 note");

    ASSERT_TRUE (model->undo());
    // Undo changes bank A's stored step but leaves the shown bank at B.
    EXPECT_EQ (model->getCurrentBank(), 1);
    EXPECT_EQ (model->getBank (0).steps[5].note, 5) << "bank A's step came back";
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_EQ (model->getPad (i).note, padsOfB[(size_t) i].note) << "the pads still show bank B";

    ASSERT_TRUE (model->redo());
    EXPECT_EQ (model->getBank (0).steps[5].note, 99);
    model->switchToBank (0);
    EXPECT_EQ (model->getPad (5).note, 99);
}

TEST_F (History, UndoPutsBackTheEditsOwnFieldsAndKeepsWhatTheRecorderWroteSince)
{
    // The single step: step 3's velocity changes from 80 to 30.
    model->setStepVelocity (2, 30);
    // The knob recorder and sound capture write into the same steps without a step of their own.
    auto bank = model->getBank (0);
    bank.steps[2].velocity = 30;
    bank.steps[2].recordedValues["cutoff"] = 0.4f;
    // This matches what the recorder leaves behind: the same velocity plus a new recorded value,
    // and no new step.
    model->setBank (0, bank);
    ASSERT_EQ (model->getHistory().numUndo(), 1);

    model->undo();
    // Undo sets back only the fields the edit changed. The recorded cutoff, written after the
    // edit, stays.
    EXPECT_EQ (model->getPad (2).velocity, 80);
    EXPECT_EQ (model->getPad (2).recordedValues.count ("cutoff"), 1u) << "the recording stays";
    model->redo();
    EXPECT_EQ (model->getPad (2).velocity, 30);
}

TEST_F (History, AnInvertedCentrePanComesBackAsTheSessionStoresIt)
{
    // Invert turns a centred pan into -0.0, which a saved session writes as "-0.0": the step
    // holds that change too, even where nothing else of the pad changed.
    for (int i = 0; i < numSeqSteps; ++i)
        model->setStepVelocity (i, 50);
    // Inverting a centred pan gives -0.0. Only std::signbit can tell that apart from +0.0.
    model->invertPattern();
    ASSERT_TRUE (std::signbit (model->getPad (0).pan));
    model->undo();
    // Undo must restore +0.0 exactly, not merely a value that compares equal to it.
    EXPECT_FALSE (std::signbit (model->getPad (0).pan));
    model->redo();
    EXPECT_TRUE (std::signbit (model->getPad (0).pan));
}

TEST_F (History, TheTransportAndThePlayedRecordedValuesAreNoStepsAndKeepTheRedoList)
{
    SeqBank bank;
    for (auto& s : bank.steps)
    {
        s.active = true;
        s.recordedValues["cutoff"] = 0.2f;
    }
    model->setBank (0, bank);
    // toggleStep followed by undo leaves one redo entry, which playback must not clear.
    model->toggleStep (5);
    ASSERT_TRUE (model->undo());
    const int steps = model->getHistory().numUndo();
    ASSERT_EQ (model->getHistory().numRedo(), 1);

    startAtZero();
    // 750 ms is six 125 ms steps, so the steps replay their recorded cutoff through the host.
    clock.advanceTo (125 * 6);
    EXPECT_FALSE (host.writesOf ("cutoff").empty()) << "the steps played their recorded values";
    host.setParameterNormalised ("resonance", 0.7f);   // automation while it plays
    model->stopSequencer();
    model->startSequencer();
    clock.advanceBy (300);
    model->stopSequencer();

    EXPECT_EQ (model->getHistory().numUndo(), steps);
    EXPECT_EQ (model->getHistory().numRedo(), 1) << "nothing the musician edited: the redo list stays";
    ASSERT_TRUE (model->redo());
    // Redo still works after playback and turns step 6 off again, because every step was active.
    EXPECT_FALSE (model->getPad (5).active);
}

TEST_F (History, ANewStepClearsTheRedoList)
{
    model->setStepNote (0, 40);
    model->setStepNote (1, 41);
    model->undo();
    EXPECT_TRUE (model->canRedo());
    model->setStepNote (2, 42);
    EXPECT_FALSE (model->canRedo());
    EXPECT_EQ (model->getHistory().numUndo(), 2);
}

TEST_F (History, ADragOrRandomiserMadeOfManyCallsIsOneStep)
{
    model->beginEdit ("Step 1 pan");
    // Eleven pan changes from -1 to +1 inside one edit make a single step, named by beginEdit.
    for (int k = 0; k <= 10; ++k)
        model->setStepPan (0, -1.0f + 0.2f * (float) k);
    model->endEdit();
    EXPECT_EQ (model->getHistory().numUndo(), 1);
    EXPECT_EQ (model->getUndoName(), "Step 1 pan");

    // A parameter gesture inside an edit joins it.
    host.setPlain ("drive", 0.0f);
    const int velocity = model->getPad (0).velocity;
    model->beginEdit ("FxRan");
    model->setStepVelocity (0, 10);
    model->beginParameterGesture ("drive", false);
    host.setPlain ("drive", 12.0f);
    model->endParameterGesture ("drive");
    model->endEdit();
    // The velocity change and the gesture made inside "FxRan" form one step. That makes two steps
    // counting the pan edit, and one undo reverts both.
    EXPECT_EQ (model->getHistory().numUndo(), 2);
    model->undo();
    EXPECT_NEAR (plain ("drive"), 0.0f, 1.0e-3f);
    EXPECT_EQ (model->getPad (0).velocity, velocity);
}

//==============================================================================
TEST_F (History, TheOldestStepsGoPastTheBudgetAndTheRestUndoExactly)
{
    std::vector<ModelState> states { model->captureModelState() };
    for (int i = 0; i < 60; ++i)
    {
        // Sixty note edits cycle through the steps. The state after each edit is kept, so
        // states[i] is the state before edit i.
        model->setStepNote (i % numSeqSteps, 30 + i);
        states.push_back (model->captureModelState());
    }
    ASSERT_EQ (model->getHistory().numUndo(), 60);
    // The average size of one step. The budget below allows about 25 of these.
    const auto perStep = model->getHistory().getBytes() / 60;

    model->setHistoryBudget (perStep * 25);
    const int kept = model->getHistory().numUndo();
    EXPECT_LE (model->getHistory().getBytes(), perStep * 25);
    // Step sizes differ, so the test only requires a count near 25 and that the dropped count
    // makes up the rest of 60.
    EXPECT_GT (kept, 20);
    EXPECT_LT (kept, 30);
    EXPECT_EQ (model->getHistory().getNumDropped(), 60 - kept);

    for (int i = 0; i < kept; ++i)
        ASSERT_TRUE (model->undo());
    EXPECT_FALSE (model->canUndo());
    // If 25 are kept, the 35 oldest were dropped, and undoing all 25 gives states[35].
    EXPECT_TRUE (stateIs (states[(size_t) (60 - kept)])) << "where the oldest kept step began";

    // However small the budget, the newest step stays.
    model->setHistoryBudget (1);
    model->setStepNote (0, 100);
    EXPECT_EQ (model->getHistory().numUndo(), 1);
    EXPECT_TRUE (model->undo());
}

TEST_F (History, AHundredStepsFitTheDefaultBudget)
{
    for (int i = 0; i < 100; ++i)
        turn ("cutoff", 100.0f + 10.0f * (float) i);
    for (int i = 0; i < 100; ++i)
        model->setStepVelocity (i % numSeqSteps, i);
    EXPECT_EQ (model->getHistory().numUndo(), 200);
    EXPECT_EQ (model->getHistory().getNumDropped(), 0);
    // 200 steps, half knob turns and half velocity edits, stay under a sixteenth of the default
    // budget without dropping any.
    EXPECT_LT (model->getHistory().getBytes(), EditHistory::defaultBudgetBytes / 16);
}

//==============================================================================
TEST_F (History, ALoadIsOneStepThatBringsBackTheWholeSession)
{
    fillDistinctBanks();
    host.setPlain ("cutoff", 1500.0f);
    host.presetName = { "Twang Bass", true };
    // A single wire from 1 to 2, so that a load clearing all connections has something to undo.
    model->setFxConnections ([] { FxConnections c {}; c[1][2] = true; return c; }());
    const auto before = model->captureWholeSession();
    const auto modelBefore = model->captureModelState();

    {
        // For as long as the scope lives, replaceSession and all its parts are gathered into one
        // step.
        const SessionStepScope step (*model, SessionStepScope::presetLoad);
        auto session = model->captureSession();
        session.setParameter ("cutoff", 0.9f);
        session.sequencer.banks[0][3].note = 100;
        session.sequencer.bpm = 90.0;
        session.fx.masterMix = 0.25f;
        session.replacesConnections = true;
        session.connections = {};
        // Several kinds of change at once: a parameter, a step note, the tempo, the FX master mix
        // and all the wires.
        model->replaceSession (session);
    }
    // The window names the preset once it is loaded.
    host.presetName = { "Acid: Rubber", false };
    // The name is read from the preset name the host shows after the load.
    EXPECT_EQ (model->getUndoName(), "Load preset Acid: Rubber");
    EXPECT_EQ (model->getHistory().numUndo(), 1) << "the load's own parts are no steps";
    const auto after = model->captureWholeSession();

    // The next step fixes the load's name, whatever the box shows later.
    model->setStepNote (0, 61);
    host.presetName = { "Something else", false };
    model->undo();
    EXPECT_EQ (model->getUndoName(), "Load preset Acid: Rubber");
    ASSERT_TRUE (model->undo());
    EXPECT_TRUE (model->captureWholeSession().sameAs (before));
    EXPECT_TRUE (stateIs (modelBefore)) << differences (modelBefore, model->captureModelState());
    // Undo also restores the previous preset name together with its edited flag.
    EXPECT_EQ (host.presetName, (PresetNameState { "Twang Bass", true }));
    EXPECT_EQ (model->getRedoName(), "Load preset Acid: Rubber");

    ASSERT_TRUE (model->redo());
    EXPECT_TRUE (model->captureWholeSession().sameAs (after));
    EXPECT_EQ (host.presetName, (PresetNameState { "Acid: Rubber", false }));
}

TEST_F (History, ALoadThatChangesNothingIsNoStep)
{
    {
        const SessionStepScope step (*model, "Load Scene 1");
        // Loading the session that is already there changes nothing, so the scope leaves no step.
        model->replaceSession (model->captureSession());
    }
    EXPECT_FALSE (model->canUndo());
}

TEST_F (History, SavingASceneIsAStepAndUndoGivesTheSlotBack)
{
    // Scene slot 1 appears as "Scene 2" in the step name.
    model->storeScene (1, juce::ValueTree ("PARAMS"), std::make_unique<juce::XmlElement> ("EditorState"));
    EXPECT_EQ (model->getUndoName(), "Save Scene 2");
    EXPECT_TRUE (model->isSceneFilled (1));
    model->undo();
    EXPECT_FALSE (model->isSceneFilled (1));
    model->redo();
    EXPECT_TRUE (model->isSceneFilled (1));
}

//==============================================================================
TEST_F (History, ClearingCapturedStepSoundsGivesEachKnobWhatItHeldBeforeTheSoundsTookIt)
{
    setAllSteps (40);
    host.setPlain ("cutoff", 2609.0f);
    // Capture starts with cutoff at 2609. The steps then capture 9411 as they play.
    model->toggleSoundCapture();   // starts the sequencer and captures as the steps play
    host.setPlain ("cutoff", 9411.0f);
    clock.advanceTo (400);
    model->toggleSoundCapture();
    ASSERT_TRUE (model->anyPadHasStepSound());
    model->stopSequencer();
    EXPECT_NEAR (plain ("cutoff"), 9411.0f, 1.0f) << "the value last played";

    model->clearStepSounds();
    EXPECT_FALSE (model->anyPadHasStepSound());
    // Clearing the sounds gives cutoff back the 2609 it held before capture, not the 9411 it
    // played last.
    EXPECT_NEAR (plain ("cutoff"), 2609.0f, 1.0f);
    EXPECT_EQ (model->getUndoName(), "Clear Captured Step Sounds");

    model->undo();
    EXPECT_TRUE (model->anyPadHasStepSound());
    // Undo brings back both the captured sounds and the value they had left on the knob.
    EXPECT_NEAR (plain ("cutoff"), 9411.0f, 1.0f);
    model->redo();
    EXPECT_FALSE (model->anyPadHasStepSound());
    EXPECT_NEAR (plain ("cutoff"), 2609.0f, 1.0f);
}

//==============================================================================
TEST (HistoryNames, NumbersAndUnits)
{
    struct Row
    {
        float value;
        const char* text;
    };
    // Values are trimmed to a short text: 800.4 gives "800", 12.04 gives "12", 12.5 stays "12.5",
    // and -0.001 gives "0" rather than "-0".
    for (const auto& r : { Row { 1200.0f, "1200" }, Row { 800.4f, "800" }, Row { 12.5f, "12.5" }, Row { 12.04f, "12" },
                           Row { 0.35f, "0.35" }, Row { 0.5f, "0.5" }, Row { -0.001f, "0" }, Row { -3.25f, "-3.25" },
                           Row { 100.0f, "100" } })
        EXPECT_EQ (HistoryNames::number (r.value), r.text) << r.value;

    // The unit depends on the id: Hz for cutoff, ms for ampAttack (7.946 gives "7.95 ms"), and
    // none for oscMix. A choice uses its label.
    EXPECT_EQ (HistoryNames::valueText ("cutoff", { "Cutoff", 800.0f, {} }), "800 Hz");
    EXPECT_EQ (HistoryNames::valueText ("ampAttack", { "Amp Attack", 7.946f, {} }), "7.95 ms");
    EXPECT_EQ (HistoryNames::valueText ("osc1Wave", { "Osc1 Wave", 6.0f, "PWM" }), "PWM");
    EXPECT_EQ (HistoryNames::valueText ("oscMix", { "Osc Mix", 0.25f, {} }), "0.25");
    EXPECT_EQ (HistoryNames::shortName ("Detune (cents)"), "Detune");
    // The parenthesised part is dropped from the name, and detuneCents values read in "ct".
    EXPECT_EQ (HistoryNames::parameterChange ("detuneCents", { "Detune (cents)", 0.0f, {} }, { "Detune (cents)", 9.0f, {} }),
               "Detune 0 ct -> 9 ct");
}
