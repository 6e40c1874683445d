// The pattern as a MIDI file, as the "MIDI" handle drags it out: one pass of the loop (or of the
// bank chain) at the tempo, on the output's channel, every note ended by the pass's end.
#include "SequencerFixture.h"

namespace
{
struct FileNote
{
    double tick;
    bool on;
    int note, channel;
};

std::vector<FileNote> notesOf (const juce::MidiFile& file)
{
    std::vector<FileNote> out;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* e : *file.getTrack (t))
            if (e->message.isNoteOnOrOff())
                out.push_back ({ e->message.getTimeStamp(), e->message.isNoteOn(), e->message.getNoteNumber(),
                                 e->message.getChannel() });
    return out;
}

double endOfTrack (const juce::MidiFile& file)
{
    for (const auto* e : *file.getTrack (0))
        if (e->message.isEndOfTrackMetaEvent())
            return e->message.getTimeStamp();
    return -1.0;
}
}

class PatternMidiExport : public SequencerFixture
{
};

TEST_F (PatternMidiExport, OnePassOfTheLoopWithEveryNoteEndedByItsEnd)
{
    // 120 BPM, "1/16", eight steps: a sixteenth is 240 ticks, the gate 100 ms (192 ticks). The
    // snag on step 7 would hold past the loop's end: it ends there.
    model->setBpmText ("120");
    model->setLoopLength (8);
    setStep (0, 45);
    setStep (3, 48);
    setStep (7, 52, StepBehaviour::snag);
    const auto file = model->loopAsMidiFile();

    EXPECT_EQ (file.getTimeFormat(), 960);
    ASSERT_EQ (file.getNumTracks(), 1);
    const auto* tempo = file.getTrack (0)->getEventPointer (0);
    ASSERT_TRUE (tempo->message.isTempoMetaEvent());
    EXPECT_NEAR (tempo->message.getTempoSecondsPerQuarterNote(), 0.5, 1.0e-9);

    const std::vector<std::tuple<double, bool, int>> expected { { 0, true, 45 },   { 192, false, 45 },  { 720, true, 48 },
                                                                { 912, false, 48 }, { 1680, true, 52 }, { 1920, false, 52 } };
    const auto notes = notesOf (file);
    ASSERT_EQ (notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].tick, std::get<0> (expected[i])) << i;
        EXPECT_EQ (notes[i].on, std::get<1> (expected[i])) << i;
        EXPECT_EQ (notes[i].note, std::get<2> (expected[i])) << i;
        EXPECT_EQ (notes[i].channel, 1) << i;
    }
    EXPECT_EQ (endOfTrack (file), 1920.0) << "the file is exactly one loop long";
}

TEST_F (PatternMidiExport, WithBankLoopingTheWholeChainFromItsStartBank)
{
    // B -> C, bank B with a twelve-step loop: B plays 0..11 then 0..3 in its sixteen steps,
    // then C its sixteen; started from whatever bank shows.
    fillDistinctBanks ({ 16, 12, 16, 16 });
    model->setBankLoop (1, 2);
    model->switchToBank (3);
    model->setBpmText ("120");
    const auto file = model->loopAsMidiFile();

    std::vector<int> ons;
    for (const auto& n : notesOf (file))
        if (n.on)
            ons.push_back (n.note);
    std::vector<int> expected;
    for (int k = 0; k < 16; ++k)
        expected.push_back (32 + k % 12);
    for (int k = 0; k < 16; ++k)
        expected.push_back (64 + k);
    EXPECT_EQ (ons, expected);
    EXPECT_EQ (endOfTrack (file), 32.0 * 240.0);
    EXPECT_EQ (model->loopMidiFileName(), "ZELVORA B-C.mid");
}

TEST_F (PatternMidiExport, NotesGoOnTheOutputsChannelEvenWhileItIsOff)
{
    setStep (0, 45);
    model->setMidiOutChannel (7);
    for (const auto& n : notesOf (model->loopAsMidiFile()))
        EXPECT_EQ (n.channel, 7);
    model->setMidiOutChannel (0);
    for (const auto& n : notesOf (model->loopAsMidiFile()))
        EXPECT_EQ (n.channel, 7);
    EXPECT_EQ (model->loopMidiFileName(), "ZELVORA A.mid");
}

TEST_F (PatternMidiExport, AFractionalStepLengthKeepsTheNotesOnTheirTicks)
{
    // 137 BPM, "1/16T", sixteen steps: each step 160 ticks, whatever the samples are.
    model->setBpmText ("137");
    model->setNoteDivision (5);
    for (int i = 0; i < numSeqSteps; ++i)
        setStep (i, 40 + i);
    const auto file = model->loopAsMidiFile();
    std::vector<double> ticks;
    for (const auto& n : notesOf (file))
        if (n.on)
            ticks.push_back (n.tick);
    ASSERT_EQ (ticks.size(), 16u);
    for (size_t k = 0; k < ticks.size(); ++k)
        EXPECT_EQ (ticks[k], 160.0 * (double) k) << k;
    EXPECT_EQ (endOfTrack (file), 16.0 * 160.0);
}
