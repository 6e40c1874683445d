#pragma once

#include "sequencer/NoteEventLog.h"
#include "sequencer/SequencerModel.h"
#include "sequencer/VirtualClock.h"

// The sequencer on a virtual clock, for offline rendering: the renderer supplies a host over its
// processor, starts the sequencer at time 0 and, before rendering each audio block, advances the
// clock to the block's start so every note and parameter change due by then has reached the
// processor, exactly as the editor's timer would have delivered it live. Every note sent is
// recorded for MIDI export.
//
//     OfflineSequencer seq (myHost);
//     PatternFile::load (text, seq.getModel(), myHost);
//     seq.start();
//     for (juce::int64 sample = 0; sample < total; sample += blockSize)
//     {
//         seq.advanceToSample (sample, sampleRate);
//         processor.processBlock (buffer, midi);
//     }
//     seq.getNoteLog().writeMidiFile (stream, seq.getModel().getBpm());
class OfflineSequencer
{
public:
    explicit OfflineSequencer (SequencerHost& host);

    SequencerModel& getModel() { return model; }
    VirtualClock& getClock() { return clock; }
    const NoteEventLog& getNoteLog() const { return noteLog; }

    void start() { model.startSequencer(); }
    void stop() { model.stopSequencer(); }

    // Runs every timer tick and delayed action due up to and including `timeMs`.
    void advanceTo (juce::int64 timeMs) { clock.advanceTo (timeMs); }
    // The same for the time of a sample: floor(sample x 1000 / sampleRate) milliseconds.
    void advanceToSample (juce::int64 sampleIndex, double sampleRate);
    static juce::int64 sampleToMs (juce::int64 sampleIndex, double sampleRate);

private:
    // Both outlive the model: its destructor stops its timer and sends the note-offs of held
    // notes, which the log records.
    VirtualClock clock;
    NoteEventLog noteLog;
    SequencerModel model;
};
