#include <gtest/gtest.h>

#include "ClapSession.h"
#include "support/TestSupport.h"

#include <cmath>

// The built ZELVORA.clap played as a host plays it: activated at the common rates with the VST3's
// latency, notes heard in tune, and a parameter change heard from its own sample.
namespace
{
using namespace claptest;
constexpr uint32_t blockSize = 512;

// The VST3's latency once a host has prepared it at `rate`.
int vst3Latency (double rate)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
    if (found.isEmpty())
        return -1;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, (int) blockSize, error);
    if (instance == nullptr)
        return -1;
    // JUCE's hosting asks for the latency before it activates the plug-in, which reports it once
    // prepared: the second preparation reads it.
    instance->prepareToPlay (rate, (int) blockSize);
    instance->releaseResources();
    instance->prepareToPlay (rate, (int) blockSize);
    const int latency = instance->getLatencySamples();
    instance->releaseResources();
    return latency;
}

void play (Instance& clap, int numBlocks, EventList* first = nullptr)
{
    EventList none;
    OutputList out;
    for (int b = 0; b < numBlocks; ++b)
        clap.process (blockSize, b == 0 && first != nullptr ? *first : none, out);
}

TEST (ClapPlay, ActivatesAtTheCommonRatesWithTheVst3sLatencyAndPlaysInTune)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Host host;
        auto clap = restored (host, sessionState (heldSines()), rate);
        ASSERT_NE (clap, nullptr);

        // The host learns the latency while activating, without having to restart the plug-in.
        const auto* latency = clap->extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
        ASSERT_NE (latency, nullptr);
        EXPECT_EQ ((int) latency->get (clap->get()), vst3Latency (rate));
        EXPECT_GE (host.count ("latency.changed"), 1);
        EXPECT_EQ (host.count ("request_restart"), 0);

        // A3, then E4 beside it.
        EventList notes;
        notes.noteOn (0, 1, 57);
        play (*clap, (int) (0.4 * rate / blockSize), &notes);
        const auto a = slice (clap->left, (size_t) (0.2 * rate), (size_t) (0.2 * rate));
        EXPECT_GT (testsupport::rms (a.data(), (int) a.size()), 0.002f);
        EXPECT_NEAR (testsupport::zeroCrossingFrequency (a.data(), (int) a.size(), rate), 220.0, 0.5);

        EventList second;
        second.noteOn (0, 2, 64);
        const size_t before = clap->left.size();
        play (*clap, (int) (0.4 * rate / blockSize), &second);
        const auto both = slice (clap->left, before + (size_t) (0.2 * rate), (size_t) (0.2 * rate));
        const int n = (int) both.size();
        EXPECT_GT (testsupport::toneMagnitude (both.data(), n, rate, 220.0), 0.002);
        EXPECT_GT (testsupport::toneMagnitude (both.data(), n, rate, 329.63), 0.002);
        EXPECT_TRUE (host.violations().empty()) << host.violations().front();
    }
}

// A change inside a block is heard from its own sample (delayed by the latency like everything
// else), not from the block's start: the host's block is split there.
TEST (ClapPlay, AParameterChangeTakesEffectAtItsSample)
{
    constexpr double rate = 48000.0;
    const auto patch = withValues (heldSines(), { { "masterVolume", 0.0 } });
    Host host;
    auto clap = restored (host, sessionState (patch), rate);
    ASSERT_NE (clap, nullptr);
    const auto volume = clap->paramId ("Master Volume");
    const int latency = (int) std::lround (rate * 0.003);

    EventList notes;
    notes.noteOn (0, 1, 45);
    play (*clap, 10, &notes);
    for (float x : clap->left)
        ASSERT_EQ (x, 0.0f) << "silent at master volume 0";

    struct Change
    {
        uint32_t at;
        double value;
    };
    for (const auto change : { Change { 300, 0.3 }, Change { 77, 0.0 }, Change { 200, 0.3 }, Change { 431, 0.0 } })
    {
        SCOPED_TRACE (change.at);
        const size_t blockStart = clap->left.size();
        EventList events;
        events.paramValue (change.at, volume, change.value);
        OutputList out;
        clap->process (blockSize, events, out);
        play (*clap, 1);
        EXPECT_NEAR (clap->paramValue (volume), change.value, 1e-6);

        // Where the output turns on or off: the change's sample plus the latency.
        const size_t expected = blockStart + change.at + (size_t) latency;
        const auto& x = clap->left;
        const bool on = change.value > 0.0;
        for (size_t i = expected - 32; i < expected; ++i)
            ASSERT_EQ (x[i] != 0.0f, ! on) << "sample " << i - blockStart << " of the block";
        if (on)
            EXPECT_GT (std::abs (x[expected]) + std::abs (x[expected + 1]), 0.0f);
        else
            for (size_t i = expected; i < expected + 32; ++i)
                ASSERT_EQ (x[i], 0.0f) << "sample " << i - blockStart << " of the block";
    }
    EXPECT_TRUE (host.violations().empty()) << host.violations().front();
}
}
