/*
 * Keeps every note as an event with whole milliseconds, plus its exact time at the same index in
 * exactMs. Events come from the model's observer or from addPlayed, which also tracks which
 * pitches it left sounding. finish closes those and fixes the track end, and toMidiFile turns
 * exact times into ticks in one track after a tempo event.
 */
#include "sequencer/NoteEventLog.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackBpm = 120.0;
constexpr double microsecondsPerMinute = 60000000.0;
}

void NoteEventLog::attachTo (SequencerModel& model)
{
    model.setNoteObserver ([this] (const SequencerModel::NoteEvent& e) { add (e); });
}

void NoteEventLog::addPlayed (const PlayedNote& n, double sampleRate, int channel)
{
    if (! juce::isPositiveAndBelow (n.note, 128))
        return;
    // Example: sample 22050 plus alignedBy 0 at 44100 Hz gives 500 ms; a sample rate of 0 or below
    // puts the note at 0.
    const double ms = sampleRate > 0.0 ? (double) (n.sample + n.alignedBy) * 1000.0 / sampleRate : 0.0;
    channel = juce::jlimit (1, 16, channel);
    auto add = [&] (bool on, float velocity) {
        events.push_back ({ (juce::int64) std::floor (ms), on, channel, n.note, velocity });
        exactMs.push_back (ms);
        // Only notes added here are tracked, so finish never closes notes that came through add.
        sounding[(size_t) n.note] = on;
    };

    // The same notes as the plug-in's MIDI output: a silent step (a note-on of velocity 0
    // would read as a note-off) is left out, and a note that sounds again ends first.
    if (n.isNoteOn)
    {
        if (juce::MidiMessage::floatValueToMidiByte (n.velocity) == 0)
            return;
        // A retrigger writes the note-off and the new note-on at the same time, in that order.
        if (sounding[(size_t) n.note])
            add (false, 0.0f);
        add (true, n.velocity);
    }
    else if (sounding[(size_t) n.note])
    {
        add (false, 0.0f);
    }
}

void NoteEventLog::finish (double end)
{
    // A file must not leave a note hanging: a DAW would stretch it to the end of the song.
    for (int note = 0; note < 128; ++note)
    {
        if (! sounding[(size_t) note])
            continue;
        // Reuses the channel of the note's latest event for its note-off.
        const auto& last = *std::find_if (events.rbegin(), events.rend(), [note] (const auto& e) { return e.note == note; });
        events.push_back ({ (juce::int64) std::floor (end), false, last.channel, note, 0.0f });
        exactMs.push_back (end);
        sounding[(size_t) note] = false;
    }
    endMs = end;
}

juce::MidiFile NoteEventLog::toMidiFile (double bpm) const
{
    if (! (bpm > 0.0))
        bpm = fallbackBpm;

    // At 120 bpm: 960 x 120 / 60000 = 1.92 ticks per ms, so 500 ms lands on tick 960, one quarter
    // note.
    const double ticksPerMs = ticksPerQuarterNote * bpm / 60000.0;
    juce::MidiMessageSequence track;

    // Microseconds per quarter note: 60,000,000 / 120 = 500,000.
    auto tempo = juce::MidiMessage::tempoMetaEvent ((int) std::lround (microsecondsPerMinute / bpm));
    tempo.setTimeStamp (0.0);
    track.addEvent (tempo);

    double lastTick = 0.0;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        const double tick = std::round (exactMs[i] * ticksPerMs);
        auto m = e.isNoteOn ? juce::MidiMessage::noteOn (e.channel, e.note, e.velocity)
                            : juce::MidiMessage::noteOff (e.channel, e.note);
        m.setTimeStamp (tick);
        track.addEvent (m);
        lastTick = std::max (lastTick, tick);
    }

    auto end = juce::MidiMessage::endOfTrack();
    // The track ends at the later of the last note and the finish time.
    end.setTimeStamp (endMs.has_value() ? std::max (lastTick, std::round (*endMs * ticksPerMs)) : lastTick);
    track.addEvent (end);
    track.sort();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);
    return file;
}

bool NoteEventLog::writeMidiFile (juce::OutputStream& out, double bpm) const
{
    return toMidiFile (bpm).writeTo (out, 1);
}
