// Loads that change the key, scale or tempo, and switching MIDI-clock following off.
#include "SequencerFixture.h"

struct SyncOffCase
{
    const char* path;
    double hostBpm;
    int stepMs;
};

class SyncOffTest : public SequencerFixture, public ::testing::WithParamInterface<SyncOffCase>
{
};

// Switching following off must take the timer from MIDI-clock polling back to the step interval.
// The expected intervals come from the cases. A host at 150 BPM gives 60000 / 150 / 4 = 100 ms.
// Host tempos of 0 and 400 both give 125 ms, the same as the model's own 120 BPM at 1/16.
TEST_P (SyncOffTest, SwitchingSyncOffRestartsTheStepTimer)
{
    setAllSteps (40);
    host.hostPlaying = true;
    host.hostBpm = GetParam().hostBpm;
    model->setMidiSync (true);
    startAtZero();
    // The rest of the test means nothing unless playback really started in MIDI-clock polling
    // mode, so this is an ASSERT rather than an EXPECT.
    ASSERT_EQ (clock.getTimerInterval(), SequencerModel::midiClockPollMs);

    // "DAW" switches MIDI following off by turning DAW sync on; any other path string turns MIDI
    // sync off directly.
    if (juce::String (GetParam().path) == "DAW")
        model->setDawSync (true);
    else
        model->setMidiSync (false);

    EXPECT_EQ (clock.getTimerInterval(), GetParam().stepMs);
    // 50 ms is shorter than every case's step, so the note played at start must still be the only
    // one.
    clock.advanceBy (50);
    EXPECT_EQ (noteOnTimes().size(), 1u) << "no step per millisecond";
    // The switch happens at time 0, so steps fall on whole multiples of stepMs. For the 150 BPM
    // case that is 0, 100, 200, 300.
    clock.advanceTo (3 * GetParam().stepMs);
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, GetParam().stepMs, 2 * GetParam().stepMs, 3 * GetParam().stepMs }));
}

INSTANTIATE_TEST_SUITE_P (Paths, SyncOffTest,
                          ::testing::Values (SyncOffCase { "DAW", 0.0, 125 }, SyncOffCase { "DAW", 400.0, 125 },
                                             SyncOffCase { "DAW", 150.0, 100 }, SyncOffCase { "SYNC", 0.0, 125 }));

// While stopped, turning sync on and then DAW sync on leaves the timer at the idle interval, not
// the MIDI poll interval.
TEST_F (SequencerFixture, SyncOnWhileStoppedLeavesTheIdleTimer)
{
    model->setMidiSync (true);
    model->setDawSync (true);
    EXPECT_EQ (clock.getTimerInterval(), SequencerModel::idleTimerMs);
}

//==============================================================================
TEST_F (SequencerFixture, LoadedKeyAndScaleShowOnTheKeyScaleButton)
{
    // The untouched model shows the abbreviated "C Maj". After a load with key 0 and scale 0, the
    // same choice reads "C Major".
    EXPECT_EQ (model->getKeyScaleText(), "C Maj");

    SequencerStateFields preset;   // a preset or scene load
    preset.selectedKey = 2;
    preset.selectedScale = 10;
    // A preset load goes through applySettings and updates the text at once. Key index 2 is D and
    // scale index 10 is "Minor Pent" in the key/scale menu tables.
    model->applySettings (preset);
    EXPECT_EQ (model->getKeyScaleText(), "D Minor Pent");

    {
        // A restore is written into host state under its lock and flagged with stateReplaced. The
        // model only picks it up on a timer tick, hence the 20 ms advance before checking "D#
        // Dorian" (key 3, scale 4).
        const juce::ScopedLock sl (host.state.lock);   // a session restore
        host.state.selectedKey = 3;
        host.state.selectedScale = 4;
    }
    host.stateReplaced = true;
    clock.advanceBy (20);
    EXPECT_EQ (model->getKeyScaleText(), "D# Dorian");

    preset.selectedKey = 0;
    preset.selectedScale = 0;
    model->applySettings (preset);
    EXPECT_EQ (model->getKeyScaleText(), "C Major");
}

