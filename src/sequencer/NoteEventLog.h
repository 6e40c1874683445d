#pragma once

#include "sequencer/SequencerModel.h"
#include "sequencer/StepPlayer.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <optional>
#include <vector>

// Every note the sequencer sent, with the millisecond at which it sent it, and its export as a
// standard MIDI file.
class NoteEventLog
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    // Records everything the model sends from now on (replaces the model's note observer).
    void attachTo (SequencerModel& model);
    void add (const SequencerModel::NoteEvent& e)
    {
        events.push_back (e);
        exactMs.push_back ((double) e.timeMs);
    }
    // A note the audio-thread player sent, kept at its exact time on the host's timeline, on
    // the given channel.
    void addPlayed (const PlayedNote& n, double sampleRate, int channel);
    // The log ends at `endMs`: notes still sounding end there, and so does the track.
    void finish (double endMs);
    void clear()
    {
        events.clear();
        exactMs.clear();
        endMs.reset();
        sounding.fill (false);
    }
    const std::vector<SequencerModel::NoteEvent>& getEvents() const { return events; }

    // One track: a tempo event for `bpm`, then the notes at their times converted to ticks at
    // that tempo, so a DAW at the same tempo places them exactly where they sounded.
    juce::MidiFile toMidiFile (double bpm) const;
    bool writeMidiFile (juce::OutputStream& out, double bpm) const;

private:
    std::vector<SequencerModel::NoteEvent> events;
    std::vector<double> exactMs;
    std::optional<double> endMs;
    std::array<bool, 128> sounding {};   // notes added by addPlayed and not ended yet
};
