#include "SequencerTimelineFixture.h"

#include <cmath>

// The processor's sequencer against a host that compensates the plug-in's latency, a switch of
// "DAW" while it plays, long runs at a fractional step length, and what the voices make of a
// step: the end of every stutter repeat, and ramps on one note while another sounds.
namespace
{
constexpr juce::int64 quarterAt128 = 22500;   // samples at 48 kHz
constexpr juce::int64 sixteenthAt128 = quarterAt128 / 4;

class SequencerHostSync : public SequencerTimelineFixture
{
protected:
    juce::int64 latency() const { return processor->getLatencySamples(); }

    SynthVoice* voicePlaying (int note) const
    {
        for (int v = 0; v < processor->getSynth().getVoiceCount(); ++v)
            if (auto* voice = processor->getSynth().getSynthVoice (v);
                voice->isVoiceActive() && voice->getCurrentlyPlayingNote() == note)
                return voice;
        return nullptr;
    }
};

TEST_F (SequencerHostSync, StepsOnTheSameSampleAsTheHostsNotesInBothHostModels)
{
    // A host that sends its notes early by the latency and reports the position unshifted
    // (switch on), and one that reports the shifted position (switch off): the note-on of the
    // step of each sixteenth enters the voices where the host's own note of that sixteenth does,
    // for 256 steps, at blocks of 64, 333 and 2048.
    ASSERT_GT (latency(), 0);
    for (const bool reportsShifted : { false, true })
        for (const int block : { 64, 333, 2048 })
        {
            SetUp();
            processor->prepareToPlay (sampleRate, block);
            setAllPads (40);
            model().setAlignWithHostLatency (! reportsShifted);
            playHead.bpm = 128.0;
            playHead.ppq = reportsShifted ? (double) latency() * 128.0 / 60.0 / sampleRate : 0.0;
            model().setDawSync (true);
            const auto on = render (256 * sixteenthAt128, { block }).noteOnSamples();

            ASSERT_GE (on.size(), 256u) << (reportsShifted ? "shifted" : "unshifted") << ", blocks of " << block;
            EXPECT_EQ (on[0], 0);   // passed by less than the latency at the start: at once
            for (size_t k = 1; k < 256; ++k)
                ASSERT_EQ (on[k], (juce::int64) k * sixteenthAt128 - latency())
                    << (reportsShifted ? "shifted" : "unshifted") << ", blocks of " << block << ", step " << k;
        }
}

TEST_F (SequencerHostSync, AStepAndAHostNoteOfTheSameBeatStartOnTheSameOutputSample)
{
    // The host's note for beat 3, sent early by the latency (FREE mode, the knobs set to the
    // step's envelope and pan); then the same note as the step of beat 3. Both start on the
    // output sample of beat 3 and sound alike, whatever the block size.
    constexpr int envelope[] { 10, 20, 70, 30 };
    const juce::String* envelopeIds[] { &ParamIDs::ampAttack, &ParamIDs::ampDecay, &ParamIDs::ampSustain, &ParamIDs::ampRelease };
    const juce::int64 beat3 = 2 * quarterAt128;
    constexpr int compared = 2000;   // samples of each note, well inside its gate
    for (const int block : { 64, 333, 2048 })
    {
        std::vector<float> outputs[2];
        for (const bool fromSequencer : { false, true })
        {
            SetUp();
            processor->prepareToPlay (sampleRate, block);
            auto& tree = processor->getParameterTree();
            for (int e = 0; e < 4; ++e)
                setParam (*envelopeIds[e], tree.getParameter (*envelopeIds[e])->convertFrom0to1 ((float) envelope[e] / 100.0f));
            setParam (ParamIDs::modPan, 0.0f);
            playHead.bpm = 128.0;
            playHead.ppq = 0.0;
            if (fromSequencer)
            {
                model().setInputMode (SequencerHost::seqMode);
                model().setStepNote (8, 45);
                model().setStepVelocity (8, 100);
                for (int e = 0; e < 4; ++e)
                    model().setStepEnvelope (8, e, envelope[e]);
                model().setStepActive (8, true);
                model().setDawSync (true);
            }
            const auto hostNoteAt = beat3 - latency();
            auto& out = outputs[fromSequencer ? 1 : 0];
            for (juce::int64 s = 0; s < 3 * quarterAt128; s += block)
            {
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                midi.ensureSize (256);
                if (! fromSequencer && s <= hostNoteAt && hostNoteAt < s + block)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 127), (int) (hostNoteAt - s));
                processor->processBlock (buffer, midi);
                playHead.ppq += block * playHead.bpm / 60.0 / sampleRate;
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            }
        }
        auto firstSound = [] (const std::vector<float>& x) {
            return (juce::int64) (std::find_if (x.begin(), x.end(), [] (float v) { return v != 0.0f; }) - x.begin());
        };
        const auto start = firstSound (outputs[0]);
        EXPECT_EQ (start, beat3) << "blocks of " << block << ": the host's note, once the output's latency is taken off";
        ASSERT_EQ (firstSound (outputs[1]), start) << "blocks of " << block;
        for (juce::int64 i = start; i < start + compared; ++i)
            ASSERT_NEAR (outputs[1][(size_t) i], outputs[0][(size_t) i], 1.0e-6f) << "blocks of " << block << ", sample " << i;
    }
}

