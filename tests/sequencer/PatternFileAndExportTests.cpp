// The pattern text format, the note log with its MIDI export and offline driving.
#include "SequencerFixture.h"
#include "sequencer/OfflineSequencer.h"
#include "sequencer/PatternFile.h"

namespace
{
// Covers every statement kind: global settings, banks, steps by note name and by number, fx,
// fxmaster, wire and current. Step numbers are 1-based, and "off" keeps a step inactive while
// still storing its settings.
const char* examplePattern = R"(# a test pattern
bpm 124
division 1/8
cut step on
param midiDelay 40
bank A loop 8
step 1 C2 vel=100
step 3 C#2 vel=70 beh=shift pan=-0.5
step 5 Eb1 stutter=3 oct=1
step 7 G1 beh=snag ramp=att:10:80:1 off
bank C loop 12
step 16 127 beh=skip att=0 dec=100 sus=5 rel=99 knob=cutoff:0.25 knob=oscMix:1
fx distortion on mix=0.7 pan=-0.2
fx 9 off mix=0.3 pitch=-12
fxmaster mix=0.8 pan=0.1
wire distortion flanger
wire 9 0
current C
)";
}

TEST (PatternFile, NoteNames)
{
    // C4 = (4 + 1) * 12 = 60, so octave -1 starts at 0. C#2 = 3 * 12 + 1 = 37 and Eb1 = 2 * 12 + 3
    // = 27.
    EXPECT_EQ (PatternFile::parseNote ("C4"), 60);
    EXPECT_EQ (PatternFile::parseNote ("C#2"), 37);
    EXPECT_EQ (PatternFile::parseNote ("Eb1"), 27);
    // Lowercase letters and octave -1 are read. G9 = 127 is the top; G#9 would be 128, so it gives
    // -1, as does an unknown letter.
    EXPECT_EQ (PatternFile::parseNote ("c-1"), 0);
    EXPECT_EQ (PatternFile::parseNote ("G9"), 127);
    EXPECT_EQ (PatternFile::parseNote ("G#9"), -1);
    // A plain number is taken as the MIDI note itself.
    EXPECT_EQ (PatternFile::parseNote ("64"), 64);
    EXPECT_EQ (PatternFile::parseNote ("H2"), -1);
}

TEST_F (SequencerFixture, PatternFileLoadsBanksStepsAndSettings)
{
    const auto result = PatternFile::load (examplePattern, *model, host);
    EXPECT_TRUE (result.problems.isEmpty()) << result.problems.joinIntoString ("\n");

    EXPECT_DOUBLE_EQ (model->getBpm(), 124.0);
    // "division 1/8" gives note division 1, the same value the restore test uses for 1/8.
    EXPECT_EQ (model->getNoteDivision(), 1);
    EXPECT_TRUE (model->isNoteCutOnStep());
    EXPECT_NEAR (host.plainOf ("midiDelay"), 40.0f, 0.01f);
    // "current C" selects bank index 2, so bank C's steps are what getPad shows.
    EXPECT_EQ (model->getCurrentBank(), 2);

    const auto& a = model->getBank (0);
    EXPECT_EQ (a.loopLength, 8);
    EXPECT_TRUE (a.steps[0].active);
    // "step 1 C2" lands in steps[0] with note 36.
    EXPECT_EQ (a.steps[0].note, 36);
    EXPECT_EQ (a.steps[2].behaviour, StepBehaviour::shift);
    EXPECT_FLOAT_EQ (a.steps[2].pan, -0.5f);
    EXPECT_EQ (a.steps[4].behaviour, StepBehaviour::stutter);
    EXPECT_EQ (a.steps[4].stutterCount, 3);
    EXPECT_EQ (a.steps[4].octave, 1);
    // Step 7 carries "off", so it is inactive. Its ramp att:10:80:1 still reads as OverTimeRamp
    // {10, 80, 1.0, true}.
    EXPECT_FALSE (a.steps[6].active);
    EXPECT_EQ (a.steps[6].ramps[StepRamp::attack], (OverTimeRamp { 10, 80, 1.0f, true }));
    EXPECT_FALSE (a.steps[1].active);

    // Bank C is current, so step 16 is pad 15, and its bare "127" is the note number.
    const auto& pad = model->getPad (15);
    EXPECT_EQ (pad.note, 127);
    EXPECT_EQ (pad.behaviour, StepBehaviour::skip);
    EXPECT_EQ (pad.decay, 100);
    EXPECT_EQ (model->getCurrentLoopLength(), 12);
    EXPECT_EQ (pad.recordedValues, (std::map<juce::String, float> { { "cutoff", 0.25f }, { "oscMix", 1.0f } }));

    const auto& fx = model->getFxMirror();
    // "distortion" is read as effect index 2 and "9" as index 9. "wire distortion flanger" sets
    // wires[2][7].
    EXPECT_TRUE (fx.enabled[2]);
    EXPECT_FLOAT_EQ (fx.level[2], 0.7f);
    EXPECT_FLOAT_EQ (fx.pan[2], -0.2f);
    EXPECT_FALSE (fx.enabled[9]);
    EXPECT_FLOAT_EQ (fx.level[9], 0.3f);
    EXPECT_FLOAT_EQ (fx.pitch[9], -12.0f);
    EXPECT_FLOAT_EQ (fx.masterMix, 0.8f);
    EXPECT_FLOAT_EQ (fx.masterPan, 0.1f);
    const auto wires = model->getFxConnections();
    // Counting every set wire proves the two wire lines added nothing else.
    int wired = 0;
    for (const auto& from : wires)
        for (bool w : from)
            wired += w ? 1 : 0;
    EXPECT_EQ (wired, 2);
    EXPECT_TRUE (wires[2][7] && wires[9][0]);
}

