// Step clock and what a triggered step plays, on the virtual clock.
#include "SequencerFixture.h"

namespace
{
// One sounding note as a pair of recorded times in ms; off stays -1 when no matching note-off was
// logged, so a note still held at the end of a run yields a span too.
struct NoteSpan
{
    juce::int64 on, off;
    int note;
};

// Pairs each note-on with the next note-off of the same note.
std::vector<NoteSpan> spans (const std::vector<FakeSequencerHost::NoteRecord>& notes)
{
    // Spans come out in note-on order, one per note-on, whatever their off times.
    std::vector<NoteSpan> out;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (! notes[i].on)
            continue;
        juce::int64 off = -1;
        // The search starts after the note-on and stops at the nearest later note-off of that
        // note. Two note-ons of one note before its first note-off would both pair with that same
        // off, which is why the overlapping-gate test fills distinct notes.
        for (size_t j = i + 1; j < notes.size(); ++j)
            if (! notes[j].on && notes[j].note == notes[i].note)
            {
                off = notes[j].timeMs;
                break;
            }
        out.push_back ({ notes[i].timeMs, off, notes[i].note });
    }
    return out;
}
}

//==============================================================================
struct DivisionCase
{
    int division;
    int intervalMs;
};

class StepIntervalTest : public SequencerFixture, public ::testing::WithParamInterface<DivisionCase>
{
};

// Runs to five intervals plus a 100 ms gate, so the sixth step's note-off falls inside the run: at
// division 2, step 5 sounds at 625 ms and ends at 725.
TEST_P (StepIntervalTest, StepsComeEveryIntervalWithASixteenthGate)
{
    const auto c = GetParam();
    fillDistinctBanks();   // distinct notes, so overlapping gates pair up correctly
    model->setNoteDivision (c.division);
    startAtZero();
    clock.advanceTo (c.intervalMs * 5 + 100);

    const auto s = spans (host.notes);
    ASSERT_GE (s.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
    {
        // Intervals are whole milliseconds and do not drift. At division 3 the interval is 62, so
        // step 5 is expected at 310 ms, not 312.5.
        EXPECT_EQ (s[k].on, (juce::int64) k * c.intervalMs) << "step " << k;
        EXPECT_EQ (s[k].off - s[k].on, 100) << "gate is a sixteenth x 0.8 whatever the division";
    }
    // Every recorded note, including any beyond the six checked, is expected on channel 16.
    for (const auto& n : host.notes)
        EXPECT_EQ (n.channel, 16);
}

// Each case pairs a division code with its interval at 120 BPM as the test expects it. Fractions
// are dropped, so 62 rather than 62.5 and 166 rather than 166.67.
INSTANTIATE_TEST_SUITE_P (At120Bpm, StepIntervalTest,
                          ::testing::Values (DivisionCase { 2, 125 }, DivisionCase { 1, 250 }, DivisionCase { 0, 500 },
                                             DivisionCase { 3, 62 }, DivisionCase { 4, 166 }, DivisionCase { 5, 83 }));

// stepIntervalMs takes (bpm, division) and gateMs takes bpm. At 90 BPM, division 2 gives 166, with
// the fraction dropped. gateMs (140) is expected as 85: a sixteenth at 140 BPM is 107.14 ms, and
// times 0.8 that is 85.7, truncated.
TEST (StepTiming, IntervalFollowsTempo)
{
    EXPECT_EQ (StepTiming::stepIntervalMs (90.0, 2), 166);
    EXPECT_EQ (StepTiming::stepIntervalMs (300.0, 3), 25);
    EXPECT_EQ (StepTiming::stepIntervalMs (0.0, 2), 1) << "a zero tempo must not stall the timer";
    EXPECT_EQ (StepTiming::gateMs (140.0), 85);
}

//==============================================================================
struct BehaviourCase
{
    const char* name;
    int behaviour;
    // Applied in every case, but only the stutter expectations depend on it.
    int stutterCount;
    std::vector<std::pair<int, int>> expected;   // (on, off) in ms
};

class BehaviourTimingTest : public SequencerFixture, public ::testing::WithParamInterface<BehaviourCase>
{
};

TEST_P (BehaviourTimingTest, NotesOfALoneStep)
{
    const auto c = GetParam();
    setStep (0, 40, c.behaviour);
    model->setStepStutter (0, c.stutterCount);
    model->setStepBehaviour (0, c.behaviour);
    startAtZero();
    // Stops at 124 ms, just before step 1 would trigger at 125, so every span comes from step 0.
    // Stutter x3's last note-off at 110 still fits.
    clock.advanceTo (124);

    const auto s = spans (host.notes);
    // Skip expects no spans at all.
    ASSERT_EQ (s.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < s.size(); ++i)
    {
        EXPECT_EQ (s[i].on, c.expected[i].first) << c.name << " note " << i;
        EXPECT_EQ (s[i].off, c.expected[i].second) << c.name << " note " << i;
        EXPECT_EQ (s[i].note, 40);
    }
}

// The expected repeats start at whole-ms fractions of the 125 ms step: 41 and 82 for three, 62 for
// two. Shift's single note runs from 41 to 91.
INSTANTIATE_TEST_SUITE_P (
    At120Bpm, BehaviourTimingTest,
    ::testing::Values (BehaviourCase { "Normal", StepBehaviour::normal, 2, { { 0, 100 } } },
                       BehaviourCase { "Shift", StepBehaviour::shift, 2, { { 41, 91 } } },
                       BehaviourCase { "Stutter x3", StepBehaviour::stutter, 3, { { 0, 28 }, { 41, 69 }, { 82, 110 } } },
                       BehaviourCase { "Stutter x2", StepBehaviour::stutter, 2, { { 0, 43 }, { 62, 105 } } },
                       BehaviourCase { "Snag alone holds the gate", StepBehaviour::snag, 2, { { 0, 100 } } },
                       BehaviourCase { "Skip", StepBehaviour::skip, 2, {} },
                       BehaviourCase { "Algo plays like Normal", StepBehaviour::algo, 2, { { 0, 100 } } }));

// Step 1 is also a Snag and is passed over, and the Skip at step 2 (250 ms) ends the hold. So note
// 40 is expected to end 5 ms earlier, at 245.
TEST_F (SequencerFixture, SnagHoldsUntilFiveMsBeforeTheNextNonSnagStep)
{
    setStep (0, 40, StepBehaviour::snag);
    setStep (1, 41, StepBehaviour::snag);   // passed over
    setStep (2, 42, StepBehaviour::skip);   // Skip counts as the next step for a Snag
    startAtZero();
    clock.advanceTo (300);

    const auto s = spans (host.notes);
    ASSERT_FALSE (s.empty());
    EXPECT_EQ (s[0].note, 40);
    EXPECT_EQ (s[0].off, 245);
}

TEST_F (SequencerFixture, OctaveOffsetClampsTheSoundingNote)
{
    // Four octaves up from 120 would be 168 and is expected at 127. Four down from 0 stays at 0.
    // Both steps sound by 130 ms, at 0 and 125.
    setStep (0, 120);
    model->setStepOctave (0, 4);
    setStep (1, 0);
    model->setStepOctave (1, -4);
    startAtZero();
    clock.advanceTo (130);
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 127, 0 }));
}

