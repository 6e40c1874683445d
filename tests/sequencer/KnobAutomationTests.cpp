// Knob recording with its count-in, step playback of recorded values and step sounds,
// automation banks and sound capture.
#include "SequencerFixture.h"

class KnobRecorderTest : public SequencerFixture
{
protected:
    // Every knob recording test runs the model in the host's seq mode.
    void SetUp() override
    {
        SequencerFixture::SetUp();
        host.mode = SequencerHost::seqMode;
    }

    // The knob follows the clock: before each step of the recording it is at 0.01 x the step count.
    void turnCutoffEachStep (int steps)
    {
        // Each turn happens before the clock moves one step of 125. The value 0.01 x (k + 1) is
        // therefore in place when step (k + 1) mod 16 is recorded.
        for (int k = 0; k < steps; ++k)
        {
            host.turnKnob ("cutoff", 0.01f * (float) (k + 1));
            clock.advanceBy (125);
        }
    }
};

TEST_F (KnobRecorderTest, CountInClicksOnSteps1_5_9_13ThenRecordsSixteenStepsAndStops)
{
    model->armKnobRecording ("cutoff");
    EXPECT_EQ (model->getPlayButtonLook().text, "REC");
    host.clearLogs();

    model->playButtonClicked();
    EXPECT_EQ (model->getPlayButtonLook().text, "COUNT");
    // The count-in is sixteen steps, 0..15. It clicks on every fourth step: 0, 500, 1000 and 1500.
    clock.advanceTo (125 * 15);   // sixteen counted steps: 0..15
    EXPECT_EQ (host.clicks, (std::vector<juce::int64> { 0, 500, 1000, 1500 }));
    EXPECT_TRUE (model->getKnobAutomation().isRecording());
    EXPECT_EQ (model->getPlayButtonLook().text, "REC");
    EXPECT_EQ (model->getPlayButtonLook().colour, 0xffcc2222u);
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_FALSE (model->isPadCurrentStep (i)) << "no pad lights during the count-in";

    // Recording starts at step 1 (the clock was put back to 0) and ends with step 0.
    turnCutoffEachStep (16);
    EXPECT_FALSE (model->getKnobAutomation().isRecording());
    EXPECT_TRUE (model->isPlaying());
    clock.advanceBy (49);   // the stop comes 50 ms after the sixteenth step
    EXPECT_TRUE (model->isPlaying());
    clock.advanceBy (1);
    EXPECT_FALSE (model->isPlaying());

    // Recorded value k + 1 lands on step (k + 1) mod 16. So step 1 holds 0.01 and step 0, recorded
    // last, holds 0.16.
    for (int k = 0; k < 16; ++k)
    {
        const int step = (k + 1) % 16;
        const auto& values = model->getPad (step).recordedValues;
        ASSERT_EQ (values.count ("cutoff"), 1u) << step;
        EXPECT_FLOAT_EQ (values.at ("cutoff"), 0.01f * (float) (k + 1)) << step;
        EXPECT_FLOAT_EQ (model->getBank (0).steps[(size_t) step].recordedValues.at ("cutoff"), 0.01f * (float) (k + 1))
            << "the recording is committed to the bank";
    }
}

TEST_F (KnobRecorderTest, AShortLoopIsVisitedTwiceAndKeepsTheSecondPass)
{
    model->setLoopLength (8);
    model->armKnobRecording ("cutoff");
    model->playButtonClicked();
    clock.advanceTo (125 * 15);
    turnCutoffEachStep (16);

    // Recorded order: 1..7, 0, 1..7, 0; the second visit (k = 8..15) wins.
    for (int k = 8; k < 16; ++k)
    {
        // The second pass (k = 8..15) overwrote the first. For example, step 1 holds 0.09, not
        // 0.01.
        const int step = (k + 1) % 8;
        EXPECT_FLOAT_EQ (model->getPad (step).recordedValues.at ("cutoff"), 0.01f * (float) (k + 1)) << step;
    }
    // Steps past the loop length of 8 are never visited, so they hold nothing.
    for (int step = 8; step < 16; ++step)
        EXPECT_TRUE (model->getPad (step).recordedValues.empty());
}