// The constructor reads key 7 and scale 12 from host state, so the text is "G Blues" before any
// load.
TEST (LoadedKeyScale, AnEditorOpenedOnARestoredSessionShowsItsKey)
{
    VirtualClock clock;
    FakeSequencerHost host (clock);
    host.state.selectedKey = 7;
    host.state.selectedScale = 12;
    SequencerModel model (host, clock);
    EXPECT_EQ (model.getKeyScaleText(), "G Blues");

    FakeSequencerHost plain (clock);
    SequencerModel fresh (plain, clock);
    EXPECT_EQ (fresh.getKeyScaleText(), "C Maj") << "the default key keeps the button's first text";
}

//==============================================================================
TEST_F (SequencerFixture, ALoadedTempoRetimesTheRunningClock)
{
    // The load at 130 ms restarts the step timer from that moment. Steps play at 0 and 125 at 120
    // BPM, then 100 ms apart from the load: 230, 330, 430.
    setAllSteps (40);
    startAtZero();
    clock.advanceTo (130);

    SequencerStateFields preset;
    preset.bpm = 150.0;   // 100 ms steps
    model->applySettings (preset);
    clock.advanceTo (430);
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, 125, 230, 330, 430 }));
}

TEST_F (SequencerFixture, ARestoredTempoOrDivisionRetimesTheRunningClock)
{
    // A restore takes effect after the step already due, unlike applySettings. 250 still plays 125
    // ms after 125, and only then do steps run 250 ms apart.
    setAllSteps (40);
    startAtZero();
    clock.advanceTo (130);
    {
        const juce::ScopedLock sl (host.state.lock);
        host.state.bpm = 60.0;        // 250 ms at 1/16
    }
    host.stateReplaced = true;
    clock.advanceTo (760);
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, 125, 250, 500, 750 }));

    {
        const juce::ScopedLock sl (host.state.lock);
        // Picked up after 760: 1000 keeps the old 250 ms gap after 750, then steps run 500 ms
        // apart (1500, 2000).
        host.state.noteDivision = 1;   // 1/8 at 60 BPM: 500 ms
    }
    host.stateReplaced = true;
    clock.advanceTo (2010);
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, 125, 250, 500, 750, 1000, 1500, 2000 }));
}

// Same tempo and division means no restart. The step after the load at 130 stays at 250, not 255.
TEST_F (SequencerFixture, ALoadWithTheSameTempoKeepsThePhase)
{
    setAllSteps (40);
    startAtZero();
    clock.advanceTo (130);
    model->applySettings (SequencerStateFields {});   // 120 BPM, 1/16 as before
    clock.advanceTo (500);
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, 125, 250, 375, 500 }));
}

//==============================================================================
// A model that drives an audio-thread player: every pattern it hands over while taking a
// restore is the restored one. (A pattern published half-way through the reload, with the old
// "DAW" and no pads, reached the player of a host that started playing at that moment.)
namespace
{
// Hands the model a StepPlayer and keeps a copy of every pattern passed to publishPattern (each
// accepted), so the test can inspect each handover.
class PlayerHost : public FakeSequencerHost
{
public:
    using FakeSequencerHost::FakeSequencerHost;
    StepPlayer* getStepPlayer() override { return &player; }
    bool publishPattern (const PlayerPattern& p) override
    {
        published.push_back (p);
        return true;
    }

    StepPlayer player;
    std::vector<PlayerPattern> published;
};
}

TEST (RestoreToPlayer, OnlyTheWholeRestoredPatternReachesThePlayer)
{
    VirtualClock clock;
    PlayerHost host (clock);
    SequencerModel model (host, clock);
    {
        const juce::ScopedLock sl (host.state.lock);
        host.state.dawSync = true;
        host.state.bpm = 128.0;
        host.state.noteInputMode = SequencerHost::seqMode;
        host.state.banks[0][4].active = true;
        host.state.banks[0][4].note = 57;
    }
    // Patterns published while the model was being built are dropped, so only those from
    // takeRestoredState are checked.
    host.published.clear();
    host.stateReplaced = true;
    model.takeRestoredState();

    ASSERT_FALSE (host.published.empty());
    // Every published pattern must carry all restored fields at once: DAW sync, seq mode, 128 BPM
    // and bank 0 step 4 active.
    for (const auto& p : host.published)
    {
        EXPECT_TRUE (p.dawSync);
        EXPECT_TRUE (p.seqMode);
        EXPECT_EQ (p.bpm, 128.0);
        EXPECT_TRUE (p.banks[0][4].active);
    }
}
