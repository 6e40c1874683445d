#include "sequencer/NoteEventLog.h"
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

void NoteEventLog::addPlayed (const PlayedNote& n, double sampleRate)
{
    const double ms = sampleRate > 0.0 ? (double) n.sample * 1000.0 / sampleRate : 0.0;
    events.push_back ({ (juce::int64) std::floor (ms), n.isNoteOn, sequencerMidiChannel, n.note, n.velocity });
    exactMs.push_back (ms);
}

juce::MidiFile NoteEventLog::toMidiFile (double bpm) const
{
    if (! (bpm > 0.0))
        bpm = fallbackBpm;

    const double ticksPerMs = ticksPerQuarterNote * bpm / 60000.0;
    juce::MidiMessageSequence track;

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
    end.setTimeStamp (lastTick);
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
