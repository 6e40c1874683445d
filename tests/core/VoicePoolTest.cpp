#include "ProcessorFixture.h"

namespace
{
class VoicePool : public ProcessorFixture
{
};

TEST_F (VoicePool, NinthNoteStealsInsteadOfBeingRefused)
{
    juce::MidiBuffer chord;
    for (int i = 0; i < 8; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) 100), 0);
    run (chord);
    ASSERT_EQ (activeVoices(), 8);

    run (noteOn (72));
    EXPECT_EQ (activeVoices(), 8);
    bool ninthSounds = false;
    for (int i = 0; i < 8; ++i)
        ninthSounds |= processor->getSynth().synth.getVoice (i)->getCurrentlyPlayingNote() == 72;
    EXPECT_TRUE (ninthSounds);
}

TEST_F (VoicePool, ReleasedVoiceIsFreedAtTheEndOfTheBlockItFallsSilentIn)
{
    run (noteOn (60));
    run (noteOff (60));
    auto* voice = processor->getSynth().getSynthVoice (0);
    ASSERT_EQ (voice->getCurrentlyPlayingNote(), 60);

    int blocks = 0;
    while (! voice->getAmpEnvelope().isIdle() && blocks < 1000)
    {
        EXPECT_TRUE (voice->isVoiceActive()) << "freed while still releasing, block " << blocks;
        run();
        ++blocks;
    }
    EXPECT_GT (blocks, 0);
    EXPECT_FALSE (voice->isVoiceActive());
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (VoicePool, PitchWheelBendsWithinTheBendRange)
{
    struct Case
    {
        int wheel;
        float semitones;
    };
    const Case cases[] = { { 8192, 0.0f }, { 16383, 2.0f * 8191.0f / 8192.0f }, { 0, -2.0f } };
    run (noteOn (60)); // the pool sends the wheel to the voices sounding on its channel
    for (const auto& c : cases)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        run (m);
        EXPECT_NEAR (processor->getSynth().getSynthVoice (0)->getBendSemitones(), c.semitones, 1e-5f) << c.wheel;
    }
}

TEST_F (VoicePool, NoteSoundsAtItsPitch)
{
    const auto out = runBlocks (20, noteOn (69));
    const double f = testsupport::zeroCrossingFrequency (out.data() + 2048, (int) out.size() - 2048, sampleRate);
    EXPECT_NEAR (f, 440.0, 1.0);
}

class Oversampled : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->requestOversample (true);
        run();
        ASSERT_TRUE (processor->getSynth().isOversampled());
    }
};

TEST_F (Oversampled, VoicesRunAtTwiceTheRateAndOutputKeepsHostRateAndLength)
{
    EXPECT_DOUBLE_EQ (processor->getSynth().getSynthVoice (0)->getVoiceSampleRate(), 2 * sampleRate);
    const auto out = runBlocks (20, noteOn (69));
    EXPECT_EQ ((int) out.size(), 20 * blockSize);
    const double f = testsupport::zeroCrossingFrequency (out.data() + 2048, (int) out.size() - 2048, sampleRate);
    EXPECT_NEAR (f, 440.0, 1.0);
}

TEST_F (Oversampled, NoteTimingIsKeptAtTwiceTheRate)
{
    auto onsetAt = [this] (int position, bool twoX) {
        ProcessorFixture::SetUp();
        setParam (ParamIDs::transientGravity, 1.0f);
        processor->requestOversample (twoX);
        run();
        std::vector<float> out;
        for (auto block : { run (noteOn (69, 1, position)), run() })
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        // The limiter's look-ahead delays the output by the latency the host is told about.
        const int onset = testsupport::firstAbove (out.data(), (int) out.size(), 1e-6f);
        return onset < 0 ? -1 : onset - processor->getLatencySamples();
    };
    for (int position : { 0, 100, 300 })
    {
        const int at1x = onsetAt (position, false);
        const int at2x = onsetAt (position, true);
        // The first audible sample depends on the note's random start phase, so allow a third
        // of a millisecond; an event landing at p instead of 2p would be off by p samples.
        EXPECT_GE (at1x, position);
        EXPECT_LE (at1x, position + 16);
        EXPECT_GE (at2x, position) << position;
        EXPECT_LE (at2x, position + 16) << position;
    }
}

TEST_F (Oversampled, DecimatorRemovesContentAboveTheHostBand)
{
    // A note whose pitch sits above 0.45 x the host rate exists only at the doubled rate.
    setParam (ParamIDs::PitchShift, 24.0f);
    const int note = 127; // about 12.5 kHz, x4 with the shift = 50 kHz at a 96 kHz voice rate
    const auto loud = runBlocks (8, noteOn (note));
    const float level = testsupport::rms (loud.data() + 2048, (int) loud.size() - 2048);

    SetUp();
    processor->requestOversample (false);
    setParam (ParamIDs::PitchShift, 0.0f);
    const auto reference = runBlocks (8, noteOn (93)); // 1760 Hz, well inside the band
    const float refLevel = testsupport::rms (reference.data() + 2048, (int) reference.size() - 2048);

    ASSERT_GT (refLevel, 0.01f);
    EXPECT_LT (level, refLevel * 0.05f);
}

TEST_F (Oversampled, TogglingStopsSoundingNotesWithoutTail)
{
    setParam (ParamIDs::ampRelease, 2000.0f); // a tail, were there one, would last two seconds
    run (noteOn (60));
    const float sounding = testsupport::peak (run());
    ASSERT_EQ (activeVoices(), 1);
    processor->requestOversample (false);
    run();
    EXPECT_FALSE (processor->getSynth().isOversampled());
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_TRUE (processor->getSynth().getSynthVoice (0)->getAmpEnvelope().isIdle());
    EXPECT_DOUBLE_EQ (processor->getSynth().getSynthVoice (0)->getVoiceSampleRate(), sampleRate);
    // Past the limiter's look-ahead only the master filters' last ringing remains.
    EXPECT_LT (testsupport::peak (run()), 0.05f * sounding);
}
}
