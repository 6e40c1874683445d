/*
 * Collects CLAP note, note-expression and per-note modulation events into a fixed-capacity queue
 * as they arrive, then writeBlock flushes the queue in the order queued into a MIDI buffer and a
 * NoteValueEvents list and empties it. Note-ons become MIDI note-ons plus a tag entry built from
 * note id, port, channel and key, while wildcard note-offs, chokes and expressions become value
 * entries matched by whatever fields were given. A note-on that is dropped from a full queue, or
 * whose tag entry is refused, goes into unstarted. reportEnds then sends a CLAP note-end event for
 * every tag in the supplied end log and in unstarted, clearing both.
 */
#include "plugin/ClapNoteRouter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numKeys = 128;
constexpr int numChannels = 16;
constexpr double maxTuningSemitones = 120.0;
constexpr double maxVolume = 4.0;
constexpr double panCentre = 0.5;

bool isKey (int key) noexcept { return key >= 0 && key < numKeys; }
bool isChannel (int channel) noexcept { return channel >= 0 && channel < numChannels; }

// CLAP counts channels 0..15 and uses -1 for any; the pool counts them 1..16 as MIDI does.
int midiChannel (int clapChannel) noexcept { return isChannel (clapChannel) ? clapChannel + 1 : -1; }

// Each field that is negative or out of range becomes -1, the wildcard; for example key 200 gives
// -1, and CLAP channel 3 gives MIDI channel 4.
NoteMatch matchOf (int noteId, int port, int channel, int key) noexcept
{
    NoteMatch m;
    m.id = noteId >= 0 ? noteId : -1;
    m.port = port >= 0 ? port : -1;
    m.channel = midiChannel (channel);
    m.key = isKey (key) ? key : -1;
    return m;
}

// A note-on always sounds: velocity 0 would turn it into a note-off.
juce::uint8 noteOnVelocity (double v) noexcept
{
    // For example, 0.5 gives lround (63.5) = 64, and 0.0 is raised to 1.
    return (juce::uint8) std::clamp ((int) std::lround (v * 127.0), 1, 127);
}

juce::uint8 noteOffVelocity (double v) noexcept
{
    // Unlike a note-on, a note-off keeps 0 as a valid velocity.
    return (juce::uint8) std::clamp ((int) std::lround (v * 127.0), 0, 127);
}
} // namespace

void ClapNoteRouter::add (const Pending& p) noexcept
{
    // With the queue full, a note-on is recorded in unstarted so the host still hears that it
    // ended; any other kind of event is dropped.
    if (numPending < capacity)
        pending[(size_t) numPending++] = p;
    else if (p.kind == Pending::Kind::noteOn)
        dropNote (p.entry.tag);
}

void ClapNoteRouter::dropNote (const NoteTag& tag) noexcept
{
    unstarted.add (tag);
}

void ClapNoteRouter::addEntry (NoteValueEntry::Kind kind, const NoteMatch& match, int field, float value, int time) noexcept
{
    Pending p;
    p.time = time;
    p.entry.kind = kind;
    p.entry.match = match;
    p.entry.field = field;
    p.entry.value = value;
    add (p);
}

ClapNoteRouter::Pending ClapNoteRouter::midiNote (Pending::Kind kind, const clap_event_note& n, int time) noexcept
{
    Pending p;
    p.kind = kind;
    p.time = time;
    p.key = n.key;
    // Callers check isChannel first, so CLAP channels 0..15 become MIDI channels 1..16 here.
    p.channel = n.channel + 1;
    p.velocity = (float) n.velocity;
    return p;
}

