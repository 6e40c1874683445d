#include <gtest/gtest.h>

#include "ClapNoteRender.h"

// Note ids are honoured, and the end of each host note goes back to the host (CLAP_EVENT_NOTE_END,
// with the note's id, port, channel and key) once its voice has fallen silent: after its release,
// when a ninth note takes its voice, when the host chokes it, or at once when it never sounded.
namespace
{
using namespace claptest;
constexpr double releaseSeconds = 0.05;   // heldSines

int blockOf (double seconds) { return (int) (seconds * noteRate / noteBlock); }

std::vector<int32_t> idsOf (const std::vector<clap_event_note>& ends)
{
    std::vector<int32_t> ids;
    for (const auto& e : ends)
        ids.push_back (e.note_id);
    return ids;
}

TEST (ClapNoteEnd, ComesWhenTheVoiceFallsSilentAfterItsRelease)
{
    NoteScenario s;
    s.patch = heldSines();
    s.notes = { { 7, 45 }, { 8, 52 } };
    s.blocks = blockOf (0.6);
    const int offBlock = blockOf (0.2);
    s.events = [offBlock] (EventList& e, const Instance&, int b) {
        if (b == offBlock)
        {
            e.noteOff (10, 7, 45);
            e.note (CLAP_EVENT_NOTE_OFF, 20, 8, -1, -1);   // by its id alone
        }
    };
    const auto r = renderNotes (s);
    ASSERT_EQ (r.ends.size(), 2u);
    for (const auto& end : r.ends)
    {
        SCOPED_TRACE (end.note_id);
        const int16_t key = end.note_id == 7 ? 45 : 52;
        EXPECT_EQ (end.key, key);
        EXPECT_EQ (end.channel, 0);
        EXPECT_EQ (end.port_index, 0);
        // Not before the release has run its course, and within the block where it did.
        const double released = offBlock * (double) noteBlock + releaseSeconds * noteRate;
        EXPECT_GE (end.header.time, released);
        EXPECT_LT (end.header.time, released + 2 * noteBlock);
    }
    EXPECT_TRUE (r.violations.empty()) << r.violations.front();
}

TEST (ClapNoteEnd, ComesForAStolenChokedOrNeverStartedNote)
{
    // Nine notes on eight voices: the oldest note that is neither the lowest nor the highest is
    // taken over and ends there; the host chokes another one; the rest hold.
    NoteScenario s;
    s.patch = heldSines();
    for (int i = 0; i < 8; ++i)
        s.notes.push_back ({ 100 + i, (int16_t) (36 + 3 * i) });
    s.blocks = 40;
    s.events = [] (EventList& e, const Instance&, int b) {
        if (b == 10)
            e.noteOn (30, 200, 70);
        if (b == 20)
            e.note (CLAP_EVENT_NOTE_CHOKE, 5, 103, -1, -1);
    };
    const auto r = renderNotes (s);
    ASSERT_EQ (idsOf (r.ends), (std::vector<int32_t> { 101, 103 }));
    EXPECT_GE (r.ends[0].header.time, 10u * noteBlock + 30);
    EXPECT_LT (r.ends[0].header.time, 11u * noteBlock);
    EXPECT_GE (r.ends[1].header.time, 20u * noteBlock);
    EXPECT_LT (r.ends[1].header.time, 21u * noteBlock);

    // In SEQ mode host notes pick banks or are dropped: they never sound, and end at once.
    Host host;
    juce::XmlElement root ("ZelvoraState");
    root.setAttribute ("version", 4);
    root.createNewChildElement ("Sequencer")->setAttribute ("noteInputMode", 1);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (root, state);
    auto clap = restored (host, state, noteRate, noteBlock);
    ASSERT_NE (clap, nullptr);
    EventList events;
    events.noteOn (12, 31, 61);   // bank B
    events.noteOn (40, 32, 48);   // dropped
    OutputList out;
    clap->process (noteBlock, events, out);
    const auto ends = out.all<clap_event_note> (CLAP_EVENT_NOTE_END);
    EXPECT_EQ (idsOf (ends), (std::vector<int32_t> { 31, 32 }));
}

TEST (ClapNoteEnd, ComesForTheLastNoteOfAKeyPlayedAgainWhenItsReleaseEnds)
{
    // As with MIDI: the new note releases the one still held on its key; the new one holds.
    NoteScenario s;
    s.patch = heldSines();
    s.notes = { { 1, 45 } };
    s.blocks = 60;
    s.events = [] (EventList& e, const Instance&, int b) {
        if (b == 10)
            e.noteOn (0, 2, 45);
    };
    const auto r = renderNotes (s);
    ASSERT_EQ (idsOf (r.ends), (std::vector<int32_t> { 1 }));
    const double released = 10.0 * noteBlock + releaseSeconds * noteRate;
    EXPECT_GE (r.ends[0].header.time, released);
    EXPECT_LT (r.ends[0].header.time, released + 2 * noteBlock);
}

TEST (ClapNoteEnd, ComesOnlyForTheHostsNamedNotes)
{
    // A note in the MIDI dialect has no CLAP end; the sequencer's own notes have none either.
    NoteScenario s;
    s.patch = heldSines();
    s.blocks = 60;
    s.events = [] (EventList& e, const Instance&, int b) {
        if (b == 0)
            e.midi (0, 0x90, 45, 100);
        if (b == 10)
            e.midi (0, 0x80, 45, 0);
    };
    const auto r = renderNotes (s);
    EXPECT_GT (rmsOf (r.left), 0.0f);
    EXPECT_TRUE (r.ends.empty());
}
}