// With a loop of one step, step 0 retriggers every 125 ms: at 0, 125, 250, 375 and 500 ms. Step
// 1's note 31 never plays.
TEST_F (SequencerFixture, LoopLengthOneRetriggersStepZero)
{
    setStep (0, 30);
    setStep (1, 31);
    model->setLoopLength (1);
    startAtZero();
    clock.advanceTo (500);
    EXPECT_EQ (noteOnNotes(), (std::vector<int> { 30, 30, 30, 30, 30 }));
}

// No clock advance: the writes are already made by the start, when step 0 triggers. Pan -0.5 is
// expected as 0.25 normalised, and the envelope values 25 and 60 as 0.25 and 0.6.
TEST_F (SequencerFixture, StepWritesPanAndEnvelopeBeforeItsNote)
{
    setStep (0, 40);
    model->setStepPan (0, -0.5f);
    model->setStepEnvelope (0, 0, 25);
    model->setStepEnvelope (0, 3, 60);
    startAtZero();

    ASSERT_FALSE (host.writesOf ("modPan").empty());
    EXPECT_FLOAT_EQ (host.writesOf ("modPan").back().normalised, 0.25f);
    EXPECT_FLOAT_EQ (host.writesOf ("ampAttack").back().normalised, 0.25f);
    EXPECT_FLOAT_EQ (host.writesOf ("ampRelease").back().normalised, 0.6f);
    EXPECT_FLOAT_EQ (host.writesOf ("ampDecay").back().normalised, 0.30f) << "the pads hold the stored default";
}

TEST_F (SequencerFixture, InactiveStepsWriteNothingButStillAdvance)
{
    // Only step 3 is active. It sounds at 375 ms and makes the single modPan write, while steps 0
    // to 2 still take their 125 ms each.
    setStep (3, 50);
    startAtZero();
    clock.advanceTo (400);
    EXPECT_EQ (host.writesOf ("modPan").size(), 1u);
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 375 }));
}

