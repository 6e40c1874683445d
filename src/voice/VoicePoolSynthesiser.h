#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "voice/StepShape.h"

// juce::Synthesiser with the framework's voice-stealing rule, minus its allocation: the
// framework rebuilds a heap array on every steal, which must not happen on the audio thread.
class VoicePoolSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxStealableVoices = 16;

    // The slots that the shape messages in the block's MIDI name (null: none are sent).
    void setStepShapeEvents (const StepShapeEvents* events) noexcept { shapeEvents = events; }
    const StepShapeTable& getStepShapes() const noexcept { return shapeTable; }
    void handleMidiEvent (const juce::MidiMessage& m) override;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    void attachShapeTable() noexcept;

    const StepShapeEvents* shapeEvents = nullptr;
    StepShapeTable shapeTable;
    int voicesWithTable = 0;
};
