#include "SequencerTimelineFixture.h"

#include <map>

// The sequencer's notes out to the host: what comes back in the host's MIDI buffer after each
// block. Only the steps' notes, on the chosen channel, at their samples; every note sent ends.
namespace
{
constexpr juce::int64 quarterAt128 = 22500;

struct OutEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

class SequencerMidiOut : public SequencerTimelineFixture
{
protected:
    // Renders in blocks of `block`, handing the processor `hostMidi` events (sample, message)
    // at their samples, and keeps what comes back out.
    std::vector<OutEvent> play (juce::int64 numSamples, int block = 333, std::vector<OutEvent> hostMidi = {},
                                std::function<void (juce::int64)> beforeBlock = nullptr, bool bypassed = false)
    {
        std::vector<OutEvent> out;
        for (juce::int64 done = 0; done < numSamples;)
        {
            const int n = (int) std::min<juce::int64> (block, numSamples - done);
            if (beforeBlock)
                beforeBlock (done);
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            for (const auto& e : hostMidi)
                if (e.sample >= now + done && e.sample < now + done + n)
                    midi.addEvent (e.message, (int) (e.sample - now - done));
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            for (const auto meta : midi)
                out.push_back ({ now + done + meta.samplePosition, meta.getMessage() });
            if (playHead.playing)
                playHead.ppq += n * playHead.bpm / 60.0 / sampleRate;
            done += n;
        }
        now += numSamples;
        return out;
    }

    static std::vector<juce::int64> samplesOf (const std::vector<OutEvent>& events, bool noteOns, int channel = 0)
    {
        std::vector<juce::int64> s;
        for (const auto& e : events)
            if ((noteOns ? e.message.isNoteOn() : e.message.isNoteOff()) && (channel == 0 || e.message.getChannel() == channel))
                s.push_back (e.sample);
        return s;
    }

    // Note-ons minus note-offs per channel and note: what a receiver would still hold.
    static int stillHeld (const std::vector<OutEvent>& events)
    {
        std::map<std::pair<int, int>, int> held;
        for (const auto& e : events)
            if (e.message.isNoteOnOrOff())
                held[{ e.message.getChannel(), e.message.getNoteNumber() }] = e.message.isNoteOn() ? 1 : 0;
        int n = 0;
        for (const auto& [key, on] : held)
            n += on;
        return n;
    }

    void ownClockQuarters (int note = 45)
    {
        playHead.playing = false;
        setBpm (128.0);
        setQuarterPads (note);
    }

