// Following external MIDI clock ("SYNC") and the host's tempo ("DAW").
#include "SequencerFixture.h"

// Every test here starts with distinct banks and SYNC switched on.
class MidiSyncTest : public SequencerFixture
{
protected:
    void SetUp() override
    {
        SequencerFixture::SetUp();
        fillDistinctBanks();
        model->setMidiSync (true);
    }

    // One clock message, seen by the next 1 ms poll.
    void clockTick()
    {
        host.midiClockTick = true;
        // The flag is read on the next 1 ms poll, so each call stands for exactly one clock
        // message.
        clock.advanceBy (1);
    }
};

TEST_F (MidiSyncTest, SixClocksMakeOneSixteenthStep)
{
    startAtZero();
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 0 }));
    // Free running at 120 BPM would step every 125 ms; under SYNC, 200 ms with no clocks gives no
    // step.
    clock.advanceBy (200);   // no clock, no steps: the tempo is the clock's
    EXPECT_EQ (noteOnNotes().size(), 1u);

    for (int k = 0; k < 5; ++k)
        clockTick();
    EXPECT_EQ (noteOnNotes().size(), 1u);
    clockTick();
    // The sixth clock completes a sixteenth and plays step 1; twelve more clocks play steps 2 and
    // 3.
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 0, 1 }));

    for (int k = 0; k < 12; ++k)
        clockTick();
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 0, 1, 2, 3 }));
}

TEST_F (MidiSyncTest, ClocksPerStepFollowTheDivision)
{
    // Division 4 is 1/8T, which needs 8 clocks per step instead of 6.
    model->setNoteDivision (4);   // 1/8T: 8 clocks
    startAtZero();
    for (int k = 0; k < 7; ++k)
        clockTick();
    EXPECT_EQ (noteOnNotes().size(), 1u);
    clockTick();
    EXPECT_EQ (noteOnNotes().size(), 2u);
}

TEST_F (MidiSyncTest, StartThenSixClocksPlaysIndexOneFirst)
{
    host.midiStartSeen = true;
    clock.advanceBy (20);   // the idle timer sees the Start
    EXPECT_TRUE (model->isPlaying());
    EXPECT_TRUE (host.notes.empty()) << "Start itself triggers nothing";
    // After a Start, the play button shows this colour while no step has yet sounded.
    EXPECT_EQ (model->getPlayButtonLook().colour, 0xff8b0000u);

    for (int k = 0; k < 6; ++k)
        clockTick();
    // After a Start the first six clocks play index 1, so step 0 does not sound.
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 1 }));
}

TEST_F (MidiSyncTest, ClockTicksAfterAStartAreNotMergedByTheIdlePoll)
{
    host.midiStartSeen = true;
    clock.advanceBy (20);
    for (int k = 0; k < 24; ++k)
        clockTick();
    // Each of the 24 clocks is counted on its own poll, giving four steps: 1 to 4.
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 1, 2, 3, 4 }));
}

TEST_F (MidiSyncTest, StopMessageStops)
{
    startAtZero();
    host.midiStopSeen = true;
    clock.advanceBy (1);
    EXPECT_FALSE (model->isPlaying());
}

TEST_F (MidiSyncTest, MeasuredTempoReplacesATypedBpm)
{
    model->setBpmText ("90");
    EXPECT_DOUBLE_EQ (model->getBpm(), 90.0);
    const auto bpmWrites = host.writesOf ("bpm").size();

    host.midiClockBpm = 133.0;
    host.midiClockBpmFresh = true;
    clock.advanceBy (20);
    EXPECT_DOUBLE_EQ (model->getBpm(), 133.0);
    // The measured tempo replaces the typed 90, is shown with one decimal, and is not written to
    // the parameter.
    EXPECT_EQ (model->getBpmText(), "133.0");
    EXPECT_EQ (host.writesOf ("bpm").size(), bpmWrites) << "the measured tempo is not written to the parameter";

    host.midiClockBpm = 133.4;   // within half a BPM: kept
    clock.advanceBy (20);
    EXPECT_DOUBLE_EQ (model->getBpm(), 133.0);
}

TEST_F (MidiSyncTest, ChangingTheDivisionWhilePlayingKeepsPollingTheClock)
{
    startAtZero();
    // The new division takes effect while playing: 12 clocks now make the one step after step 0.
    model->setNoteDivision (1);   // 1/8: 12 clocks
    for (int k = 0; k < 12; ++k)
        clockTick();
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 0, 1 }));
}

//==============================================================================
struct DawCase
{
    double hostBpm;
    double expected;
};

class DawTempoTest : public SequencerFixture, public ::testing::WithParamInterface<DawCase>
{
};

// Host tempos from 20 to 300 BPM are followed; 19.9 and 310 leave the default of 120.
TEST_P (DawTempoTest, FollowsTheHostOnlyWithinRange)
{
    model->setDawSync (true);
    host.hostBpm = GetParam().hostBpm;
    clock.advanceBy (40);
    EXPECT_DOUBLE_EQ (model->getBpm(), GetParam().expected);

    model->setDawSync (false);   // switching on takes the host tempo at once, under the same limits
    model->setDawSync (true);
    // Only the 120.05 case differs: the poll keeps 120, while switching DAW sync on takes 120.05
    // as it is.
    EXPECT_DOUBLE_EQ (model->getBpm(), GetParam().expected == 120.0 && GetParam().hostBpm > 120.0
                                            && GetParam().hostBpm < 121.0 ? GetParam().hostBpm : GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (HostTempi, DawTempoTest,
                          ::testing::Values (DawCase { 140.0, 140.0 }, DawCase { 20.0, 20.0 }, DawCase { 300.0, 300.0 },
                                             DawCase { 310.0, 120.0 }, DawCase { 19.9, 120.0 },
                                             DawCase { 120.05, 120.0 }));

TEST_F (SequencerFixture, DawTempoChangeWhilePlayingRetimesTheSteps)
{
    setAllSteps (40);
    host.hostPlaying = true;
    model->setDawSync (true);
    startAtZero();
    host.hostBpm = 150.0;   // 100 ms steps
    clock.advanceTo (500);
    EXPECT_FLOAT_EQ (host.plainOf ("bpm"), 150.0f);
    // Steps 0 and 125 keep the old 125 ms spacing; after that the new 150 BPM tempo gives 100 ms
    // spacing: 225, 325, 425.
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, 125, 225, 325, 425 }));
}

TEST_F (SequencerFixture, DawModeStopsWhenTheHostTransportStops)
{
    setAllSteps (40);
    host.hostPlaying = true;
    model->setDawSync (true);
    startAtZero();
    clock.advanceTo (300);
    EXPECT_TRUE (model->isPlaying());
    host.hostPlaying = false;
    clock.advanceTo (400);
    // A stopped host transport stops the model by the next poll, within 100 ms here.
    EXPECT_FALSE (model->isPlaying());
}

TEST_F (SequencerFixture, SyncAndDawExcludeEachOther)
{
    // Switching one sync mode on switches the other off, whichever is switched on last.
    model->setDawSync (true);
    model->setMidiSync (true);
    EXPECT_FALSE (model->isDawSyncOn());
    model->setDawSync (true);
    EXPECT_FALSE (model->isMidiSyncOn());
}