TEST_F (KnobRecorderTest, PlayDuringTheCountInStopsAndRecordsNothing)
{
    model->armKnobRecording ("cutoff");
    model->playButtonClicked();
    clock.advanceTo (125 * 5);
    // A second click at step 5 of the count-in cancels it: playback stops, the count-in ends and
    // the recording is disarmed.
    model->playButtonClicked();

    EXPECT_FALSE (model->isPlaying());
    EXPECT_FALSE (model->getKnobAutomation().isCountingIn());
    EXPECT_FALSE (model->getKnobAutomation().isArmed());
    // Running on to step 40 shows that no recording starts later either.
    clock.advanceTo (125 * 40);
    for (const auto& p : model->getPads())
        EXPECT_TRUE (p.recordedValues.empty());
    EXPECT_EQ (model->getPlayButtonLook().text, "PLAY");
}

TEST_F (KnobRecorderTest, AnUnknownParameterRecordsNothing)
{
    model->armKnobRecording ("modShape");
    model->playButtonClicked();
    clock.advanceTo (125 * 40);
    for (const auto& p : model->getPads())
        EXPECT_TRUE (p.recordedValues.empty());
}

//==============================================================================
TEST_F (SequencerFixture, PlaybackWritesRecordedValuesInIdOrderThenTheStepSound)
{
    // Capturing a full pass gives every pad a sound, so playback of step 0 below also writes a
    // step sound.
    model->toggleSoundCapture();   // one pass captures a sound on every pad
    clock.advanceTo (125 * 16);
    model->stopSequencer();

    SeqBank bank;
    bank.steps[0].recordedValues["resComp"] = 0.3f;
    bank.steps[0].recordedValues["cutoff"] = 0.7f;
    model->setBank (0, bank);   // the pads keep their sounds
    host.clearLogs();

    model->startSequencer();    // step 0 is inactive: automation still applies

    // The recorded values are written in id order, "cutoff" before "resComp". StepSound::numValues
    // writes follow, starting with "gain".
    std::vector<juce::String> order;
    for (const auto& w : host.writes)
        order.push_back (w.id);
    ASSERT_EQ (order.size(), 2u + StepSound::numValues);
    EXPECT_EQ (order[0], "cutoff");
    EXPECT_EQ (order[1], "resComp");
    EXPECT_EQ (order[2], "gain") << "the step sound follows the recorded values";
    // The first write carries step 0's recorded normalised value unchanged.
    EXPECT_FLOAT_EQ (host.writes[0].normalised, 0.7f);
}

TEST_F (SequencerFixture, StepSoundIsAppliedAsPlainValuesThroughEachRange)
{
    host.setPlain ("cutoff", 5000.0f);
    host.setPlain ("osc2Wave", 4.0f);
    host.setPlain ("ampRelease", 750.0f);
    model->toggleSoundCapture();   // starts: step 0 plays before capture is on
    // The capture holds the host's plain values. Index 6 carries cutoff and index 2 carries
    // osc2Wave, as the checks below read them.
    clock.advanceTo (125 * 16);    // captures 1..15, then 0, and stops by itself
    EXPECT_FALSE (model->getKnobAutomation().isSoundCaptureOn());
    EXPECT_TRUE (model->anyPadHasStepSound());
    EXPECT_NEAR (model->getPad (0).sound.values[6], 5000.0f, 1.0f);
    EXPECT_EQ (model->getPad (0).sound.values[2], 4.0f);
    EXPECT_TRUE (model->getBank (0).steps[5].sound.stored) << "stopping capture stores the sounds in the bank";

    // The host is moved away from the captured values. The next step, step 0, must put them back,
    // within a small tolerance for the continuous ones.
    host.setPlain ("cutoff", 100.0f);
    host.setPlain ("osc2Wave", 0.0f);
    clock.advanceBy (125);
    EXPECT_NEAR (host.plainOf ("cutoff"), 5000.0f, 1.0f);
    EXPECT_EQ (host.plainOf ("osc2Wave"), 4.0f);
    EXPECT_NEAR (host.plainOf ("ampRelease"), 750.0f, 0.5f);
}