TEST_F (SequencerFixture, PatternFileReadsNoHalfOfAnFxLine)
{
    const auto before = model->getFxMirror();
    // Five lines each carry one bad value: mix 2, an unknown effect, a wire from delay to itself,
    // pan 5 and knob value 1.5. Each is reported and none is applied in part.
    const auto result = PatternFile::load ("fx distortion on mix=2\nfx nosuch on\nwire delay delay\nfxmaster pan=5\n"
                                           "step 1 C2 knob=cutoff:1.5\n",
                                           *model, host);
    EXPECT_EQ (result.problems.size(), 5);
    EXPECT_EQ (model->getFxMirror(), before) << "a line with a bad value changes nothing of the web";
    EXPECT_TRUE (model->getPad (0).recordedValues.empty());
}

TEST_F (SequencerFixture, PatternFileReportsBadLinesAndAppliesTheRest)
{
    // bpm 999 is rejected, leaving 120. Step 17, vel=101 and "foo" are also rejected. Only the
    // last line applies, giving pad 1 D2 = 38. Problems start with "line N:".
    const auto result = PatternFile::load ("bpm 999\nstep 17 C2\nstep 2 C2 vel=101\nfoo\nstep 2 D2\n", *model, host);
    EXPECT_EQ (result.problems.size(), 4);
    EXPECT_TRUE (result.problems[0].startsWith ("line 1:"));
    EXPECT_EQ (result.statementsApplied, 1);
    EXPECT_EQ (model->getPad (1).note, 38);
    EXPECT_DOUBLE_EQ (model->getBpm(), 120.0);
}

TEST_F (SequencerFixture, PatternFileRoundTrips)
{
    PatternFile::load (examplePattern, *model, host);
    // The written text is loaded into a fresh model with its own host and clock. Every step,
    // recorded value, current bank, tempo, effect setting and wire must then match.
    const auto text = PatternFile::write (*model);

    VirtualClock otherClock;
    FakeSequencerHost otherHost (otherClock);
    SequencerModel other (otherHost, otherClock);
    const auto result = PatternFile::load (text, other, otherHost);
    EXPECT_TRUE (result.problems.isEmpty()) << result.problems.joinIntoString ("\n") << "\n" << text;

    for (int b = 0; b < numSeqBanks; ++b)
    {
        EXPECT_EQ (other.getBank (b).loopLength, model->getBank (b).loopLength);
        for (int s = 0; s < numSeqSteps; ++s)
        {
            const auto& x = other.getBank (b).steps[(size_t) s];
            const auto& y = model->getBank (b).steps[(size_t) s];
            EXPECT_TRUE (x.samePatternAs (y)) << "bank " << b << " step " << s;
            EXPECT_EQ (x.recordedValues, y.recordedValues) << "bank " << b << " step " << s;
        }
    }
    EXPECT_EQ (other.getCurrentBank(), model->getCurrentBank());
    EXPECT_DOUBLE_EQ (other.getBpm(), model->getBpm());
    EXPECT_EQ (other.getFxMirror(), model->getFxMirror());
    EXPECT_EQ (other.getFxConnections(), model->getFxConnections());
}

