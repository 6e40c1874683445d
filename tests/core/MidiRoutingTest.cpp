/*
 * Tests how the processor routes incoming MIDI. With input mode 1, host notes pick the step
 * player's bank and start or stop it instead of sounding, while channel-16 keyboard-state notes
 * and pitch bend still reach the synth. In the default mode, host and channel-16 notes share one
 * voice pool. Controllers set mapped parameters and effect mixes. MIDI clock is timed in groups of
 * 24 against an injectable millisecond clock to derive tempo. Each test pushes blocks through the
 * fixture's run, which returns the output buffer for peak checks.
 */
#include "ProcessorFixture.h"

#include "sequencer/SequencerModel.h"

namespace
{
class MidiRouting : public ProcessorFixture
{
};

TEST_F (MidiRouting, SeqModeCapturesBankNotesAndStopGestures)
{
    // Mode 1 is set here through the sequencer model; the second test sets the same mode directly
    // on sequencerLink.noteInputMode.
    processor->getSequencerModel().setInputMode (1);
    auto& player = processor->getStepPlayer();

    // D4 asks for bank C and starts the sequence (an empty pattern: nothing sounds).
    auto out = run (noteOn (62));
    EXPECT_EQ (player.getCurrentBank(), 2);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (testsupport::peak (out), 0.0f);
    EXPECT_EQ (activeVoices(), 0);

    // Releasing the note that started the sequence stops it, so in this mode a note-off counts as
    // a stop gesture.
    run (noteOff (62));
    EXPECT_FALSE (player.isPlaying());

    // Other host notes are dropped silently.
    out = run (noteOn (48));
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_FALSE (player.isPlaying());

    // CC 120 (all sound off) and CC 123 (all notes off) must each stop playback. The loop restarts
    // the sequence with note 60 before each, so every controller is checked on a running sequence.
    for (int cc : { 120, 123 })
    {
        run (noteOn (60));
        EXPECT_TRUE (player.isPlaying()) << cc;
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::controllerEvent (1, cc, 0), 0);
        run (m);
        EXPECT_FALSE (player.isPlaying()) << cc;
    }
}

TEST_F (MidiRouting, SeqModeKeepsPitchBendAndPlaysSequencerNotes)
{
    processor->sequencerLink.noteInputMode = 1;
    // The keyboard state on channel 16 is how these tests inject the sequencer's own notes. An
    // empty run lets the processor pick up the note before the bend arrives.
    processor->getKeyboardState().noteOn (16, 57, 0.8f);
    run();
    juce::MidiBuffer m;
    // 16383 is the pitch wheel's top value. With the default bend range of 2 semitones, the voice
    // should report close to +2, hence the 1.9 threshold.
    m.addEvent (juce::MidiMessage::pitchWheel (16, 16383), 0);
    run (m);
    ASSERT_EQ (activeVoices(), 1);

    // Every voice is scanned because the allocator chooses the slot. getSynthVoice gives the voice
    // type that reports its bend.
    bool bent = false;
    for (int i = 0; i < processor->getSynth().synth.getNumVoices(); ++i)
        if (auto* v = processor->getSynth().getSynthVoice (i); v->isVoiceActive())
            bent = v->getBendSemitones() > 1.9f;
    EXPECT_TRUE (bent);
}

TEST_F (MidiRouting, FreeModeHostAndSequencerNotesShareThePool)
{
    processor->getKeyboardState().noteOn (16, 60, 0.8f);
    // The host's note 60 on channel 1 and the sequencer's note 60 on channel 16 share a number but
    // must take two voices.
    run (noteOn (60, 1));
    EXPECT_EQ (activeVoices(), 2);
    float level = 0.0f;
    // The loudest of four blocks is kept, so the check does not depend on the first block alone.
    for (int b = 0; b < 4; ++b)
        level = std::max (level, testsupport::peak (run()));
    EXPECT_GT (level, 1e-3f);

    // A host note-off ends only the host's note, never the sequencer's note of the same number.
    run (noteOff (60, 1));
    // Release tails keep a voice active after its note-off, so blocks run until the count drops.
    // The cap of 200 keeps the loop finite.
    for (int b = 0; b < 200 && activeVoices() > 1; ++b)
        run();
    ASSERT_EQ (activeVoices(), 1);
    for (int i = 0; i < processor->getSynth().synth.getNumVoices(); ++i)
        if (auto* v = processor->getSynth().synth.getVoice (i); v->isVoiceActive())
            EXPECT_TRUE (v->isPlayingChannel (16));

    processor->getKeyboardState().noteOff (16, 60, 0.0f);
    for (int b = 0; b < 200 && activeVoices() > 0; ++b)
        run();
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (MidiRouting, ControllersSetMappedParametersThroughTheirRange)
{
    // Sends one controller on channel 3; the effect-mix test uses channel 1.
    auto cc = [this] (int number, int value) {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::controllerEvent (3, number, value), 0);
        run (m);
    };

    // The full controller travel covers the whole parameter range: 127 reaches masterVolume's 200
    // and 0 reaches 0.
    cc (7, 127);
    EXPECT_FLOAT_EQ (param ("masterVolume"), 200.0f);
    cc (7, 0);
    EXPECT_FLOAT_EQ (param ("masterVolume"), 0.0f);

    auto* cutoff = processor->getParameterTree().getParameter ("cutoff");
    // The expectation goes through cutoff's own skewed range. With skew 0.25 over 20 to 20000,
    // 64/127 is about 0.504, and 0.504^4 × 19980 + 20 is about 1309 Hz.
    const float expected = cutoff->convertFrom0to1 (64.0f / 127.0f);
    // CC 74 and CC 1 both drive cutoff. Resetting it to 20 before each shows that each controller
    // moves it on its own.
    for (int number : { 74, 1 })
    {
        setParam ("cutoff", 20.0f);
        cc (number, 64);
        EXPECT_NEAR (param ("cutoff"), expected, 0.5f) << number;
        EXPECT_GT (expected, 1000.0f); // the skew puts the middle of the travel well above the linear midpoint
    }

    // CC 73 at full travel lands ampAttack on 5000.
    cc (73, 127);
    EXPECT_FLOAT_EQ (param ("ampAttack"), 5000.0f);

    // Unknown controllers change nothing.
    const float before = param ("resonance");
    cc (70, 100);
    EXPECT_FLOAT_EQ (param ("resonance"), before);
}