TEST_F (SequencerHostSync, DawOnAtBeatFivePointThreeWhilePlayingLeavesNoGapLongerThanAStep)
{
    // The sequence plays on its own 120 BPM (6000 samples a sixteenth) while the host plays at
    // 128 (5625); "DAW" goes on at the host's beat 5.3.
    for (const int block : { 64, 333, 2048 })
    {
        SetUp();
        processor->prepareToPlay (sampleRate, block);
        setAllPads (40);
        setBpm (120.0);
        playHead.bpm = 128.0;
        playHead.ppq = 0.0;
        model().startSequencer();
        const auto switchAt = (juce::int64) (4.3 * quarterAt128);
        bool switched = false;
        const auto on = render (12 * quarterAt128, { block }, [&] (juce::int64 sample) {
            if (! switched && sample >= switchAt)
            {
                switched = true;
                model().setDawSync (true);
            }
        }).noteOnSamples();

        ASSERT_GT (on.size(), 40u);
        for (size_t k = 1; k < on.size(); ++k)
            ASSERT_LE (on[k] - on[k - 1], 6000) << "blocks of " << block << ", step " << k;
        // It follows the host from then on: the last step on one of its sixteenths.
        EXPECT_EQ ((on.back() + latency()) % sixteenthAt128, 0) << "blocks of " << block;
    }
}

TEST_F (SequencerHostSync, TwoMinutesAtAFractionalStepLengthKeepEveryStepOnItsSample)
{
    // 44.1 kHz at 137 BPM, "1/16T": 441000/137 samples a step. Through the processor, with the
    // host's grid and with its own clock, step k enters the voices on the first sample at or
    // after k x that.
    for (const bool followHost : { false, true })
    {
        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, 44100.0, 512);
        setAudiblePatch();
        processor->prepareToPlay (44100.0, 512);
        processor->setPlayHead (&playHead);
        setQuarterPads();
        for (int i = 1; i < numSeqSteps; i += 4)
        {
            model().setStepNote (i, 47);
            model().setStepActive (i, true);
        }
        model().setNoteDivision (5);
        setBpm (137.0);
        model().setAlignWithHostLatency (false);
        playHead.bpm = 137.0;
        playHead.ppq = 0.0;
        playHead.playing = followHost;
        if (followHost)
            model().setDawSync (true);
        else
            model().startSequencer();

        // render() moves the play head at 48 kHz: do it here at 44.1.
        std::vector<PlayedNote> notes (4096), ons;
        for (juce::int64 done = 0; done < 2 * 60 * 44100; done += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            playHead.ppq += 512 * 137.0 / 60.0 / 44100.0;
            for (int got; (got = processor->getStepPlayer().readNotes (notes.data(), (int) notes.size())) > 0;)
                for (int i = 0; i < got; ++i)
                    if (notes[(size_t) i].isNoteOn)
                        ons.push_back (notes[(size_t) i]);
        }
        ASSERT_GT (ons.size(), 800u);
        for (const auto& n : ons)
        {
            // Steps 0, 1, 4, 5, 8, 9, ... of every sixteen.
            const auto k = n.sample * 137 / 441000;   // the step that starts on this sample
            ASSERT_EQ (n.sample, (k * 441000 + 136) / 137) << (followHost ? "host grid" : "own clock");
            ASSERT_EQ (n.note, k % 4 == 0 ? 45 : 47) << "step " << k;
        }
    }
}

