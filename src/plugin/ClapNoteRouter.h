#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <clap/events.h>

#include <array>

#include "voice/NoteValueEvents.h"

// CLAP's note events, note expressions and modulation of single notes, turned into what the
// voice pool understands: each host note-on goes into the block's MIDI right after the tag that
// names it, note-offs that name a key and channel go in as MIDI (so that the SEQ mode hears them
// as it hears any host note), and everything else as NoteValueEvents at its sample. The ends of
// host notes go back to the host as CLAP_EVENT_NOTE_END. Audio thread, or a parameter flush,
// which never runs beside it; it allocates nothing.
class ClapNoteRouter
{
public:
    static constexpr int capacity = 1024;

    // A note event or note expression for the coming block, `time` samples into it.
    void receive (const clap_event_header_t& event, int time) noexcept;
    // A parameter's modulation, of the notes it addresses or of every note, moving `field`.
    void receiveModulation (const clap_event_param_mod& event, int time, int field) noexcept;

    // Writes what arrived for this block into its MIDI and the pool's events, in arrival order.
    void writeBlock (juce::MidiBuffer& midi, NoteValueEvents& events, int numSamples) noexcept;

    // Tells the host of the notes whose voices fell silent (and of notes that never found room),
    // at `time`, and clears the log.
    void reportEnds (NoteEndLog& ends, const clap_output_events& out, std::uint32_t time) noexcept;

private:
    struct Pending
    {
        enum class Kind { noteOn, noteOff, entry };
        Kind kind = Kind::entry;
        int time = 0;
        int key = 0, channel = 1;
        float velocity = 0.0f;
        NoteValueEntry entry;   // the tag for a note-on
    };

    // A note-on or note-off that goes into the block's MIDI (key and channel given).
    static Pending midiNote (Pending::Kind kind, const clap_event_note& n, int time) noexcept;
    void add (const Pending& p) noexcept;
    void addEntry (NoteValueEntry::Kind kind, const NoteMatch& match, int field, float value, int time) noexcept;
    void dropNote (const NoteTag& tag) noexcept;

    std::array<Pending, capacity> pending {};
    int numPending = 0;
    // Host notes that never reached a voice (no room): they end at once.
    NoteEndLog unstarted;
};