TEST_F (MidiRouting, ControllersReachTheEffectMixes)
{
    // Pairs of controller number and effect index. Effect 2 is never addressed and must stay at 0,
    // so each controller touches only its own mix.
    const std::pair<int, int> map[] = { { 91, 0 }, { 93, 7 }, { 94, 1 } };
    for (const auto& [number, effect] : map)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::controllerEvent (1, number, 127), 0);
        run (m);
        EXPECT_FLOAT_EQ (processor->getEffectMix (effect), 1.0f) << number;
    }
    EXPECT_FLOAT_EQ (processor->getEffectMix (2), 0.0f);
}

// A file-scope time the test moves by hand. fakeClock is a plain function so its address can be
// handed to setMillisecondClock.
double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

TEST_F (MidiRouting, MidiClockMeasuresTempoFromGroupsOf24)
{
    processor->setMillisecondClock (&fakeClock);
    // Puts count clock messages in one buffer at sample offsets 0 to count − 1.
    auto sendClocks = [this] (int count) {
        juce::MidiBuffer m;
        for (int i = 0; i < count; ++i)
            m.addEvent (juce::MidiMessage::midiClock(), i);
        run (m);
    };

    // 24 clocks make one quarter note. The first group has no earlier time, so the tempo stays at
    // its 120 default. The next group at 1500 ms gives 60000 / 500 = 120. The group at 1750 ms
    // gives 60000 / 250 = 240.
    fakeNow = 1000.0;
    sendClocks (24);
    EXPECT_TRUE (processor->transport.midiClockTick.load());
    EXPECT_FALSE (processor->transport.midiClockBpmFresh.load()); // the first group only stores the time
    EXPECT_DOUBLE_EQ (processor->transport.midiClockBpm.load(), 120.0);

    fakeNow = 1500.0;
    sendClocks (24);
    EXPECT_TRUE (processor->transport.midiClockBpmFresh.load());
    EXPECT_DOUBLE_EQ (processor->transport.midiClockBpm.load(), 120.0);

    fakeNow = 1750.0;
    sendClocks (24);
    EXPECT_DOUBLE_EQ (processor->transport.midiClockBpm.load(), 240.0);

    // Zero and negative intervals keep the previous tempo.
    sendClocks (24);
    fakeNow = 1000.0;
    sendClocks (24);
    EXPECT_DOUBLE_EQ (processor->transport.midiClockBpm.load(), 240.0);

    // Start and Stop in the same buffer must each set its own flag.
    juce::MidiBuffer transport;
    transport.addEvent (juce::MidiMessage::midiStart(), 0);
    transport.addEvent (juce::MidiMessage::midiStop(), 1);
    run (transport);
    EXPECT_TRUE (processor->transport.midiStartSeen.load());
    EXPECT_TRUE (processor->transport.midiStopSeen.load());

    // Start begins a fresh group: clocks sent before it do not count towards the next 24.
    fakeNow = 1250.0;
    sendClocks (24);   // measures nothing new: 1250 - 1000 = 250 ms gives 240 again
    // Ten clocks open a group that the Start below must discard.
    sendClocks (10);
    juce::MidiBuffer start;
    start.addEvent (juce::MidiMessage::midiStart(), 0);
    run (start);
    fakeNow = 1750.0;
    // The last stored group time is 1250. Only 23 clocks have come since Start, so the group is
    // still open.
    sendClocks (23);
    EXPECT_DOUBLE_EQ (processor->transport.midiClockBpm.load(), 240.0) << "10 + 23 clocks would have measured";
    // The 24th clock closes the group: 1750 − 1250 = 500 ms, which gives 120.
    sendClocks (1);
    EXPECT_DOUBLE_EQ (processor->transport.midiClockBpm.load(), 120.0);
}
}