TEST_F (SequencerHostSync, EveryStutterRepeatEndsOnItsSampleInTheVoice)
{
    // Stutter x3 at 120 BPM: repeats at 0, 41 and 82 ms, each 28 ms long. Rendered one sample
    // at a time, the voice's key goes down and up on exactly those samples.
    playHead.playing = false;
    setBpm (120.0);
    model().setInputMode (SequencerHost::seqMode);
    model().setStepNote (0, 45);
    model().setStepActive (0, true);
    model().setStepStutter (0, 3);
    model().startSequencer();

    std::vector<juce::int64> downs, ups;
    bool wasDown = false;
    for (juce::int64 s = 0; s < 6000; ++s)
    {
        render (1, { 1 });
        bool down = false;
        for (int v = 0; v < processor->getSynth().getVoiceCount(); ++v)
            if (auto* voice = processor->getSynth().getSynthVoice (v); voice->getCurrentlyPlayingNote() == 45)
                down = down || voice->isKeyDown();
        if (down && ! wasDown)
            downs.push_back (s);
        if (! down && wasDown)
            ups.push_back (s);
        wasDown = down;
    }
    EXPECT_EQ (downs, (std::vector<juce::int64> { 0, 41 * 48, 82 * 48 }));
    EXPECT_EQ (ups, (std::vector<juce::int64> { 28 * 48, (41 + 28) * 48, (82 + 28) * 48 }));
}

TEST_F (SequencerHostSync, ARampMovesItsOwnSoundingNoteAndNoOther)
{
    // Steps 0 (A2) and 2 (A3) hold to step 8 (Snag); A3 has pan and release ramps over its
    // distance to step 8 (six sixteenths, 750 ms at 120 BPM). Read from the voices: A3's pan and
    // release move from start to end in 15 ms steps; A2, sounding all the while, keeps its own.
    playHead.playing = false;
    setBpm (120.0);
    model().setInputMode (SequencerHost::seqMode);
    for (const int i : { 0, 2, 8 })
        model().setStepActive (i, true);
    model().setStepNote (0, 45);
    model().setStepBehaviour (0, StepBehaviour::snag);
    model().setStepPan (0, -0.5f);
    model().setStepNote (2, 57);
    model().setStepBehaviour (2, StepBehaviour::snag);
    model().setStepNote (8, 50);
    model().setStepRamp (2, StepRamp::pan, { 0, 100, 1.0f, true });       // -1 .. +1
    model().setStepRamp (2, StepRamp::release, { 10, 90, 1.0f, true });
    model().startSequencer();

    auto& tree = processor->getParameterTree();
    const auto* panParam = tree.getParameter (ParamIDs::modPan);
    const auto* releaseParam = tree.getParameter (ParamIDs::ampRelease);
    const float heldPan = panParam->convertFrom0to1 ((-0.5f + 1.0f) * 0.5f);
    const juce::int64 step2 = 2 * 6000, rampSamples = 750 * 48, interval = 15 * 48;

    render (step2 + 1, { 1 });
    std::vector<float> pans, releases;
    for (juce::int64 s = step2 + 1; s < step2 + rampSamples - interval; s += interval)
    {
        auto* moving = voicePlaying (57);
        auto* held = voicePlaying (45);
        ASSERT_NE (moving, nullptr) << s;
        ASSERT_NE (held, nullptr) << s;
        ASSERT_TRUE (held->isKeyDown()) << s;
        EXPECT_FLOAT_EQ (held->getParams().modPan, heldPan) << "the held note's pan moved at " << s;
        pans.push_back (moving->getParams().modPan);
        releases.push_back (moving->getParams().ampRelease);
        render (interval, { (int) interval });
    }

    // 50 intervals of 15 ms in 750 ms: value i at i / 50 of the way.
    ASSERT_GE (pans.size(), 40u);
    for (size_t i = 0; i < pans.size(); ++i)
    {
        const float x = (float) i / 50.0f;
        EXPECT_NEAR (pans[i], panParam->convertFrom0to1 (x), 1.0e-4f) << i;
        EXPECT_NEAR (releases[i], releaseParam->convertFrom0to1 (0.1f + 0.8f * x), 1.0e-3f * releaseParam->convertFrom0to1 (1.0f)) << i;
    }
}
}
