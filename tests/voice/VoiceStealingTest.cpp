#include <gtest/gtest.h>

#include <random>

#include "voice/Voice.h"
#include "voice/VoicePoolSynthesiser.h"
#include "VoiceTestRig.h"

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

namespace
{
// Eight held sines and then a ninth note: the stolen voice fades out instead of stopping dead.
TEST (VoiceStealing, TheStolenVoiceFadesOverAFewMilliseconds)
{
    using namespace voicetest;
    Rig rig (8);
    VoiceParams p = cleanPatch();
    p.modLevel = 0.1f;
    p.phaseMemory = 1.0f; // fixed start phases: random ones made the chord's own steps vary from run to run
    rig.setParams (p);
    for (int n = 0; n < 8; ++n)
        rig.noteOn (45 + 2 * n, 100);
    const auto held = rig.render (rig.samples (100.0));
    rig.noteOn (81, 100);
    const auto after = rig.render (rig.samples (50.0));

    // The signal's own largest step, before the steal and once the new note has settled.
    float steadyStep = 0.0f;
    for (int i = held.size() / 2; i < held.size(); ++i)
        steadyStep = std::max (steadyStep, std::abs (held.left[(size_t) i] - held.left[(size_t) i - 1]));
    for (int i = rig.samples (20.0); i < after.size(); ++i)
        steadyStep = std::max (steadyStep, std::abs (after.left[(size_t) i] - after.left[(size_t) i - 1]));
    float stealStep = std::abs (after.left[0] - held.left.back());
    for (int i = 1; i < rig.samples (10.0); ++i)
        stealStep = std::max (stealStep, std::abs (after.left[(size_t) i] - after.left[(size_t) i - 1]));
    EXPECT_LT (stealStep, 1.2f * steadyStep);

    int fading = 0;
    for (int v = 0; v < 8; ++v)
        fading += rig.voice (v).isFadingOut() ? 1 : 0;
    EXPECT_EQ (fading, 0); // the fade is over within the 50 ms

    // The ninth note plays after the fade: its pitch is in the mix a few milliseconds on.
    const int from = rig.samples (10.0), to = rig.samples (50.0);
    const double held59 = windowedTone (held.left.data() + held.size() / 2, held.size() / 2, sampleRate, 440.0 * std::pow (2.0, -10.0 / 12.0));
    EXPECT_GT (windowedTone (after.left.data() + from, to - from, sampleRate, 880.0), 0.5 * held59);
    int playing81 = 0;
    for (int v = 0; v < 8; ++v)
        playing81 += rig.voice (v).getCurrentlyPlayingNote() == 81 ? 1 : 0;
    EXPECT_EQ (playing81, 1);
}

// Stopping without tail outside a steal (all notes off) is also a short fade and then silence.
TEST (VoiceStealing, AllNotesOffWithoutTailFadesThenIsSilent)
{
    using namespace voicetest;
    Rig rig (2);
    rig.noteOn (57, 100);
    const auto held = rig.render (rig.samples (50.0));
    rig.synth.allNotesOff (0, false);
    EXPECT_FALSE (rig.voice (0).isVoiceActive());
    const auto after = rig.render (rig.samples (20.0));
    EXPECT_LT (std::abs (after.left[0] - held.left.back()), 0.1f * peakOf (held.left, 0, held.size()));
    EXPECT_EQ (peakOf (after.left, rig.samples (4.0), after.size()), 0.0f);
}
}
