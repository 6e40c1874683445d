/*
 * Each test drives a prepared processor through the fixture's helpers: it sets parameters the way
 * a host would, runs one or more blocks with or without MIDI, and then reads the processor's own
 * state or the returned audio. The cases cover how raw and smoothed parameter sets reach the
 * voices, the one-shot click, the output meters, the voice clip, the limiter mode and latency
 * across repeated prepares, and robustness against odd block sizes, rates, channel counts, bus
 * layouts and non-finite parameter values. Where a test needs a clean instance mid-loop, it calls
 * SetUp again.
 */
#include "ProcessorFixture.h"

#include <cmath>

namespace
{
class Pipeline : public ProcessorFixture
{
};

// The first run and the setParam come before the checked block, so with DZip off the raw set and
// voice 3 both hold the new cutoff after exactly one block, with no ramp applied.
TEST_F (Pipeline, WithoutDeZipAJumpReachesTheVoicesAtTheNextBlock)
{
    run();
    setParam (ParamIDs::cutoff, 500.0f);
    run();
    EXPECT_FLOAT_EQ (processor->getRawParams().cutoff, 500.0f);
    EXPECT_FLOAT_EQ (processor->getSynth().getSynthVoice (3)->getParams().cutoff, 500.0f);
}

TEST_F (Pipeline, DeZipFollowsABlockRateOnePoleFromTheBackgroundState)
{
    setParam (ParamIDs::cutoff, 1000.0f);
    run();
    setParam (ParamIDs::cutoff, 2000.0f);

    // The smoothed copy moves in the background while the voices get the raw value.
    const float c = 1.0f - std::exp (-(float) blockSize / (float) (sampleRate * 0.015));
    // The coefficient is a 15 ms time constant applied once per block: 512 / (48000 * 0.015) ≈
    // 0.711, so c ≈ 1 - e^-0.711 ≈ 0.509. The first block therefore moves the smoothed cutoff from
    // 1000 to about 1509, and the next to about 1759.
    float expected = 1000.0f;
    for (int b = 0; b < 3; ++b)
    {
        run();
        expected += c * (2000.0f - expected);
        EXPECT_FLOAT_EQ (processor->getRawParams().cutoff, 2000.0f);
        EXPECT_NEAR (processor->getSmoothedParams().cutoff, expected, 0.05f);
    }

    // Switching DZip on mid-play hands the voices the smoothed state, which keeps gliding.
    setParam (ParamIDs::cutoff, 4000.0f);
    // After the three earlier blocks the smoothed state sits near 1880. The first block with DZip
    // on moves it about halfway to 4000, so the raw value must stay below 4000. After 40 more
    // blocks the remaining gap shrinks by roughly 0.49^40 and falls within 1 Hz.
    processor->switches.deZipOn = true;
    run();
    expected += c * (4000.0f - expected);
    EXPECT_NEAR (processor->getRawParams().cutoff, expected, 0.05f);
    EXPECT_LT (processor->getRawParams().cutoff, 4000.0f);
    for (int b = 0; b < 40; ++b)
        run();
    EXPECT_NEAR (processor->getRawParams().cutoff, 4000.0f, 1.0f);

    // Integer fields are never smoothed.
    setParam (ParamIDs::unisonCount, 5.0f);
    run();
    EXPECT_EQ (processor->getRawParams().unisonCount, 5);
}

TEST_F (Pipeline, ClickAddsA3msTickAfterTheOutputStages)
{
    // The request is consumed by the block that plays it, which is why the flag must read false
    // afterwards and why a second run stays silent.
    processor->sequencerLink.clickRequest = true;
    auto out = run();
    EXPECT_FALSE (processor->sequencerLink.clickRequest.load());
    // 3 ms at 48 kHz is 144 samples. The tick must be loud inside them and exactly zero for the
    // remaining 368 samples on channel 1.
    const int length = (int) (sampleRate * 0.003);
    const float* data = out.getReadPointer (1);
    EXPECT_GT (testsupport::peak (out, 1, 0, length), 0.2f);
    EXPECT_EQ (testsupport::peak (out, 1, length, blockSize - length), 0.0f);
    // 880 Hz: the first zero crossing after the start sits half a period in.
    int crossing = 0;
    // At 880 Hz, half a period at 48 kHz is about 27.3 samples, so the first
    // positive-to-non-positive step must land within one sample of that.
    for (int i = 2; i < length; ++i)
        if (data[i - 1] > 0.0f && data[i] <= 0.0f)
        {
            crossing = i;
            break;
        }
    EXPECT_NEAR (crossing, sampleRate / 880.0 / 2.0, 1.0);

    // One request, one click.
    EXPECT_EQ (testsupport::peak (run()), 0.0f);
}

TEST_F (Pipeline, OutputPeaksFollowEachChannel)
{
    // The note-on block runs first and is discarded. The meters must then equal each channel's
    // magnitude in the latest block alone, and channel 0 must carry signal.
    setParam (ParamIDs::modPan, 0.0f);
    run (noteOn (60));
    auto out = run();
    EXPECT_FLOAT_EQ (processor->meters.outputPeak[0].load(), out.getMagnitude (0, 0, blockSize));
    EXPECT_FLOAT_EQ (processor->meters.outputPeak[1].load(), out.getMagnitude (1, 0, blockSize));
    EXPECT_GT (processor->meters.outputPeak[0].load(), 0.01f);
}

TEST_F (Pipeline, VoiceSafetyClipOnlyTouchesSamplesAbove07)
{
    // Four loud notes at +12 dB push the voices past the clip threshold. The bounds show that
    // peaks are held at or below 1.0 while samples above 0.7 still get through.
    setParam (ParamIDs::gain, 12.0f);
    juce::MidiBuffer chord;
    for (int n : { 48, 52, 55, 60 })
        chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 127), 0);
    const auto out = runBlocks (10, chord);
    float maxAbs = 0.0f;
    for (float s : out)
        maxAbs = std::max (maxAbs, std::abs (s));
    EXPECT_LE (maxAbs, 1.0f);
    EXPECT_GT (maxAbs, 0.7f);
}