void ClapNoteRouter::receive (const clap_event_header_t& event, int time) noexcept
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    switch (event.type)
    {
        case CLAP_EVENT_NOTE_ON:
        {
            const auto& n = reinterpret_cast<const clap_event_note&> (event);
            // A key outside 0..127 or a channel outside 0..15 discards the note-on.
            if (! isKey (n.key) || ! isChannel (n.channel))
                return;   // a note-on names its key and channel
            auto p = midiNote (Pending::Kind::noteOn, n, time);
            p.entry.kind = NoteValueEntry::Kind::tagNextNote;
            // A missing note id stays -1 and a negative port becomes 0, so the tag always names a
            // concrete port, channel and key.
            p.entry.tag = { n.note_id >= 0 ? n.note_id : -1, std::max (0, (int) n.port_index), p.channel, p.key };
            add (p);
            return;
        }
        case CLAP_EVENT_NOTE_OFF:
        {
            const auto& n = reinterpret_cast<const clap_event_note&> (event);
            // A MIDI note-off needs a concrete key and channel; with either one a wildcard, the
            // release is queued as a matched entry instead.
            if (isKey (n.key) && isChannel (n.channel))
                add (midiNote (Pending::Kind::noteOff, n, time));
            else
                addEntry (NoteValueEntry::Kind::release, matchOf (n.note_id, n.port_index, n.channel, n.key), 0, 0.0f, time);
            return;
        }
        case CLAP_EVENT_NOTE_CHOKE:
        {
            const auto& n = reinterpret_cast<const clap_event_note&> (event);
            addEntry (NoteValueEntry::Kind::choke, matchOf (n.note_id, n.port_index, n.channel, n.key), 0, 0.0f, time);
            return;
        }
        case CLAP_EVENT_NOTE_EXPRESSION:
        {
            const auto& e = reinterpret_cast<const clap_event_note_expression&> (event);
            if (! std::isfinite (e.value))
                return;
            int field = -1;
            float value = 0.0f;
            switch (e.expression_id)
            {
                case CLAP_NOTE_EXPRESSION_TUNING:
                    field = NoteValues::tuning;
                    value = (float) std::clamp (e.value, -maxTuningSemitones, maxTuningSemitones);
                    break;
                case CLAP_NOTE_EXPRESSION_VOLUME:
                    field = NoteValues::volume;
                    value = (float) std::clamp (e.value, 0.0, maxVolume);
                    break;
                case CLAP_NOTE_EXPRESSION_PAN:
                    field = NoteValues::panPosition;
                    // Maps CLAP pan 0..1 onto -1..+1; for example 0.75 gives (0.75 - 0.5) * 2 =
                    // 0.5.
                    value = (float) ((std::clamp (e.value, 0.0, 1.0) - panCentre) * 2.0);
                    break;
                default:
                    return;   // vibrato, expression, brightness and pressure have no voice stage to move
            }
            addEntry (NoteValueEntry::Kind::setValue, matchOf (e.note_id, e.port_index, e.channel, e.key), field, value, time);
            return;
        }
        default:
            return;
    }
}

void ClapNoteRouter::receiveModulation (const clap_event_param_mod& event, int time, int field) noexcept
{
    // The field indexes the NoteValues offsets; an out-of-range field or a non-finite amount
    // queues nothing.
    if (field < 0 || field >= NoteValues::numOffsets || ! std::isfinite (event.amount))
        return;
    addEntry (NoteValueEntry::Kind::setValue, matchOf (event.note_id, event.port_index, event.channel, event.key), field,
              (float) event.amount, time);
}

void ClapNoteRouter::writeBlock (juce::MidiBuffer& midi, NoteValueEvents& events, int numSamples) noexcept
{
    const int last = std::max (0, numSamples - 1);
    for (int i = 0; i < numPending; ++i)
    {
        const auto& p = pending[(size_t) i];
        // Times are clamped into the block; with numSamples 0, last is 0 and every event lands at
        // offset 0.
        const int at = std::clamp (p.time, 0, last);
        switch (p.kind)
        {
            case Pending::Kind::noteOn:
                // The tag entry is added before the MIDI note-on at the same offset; if it is
                // refused, the note still plays and its tag goes to unstarted.
                if (! events.add (p.entry, midi, at))
                    dropNote (p.entry.tag);   // it sounds, but untagged: the host hears it has ended
                midi.addEvent (juce::MidiMessage::noteOn (p.channel, p.key, noteOnVelocity (p.velocity)), at);
                break;
            case Pending::Kind::noteOff:
                midi.addEvent (juce::MidiMessage::noteOff (p.channel, p.key, noteOffVelocity (p.velocity)), at);
                break;
            case Pending::Kind::entry:
                events.add (p.entry, midi, at);
                break;
        }
    }
    // The queue is emptied every block, so events from one block never carry over into the next.
    numPending = 0;
}

void ClapNoteRouter::reportEnds (NoteEndLog& ends, const clap_output_events& out, std::uint32_t time) noexcept
{
    auto tell = [&out, time] (const NoteTag& tag) {
        clap_event_note e {};
        e.header.size = sizeof (e);
        e.header.time = time;
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.header.type = CLAP_EVENT_NOTE_END;
        e.header.flags = 0;
        e.note_id = tag.id;
        e.port_index = (int16_t) tag.port;
        // The pool's 1..16 channel is turned back into CLAP's 0..15, and port and key are narrowed
        // to the header's 16-bit fields.
        e.channel = (int16_t) (tag.channel - 1);
        e.key = (int16_t) tag.key;
        e.velocity = 0.0;
        out.try_push (&out, &e.header);
    };
    for (int i = 0; i < ends.size(); ++i)
        tell (ends[i]);
    // Both lists are cleared after sending, so each end is reported by only one call.
    ends.clear();
    for (int i = 0; i < unstarted.size(); ++i)
        tell (unstarted[i]);
    unstarted.clear();
}