    juce::int64 now = 0;
};

TEST_F (SequencerMidiOut, OnlyTheStepsNotesComeOutOnChannelOneAtTheirSamples)
{
    // Quarter steps, one with a pan ramp (private events for the voices) and MIDI delay echoes,
    // while the host sends notes, a controller and pitch bend: only the steps' notes and their
    // echoes come out, on channel 1, where they enter the voices.
    ownClockQuarters();
    model().setStepRamp (4, StepRamp::pan, { 0, 100, 1.0f, true });
    setParam (ParamIDs::midiDelay, 40.0f);
    model().startSequencer();
    const std::vector<OutEvent> host { { 100, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                       { 200, juce::MidiMessage::controllerEvent (1, 74, 20) },
                                       { 300, juce::MidiMessage::pitchWheel (1, 9000) },
                                       { 30000, juce::MidiMessage::noteOff (1, 48) },
                                       { 40000, juce::MidiMessage::noteOn (16, 50, (juce::uint8) 90) } };
    const auto out = play (4 * quarterAt128, 333, host);

    for (const auto& e : out)
    {
        EXPECT_TRUE (e.message.isNoteOnOrOff()) << e.message.getDescription();
        EXPECT_EQ (e.message.getChannel(), 1) << e.message.getDescription();
        EXPECT_NE (e.message.getNoteNumber(), 48);
        EXPECT_NE (e.message.getNoteNumber(), 50);
    }
    const auto ons = samplesOf (out, true);
    // Each quarter, then its echoes (40 %: two, 58 ms apart at 128 BPM), as the voices got them.
    ASSERT_EQ (ons.size(), 12u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (ons[3 * k], (juce::int64) k * quarterAt128) << k;
    EXPECT_EQ (stillHeld (out), 0) << "every note sent has ended by the next quarter";
}

TEST_F (SequencerMidiOut, OutputMatchesWhatEntersTheVoicesSampleForSample)
{
    // Every note-on and note-off the player sent to the voices, and nothing more, with stutter,
    // shift and snag steps and blocks of any size.
    ownClockQuarters();
    model().setStepStutter (0, 3);
    model().setStepBehaviour (4, StepBehaviour::shift);
    model().setStepBehaviour (8, StepBehaviour::snag);
    model().startSequencer();
    for (const int block : { 1000, 64, 2048 })
    {
        const auto out = play (2 * quarterAt128, block);
        std::vector<PlayedNote> notes (1024);
        const int got = processor->getStepPlayer().readNotes (notes.data(), (int) notes.size());
        ASSERT_EQ ((int) out.size(), got) << "blocks of " << block;
        for (int i = 0; i < got; ++i)
        {
            EXPECT_EQ (out[(size_t) i].sample, notes[(size_t) i].sample) << i;
            EXPECT_EQ (out[(size_t) i].message.isNoteOn(), notes[(size_t) i].isNoteOn) << i;
            EXPECT_EQ (out[(size_t) i].message.getNoteNumber(), notes[(size_t) i].note) << i;
        }
    }
}

TEST_F (SequencerMidiOut, StoppingEndsEveryNoteSent)
{
    // A snag step holds its note for most of a bar; each way of stopping ends it at once (with
    // "DAW" on, when its sound ends: the notes go out the latency after they enter the voices).
    enum class Stop { button, hostTransport, bankNoteOff };
    struct Case
    {
        const char* what;
        bool dawSync;
        Stop stop;
    };
    for (const Case c : { Case { "STOP", false, Stop::button }, Case { "host transport", true, Stop::hostTransport },
                          Case { "host note-off of its bank", false, Stop::bankNoteOff } })
    {
        SetUp();
        now = 0;
        setQuarterPads();
        model().setStepBehaviour (0, StepBehaviour::snag);
        setBpm (128.0);
        playHead.bpm = 128.0;
        playHead.ppq = 0.0;
        playHead.playing = c.dawSync;
        if (c.dawSync)
            model().setDawSync (true);
        else
            model().startSequencer();
        auto out = play (10000);
        ASSERT_EQ (stillHeld (out), 1) << c.what;
        if (c.stop == Stop::button)
            model().stopSequencer();
        else if (c.stop == Stop::hostTransport)
            playHead.playing = false;
        else
            processor->getStepPlayer().requestStop (0);
        model().timerTick();
        const auto after = play (1000);
        out.insert (out.end(), after.begin(), after.end());
        EXPECT_EQ (stillHeld (out), 0) << c.what;
        const juce::int64 sounds = c.dawSync ? processor->getLatencySamples() : 0;
        EXPECT_EQ (samplesOf (after, false), (std::vector<juce::int64> { 10000 + sounds })) << c.what;
        EXPECT_TRUE (samplesOf (after, true).empty()) << c.what;
    }
}

TEST_F (SequencerMidiOut, WithDawOnTheNotesGoOutWhenTheySoundOnTheHostsBeats)
{
    // The steps enter the voices early by the latency, as a compensating host sends its own notes
    // of the beat, and come out (with the sound) on the beats of the host's position; with
    // "Align with host latency compensation" off both are on the reported beats. In blocks of
    // any size: a note played near a block's end goes out in the next.
    const auto latency = (juce::int64) processor->getLatencySamples();
    ASSERT_GT (latency, 0);
    struct Case
    {
        bool align;
        int block;
    };
    for (const Case c : { Case { true, 333 }, Case { true, 64 }, Case { true, 4096 }, Case { false, 333 } })
    {
        SetUp();
        now = 0;
        setQuarterPads();
        model().setAlignWithHostLatency (c.align);
        playHead.bpm = 128.0;
        playHead.ppq = 0.0;
        playHead.playing = true;
        model().setDawSync (true);
        const auto out = play (4 * quarterAt128, c.block);
        std::vector<PlayedNote> played (256);
        played.resize ((size_t) processor->getStepPlayer().readNotes (played.data(), 256));

        const auto ons = samplesOf (out, true);
        ASSERT_EQ (ons.size(), 4u) << c.align << " " << c.block;
        const juce::int64 early = c.align ? latency : 0;
        // The first, passed by the latency when the transport starts, enters at once and sounds as late.
        EXPECT_EQ (ons[0], early) << c.block;
        for (size_t k = 1; k < ons.size(); ++k)
            EXPECT_EQ (ons[k], (juce::int64) k * quarterAt128) << "align " << c.align << ", blocks of " << c.block << ", step " << k;

        std::vector<juce::int64> voices;
        for (const auto& n : played)
            if (n.isNoteOn)
                voices.push_back (n.sample);
        ASSERT_GE (voices.size(), ons.size()) << "the next step may have entered and not gone out yet";
        for (size_t k = 1; k < ons.size(); ++k)
            EXPECT_EQ (voices[k], (juce::int64) k * quarterAt128 - early) << "step " << k;
        EXPECT_EQ (stillHeld (out), 0) << "every note sent has ended";
    }
}

TEST_F (SequencerMidiOut, NotesWaitWhileTheHostPreRollsBeforeItsStart)
{
    // A host that starts from 0 rolls its latency-compensated tracks from before 0 first, reporting
    // that position: the step of beat 0 enters the voices there, the latency early, but its note
    // goes out when the host's position reaches 0 (a host records nothing before its start, and
    // would keep the note's end without its start).
    const auto latency = (juce::int64) processor->getLatencySamples();
    setQuarterPads();
    playHead.bpm = 128.0;
    const int block = 96;
    playHead.ppq = -3.0 * block * 128.0 / 60.0 / sampleRate;
    playHead.playing = true;
    model().setDawSync (true);
    const auto out = play (quarterAt128 + 4 * block, block);
    std::vector<PlayedNote> played (64);
    played.resize ((size_t) processor->getStepPlayer().readNotes (played.data(), 64));

    ASSERT_FALSE (played.empty());
    EXPECT_TRUE (played[0].isNoteOn);
    EXPECT_EQ (played[0].sample, 3 * block - latency) << "beat 0 enters the voices the latency early";
    const auto ons = samplesOf (out, true);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0], 3 * block) << "and goes out at the host's start";
    EXPECT_EQ (ons[1], 3 * block + quarterAt128);
    EXPECT_LT (samplesOf (out, false)[0], ons[1]);
}

TEST_F (SequencerMidiOut, ChangingTheChannelOrSwitchingOffEndsTheNotesOnTheOldChannel)
{
    ownClockQuarters();
    model().setStepBehaviour (0, StepBehaviour::snag);   // held until step 4
    model().setStepBehaviour (4, StepBehaviour::snag);   // held until step 8
    model().startSequencer();
    auto out = play (10000);
    ASSERT_EQ (samplesOf (out, true, 1), (std::vector<juce::int64> { 0 }));

    // Channel 5: the note sent on 1 ends on 1 at once; the next step goes out on 5.
    model().setMidiOutChannel (5);
    auto next = play (quarterAt128);
    EXPECT_EQ (samplesOf (next, false, 1), (std::vector<juce::int64> { 10000 }));
    EXPECT_EQ (samplesOf (next, true, 5), (std::vector<juce::int64> { quarterAt128 }));
    EXPECT_TRUE (samplesOf (next, false, 5).empty()) << "the snag still holds";
    EXPECT_EQ (model().getMidiOutChannel(), 5);

    // Off: the note on 5 ends; nothing more goes out, though the sequence plays on.
    model().setMidiOutChannel (0);
    const auto off = play (3 * quarterAt128);
    EXPECT_EQ (samplesOf (off, false, 5), (std::vector<juce::int64> { 10000 + quarterAt128 }));
    EXPECT_EQ (off.size(), 1u);
    EXPECT_FALSE (model().isMidiOutOn());
    EXPECT_EQ (model().getMidiOutChannel(), 5) << "the channel is kept for when it comes back on";
}

TEST_F (SequencerMidiOut, BypassEndsTheNotesSentAndPassesNoHostNote)
{
    ownClockQuarters();
    model().setStepBehaviour (0, StepBehaviour::snag);
    model().startSequencer();
    auto out = play (10000);
    ASSERT_EQ (stillHeld (out), 1);

    const auto bypassed = play (2000, 500, { { 10100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }, nullptr, true);
    ASSERT_EQ (bypassed.size(), 1u);
    EXPECT_TRUE (bypassed[0].message.isNoteOff());
    EXPECT_EQ (bypassed[0].sample, 10000);
}

TEST_F (SequencerMidiOut, ABypassDropsTheNotesNotYetOut)
{
    // With "DAW" on a note waits the latency before it goes out; the host bypassing the plug-in
    // in that time drops it, and ends only what went out.
    const auto latency = (juce::int64) processor->getLatencySamples();
    // Beat 0 holds its note until just before beat 2, whose step has another note.
    model().setInputMode (SequencerHost::seqMode);
    model().setStepNote (0, 45);
    model().setStepActive (0, true);
    model().setStepBehaviour (0, StepBehaviour::snag);
    model().setStepNote (8, 50);
    model().setStepActive (8, true);
    playHead.bpm = 128.0;
    playHead.ppq = 0.0;
    playHead.playing = true;
    model().setDawSync (true);
    // Up to just after beat 2's step enters the voices (the latency before its beat): its note
    // and the held note's end still wait.
    const auto until = 2 * quarterAt128 - latency + 10;
    auto out = play (until);
    ASSERT_EQ (samplesOf (out, true), (std::vector<juce::int64> { latency }));
    const auto bypassed = play (200, 200, {}, nullptr, true);
    ASSERT_EQ (bypassed.size(), 1u);
    EXPECT_TRUE (bypassed[0].message.isNoteOff());
    EXPECT_EQ (bypassed[0].message.getNoteNumber(), 45);
    EXPECT_EQ (bypassed[0].sample, until) << "the note that went out ends at once";
    out.insert (out.end(), bypassed.begin(), bypassed.end());
    EXPECT_EQ (stillHeld (out), 0);
}

TEST_F (SequencerMidiOut, NothingComesOutInFreeModeOrFromTheKeyboard)
{
    playHead.playing = false;
    processor->getKeyboardState().noteOn (1, 64, 0.8f);
    const auto out = play (4096, 512, { { 10, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100) },
                                        { 2000, juce::MidiMessage::noteOff (1, 40) } });
    EXPECT_TRUE (out.empty());
    EXPECT_GT (activeVoices(), 0) << "the notes did play the synth";
}

TEST_F (SequencerMidiOut, ASilentStepSendsNothing)
{
    // A note-on of velocity 0 would read as a note-off.
    ownClockQuarters();
    model().setStepVelocity (0, 0);
    model().startSequencer();
    const auto out = play (quarterAt128 + 10);
    EXPECT_EQ (samplesOf (out, true), (std::vector<juce::int64> { quarterAt128 }));
    EXPECT_EQ (stillHeld (out), 1);
}

TEST_F (SequencerMidiOut, TheSettingsAreSavedWithTheSession)
{
    model().setAlignWithHostLatency (false);
    model().setMidiOutChannel (7);
    model().setMidiOutChannel (0);
    model().flushEditsToSession();
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    SetUp();
    EXPECT_TRUE (model().isAlignWithHostLatencyOn());
    EXPECT_TRUE (model().isMidiOutOn());
    EXPECT_EQ (model().getMidiOutChannel(), 1);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (model().isAlignWithHostLatencyOn());
    EXPECT_FALSE (model().isMidiOutOn());
    EXPECT_EQ (model().getMidiOutChannel(), 7);

    // And the restored processor plays by them: nothing out, steps on the reported beats.
    setQuarterPads();
    playHead.bpm = 128.0;
    model().setDawSync (true);
    const auto out = play (2 * quarterAt128);
    EXPECT_TRUE (out.empty());
    std::vector<PlayedNote> notes (64);
    notes.resize ((size_t) processor->getStepPlayer().readNotes (notes.data(), 64));
    std::vector<juce::int64> ons;
    for (const auto& n : notes)
        if (n.isNoteOn)
            ons.push_back (n.sample);
    EXPECT_EQ (ons, (std::vector<juce::int64> { 0, quarterAt128 }));

    // A session from before these settings: on, channel 1, aligned.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    for (const char* name : { "alignHostLatency", "midiOut", "midiOutChannel" })
        xml->getChildByName ("Sequencer")->removeAttribute (name);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);
    processor->setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_TRUE (model().isAlignWithHostLatencyOn());
    EXPECT_TRUE (model().isMidiOutOn());
    EXPECT_EQ (model().getMidiOutChannel(), 1);
}
}