TEST_F (Pipeline, PrepareKeepsTheUsersLimiterMode)
{
    // Many hosts prepare again on every transport start.
    for (int mode : { 0, 2, 3 })
    {
        processor->switches.limiterMode = mode;
        processor->prepareToPlay (sampleRate, blockSize);
        EXPECT_EQ (processor->switches.limiterMode.load(), mode);
    }
}

// Hosts do odd things: none of them may crash the plug-in or put NaN on the output.
TEST_F (Pipeline, SurvivesOddBlockSizesRatesAndLayouts)
{
    // 4096 exceeds the 512-sample block the processor is prepared for, and 1 and 17 are smaller or
    // odd sizes.
    const int sizes[] = { 1, 17, 512, 4096 };
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    for (bool twoX : { false, true })
        for (double rate : rates)
        {
            processor->requestOversample (twoX);
            processor->prepareToPlay (rate, 512);
            // A second prepare with no block in between must leave the processor in a usable
            // state.
            processor->prepareToPlay (rate, 512);
            for (int channels : { 1, 2 })
                for (int size : sizes)
                {
                    // The note number changes with the block size (41, 57, 42 and 46), so each run
                    // starts a different note.
                    auto out = run (noteOn (40 + size % 30), size, channels);
                    ASSERT_TRUE (testsupport::allFinite (out)) << rate << " " << size << " " << channels;
                    ASSERT_EQ (out.getNumSamples(), size);
                }
        }
    auto empty = run (noteOn (60), 0);
    EXPECT_EQ (empty.getNumSamples(), 0);
}

TEST_F (Pipeline, NonFiniteParameterValuesNeverReachTheOutput)
{
    run (noteOn (60));
    // The values are stored straight into the raw atomics, so they skip the parameters' own range
    // conversion.
    for (const char* id : { "cutoff", "gain", "PitchShift", "glideMs", "modLevel" })
        processor->getParameterTree().getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());
    processor->getParameterTree().getRawParameterValue ("bendRange")->store (std::numeric_limits<float>::infinity());
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    m.addEvent (juce::MidiMessage::controllerEvent (1, 127, 64), 1);
    for (int b = 0; b < 4; ++b)
        ASSERT_TRUE (testsupport::allFinite (run (b == 0 ? m : juce::MidiBuffer {})));
}

TEST_F (Pipeline, MonoLayoutIsAcceptedAndOthersRefused)
{
    // A mono output bus alone is accepted, a 5.1 output is refused, and adding any input bus to
    // the mono layout is refused.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (processor->checkBusesLayoutSupported (mono));

    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add (juce::AudioChannelSet::create5point1());
    EXPECT_FALSE (processor->checkBusesLayoutSupported (surround));

    juce::AudioProcessor::BusesLayout withInput = mono;
    withInput.inputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor->isBusesLayoutSupported (withInput));
}

TEST (Identity, ReportsTheInstrumentsIdentity)
{
    ZelvoraAudioProcessor p;
    EXPECT_EQ (p.getName(), "ZELVORA");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());   // the sequencer's notes go out to the host
    EXPECT_FALSE (p.isMidiEffect());
    // Nothing but a 1 ms release rings after the last note of a fresh instance.
    EXPECT_NEAR (p.getTailLengthSeconds(), 0.001, 1e-9);
    EXPECT_EQ (p.getNumPrograms(), 1);
    // With a single program, index 0 is expected to have an empty name.
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBusCount (true), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}
}

namespace
{
TEST_F (Pipeline, ReportsTheLimiterLookAheadAsLatencyAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        processor->prepareToPlay (rate, blockSize);
        EXPECT_EQ (processor->getLatencySamples(), processor->getLimiter().getLatencySamples()) << rate;
        EXPECT_GT (processor->getLatencySamples(), 0);
    }
    processor->prepareToPlay (44100.0, blockSize);
    const int at441 = processor->getLatencySamples();
    processor->prepareToPlay (96000.0, blockSize);
    // Latency must grow with the rate: 96 kHz is about 2.18 times 44.1 kHz, so the count must
    // exceed twice the 44.1 kHz figure, with 2 samples allowed for rounding.
    EXPECT_GT (processor->getLatencySamples(), 2 * at441 - 2);

    // The click sits after the limiter, so it comes out at once; a note comes out one latency later.
    processor->prepareToPlay (sampleRate, blockSize);
    for (int mode : { 0, 1, 2, 3 })
    {
        // SetUp replaces the processor for each mode, so voices and limiter state from the
        // previous mode cannot shift the onset.
        SetUp();
        processor->switches.limiterMode = mode;
        setParam (ParamIDs::transientGravity, 1.0f);
        std::vector<float> out;
        // The two blocks give 1024 samples of channel 0, enough to contain the note after a full
        // limiter latency.
        for (auto block : { run (noteOn (69)), run() })
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        // A note's first audible sample depends on its random start phase: allow a third of a millisecond.
        const int onset = testsupport::firstAbove (out.data(), (int) out.size(), 1e-6f);
        EXPECT_GE (onset, processor->getLatencySamples()) << mode;
        // 16 samples at 48 kHz is the third of a millisecond allowed for the random start phase.
        EXPECT_LE (onset, processor->getLatencySamples() + 16) << mode;
    }
}
}
