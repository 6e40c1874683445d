#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// juce::Synthesiser with the framework's voice-stealing rule, minus its allocation: the
// framework rebuilds a heap array on every steal, which must not happen on the audio thread.
class VoicePoolSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxStealableVoices = 16;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
};