//==============================================================================
TEST (OfflineSequencer, PlaysFromTimeZeroAndLogsEveryNoteAtItsMillisecond)
{
    // OfflineSequencer runs its own clock from sample positions. This clock only satisfies the
    // host constructor.
    VirtualClock unused;
    FakeSequencerHost host (unused);
    OfflineSequencer seq (host);
    // At the default 120 BPM and 1/16 steps are 125 ms apart and a 4-step loop repeats at 500. The
    // shifted step 3 is expected at 291 ms rather than its 250 slot.
    PatternFile::load ("bank A loop 4\nstep 1 C2\nstep 3 D2 beh=shift\n", seq.getModel(), host);
    seq.start();

    // 512-sample blocks at 48 kHz, as a renderer would run them.
    for (juce::int64 sample = 0; sample < 48000; sample += 512)
        seq.advanceToSample (sample, 48000.0);
    // The final call at exactly 48000 samples brings the clock to 1000 ms.
    seq.advanceToSample (48000, 48000.0);

    std::vector<std::pair<juce::int64, int>> ons;
    for (const auto& e : seq.getNoteLog().getEvents())
        if (e.isNoteOn)
            ons.push_back ({ e.timeMs, e.note });
    ASSERT_GE (ons.size(), 4u);
    EXPECT_EQ (ons[0], std::make_pair ((juce::int64) 0, 36));
    EXPECT_EQ (ons[1], std::make_pair ((juce::int64) 250 + 41, 38));
    EXPECT_EQ (ons[2], std::make_pair ((juce::int64) 500, 36));
    // Every note the host received, on and off, is also in the log.
    EXPECT_EQ (seq.getNoteLog().getEvents().size(), host.notes.size());
    EXPECT_EQ (seq.getClock().nowMs(), 1000);
}

TEST (OfflineSequencer, SampleTimesRoundDownToWholeMilliseconds)
{
    // sampleToMs rounds down: 44099 samples is 999.98 ms and gives 999. A rate of 0 gives 0.
    EXPECT_EQ (OfflineSequencer::sampleToMs (44100, 44100.0), 1000);
    EXPECT_EQ (OfflineSequencer::sampleToMs (44099, 44100.0), 999);
    EXPECT_EQ (OfflineSequencer::sampleToMs (4410, 44100.0), 100);
    EXPECT_EQ (OfflineSequencer::sampleToMs (10, 0.0), 0);
}

TEST (NoteEventLog, MidiFilePlacesNotesAtTheirTimesAtTheGivenTempo)
{
    NoteEventLog log;
    // Ons at 0 and 250 ms with velocities 1.0 and 0.5, each followed by an off 100 ms later. The
    // file should reproduce these times in seconds at 120 BPM.
    log.add ({ 0, true, 16, 36, 1.0f });
    log.add ({ 100, false, 16, 36, 0.0f });
    log.add ({ 250, true, 16, 38, 0.5f });
    log.add ({ 350, false, 16, 38, 0.0f });

    juce::MemoryOutputStream out;
    ASSERT_TRUE (log.writeMidiFile (out, 120.0));

    juce::MidiFile file;
    // false makes the stream read the output buffer directly instead of copying it.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    ASSERT_TRUE (file.readFrom (in));
    file.convertTimestampTicksToSeconds();

    std::vector<std::pair<double, int>> notes;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack (t))
        {
            const auto& m = holder->message;
            if (m.isNoteOnOrOff())
            {
                EXPECT_EQ (m.getChannel(), 16);
                // Note-offs are recorded as -1. Velocity 1.0 comes back as 127 and 0.5 as 64.
                notes.push_back ({ m.getTimeStamp(), m.isNoteOn() ? m.getVelocity() : -1 });
            }
        }
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_NEAR (notes[0].first, 0.0, 1e-6);
    EXPECT_NEAR (notes[1].first, 0.1, 1e-6);
    EXPECT_NEAR (notes[2].first, 0.25, 1e-6);
    EXPECT_EQ (notes[0].second, 127);
    EXPECT_EQ (notes[2].second, 64);
    EXPECT_EQ (notes[3].second, -1);
}
