#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "voice/FilterBatch.h"
#include "voice/NoteValueEvents.h"
#include "voice/StepShape.h"

#include <array>

class SynthVoice;

// juce::Synthesiser with the framework's voice-stealing rule, minus its allocation: the
// framework rebuilds a heap array on every steal, which must not happen on the audio thread.
class VoicePoolSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxStealableVoices = 16;

    // The slots that the shape messages in the block's MIDI name (null: none are sent).
    void setStepShapeEvents (const StepShapeEvents* events) noexcept { shapeEvents = events; }
    const StepShapeTable& getStepShapes() const noexcept { return shapeTable; }

    // Values a host gives single notes (NoteValueEvents in the block's MIDI name them; null:
    // none are sent). The ranges are the parameters' the offsets move through.
    void setNoteValueEvents (const NoteValueEvents* events) noexcept { noteEvents = events; }
    void setNoteOffsetRanges (const NoteOffsetRanges& ranges) noexcept { noteContext.ranges = ranges; }
    // Host notes that ended since the log was last cleared (by whoever tells the host).
    NoteEndLog& getNoteEnds() noexcept { return noteContext.ends; }
    const NoteValues::Array& getEveryNoteValues() const noexcept { return noteContext.everyNote; }
    // Off: the events are passed by, as a reference for what the values cost when unused.
    void setNoteValuesEnabled (bool enabled) noexcept { noteValuesEnabled = enabled; }

    void handleMidiEvent (const juce::MidiMessage& m) override;

    // Off: each voice renders its whole chain alone (a reference for the side-by-side filters).
    void setFiltersSideBySide (bool enabled) noexcept { filtersSideBySide = enabled; }

protected:
    // Every voice up to its filter, then the filters (with the drive and shaper at twice the
    // rate) side by side, then every voice's sum, in voice order as the framework adds them.
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    void attachShapeTable() noexcept;
    void applyShapeEvent (const StepShapeEvents::Entry& e) noexcept;
    void applyNoteValueEvent (const NoteValueEntry& e) noexcept;
    bool startsTaggedNote (const juce::MidiMessage& m) const noexcept;
    void endUnstartedNote() noexcept;

    bool collectSynthVoices() noexcept;
    void runWaitingFilters (int numVoices) noexcept;

    // Lanes of equal length, filter mode and stages run together (in practice: all of them).
    struct WaitingLane
    {
        FilterLane lane;
        int numSamples, mode;
        bool stages;
    };
    // Scratch for the filter pass, kept here: built on the stack it was cleared every span,
    // also when no voice had a filter waiting.
    std::array<WaitingLane, 2 * maxStealableVoices> waiting;
    std::array<FilterLane, 2 * maxStealableVoices> group;

    const StepShapeEvents* shapeEvents = nullptr;
    const NoteValueEvents* noteEvents = nullptr;
    VoiceNoteContext noteContext;
    bool noteValuesEnabled = true;
    bool filtersSideBySide = true;
    std::array<SynthVoice*, maxStealableVoices> synthVoices {};
    int numSynthVoices = -1; // -1: not collected since the pool last changed
    StepShapeTable shapeTable;
    int voicesWithTable = 0;
};
