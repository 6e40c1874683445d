/*
 * Renders the same random note stream through two voice pools that differ only in whether their
 * filters run side by side, and demands that every block of both channels match byte for byte.
 * Each case builds one patch with a moving cutoff, glide and unison. It feeds 24 bursts of
 * note-ons, note-offs and all-notes-off at random offsets, and each burst is followed by two
 * blocks with no MIDI. A closing chord on the side-by-side pool shows the output was audible, so
 * the equality was not between two silences.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "voice/Voice.h"
#include "voice/VoicePoolSynthesiser.h"
#include "VoiceTestRig.h"

// The pool runs its voices' filters side by side. It must give the very samples the voices
// give when each renders its whole chain alone, whatever the filter mode, image, block size
// and wherever notes start, end and steal within a block.
namespace
{
// Wraps a pool whose voices are added, sized for the test sample rate and prepared, so the two
// pools under comparison are built identically apart from the side-by-side flag.
struct Pool
{
    Pool (int voices, bool sideBySide)
    {
        synth.setFiltersSideBySide (sideBySide);
        // With stealing on, a burst with more notes than voices takes over sounding voices inside
        // the block.
        synth.setNoteStealingEnabled (true);
        for (int i = 0; i < voices; ++i)
            synth.addVoice (new SynthVoice());
        synth.addSound (new BasicSound());
        synth.setCurrentPlaybackSampleRate (voicetest::sampleRate);
        for (int i = 0; i < voices; ++i)
            static_cast<SynthVoice*> (synth.getVoice (i))->prepareVoice (voicetest::sampleRate);
    }
    // Every voice gets the same params, so which voice a note lands on cannot change the sound.
    void setParams (const VoiceParams& p)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            static_cast<SynthVoice*> (synth.getVoice (i))->setParams (p);
    }
    VoicePoolSynthesiser synth;
};

// One scenario: pool size, unison count and spread, filter mode index with its settings, and how
// many note-ons each burst carries.
struct Case
{
    const char* name;
    int voices;
    int unison;
    float spread;
    // Mode index as the case table uses it: 0 low pass, 1 high pass, 2 band pass, 3 notch.
    int filterType;
    float resonance, drive, cutoff;
    int notesPerBurst; // more than the voices: notes steal mid-block
};

// Both pools get this same patch, so any difference in output can come only from how the filters
// are run.
VoiceParams patchFor (const Case& c)
{
    auto p = voicetest::cleanPatch();
    p.osc1Wave = 1; // saw
    p.osc2Wave = 6; // pwm
    p.oscMix = 0.4f;
    p.detuneCents = 7.0f;
    p.unisonCount = c.unison;
    p.unisonDetune = 15.0f;
    p.unisonSpread = c.spread;
    p.filterType = c.filterType;
    p.resonance = c.resonance;
    p.drive = c.drive;
    p.cutoff = c.cutoff;
    // A filter envelope, glide and an LFO on the cutoff keep control values changing within every
    // block.
    p.filtEnvAmt = 24.0f;
    p.filtDecay = 80.0f;
    p.filtSustain = 0.2f;
    p.ampRelease = 40.0f;
    p.glideMs = 20.0f;
    p.lfoTarget = 2; // the cutoff moves: the per-sample control path
    p.lfoDepth = 0.3f;
    p.lfoRate = 3.0f;
    p.modLevel = 0.5f;
    p.phaseMemory = 1.0f; // no random start phases: both pools must start alike
    return p;
}
} // namespace

TEST (SideBySideFilters, GiveTheSamplesOfVoicesRenderedAlone)
{
    const Case cases[] = {
        { "eight narrow voices, low pass", 8, 1, 0.0f, 0, 0.8f, 6.0f, 900.0f, 8 },
        { "five wide voices, band pass (lanes left over)", 5, 4, 0.9f, 2, 2.0f, 12.0f, 1500.0f, 5 },
        { "three voices stolen mid-block, high pass", 3, 1, 0.0f, 1, 1.2f, 3.0f, 300.0f, 7 },
        { "hard resonance into the soft limit, notch", 6, 2, 0.6f, 3, 9.5f, 24.0f, 400.0f, 6 },
        { "one wide voice, low pass", 1, 8, 1.0f, 0, 3.0f, 9.0f, 2500.0f, 2 },
    };
    const int blockSizes[] = { 256, 37, 700, 1, 129 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pool alone (c.voices, false), together (c.voices, true);
        alone.setParams (patchFor (c));
        together.setParams (patchFor (c));

        // The fixed seed replays the same notes for every case, and both pools receive the very
        // same MIDI buffer.
        std::mt19937 random (17);
        std::uniform_int_distribution<int> note (30, 70), offset (0, 255), velocity (20, 127);
        int block = 0;
        long long sample = 0;
        for (int burst = 0; burst < 24; ++burst)
        {
            // The size advances once per burst and cycles through the table; burst 6 uses index 6
            // % 5 = 1, a block of 37.
            const int size = blockSizes[(size_t) (block++ % (int) std::size (blockSizes))];
            juce::MidiBuffer midi;
            for (int k = 0; k < c.notesPerBurst; ++k)
            {
                const int n = note (random);
                // An offset of 0..255 taken modulo the size stays inside the block; with size 1
                // every event lands at 0, and with 700 only the first 256 samples get events.
                midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) velocity (random)), offset (random) % size);
                // Every third note-on (k = 2, 5, ...) gets a note-off at its own random offset,
                // which may fall before the note-on.
                if (k % 3 == 2)
                    midi.addEvent (juce::MidiMessage::noteOff (1, n), offset (random) % size);
            }
            // Bursts 3, 7, 11, ... also silence all notes at a random point.
            if (burst % 4 == 3)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), offset (random) % size);

            // A few blocks per burst, the first carrying the notes.
            for (int b = 0; b < 3; ++b)
            {
                // Both buffers start at zero, so any difference can only come from rendering.
                juce::AudioBuffer<float> a (2, size), t (2, size);
                a.clear();
                t.clear();
                juce::MidiBuffer none;
                alone.synth.renderNextBlock (a, b == 0 ? midi : none, 0, size);
                together.synth.renderNextBlock (t, b == 0 ? midi : none, 0, size);
                // memcmp demands identical bits rather than closeness; it also tells +0 from -0.
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (0, std::memcmp (a.getReadPointer (ch), t.getReadPointer (ch), sizeof (float) * (size_t) size))
                        << "channel " << ch << ", block of " << size << " at sample " << sample;
                // Counts samples rendered so far in the case, so a failure message can say where
                // the blocks parted.
                sample += size;
            }
        }
        // The output was not silent: the comparison meant something.
        juce::AudioBuffer<float> last (2, 256);
        last.clear();
        juce::MidiBuffer chord;
        for (int n : { 40, 47, 52 })
            chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
        together.synth.renderNextBlock (last, chord, 0, 256);
        // The second block shows the chord still sounding 256 samples after it started.
        together.synth.renderNextBlock (last, juce::MidiBuffer(), 0, 256);
        EXPECT_GT (last.getMagnitude (0, 0, 256), 1.0e-3f);
    }
}
