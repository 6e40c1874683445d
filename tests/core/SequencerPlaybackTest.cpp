#include "SequencerTimelineFixture.h"

#include <cmath>

// The processor's own sequencer on the audio thread: exact step grid, host sync, bad host
// input and the step's own envelope, all with no editor.
namespace
{
constexpr juce::int64 quarterAt128 = 22500;   // samples at 48 kHz
constexpr juce::int64 barAt128 = 4 * quarterAt128;

float peakOf (const std::vector<float>& v)
{
    float p = 0.0f;
    for (float x : v)
        p = std::max (p, std::abs (x));
    return p;
}

class SequencerPlayback : public SequencerTimelineFixture
{
protected:
    void useInternalClock (double bpm)
    {
        playHead.playing = false;
        setBpm (bpm);
    }

    void followHost (double bpm, double ppq)
    {
        playHead.bpm = bpm;
        playHead.ppq = ppq;
        playHead.playing = true;
        model().setDawSync (true);
    }
};

TEST_F (SequencerPlayback, QuarterPadsLandOnExactSamplesForOneThousandStepsWithNoWindow)
{
    useInternalClock (128.0);
    setQuarterPads();
    model().startSequencer();

    const auto t = render (1024 * quarterAt128 / 4);
    const auto on = t.noteOnSamples();
    ASSERT_EQ (on.size(), 256u);
    for (size_t k = 0; k < on.size(); ++k)
        ASSERT_EQ (on[k], (juce::int64) k * quarterAt128) << "pad " << k;
}

TEST_F (SequencerPlayback, EveryBlockSizeRendersTheSameAudio)
{
    struct Case
    {
        int division;
        juce::int64 stepSamples;
    };
    for (const Case c : { Case { 2, 5625 }, Case { 5, 3750 } })   // "1/16", "1/16T"
    {
        std::vector<float> reference;
        for (const int size : { 4096, 1, 17, 256, 8192, 0 })
        {
            SetUp();
            if (size == 8192)
                processor->prepareToPlay (sampleRate, 8192);
            useInternalClock (128.0);
            model().setNoteDivision (c.division);
            setAllPads();
            model().startSequencer();
            // Size 0: empty blocks between blocks of 256.
            const auto t = size == 0 ? render (barAt128, { 0, 256 }) : render (barAt128, { size });

            const auto on = t.noteOnSamples();
            ASSERT_FALSE (on.empty());
            for (size_t k = 0; k < on.size(); ++k)
                ASSERT_EQ (on[k], (juce::int64) k * c.stepSamples) << "division " << c.division << " block " << size;

            if (reference.empty())
            {
                reference = t.left;
                ASSERT_GT (peakOf (reference), 0.01f);
                continue;
            }
            // Nothing in the engine may depend on where the host cuts its blocks.
            ASSERT_EQ (t.left.size(), reference.size());
            size_t firstDifference = reference.size();
            for (size_t k = 0; k < reference.size() && firstDifference == reference.size(); ++k)
                if (t.left[k] != reference[k])
                    firstDifference = k;
            EXPECT_EQ (firstDifference, reference.size()) << "division " << c.division << " block " << size;
        }
    }
}

TEST_F (SequencerPlayback, HostStartMidBarJoinsTheBarGrid)
{
    setAllPads (40);
    followHost (128.0, 1.6);

    const auto t = render (barAt128 / 2);
    const auto notes = t.noteOnNotes();
    const auto on = t.noteOnSamples();
    ASSERT_GE (notes.size(), 2u);
    // Nothing before beat 2.75 (position 1.75), then the pad of beat 3 on beat 3; each early by
    // the latency, as a compensating host sends its own notes.
    const juce::int64 latency = processor->getLatencySamples();
    EXPECT_EQ (notes[0], 40 + 7);
    EXPECT_EQ (on[0], (juce::int64) std::llround (0.15 * quarterAt128) - latency);
    EXPECT_EQ (notes[1], 40 + 8);
    EXPECT_EQ (on[1], (juce::int64) std::llround (0.4 * quarterAt128) - latency);
}

TEST_F (SequencerPlayback, SwitchingDawOnWhileTheHostPlaysJoinsItsGridAtTheNextStep)
{
    // The sequence runs on its own 120 BPM while the host plays at 128 from position 0.3.
    setQuarterPads();
    setBpm (120.0);
    playHead.bpm = 128.0;
    playHead.ppq = 0.3;
    model().startSequencer();
    const juce::int64 switchAt = 30000;
    const auto t = render (4 * quarterAt128, { 500 }, [this] (juce::int64 sample) {
        if (sample == switchAt)
            model().setDawSync (true);
    });

    const auto on = t.noteOnSamples();
    ASSERT_GE (on.size(), 4u);
    EXPECT_EQ (on[0], 0);
    EXPECT_EQ (on[1], 24000);   // its own quarter at 120 BPM
    // Then the host's quarters: position 2.0 is (2.0 - 0.3) quarters after the start, less the latency.
    const juce::int64 latency = processor->getLatencySamples();
    const auto firstOnGrid = std::find_if (on.begin(), on.end(), [&] (auto s) { return s > switchAt; });
    ASSERT_NE (firstOnGrid, on.end());
    EXPECT_EQ (*firstOnGrid, (juce::int64) std::llround (1.7 * quarterAt128) - latency);
    EXPECT_EQ (*std::next (firstOnGrid), (juce::int64) std::llround (2.7 * quarterAt128) - latency);
}

TEST_F (SequencerPlayback, HostLoopFromBarFourToBarOneRealignsAtTheNextStep)
{
    setAllPads (40);
    followHost (128.0, 12.0);   // bar 4

    const auto t = render (2 * barAt128, { 500 }, [this] (juce::int64 sample) {
        if (sample == barAt128)
            playHead.ppq = 0.0;   // the host loops back to bar 1
    });

    // Early by the latency (the first step, passed by that much at the start, plays at once);
    // the step of bar 5 comes before the loop, on the loop's first index, and is not repeated.
    const juce::int64 latency = processor->getLatencySamples();
    const auto notes = t.noteOnNotes();
    const auto on = t.noteOnSamples();
    ASSERT_EQ (notes.size(), 33u);
    for (size_t k = 0; k < notes.size(); ++k)
    {
        EXPECT_EQ (notes[k], 40 + (int) (k % 16)) << k;
        EXPECT_EQ (on[k], k == 0 ? 0 : (juce::int64) k * quarterAt128 / 4 - latency) << k;
    }
}

TEST_F (SequencerPlayback, TempoRampIsFollowedWithinEachBlock)
{
    setQuarterPads();
    followHost (120.0, 0.0);

    struct BlockStart
    {
        juce::int64 sample;
        double ppq, bpm;
    };
    std::vector<BlockStart> blocks;
    const juce::int64 total = 8 * 24000;
    const auto t = render (total, { 333 }, [&] (juce::int64 sample) {
        playHead.bpm = 120.0 + 60.0 * (double) sample / (double) total;
        blocks.push_back ({ sample, playHead.ppq, playHead.bpm });
    });

    // Each note sits on a beat of the host's position plus the latency (the first, passed by
    // the latency at the start, plays at once).
    const juce::int64 latency = processor->getLatencySamples();
    const auto on = t.noteOnSamples();
    ASSERT_GE (on.size(), 9u);
    for (const auto s : on)
    {
        if (s == 0)
            continue;
        auto b = blocks.begin();
        while (std::next (b) != blocks.end() && std::next (b)->sample <= s)
            ++b;
        const double perSample = b->bpm / 60.0 / sampleRate;
        const double ppq = b->ppq + (double) (s + latency - b->sample) * perSample;
        EXPECT_NEAR (ppq, std::round (ppq), perSample) << "note-on at " << s;
    }
    const double endPosition = playHead.ppq + (double) latency * playHead.bpm / 60.0 / sampleRate;
    EXPECT_EQ ((double) on.size(), std::ceil (endPosition)) << "end position " << endPosition;
}

TEST_F (SequencerPlayback, HostStopReleasesEverySequencerNote)
{
    // Snag holds its note to the next played step: a stop in the middle leaves it sounding unless released.
    setQuarterPads();
    model().setStepBehaviour (0, StepBehaviour::snag);
    followHost (128.0, 0.0);

    const auto t = render (barAt128, { 512 }, [this] (juce::int64 sample) {
        if (sample >= quarterAt128 / 2)
            playHead.playing = false;
    });

    int held = 0;
    for (const auto& n : t.notes)
        held += n.isNoteOn ? 1 : -1;
    EXPECT_EQ (held, 0);
    EXPECT_TRUE (processor->getStepPlayer().isSilent());
    EXPECT_FALSE (processor->getStepPlayer().isPlaying());
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (SequencerPlayback, TheModelShowsPlayAndStopBeforeAndAfterTheAudioThreadTakesThem)
{
    // Large host blocks leave several of the window's ticks between a press and the block that
    // takes it: the transport it shows must not flip back, nor a count-in be cancelled.
    useInternalClock (128.0);
    setQuarterPads();
    auto& player = processor->getStepPlayer();

    model().startSequencer();
    for (int tick = 0; tick < 3; ++tick)
        model().timerTick();
    EXPECT_TRUE (model().isPlaying());
    render (4096, { 4096 });
    model().timerTick();
    EXPECT_TRUE (model().isPlaying());
    EXPECT_TRUE (player.isPlaying());

    model().stopSequencer();
    model().timerTick();
    EXPECT_FALSE (model().isPlaying());
    render (4096, { 4096 });
    model().timerTick();
    EXPECT_FALSE (model().isPlaying());
    EXPECT_FALSE (player.isPlaying());
}

TEST_F (SequencerPlayback, AStopWhoseReportWasDroppedStillReachesTheModel)
{
    // Nobody read the reports for longer than their queue holds (a window's timer starved);
    // the player then stops on a host note-off, and its report has no room.
    useInternalClock (200.0);
    setQuarterPads();
    model().setNoteDivision (2);   // "1/16": 3600 samples a step
    model().startSequencer();
    render (1100 * 3600, { 4096 });
    processor->getStepPlayer().requestStop (0);
    render (4096, { 4096 });
    ASSERT_FALSE (processor->getStepPlayer().isPlaying());
    ASSERT_GT (processor->getStepPlayer().getReportsDropped(), 0u);

    model().timerTick();
    EXPECT_FALSE (model().isPlaying());
}

TEST_F (SequencerPlayback, PreRollWaitsForBeatZero)
{
    setQuarterPads();
    followHost (128.0, -1.0);
    const auto on = render (barAt128).noteOnSamples();
    ASSERT_FALSE (on.empty());
    EXPECT_EQ (on[0], quarterAt128 - processor->getLatencySamples());
}

TEST_F (SequencerPlayback, BadHostInputFallsBackToTheInternalClock)
{
    struct Case
    {
        const char* what;
        bool hasTempo, hasPosition;
        double hostBpm;
        juce::int64 expectedQuarter;
    };
    // With no position the host's tempo still counts; a tempo outside 20..300 does not.
    for (const Case c : { Case { "no position", true, false, 128.0, quarterAt128 },
                          Case { "tempo out of range", true, false, 400.0, 24000 },
                          Case { "nothing at all", false, false, 0.0, 24000 } })
    {
        SetUp();
        setBpm (120.0);
        setQuarterPads();
        model().setDawSync (true);
        playHead.hasTempo = c.hasTempo;
        playHead.hasPosition = c.hasPosition;
        playHead.bpm = c.hostBpm;
        model().startSequencer();
        const auto on = render (3 * 24000).noteOnSamples();
        ASSERT_GE (on.size(), 3u) << c.what;
        EXPECT_EQ (on[1] - on[0], c.expectedQuarter) << c.what;
        EXPECT_EQ (on[2] - on[1], c.expectedQuarter) << c.what;
    }
}

TEST_F (SequencerPlayback, OfflineRenderEqualsRealTime)
{
    std::vector<float> runs[2];
    for (int offline = 0; offline < 2; ++offline)
    {
        SetUp();
        processor->setNonRealtime (offline == 1);
        setAllPads();
        followHost (128.0, 0.5);
        runs[offline] = render (barAt128).left;
    }
    ASSERT_GT (peakOf (runs[0]), 0.01f);
    ASSERT_EQ (runs[0], runs[1]);
}

TEST_F (SequencerPlayback, SessionSavedWithDawOnAndScenesPlaysWithTheHostAndNoWindow)
{
    setQuarterPads (50);
    followHost (128.0, 0.0);
    playHead.playing = false;
    render (512);

    // Scenes 1 and 3: the user's work, kept with the session.
    auto& slots = processor->getSequencerState().scenes;
    for (const int slot : { 0, 2 })
    {
        slots[(size_t) slot].filled = true;
        slots[(size_t) slot].parameters = processor->getParameterTree().copyState();
        slots[(size_t) slot].editorState = std::make_unique<juce::XmlElement> ("EditorState");
        slots[(size_t) slot].editorState->setAttribute ("marker", slot);
    }
    slots[2].parameters.getChildWithProperty ("id", ParamIDs::cutoff).setProperty ("value", 345.0f, nullptr);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    SetUp();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (model().isDawSyncOn());
    const auto& restored = processor->getSequencerState().scenes;
    EXPECT_TRUE (restored[0].filled);
    EXPECT_FALSE (restored[1].filled);
    EXPECT_TRUE (restored[2].filled);
    EXPECT_FALSE (restored[3].filled);
    ASSERT_NE (restored[2].editorState, nullptr);
    EXPECT_EQ (restored[2].editorState->getIntAttribute ("marker"), 2);
    EXPECT_FLOAT_EQ ((float) restored[2].parameters.getChildWithProperty ("id", ParamIDs::cutoff).getProperty ("value"), 345.0f);

    playHead.bpm = 128.0;
    playHead.ppq = 0.0;
    playHead.playing = true;
    // On the host's beats, early by the latency (the first at once); the fifth beat's step
    // falls inside the bar.
    const auto on = render (barAt128).noteOnSamples (50);
    ASSERT_EQ (on.size(), 5u);
    for (size_t k = 0; k < on.size(); ++k)
        EXPECT_EQ (on[k], k == 0 ? 0 : (juce::int64) k * quarterAt128 - processor->getLatencySamples());
}

TEST_F (SequencerPlayback, WithinStepTimingsAt120Bpm)
{
    // Offsets inside a step keep whole milliseconds: 41 ms is 1968 samples, 62 ms 2976.
    struct Case
    {
        const char* what;
        int behaviour, stutter;
        float midiDelay;
        std::vector<juce::int64> onsets;
    };
    for (const Case& c : { Case { "Shift", StepBehaviour::shift, 2, 0.0f, { 1968 } },
                           Case { "Stutter x3", StepBehaviour::stutter, 3, 0.0f, { 0, 1968, 3936 } },
                           Case { "echoes", StepBehaviour::normal, 2, 100.0f, { 0, 2976, 5952, 8928, 11904, 14880, 17856 } } })
    {
        SetUp();
        useInternalClock (120.0);
        setParam (ParamIDs::midiDelay, c.midiDelay);
        model().setInputMode (SequencerHost::seqMode);
        model().setStepNote (0, 45);
        model().setStepActive (0, true);
        if (c.behaviour == StepBehaviour::stutter)
            model().setStepStutter (0, c.stutter);
        else
            model().setStepBehaviour (0, c.behaviour);
        model().startSequencer();
        EXPECT_EQ (render (6000 * 4).noteOnSamples(), c.onsets) << c.what;
    }
}

TEST_F (SequencerPlayback, StepEnvelopeShapesItsOwnNotesAndLeavesTheKnobsAlone)
{
    setParam (ParamIDs::ampAttack, 5.0f);
    setParam (ParamIDs::ampRelease, 102.0f);
    setParam (ParamIDs::modPan, -0.5f);
    useInternalClock (120.0);
    model().setInputMode (SequencerHost::seqMode);
    model().setStepNote (0, 45);
    model().setStepActive (0, true);
    model().setStepEnvelope (0, 3, 60);   // release 60 %
    model().setStepPan (0, 0.75f);
    model().startSequencer();
    render (1024);

    auto* tree = &processor->getParameterTree();
    EXPECT_NEAR (param (ParamIDs::ampRelease), 102.0f, 0.01f);
    EXPECT_FLOAT_EQ (param (ParamIDs::ampAttack), 5.0f);
    EXPECT_FLOAT_EQ (param (ParamIDs::modPan), -0.5f);

    SynthVoice* sequenced = nullptr;
    for (int v = 0; v < processor->getSynth().getVoiceCount(); ++v)
        if (auto* voice = processor->getSynth().getSynthVoice (v); voice->isPlayingChannel (16))
            sequenced = voice;
    ASSERT_NE (sequenced, nullptr);
    const float stepRelease = tree->getParameter (ParamIDs::ampRelease)->convertFrom0to1 (0.6f);
    EXPECT_FLOAT_EQ (sequenced->getParams().ampRelease, stepRelease);
    EXPECT_FLOAT_EQ (sequenced->getParams().modPan, tree->getParameter (ParamIDs::modPan)->convertFrom0to1 (0.875f));

    // A note from the keyboard between steps keeps the user's envelope and pan.
    processor->getKeyboardState().noteOn (1, 57, 1.0f);
    render (512);
    SynthVoice* hostVoice = nullptr;
    for (int v = 0; v < processor->getSynth().getVoiceCount(); ++v)
        if (auto* voice = processor->getSynth().getSynthVoice (v); voice->isPlayingChannel (1))
            hostVoice = voice;
    ASSERT_NE (hostVoice, nullptr);
    EXPECT_NEAR (hostVoice->getParams().ampRelease, 102.0f, 0.01f);
    EXPECT_FLOAT_EQ (hostVoice->getParams().modPan, -0.5f);
    processor->getKeyboardState().noteOff (1, 57, 0.0f);

    model().stopSequencer();
    render (512);
    EXPECT_NEAR (param (ParamIDs::ampRelease), 102.0f, 0.01f);
}

// Samples from `from` until the level (a 2 ms RMS) first falls below `fraction` of the level
// just before `from`.
juce::int64 fallTime (const std::vector<float>& x, juce::int64 from, float fraction)
{
    constexpr int window = 96;
    auto rms = [&x] (juce::int64 at) {
        double sum = 0.0;
        for (juce::int64 i = at; i < at + window && i < (juce::int64) x.size(); ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return std::sqrt (sum / window);
    };
    const double before = rms (from - window);
    for (juce::int64 at = from; at + window < (juce::int64) x.size(); at += 8)
        if (rms (at) < fraction * before)
            return at - from;
    return -1;
}

TEST_F (SequencerPlayback, AStepsReleaseSoundsLikeTheSameReleaseOnTheKnob)
{
    // A step with release 30 % against a host note with the knob at the same value: the tails
    // after the gate fall alike, and both differ from the knob's own 20 ms.
    const float stepRelease = processor->getParameterTree().getParameter (ParamIDs::ampRelease)->convertFrom0to1 (0.3f);
    setParam (ParamIDs::ampRelease, 20.0f);
    setParam (ParamIDs::ampSustain, 1.0f);
    useInternalClock (120.0);
    model().setInputMode (SequencerHost::seqMode);
    model().setStepNote (0, 45);
    model().setStepActive (0, true);
    model().setStepEnvelope (0, 0, 0);      // attack 0 %
    model().setStepEnvelope (0, 2, 100);    // sustain 100 %
    model().setStepEnvelope (0, 3, 30);     // release 30 %
    model().startSequencer();
    const auto sequenced = render (48000).left;
    const juce::int64 gateEnd = 4800;       // 100 ms at 120 BPM
    const auto stepTail = fallTime (sequenced, gateEnd, 0.1f);
    EXPECT_NEAR (param (ParamIDs::ampRelease), 20.0f, 0.01f);

    SetUp();
    setParam (ParamIDs::ampRelease, stepRelease);
    setParam (ParamIDs::ampSustain, 1.0f);
    setParam (ParamIDs::ampAttack, processor->getParameterTree().getParameter (ParamIDs::ampAttack)->convertFrom0to1 (0.0f));
    playHead.playing = false;
    processor->getKeyboardState().noteOn (16, 45, 1.0f);
    auto host = render (gateEnd).left;
    processor->getKeyboardState().noteOff (16, 45, 0.0f);
    const auto after = render (48000 - gateEnd).left;
    host.insert (host.end(), after.begin(), after.end());
    const auto hostTail = fallTime (host, gateEnd, 0.1f);

    ASSERT_GT (stepTail, 0) << "release " << stepRelease << " ms";
    EXPECT_NEAR ((double) stepTail, (double) hostTail, 96.0) << "release " << stepRelease << " ms";
    EXPECT_GT ((double) stepTail, 20.0 * 48.0) << "the knob's own 20 ms would end far sooner";
}

TEST_F (SequencerPlayback, SampleRateChangeLeavesNoStrayNotes)
{
    setQuarterPads();
    model().setStepBehaviour (0, StepBehaviour::snag);
    useInternalClock (128.0);
    model().startSequencer();
    render (4000);
    processor->prepareToPlay (96000.0, blockSize);
    const auto t = render (4000);
    int held = 0;
    for (const auto& n : t.notes)
        held += n.isNoteOn ? 1 : -1;
    EXPECT_EQ (held, -1);   // the snag note started before the change ends at once
    EXPECT_TRUE (processor->getStepPlayer().isPlaying());
}
}
