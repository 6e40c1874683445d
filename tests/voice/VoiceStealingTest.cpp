#include <gtest/gtest.h>

#include <random>

#include "voice/Voice.h"
#include "voice/VoicePoolSynthesiser.h"

// The pool's allocation-free stealing must pick exactly the voices the framework's rule picks.
namespace
{
// Holds its note until stopped without tail, so released voices stay stealable.
class HeldVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool allowTailOff) override
    {
        if (! allowTailOff)
            clearCurrentNote();
    }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
};

template <typename Synth>
void fill (Synth& synth)
{
    synth.setNoteStealingEnabled (true);
    for (int i = 0; i < 8; ++i)
        synth.addVoice (new HeldVoice());
    synth.addSound (new BasicSound());
    synth.setCurrentPlaybackSampleRate (48000.0);
}

std::vector<int> notesPerVoice (const juce::Synthesiser& synth)
{
    std::vector<int> notes;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        notes.push_back (synth.getVoice (i)->getCurrentlyPlayingNote());
    return notes;
}

TEST (VoiceStealing, MatchesTheFrameworksRuleOnRandomPlaying)
{
    juce::Synthesiser reference;
    VoicePoolSynthesiser pool;
    fill (reference);
    fill (pool);

    std::mt19937 random (1234);
    std::uniform_int_distribution<int> note (30, 60), action (0, 9);
    juce::AudioBuffer<float> buffer (2, 16);
    for (int event = 0; event < 2000; ++event)
    {
        juce::MidiBuffer midi;
        const int a = action (random);
        const int n = note (random);
        if (a < 6)
            midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
        else if (a < 9)
            midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
        else
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, (event / 10) % 2 == 0 ? 127 : 0), 0);
        reference.renderNextBlock (buffer, midi, 0, 16);
        pool.renderNextBlock (buffer, midi, 0, 16);
        ASSERT_EQ (notesPerVoice (pool), notesPerVoice (reference)) << "event " << event;
    }
}
}