TEST_F (SequencerFixture, SoundCaptureStopsWhenTheStartStepComesBackAfterTheOthers)
{
    // With a loop of 4, the capture started on step 2 covers 2, 3, 0 and 1. It stops once step 2
    // comes round again.
    model->setLoopLength (4);
    startAtZero();
    clock.advanceTo (125 * 2);     // step 2 playing
    model->toggleSoundCapture();   // start step 2
    EXPECT_TRUE (model->getKnobAutomation().isSoundCaptureOn());
    clock.advanceTo (125 * 5);     // 3, 0, 1
    EXPECT_TRUE (model->getKnobAutomation().isSoundCaptureOn());
    clock.advanceTo (125 * 6);     // 2 again: captured last, then off
    EXPECT_FALSE (model->getKnobAutomation().isSoundCaptureOn());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (model->getPad (i).sound.stored) << i;
    // Step 4 lies outside the loop and gets no sound.
    EXPECT_FALSE (model->getPad (4).sound.stored);

    model->stopSequencer();
    // After stopping, clearing removes the sounds from the pads and also from the bank.
    model->clearStepSounds();
    EXPECT_FALSE (model->anyPadHasStepSound());
    EXPECT_FALSE (model->getBank (0).steps[2].sound.stored);
}

TEST_F (SequencerFixture, ClearingOneIdLeavesTheOthersPlaying)
{
    SeqBank bank;
    for (auto& s : bank.steps)
    {
        s.recordedValues["cutoff"] = 0.2f;
        s.recordedValues["resComp"] = 0.9f;
    }
    model->setBank (0, bank);
    // Only "cutoff" is removed from bank 0; "resComp" stays on every step.
    model->clearRecordedValues ("cutoff");
    EXPECT_TRUE (model->getBank (0).steps[3].recordedValues.count ("cutoff") == 0);

    host.clearLogs();
    startAtZero();
    // The clock reaches step 3, so steps 0..3 each write "resComp" once: four writes and no
    // "cutoff".
    clock.advanceTo (125 * 3);
    EXPECT_TRUE (host.writesOf ("cutoff").empty());
    EXPECT_EQ (host.writesOf ("resComp").size(), 4u);
}

TEST_F (SequencerFixture, AutomationBankRoundTripRestoresValuesAndSounds)
{
    SeqBank bank;
    bank.steps[2].recordedValues["cutoff"] = 0.4f;
    model->setBank (0, bank);
    model->toggleSoundCapture();
    clock.advanceTo (125 * 16);
    const auto a1 = model->getPads();

    // Automation bank 1 starts empty, both in recorded values and in sounds.
    model->switchAutomationBank (1);
    for (const auto& p : model->getPads())
    {
        EXPECT_TRUE (p.recordedValues.empty());
        EXPECT_FALSE (p.sound.stored);
    }
    model->setStepNote (3, 77);   // the notes are not the automation bank's
    model->switchAutomationBank (0);
    // Switching back restores exactly what automation bank 0 held before the switch.
    for (size_t i = 0; i < a1.size(); ++i)
    {
        EXPECT_EQ (model->getPad ((int) i).recordedValues, a1[i].recordedValues);
        EXPECT_EQ (model->getPad ((int) i).sound, a1[i].sound);
    }
    EXPECT_EQ (model->getPad (3).note, 77);
}

TEST_F (SequencerFixture, ClearAllAutomationEmptiesStoreAndPadsButNotAutomationBanks)
{
    SeqBank bank;
    bank.steps[1].recordedValues["cutoff"] = 0.4f;
    model->setBank (2, bank);
    model->setBank (0, bank);
    model->switchAutomationBank (1);   // stores A1
    model->switchAutomationBank (0);
    model->armKnobRecording ("cutoff");

    // The values in the store and in bank 2 are cleared along with the pads. Slot 0 of the
    // automation banks, filled when the switch moved away from it, keeps its "cutoff" on step 1.
    model->clearAllAutomation();
    EXPECT_FALSE (model->getKnobAutomation().isArmed());
    EXPECT_TRUE (model->getBank (2).steps[1].recordedValues.empty());
    EXPECT_TRUE (model->getPad (1).recordedValues.empty());
    EXPECT_EQ (model->getKnobAutomation().getAutomationBank (0).recordedValues[1].count ("cutoff"), 1u);
    EXPECT_EQ (model->getPlayButtonLook().text, "PLAY");
}