//==============================================================================
TEST_F (SequencerFixture, CutOnEachStepEndsTheLastNoteAtTheNextStep)
{
    // Without the cut, the Snag would hold until 5 ms before step 4 at 500 ms. With it, the note
    // is expected to end when step 1 triggers at 125, though step 1 is inactive.
    setStep (0, 40, StepBehaviour::snag);   // would hold 495 ms
    setStep (4, 50);
    model->setNoteCutOnStep (true);
    startAtZero();
    clock.advanceTo (600);

    const auto s = spans (host.notes);
    ASSERT_FALSE (s.empty());
    EXPECT_EQ (s[0].note, 40);
    EXPECT_EQ (s[0].off, 125);
}

TEST_F (SequencerFixture, CutAtLoopEndReleasesHeldNotesWhenTheBarRestarts)
{
    setStep (0, 50);
    setStep (3, 40, StepBehaviour::snag);   // held 13 steps: far past the loop end
    // A four-step loop restarts at 500 ms (4 x 125). That is where the Snag started at 375 is
    // expected to be released.
    model->setLoopLength (4);
    model->setNoteCutOnLoopEnd (true);
    startAtZero();
    clock.advanceTo (510);

    bool released = false;
    // Every note-off of note 40 is checked, not just the first; each must fall at 500.
    for (const auto& n : host.notes)
        if (! n.on && n.note == 40)
        {
            EXPECT_EQ (n.timeMs, 500);
            released = true;
        }
    EXPECT_TRUE (released);
    EXPECT_FALSE (host.isNoteOn (16, 40));
}

TEST_F (SequencerFixture, WithoutCutAtLoopEndTheHeldNoteRunsOn)
{
    setStep (0, 50);
    setStep (3, 40, StepBehaviour::snag);
    model->setLoopLength (4);
    startAtZero();
    clock.advanceTo (510);
    // Same pattern with the loop-end cut left off: note 40 is still sounding at 510 ms.
    EXPECT_TRUE (host.isNoteOn (16, 40));
}

//==============================================================================
TEST_F (SequencerFixture, StoppingDropsPendingRepeatsAndReleasesNotes)
{
    setStep (0, 40, StepBehaviour::stutter);
    model->setStepStutter (0, 3);
    host.setPlain ("midiDelay", 100.0f);
    startAtZero();
    // At 10 ms the stutter's later repeats have not played yet. After the stop, no further note-on
    // may appear, and nothing may stay held.
    clock.advanceTo (10);
    model->stopSequencer();
    const auto countAtStop = host.notesOn().size();

    clock.advanceTo (2000);
    EXPECT_EQ (host.notesOn().size(), countAtStop) << "no note after the stop";
    EXPECT_TRUE (host.held.empty());
}

TEST_F (SequencerFixture, RestartingDoesNotReviveTheOldRunsActions)
{
    setStep (0, 40, StepBehaviour::shift);   // note-on due at 41 ms
    startAtZero();
    clock.advanceTo (10);
    model->stopSequencer();
    // The old run's shift note at 41 ms must not sound. Only the new run's note, 41 ms after the
    // restart, is expected.
    model->startSequencer();   // new run at 10 ms: its own shift note at 51 ms
    clock.advanceTo (60);
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 51 }));
}

TEST_F (SequencerFixture, DestroyingTheModelDropsPendingActionsAndFreesTheInput)
{
    setStep (0, 40, StepBehaviour::stutter);
    model->setStepStutter (0, 4);
    host.setPlain ("midiDelay", 100.0f);
    startAtZero();
    clock.advanceTo (5);
    const auto countAtClose = host.notesOn().size();
    // Destroying the model at 5 ms must stop all later notes, leave nothing held and return the
    // host to freeMode.
    model.reset();

    clock.advanceTo (3000);
    EXPECT_EQ (host.notesOn().size(), countAtClose);
    EXPECT_TRUE (host.held.empty());
    EXPECT_EQ (host.mode, SequencerHost::freeMode);
}

TEST_F (SequencerFixture, AllNotesOffReleasesOnlyWhatIsHeld)
{
    // Notes are played straight on the host, and the logs are cleared so that only what
    // allSequencerNotesOff sends is counted. Exactly two records are expected, for the two
    // channel-16 notes, and the last note resets to -1.
    host.noteOn (16, 10, 1.0f);
    host.noteOn (16, 90, 1.0f);
    host.noteOn (1, 20, 1.0f);   // a host note on another channel stays
    host.clearLogs();
    model->allSequencerNotesOff();
    ASSERT_EQ (host.notes.size(), 2u);
    EXPECT_TRUE (host.isNoteOn (1, 20));
    EXPECT_EQ (model->getLastNote(), -1);
}
